// Skinned meshes of the game's models: construction and bounds, binding, skinning and mesh lists.
#include "world/model/modelmeshlist.h"
#include "world/model/modelskeleton.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
// Builds small meshes in memory and checks their bounds, skinning and triangle counts without any
// model file. The helpers supply vertices, influences, matrices and a one-bone skeleton. A
// skinning test installs the skin with SetSkin, moves the bone's local translation, calls
// UpdateBones to renew the world matrices, then calls Skin and compares positions. Without the
// UpdateBones step the mesh would still follow the old pose.
TModelVertex Vertex(float x, float y, float z)
{
    TModelVertex v;
    v.position = TVec3(x, y, z);
    v.color.Set(0xFFFFFFFFu);
    return v;
}

// The two lists run in parallel: entry n of the weights belongs to entry n of the bone indices. An
// index counts into the bone names given to SetSkin, not into the skeleton's bones.
TSkinInfluences Influence(std::initializer_list<std::pair<int, float>> pairs)
{
    TSkinInfluences record;
    for (auto [bone, weight] : pairs)
    {
        record.boneIndices.push_back(bone);
        record.weights.push_back(weight);
    }
    return record;
}

TMat4 Translation(float x, float y, float z)
{
    // Only the fourth column is filled, where this matrix layout keeps the translation; the
    // expected positions below rely on the rest being the identity.
    TMat4 m;
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
    return m;
}

// A skeleton of one root bone "lift" standing at (0, 1, 0) in its rest pose.
struct TLiftSkeleton
{
    TLiftSkeleton() : skeleton("lift")
    {
        auto bone = std::make_unique<TModelBone>("lift", nullptr);
        // The bind values are the rest pose and the local values the current one. Both are set, so
        // the rig starts at rest.
        bone->m_bindRotation = bone->m_localRotation = TVec4(0, 0, 0, 1);
        bone->m_bindTranslation = bone->m_localTranslation = TVec3(0, 1, 0);
        // The plain pointer is taken before the move, which empties the unique_ptr. The skeleton
        // then owns the bone, so the pointer is good for as long as the skeleton lives.
        lift = bone.get();
        skeleton.AddBone(std::move(bone));
        skeleton.UpdateBones();
    }
    TModelSkeleton skeleton;
    TModelBone* lift;
};

void ExpectAt(const TModelMesh& mesh, int vertex, const TVec3& at)
{
    const TVec3& p = mesh.GetVertices()[vertex].position;
    EXPECT_NEAR(p.x, at.x, 1e-5f) << "vertex " << vertex;
    EXPECT_NEAR(p.y, at.y, 1e-5f) << "vertex " << vertex;
    EXPECT_NEAR(p.z, at.z, 1e-5f) << "vertex " << vertex;
}
} // namespace

TEST(ModelMeshTest, TheConstructorCopiesTheListsAndBoundsEveryVertex)
{
    TModelMesh mesh("body", "textures/skin.png", {Vertex(1, 2, 3), Vertex(-1, 5, 0), Vertex(0, 0, 4)},
                    {0, 1, 2});
    TVec3 min, max;
    mesh.GetBounds(min, max);
    // Each axis is bounded on its own: the smallest x comes from the second vertex, the smallest y
    // from the third. No vertex needs to stand at a corner of the box.
    EXPECT_EQ(min.x, -1.0f);
    EXPECT_EQ(min.y, 0.0f);
    EXPECT_EQ(min.z, 0.0f);
    EXPECT_EQ(max.x, 1.0f);
    EXPECT_EQ(max.y, 5.0f);
    EXPECT_EQ(max.z, 4.0f);
    EXPECT_EQ(mesh.GetVertexCount(), 3);
    EXPECT_EQ(mesh.GetIndexCount(), 3);
    EXPECT_TRUE(mesh.IsRigid());

    // A mesh without vertices has a zero box.
    TModelMesh empty("none", "", {}, {});
    // The variables still hold the first mesh's box, so the zeros show that an empty mesh
    // overwrites them. An empty mesh list leaves them alone instead.
    empty.GetBounds(min, max);
    EXPECT_EQ(min.x, 0.0f);
    EXPECT_EQ(max.y, 0.0f);
}

TEST(ModelMeshTest, SkinningFollowsTheBonesWithWeightsAsStored)
{
    TLiftSkeleton rig;
    // The inverse bind of "lift" takes rest positions into its space (one below).
    TModelMesh mesh("m", "", {Vertex(1, 1, 0), Vertex(2, 2, 0), Vertex(3, 3, 0), Vertex(4, 0, 0)}, {0, 1, 2});
    // The absent bone gets an inverse bind of (5, 5, 5) so that applying it by mistake would show
    // in the third vertex.
    mesh.SetSkin(&rig.skeleton, {"lift", "absent"}, {Translation(0, -1, 0), Translation(5, 5, 5)},
                 {Influence({{0, 1.0f}}), Influence({{0, 0.5f}}), Influence({{1, 1.0f}}), Influence({})});
    EXPECT_FALSE(mesh.IsRigid());

    mesh.Skin(&rig.skeleton);
    ExpectAt(mesh, 0, TVec3(1, 1, 0));
    // Weights summing to 0.5: halfway between the origin and the rest position.
    ExpectAt(mesh, 1, TVec3(1, 1, 0));
    // A bone the skeleton lacks: the rest position, moved by nothing.
    ExpectAt(mesh, 2, TVec3(3, 3, 0));
    // No influences: the origin.
    ExpectAt(mesh, 3, TVec3(0, 0, 0));

    rig.lift->m_localTranslation = TVec3(0, 3, 0);
    rig.skeleton.UpdateBones();
    mesh.Skin(&rig.skeleton);
    // The inverse bind takes (1, 1, 0) to (1, 0, 0), and the bone, now at height 3, lifts that to
    // (1, 3, 0).
    ExpectAt(mesh, 0, TVec3(1, 3, 0));
    ExpectAt(mesh, 2, TVec3(3, 3, 0));
    // Only positions change; the bounds stay the rest pose's.
    TVec3 min, max;
    mesh.GetBounds(min, max);
    EXPECT_EQ(max.y, 3.0f);
    EXPECT_EQ(mesh.GetVertices()[0].color.argb, 0xFFFFFFFFu);
}

TEST(ModelMeshTest, InfluencesOnBonesTheMeshDoesNotNameAreDropped)
{
    TLiftSkeleton rig;
    TModelMesh mesh("m", "", {Vertex(1, 1, 0)}, {});
    mesh.SetSkin(&rig.skeleton, {"lift"}, {Translation(0, -1, 0)},
                 {Influence({{0, 1.0f}, {1, 1.0f}, {-1, 1.0f}})});
    // With one bone name, 0 is the sole valid index; 1 and -1 go, along with their weights. Had
    // they stayed, they would have been added to the vertex's weighted sum.
    ASSERT_EQ(mesh.GetInfluences()[0].weights.size(), 1u);
    rig.lift->m_localTranslation = TVec3(0, 2, 0);
    rig.skeleton.UpdateBones();
    mesh.Skin(&rig.skeleton);
    ExpectAt(mesh, 0, TVec3(1, 2, 0));

    // Without a skeleton the skin is not installed at all.
    TModelMesh rigid("r", "", {Vertex(1, 1, 0)}, {});
    rigid.SetSkin(nullptr, {"lift"}, {Translation(0, -1, 0)}, {Influence({{0, 1.0f}})});
    EXPECT_TRUE(rigid.IsRigid());
    // Even a real skeleton moves nothing now, because the mesh stayed rigid.
    rigid.Skin(&rig.skeleton);
    ExpectAt(rigid, 0, TVec3(1, 1, 0));
}

TEST(ModelMeshTest, SkinningAnotherSkeletonLooksItsBonesUpAgain)
{
    TLiftSkeleton first, second;
    second.lift->m_localTranslation = TVec3(0, 4, 0);
    second.skeleton.UpdateBones();
    TModelMesh mesh("m", "", {Vertex(0, 1, 0)}, {});
    mesh.SetSkin(&first.skeleton, {"lift"}, {Translation(0, -1, 0)}, {Influence({{0, 1.0f}})});
    mesh.Skin(&first.skeleton);
    ExpectAt(mesh, 0, TVec3(0, 1, 0));
    mesh.Skin(&second.skeleton);
    // The bone is matched by name in the skeleton passed in. A mesh still holding the first
    // skeleton's bone would stay at height 1.
    ExpectAt(mesh, 0, TVec3(0, 4, 0));
    mesh.Skin(nullptr);
    // A skinned mesh given no skeleton falls to the origin, unlike a vertex on a missing bone,
    // which keeps its rest position.
    ExpectAt(mesh, 0, TVec3(0, 0, 0));
}

TEST(ModelMeshListTest, BoundsUniteTheMeshesAndDrawCountsTriangles)
{
    TModelMeshList list;
    TVec3 min(7, 7, 7), max(8, 8, 8);
    list.GetBounds(min, max);
    // An empty list leaves the caller's values as they were.
    EXPECT_EQ(min.x, 7.0f);
    EXPECT_EQ(max.x, 8.0f);

    // 36 indices make 12 triangles. They may all be 0, since drawing is checked by count alone.
    std::vector<uint16_t> indices(36, 0);
    list.Add(std::make_unique<TModelMesh>(
        "a", "", std::vector<TModelVertex>{Vertex(0, 0, 0), Vertex(1, 1, 1)}, indices));
    list.Add(std::make_unique<TModelMesh>(
        "b", "", std::vector<TModelVertex>{Vertex(-1, 2, 0), Vertex(0, 3, 0.5f)}, indices));
    list.Add(nullptr);
    // The null mesh is dropped when added, so it takes up no index.
    EXPECT_EQ(list.GetCount(), 2);
    list.GetBounds(min, max);
    EXPECT_EQ(min.x, -1.0f);
    EXPECT_EQ(min.y, 0.0f);
    EXPECT_EQ(min.z, 0.0f);
    // The 8 left in max would win a union with the old values; 1 shows that the box starts afresh
    // from the meshes.
    EXPECT_EQ(max.x, 1.0f);
    EXPECT_EQ(max.y, 3.0f);
    EXPECT_EQ(max.z, 1.0f);
    EXPECT_EQ(list.GetMesh(0)->Draw(nullptr), 12);
    EXPECT_EQ(list.Draw(nullptr), 24);
}
