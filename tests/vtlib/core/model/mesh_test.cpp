// Meshes and skin meshes: building from messages, generated normals, index checks, skinning on the processor.
#include "../render/rendertestsupport.h"
#include "core/model/mesh.h"
#include "core/model/skeleton.h"
#include "core/p3d/skin.pb.h"
#include "modeltestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::modeltest;

namespace
{
// Builds meshes and skins from protobuf messages and checks the vertices, indices and log lines
// that come out. Quad supplies the basic geometry, which tests alter before building it. The skin
// tests wrap it with SixBoneSkin, add one influence record per vertex, create the skin, pose it
// with ApplySkeleton and read the moved vertices. Because the bones only translate along x,
// expected positions can be worked out by hand. Some tests also write a mesh or skin back into a
// message to see what survives.
TVec3 Normal(const TMeshVertex& v)
{
    return TVec3(v.nx, v.ny, v.nz);
}
TVec3 Position(const TMeshVertex& v)
{
    return TVec3(v.x, v.y, v.z);
}

// Two triangles of one quad in the z = 0 plane, counter-clockwise seen from +z.
TsProtoBuf::Mesh Quad(const char* name)
{
    TsProtoBuf::Mesh m;
    m.set_name(name);
    AddVertex(&m, TVec3(0, 0, 0));
    AddVertex(&m, TVec3(1, 0, 0));
    AddVertex(&m, TVec3(1, 1, 0));
    AddVertex(&m, TVec3(0, 1, 0));
    // Both triangles share the diagonal from vertex 0 to vertex 2. No normals are set, so the
    // build generates them unless a test adds its own.
    SetIndices(&m, {0, 1, 2, 0, 2, 3});
    return m;
}

std::shared_ptr<TMeshImpl> Build(const TsProtoBuf::Mesh& m)
{
    // A refused mesh stays null through the cast, so callers can test for it. The cast itself is
    // unchecked and relies on the factory building a TMeshImpl.
    return std::static_pointer_cast<TMeshImpl>(CreateMeshFromMessage("t", m));
}
} // namespace

TEST(MeshTest, GivenNormalsStayAndMissingOnesAreAreaWeighted)
{
    TsProtoBuf::Mesh all = Quad("q");
    // The normal already has unit length (0.36 + 0.64 = 1), and the zero tolerance below demands
    // that it comes through unchanged.
    for (int i = 0; i < 4; ++i)
        SetVec3(all.mutable_vertices(i)->mutable_normal(), 0.6f, 0, 0.8f);
    auto given = Build(all);
    ASSERT_NE(nullptr, given);
    for (int i = 0; i < 4; ++i)
        ExpectNear(TVec3(0.6f, 0, 0.8f), Normal(given->GetNormalVertices()[i]), 0);

    auto generated = Build(Quad("q"));
    for (int i = 0; i < 4; ++i)
        ExpectNear(TVec3(0, 0, 1), Normal(generated->GetNormalVertices()[i]));

    // A fold: vertex 3 is lifted out of the plane; only the vertices without normals change.
    TsProtoBuf::Mesh mixed = Quad("q");
    SetVec3(mixed.mutable_vertices(0)->mutable_normal(), 1, 0, 0);
    // The second triangle (0, 2, 3) is now tilted, while the first one stays flat.
    SetVec3(mixed.mutable_vertices(3)->mutable_position(), 0, 1, 1);
    auto m = Build(mixed);
    ExpectNear(TVec3(1, 0, 0), Normal(m->GetNormalVertices()[0]), 0);
    // Vertex 1 belongs to the first triangle only, so the fold does not reach it.
    ExpectNear(TVec3(0, 0, 1), Normal(m->GetNormalVertices()[1]));
    // Vertex 2 sums (0, 0, 1) of the first triangle and (1, -1, 1) of the second.
    TVec3 expected(1, -1, 2);
    // The cross products are summed at full length, which is what weights them by area: here 1
    // against about 1.73. The sum has length sqrt(6), giving about (0.408, -0.408, 0.816).
    expected.Normalize();
    ExpectNear(expected, Normal(m->GetNormalVertices()[2]));
}

TEST(MeshTest, StripsAndFansWalkTheirTriangles)
{
    // A flat strip: the second triangle (1,3,2) is wound as (3,1,2), as it is drawn, so both face +z and
    // every vertex, the shared ones too, gets the plane's normal.
    TsProtoBuf::Mesh strip = Quad("s");
    strip.set_primitive(TsProtoBuf::PRIMITIVE_TRIANGLE_STRIP);
    // The first triangle (0, 1, 3) faces +z. Taken in plain order, (1, 3, 2) would face -z with
    // equal area, and the two would cancel to zero at vertices 1 and 3.
    SetIndices(&strip, {0, 1, 3, 2});
    auto s = Build(strip);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kPrimTriangleStrip, s->GetPrimitive());
    for (int i = 0; i < 4; ++i)
        ExpectNear(TVec3(0, 0, 1), Normal(s->GetNormalVertices()[i]));

    TsProtoBuf::Mesh fan = Quad("f");
    fan.set_primitive(TsProtoBuf::PRIMITIVE_TRIANGLE_FAN);
    // A fan turns around its first index, giving the triangles (0, 1, 2) and (0, 2, 3).
    SetIndices(&fan, {0, 1, 2, 3});
    auto f = Build(fan);
    for (int i = 0; i < 4; ++i)
        ExpectNear(TVec3(0, 0, 1), Normal(f->GetNormalVertices()[i]));

    // Lines take no part.
    TsProtoBuf::Mesh lines = Quad("l");
    lines.set_primitive(TsProtoBuf::PRIMITIVE_LINE_LIST);
    // With no triangle to add up, the normal remains exactly zero.
    ExpectNear(TVec3(0, 0, 0), Normal(Build(lines)->GetNormalVertices()[0]), 0);
}

TEST(MeshTest, BadMessagesBuildNothingAndSayWhy)
{
    // The capture has to exist before the builds whose messages are counted.
    rendertest::TLogCapture log;
    TsProtoBuf::Mesh empty;
    empty.set_name("e");
    EXPECT_EQ(nullptr, CreateMeshFromMessage("t", empty));
    // Both values exist in the message's enum, yet the build refuses them and logs one line for
    // each.
    for (TsProtoBuf::VertexFormat type : {TsProtoBuf::VERTEX_FORMAT_3, TsProtoBuf::VERTEX_FORMAT_4})
    {
        TsProtoBuf::Mesh m = Quad("odd");
        m.set_vertex_type(type);
        EXPECT_EQ(nullptr, CreateMeshFromMessage("t", m));
    }
    EXPECT_EQ(1, log.Count("TMeshImpl : Attempt to create a mesh with unknown vertex type 3"));
    EXPECT_EQ(1, log.Count("TMeshImpl : Attempt to create a mesh with unknown vertex type 4"));

    // Indices keep their low 16 bits, and one past the vertices refuses the mesh.
    TsProtoBuf::Mesh wide = Quad("wide");
    // 65538 keeps 2 in its low 16 bits. That is below the 4 vertices, so the mesh is accepted.
    SetIndices(&wide, {65536 + 2, 1, 0});
    auto w = Build(wide);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(2, w->GetIndices()[0]);
    TsProtoBuf::Mesh past = Quad("past");
    // Four vertices allow the indices 0 to 3, so 4 is the first value that is refused.
    SetIndices(&past, {0, 1, 4});
    EXPECT_EQ(nullptr, CreateMeshFromMessage("t", past));
    EXPECT_EQ(1, log.Count("TMeshImpl : Mesh past has index 4 beyond its 4 vertices"));
}

TEST(MeshTest, ColourMeshesKeepEveryVertexAndWriteThemBack)
{
    TsProtoBuf::Mesh m = Quad("c");
    m.set_vertex_type(TsProtoBuf::VERTEX_POSITION_COLOR_UV);
    m.set_primitive(TsProtoBuf::PRIMITIVE_TRIANGLE_FAN);
    // A different colour for each vertex would reveal a changed order.
    for (int i = 0; i < 4; ++i)
        m.mutable_vertices(i)->mutable_color()->set_argb(0xFF000000u + uint32_t(i));
    auto mesh = Build(m);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(4, mesh->GetVertexCount());
    // A mesh has either normal or colour vertices, and the getter for the other kind returns null.
    EXPECT_EQ(nullptr, mesh->GetNormalVertices());
    EXPECT_EQ(0xFF000003u, mesh->GetColorVertices()[3].color);
    TsProtoBuf::Mesh back;
    mesh->WriteMessage(&back);
    EXPECT_EQ("c", back.name());
    EXPECT_EQ(TsProtoBuf::VERTEX_POSITION_COLOR_UV, back.vertex_type());
    EXPECT_EQ(TsProtoBuf::PRIMITIVE_TRIANGLE_FAN, back.primitive());
    ASSERT_EQ(4, back.vertices_size());
    EXPECT_EQ(0xFF000002u, back.vertices(2).color().argb());
    std::vector<uint32_t> indices;
    // The indices travel as packed bytes, so they have to be unpacked before they can be compared.
    // They come back as the fixture set them, whatever the primitive.
    ASSERT_TRUE(UnpackUInt32s(back.indices(), &indices));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), indices);
}

namespace
{
// A skeleton of six roots, bone i translated by (i, 0, 0), and a skin whose bones are its joints in order.
std::shared_ptr<TSkeleton> SixBones(const char* name = "rig")
{
    std::vector<TBone> bones;
    // The names j0 to j5 are what the skin's bone names are matched against.
    for (int i = 0; i < 6; ++i)
        bones.emplace_back(TSharedString(("j" + std::to_string(i)).c_str()), "n", -1,
                           Translation(float(i), 0, 0));
    return std::make_shared<TSkeleton>(name, bones);
}

// The inverse bind matrices are identities, so the skin transform of bone i is just its world
// translation by (i, 0, 0). A vertex whose weights add up to 1 therefore moves along x by the
// weighted mean of its bone numbers.
TsProtoBuf::Skin SixBoneSkin(TsProtoBuf::Mesh mesh)
{
    TsProtoBuf::Skin skin;
    skin.set_name("skin");
    *skin.mutable_mesh() = mesh;
    for (int i = 0; i < 6; ++i)
    {
        skin.add_bone_names("j" + std::to_string(i));
        TsProtoBuf::Mat4* m = skin.add_inverse_bind_matrices();
        for (TsProtoBuf::Vec4* row :
             {m->mutable_row0(), m->mutable_row1(), m->mutable_row2(), m->mutable_row3()})
            row->set_x(0), row->set_y(0), row->set_z(0), row->set_w(0);
        // The rows were zeroed above, so setting the diagonal completes the identity.
        m->mutable_row0()->set_x(1), m->mutable_row1()->set_y(1), m->mutable_row2()->set_z(1);
        m->mutable_row3()->set_w(1);
    }
    return skin;
}

// Records belong to vertices by position: the first call describes vertex 0, the next vertex 1.
// Bones and weights pair up by position too.
void AddInfluences(TsProtoBuf::Skin* skin, const std::vector<uint32_t>& bones,
                   const std::vector<float>& weights)
{
    TsProtoBuf::Skin_VertexSkinData* d = skin->add_vertex_skin_data();
    PackUInt32s(bones, d->mutable_bone_indices());
    PackFloats(weights, d->mutable_weights());
}
} // namespace

TEST(SkinMeshTest, InfluencesBlendTheSkinTransforms)
{
    TsProtoBuf::Skin message = SixBoneSkin(Quad("inner"));
    // Vertex 0 moves to x = 0.25 * 2 + 0.75 * 5 = 4.25.
    AddInfluences(&message, {2, 5}, {0.25f, 0.75f});
    AddInfluences(&message, {1}, {0.0f});
    // Vertex 2 starts at x = 1 and gains 1.5 + 0.25 + 0 + 0.5, which makes 3.25.
    AddInfluences(&message, {3, 1, 0, 4}, {0.5f, 0.25f, 0.125f, 0.125f});
    AddInfluences(&message, {}, {});
    auto skin = std::static_pointer_cast<TSkinMesh>(CreateSkinMeshFromMessage("t", message));
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(TSharedString("TSkinMesh"), skin->GetClassName());
    EXPECT_EQ(4, skin->GetVertexCount());
    EXPECT_EQ(6, skin->GetIndexCount());

    skin->ApplySkeleton(SixBones());
    const TMeshVertex* v = skin->GetNormalVertices();
    ExpectNear(TVec3(0.25f * 2 + 0.75f * 5 + 0, 0, 0), Position(v[0]));
    // A first weight of 0 collapses the vertex to the origin with a zero normal.
    ExpectNear(TVec3(0, 0, 0), Position(v[1]), 0);
    ExpectNear(TVec3(0, 0, 0), Normal(v[1]), 0);
    ExpectNear(TVec3(1 + 0.5f * 3 + 0.25f * 1 + 0.125f * 4, 1, 0), Position(v[2]));
    // Translations do not turn normals, and the weights sum to 1, so +z remains.
    ExpectNear(TVec3(0, 0, 1), Normal(v[2]));
    // No influences: the vertex keeps its bind pose.
    ExpectNear(TVec3(0, 1, 0), Position(v[3]));
    // The inner mesh is untouched.
    ExpectNear(TVec3(0, 0, 0), Position(skin->GetInnerMesh()->GetNormalVertices()[0]), 0);
}

TEST(SkinMeshTest, BadBoneIndicesAreDroppedWhenTheSkinIsBuilt)
{
    rendertest::TLogCapture log;
    TsProtoBuf::Skin message = SixBoneSkin(Quad("inner"));
    // The skin has 6 bones, so 9 names none of them, while 2 is valid.
    AddInfluences(&message, {9, 2}, {0.5f, 0.5f});
    AddInfluences(&message, {70000}, {1.0f});
    // Two vertices have no record: they stay in the bind pose.
    auto skin = std::static_pointer_cast<TSkinMesh>(CreateSkinMeshFromMessage("t", message));
    ASSERT_NE(nullptr, skin);
    // Two bad indices in one skin still produce a single log line.
    EXPECT_EQ(1, log.Count("TSkinMesh : Skin skin has influences that name no skin bone or no vertex"));
    // The influence table covers all 4 vertices although the message has only 2 records.
    ASSERT_EQ(4u, skin->GetInfluences().size());
    // The surviving bone moves up into the first slot, and the slot after it has weight 0.
    EXPECT_EQ(2, skin->GetInfluences()[0].boneIndex[0]);
    EXPECT_EQ(0.0f, skin->GetInfluences()[0].weight[1]);
    skin->ApplySkeleton(SixBones());
    const TMeshVertex* v = skin->GetNormalVertices();
    // The weight left over is not scaled back up to 1: 0.5 * 2 gives x = 1, where a rescaled
    // weight would give 2.
    ExpectNear(TVec3(0.5f * 2, 0, 0), Position(v[0]));
    // Vertex 1 lost its only influence and so keeps its bind position.
    ExpectNear(TVec3(1, 0, 0), Position(v[1]));
    ExpectNear(TVec3(1, 1, 0), Position(v[2]));
}

TEST(SkinMeshTest, BoneMapsBelongToEachSkeletonAndMissingJointsStayStill)
{
    TsProtoBuf::Skin message = SixBoneSkin(Quad("inner"));
    for (int i = 0; i < 4; ++i)
        AddInfluences(&message, {1}, {1.0f});
    auto skin = std::static_pointer_cast<TSkinMesh>(CreateSkinMeshFromMessage("t", message));
    auto first = SixBones("same");
    skin->ApplySkeleton(first);
    EXPECT_NEAR(1.0f, skin->GetNormalVertices()[0].x, 1e-6f);
    // Same name, other bone order: j1 is now bone 0, at x = 7; j0 is missing.
    std::vector<TBone> bones = {TBone("j1", "n", -1, Translation(7, 0, 0)), TBone("x", "n", -1, TMat4())};
    // The shared name is deliberate. A bone map remembered by name would reuse index 1, which here
    // is the unmoved bone x, and leave the vertex at 0 instead of 7.
    auto second = std::make_shared<TSkeleton>("same", bones);
    skin->ApplySkeleton(second);
    EXPECT_NEAR(7.0f, skin->GetNormalVertices()[0].x, 1e-6f);
    // Going back to the first skeleton has to bring back its own mapping as well.
    skin->ApplySkeleton(first);
    EXPECT_NEAR(1.0f, skin->GetNormalVertices()[0].x, 1e-6f);
}

TEST(SkinMeshTest, ColourSkinsMovePositionsAndKeepColoursAndWriteBack)
{
    TsProtoBuf::Mesh inner = Quad("inner");
    inner.set_vertex_type(TsProtoBuf::VERTEX_POSITION_COLOR_UV);
    for (int i = 0; i < 4; ++i)
        inner.mutable_vertices(i)->mutable_color()->set_argb(0xFF00FF00u);
    TsProtoBuf::Skin message = SixBoneSkin(inner);
    for (int i = 0; i < 4; ++i)
        AddInfluences(&message, {3}, {1.0f});
    auto skin = std::static_pointer_cast<TSkinMesh>(CreateSkinMeshFromMessage("t", message));
    ASSERT_NE(nullptr, skin);
    skin->ApplySkeleton(SixBones());
    ASSERT_EQ(nullptr, skin->GetNormalVertices());
    const TColoredVertex& v = skin->GetColorVertices()[2];
    // Vertex 2 starts at x = 1 and bone 3 adds 3.
    EXPECT_NEAR(4.0f, v.x, 1e-6f);
    EXPECT_EQ(0xFF00FF00u, v.color);

    TsProtoBuf::Skin back;
    skin->WriteSkinMessage(&back);
    EXPECT_EQ("skin", back.name());
    // The inner mesh is written inside the skin message and keeps its own name.
    EXPECT_EQ("inner", back.mesh().name());
    EXPECT_EQ(6, back.bone_names_size());
    EXPECT_EQ(6, back.inverse_bind_matrices_size());
    ASSERT_EQ(4, back.vertex_skin_data_size());
    std::vector<uint32_t> bones;
    ASSERT_TRUE(UnpackUInt32s(back.vertex_skin_data(0).bone_indices(), &bones));
    // One influence went in and one comes out, so unused slots are not written.
    EXPECT_EQ(std::vector<uint32_t>{3}, bones);
}
