// The game's COLLADA reader: number lists, unit scale, texture chains, skins, triangle groups, joints and
// baked animations, and documents whose indices point outside their lists.
#include "../../../vtlib/core/files/filetestfolder.h"
#include "support/logcapture.h"
#include "world/model/colladatext.h"
#include "world/model/modelanimation.h"
#include "world/model/modelloader.h"
#include "world/model/modelmeshlist.h"
#include "world/model/modelskeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// A skinned quad of two triangles over two joints, and a second, rigid geometry of two groups.
const char* const kDocument = R"(<?xml version="1.0"?>
<COLLADA>
 <asset><unit meter="0.01"/></asset>
 <library_images>
  <image id="file1"><init_from>file:///C:/art/textures/skin.png</init_from></image>
  <image id="file2"><init_from>cloth.png</init_from></image>
 </library_images>
 <library_effects>
  <effect id="skinfx"><profile_COMMON><newparam sid="file1-surface"/><newparam sid="file1-sampler"/></profile_COMMON></effect>
 </library_effects>
 <library_materials>
  <material id="skinmat"><instance_effect url="#skinfx"/></material>
 </library_materials>
 <library_visual_scenes>
  <visual_scene id="scene">
   <node id="group" type="NODE">
    <node id="hip" sid="hip_sid" name="hip" type="JOINT">
     <matrix>1 0 0 0 0 1 0 150 0 0 1 0 0 0 0 1</matrix>
     <node id="knee" sid="knee_sid" name="knee" type="JOINT">
      <matrix>0 1 0 0
-1 0 0 -50
0 0 1 0
0 0 0 1</matrix>
     </node>
    </node>
   </node>
   <node id="bodynode" type="NODE">
    <instance_controller url="#bodyskin">
     <bind_material><technique_common><instance_material symbol="skinSG" target="#skinmat"/></technique_common></bind_material>
    </instance_controller>
   </node>
  </visual_scene>
 </library_visual_scenes>
 <library_controllers>
  <controller id="bodyskin">
   <skin source="#body">
    <source id="body-joints"><Name_array count="3">ghost_sid hip_sid knee_sid</Name_array></source>
    <source id="body-bind_poses"><float_array count="48">1 0 0 0 0 1 0 -150 0 0 1 0 0 0 0 1 1 0 0 0 0 1 0 -150 0 0 1 0 0 0 0 1 0 -1 0 100 1 0 0 0 0 0 1 0 0 0 0 1</float_array></source>
    <source id="body-weights"><float_array count="2">1 0.5</float_array></source>
    <vertex_weights count="4">
     <vcount>1 1 2 1</vcount>
     <v>1 0 1 0 1 1 2 1 2 0</v>
    </vertex_weights>
   </skin>
  </controller>
 </library_controllers>
 <library_geometries>
  <geometry id="body">
   <mesh>
    <source id="body-positions" name="position"><float_array count="12">0 0 0 100 0 0 100 150 0 0 150 0</float_array></source>
    <source id="body-uv" name="map1"><float_array count="8">0 0 1 0 1 0.25 0 1</float_array></source>
    <triangles material="skinSG" count="2">
     <input semantic="VERTEX" offset="0"/>
     <input semantic="TEXCOORD" offset="1"/>
     <p>0 0 1 1 2 2 0 0 2 2 3 3</p>
    </triangles>
   </mesh>
  </geometry>
  <geometry id="hat">
   <mesh>
    <source name="position"><float_array count="9">0 0 0 100 0 0 0 100 0</float_array></source>
    <source name="map1"><float_array count="4">0 0 1 1</float_array></source>
    <triangles material="unbound" count="2">
     <input semantic="VERTEX" offset="0"/>
     <input semantic="TEXCOORD" offset="1"/>
     <p>0 0 1 0 2 0 0 1 1 1 2 1</p>
    </triangles>
    <triangles material="unbound" count="0">
     <input semantic="VERTEX" offset="0"/>
     <input semantic="TEXCOORD" offset="1"/>
     <p></p>
    </triangles>
    <triangles count="1"><input semantic="VERTEX" offset="0"/></triangles>
   </mesh>
  </geometry>
 </library_geometries>
 <library_animations>
  <animation id="hip.matrix">
   <sampler><input semantic="INPUT" source="#hip-in"/><input semantic="OUTPUT" source="#hip-out"/></sampler>
   <source id="hip-in"><float_array count="2">0 1</float_array></source>
   <source id="hip-out"><float_array count="40">1 0 0 0 0 1 0 100 0 0 1 0 0 0 0 1 1 0 0 0 0 1 0 200 0 0 1 0 0 0 0 1 9 9 9 9 9 9 9 9</float_array></source>
  </animation>
  <animation id="knee.translate">
   <sampler><input semantic="OUTPUT" source="#knee-out"/></sampler>
   <source id="knee-out"><float_array count="16">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array></source>
  </animation>
  <animation id="toe.matrix.001">
   <sampler><input semantic="INPUT" source="#toe-in"/></sampler>
   <source id="toe-in"><float_array count="16">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array></source>
  </animation>
 </library_animations>
</COLLADA>
)";

// Every test puts its COLLADA text into a temporary asset folder, parses it into the shared
// document and hands that tree to the TModelLoader functions. The log capture lives as long as the
// test does, so a message count covers all that was logged up to that point.
class ColladaReaderTest : public TFileTestFolder
{
protected:
    // Writes below assets/ but reads by the bare name, so the index has to be rebuilt in between
    // for the new file to be found. The tree is cleared because some tests load a second document
    // into the same member and must not see nodes of the first.
    void Load(const std::string& name, const std::string& text)
    {
        WriteFile("assets/" + name, text);
        BuildFileIndex();
        document.Clear();
        ReadXmlDocument(name.c_str(), document);
    }
    TXmlNode document;
    testsupport::TLogCapture log;
};

// The tolerance applies to each component and to scaled values: with a unit of 0.01 it equals a
// hundredth of a document unit.
void ExpectNear(const TVec3& a, const TVec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST(ColladaTextTest, NumberListsWrapPastTheirEndAndScale)
{
    // Five numbers are asked of a text with three, so reading starts over at the first one: 1 2 3,
    // then 1 2.
    EXPECT_EQ(ParseIntList(5, "1 2 3"), (std::vector<int>{1, 2, 3, 1, 2}));
    EXPECT_EQ(ParseIntList(2, "7 -8 9"), (std::vector<int>{7, -8}));
    // A word that is no number reads as 0 and still takes its place. The third value is the wrap
    // back to that same word, hence 0 again.
    EXPECT_EQ(ParseIntList(3, "x 4"), (std::vector<int>{0, 4, 0}));
    EXPECT_EQ(ParseFloatList(3, "1.5 2 3", 2.0f), (std::vector<float>{3.0f, 4.0f, 6.0f}));
    // A negative count gives an empty list, so a damaged count attribute never reaches an
    // allocation as a huge size.
    EXPECT_TRUE(ParseIntList(-3, "1 2").empty());
    // A count far beyond what the text could hold is capped by its length.
    EXPECT_EQ(ParseIntList(1000000000, "1 2").size(), 3u);
    // The cap by text length is 0 here, so there is nothing to wrap around to and the list stays
    // empty whatever the count says.
    EXPECT_TRUE(ParseFloatList(50, "", 1.0f).empty());

    TMat4 m;
    // The scale touches only the fourth number of the first three rows, the translation: 4, 8 and
    // 12 become 2, 4 and 6. The rotation part and the last row, 13 to 16, stay as written.
    // Elements are indexed as row, then column, in the order of the text.
    ParseMatrix("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", 0.5f, m);
    EXPECT_EQ(m[0][0], 1.0f);
    EXPECT_EQ(m[0][3], 2.0f);
    EXPECT_EQ(m[1][3], 4.0f);
    EXPECT_EQ(m[2][3], 6.0f);
    EXPECT_EQ(m[3][0], 13.0f);
    EXPECT_EQ(m[3][3], 16.0f);
    std::vector<TMat4> list;
    // Each matrix takes 16 numbers, so the second starts at the 17th. The 6 closes its third row
    // and is unscaled, as the factor is 1.
    ParseMatrixList("1 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1 1 0 0 4 0 1 0 5 0 0 1 6 0 0 0 1", 2, 1.0f, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1][2][3], 6.0f);
}

TEST_F(ColladaReaderTest, MeshesCarryScaledPositionsFlippedCoordinatesAndReversedCorners)
{
    Load("3d/avatar/m_body.dae", kDocument);
    // The skeleton is read first because the mesh reader needs it to turn the joint sids of a skin
    // into bone names.
    std::unique_ptr<TModelSkeleton> skeleton =
        TModelLoader::ReadColladaSkeleton("3d/avatar/m_body", document);
    std::unique_ptr<TModelMeshList> list =
        TModelLoader::ReadColladaMeshes(skeleton.get(), "3d/avatar/m_body.dae", document);
    // The rigid geometry gives a mesh per group with a "p" list: the empty group too.
    ASSERT_EQ(list->GetCount(), 3);
    const TModelMesh* body = list->GetMesh(0);
    // The mesh is named after the geometry's id, not after the controller bodyskin or the node
    // that instances it.
    EXPECT_EQ(body->GetName(), TSharedString("body"));
    // The texture is found through a chain: the group's symbol skinSG is bound to skinmat, which
    // points at the effect skinfx, whose parameter file1-surface leads to the image file1. Of that
    // image's path only the file name skin.png is kept, and it is looked for in the textures
    // folder next to the document.
    EXPECT_EQ(body->GetTextureName(), TSharedString("3d/avatar/textures/skin.png"));
    // Four distinct corners, shared by the two triangles.
    ASSERT_EQ(body->GetVertexCount(), 4);
    // The index list holds the pairs 0/0, 1/1, 2/2, 0/0, 2/2, 3/3. Equal pairs of position and
    // texture index share a vertex, so six corners need only four.
    ASSERT_EQ(body->GetIndexCount(), 6);
    // The first triangle (0, 1, 2) is emitted as (2, 1, 0).
    const TModelVertex* v = body->GetBindVertices();
    // Corner 2 is 100 150 0 in the document and becomes 1, 1.5, 0 with the unit of 0.01.
    ExpectNear(v[body->GetIndices()[0]].position, TVec3(1.0f, 1.5f, 0.0f));
    ExpectNear(v[body->GetIndices()[2]].position, TVec3(0.0f, 0.0f, 0.0f));
    // The vertical texture coordinate is flipped, 1 - 0.25 = 0.75, while the horizontal one is
    // taken as it is.
    EXPECT_EQ(v[body->GetIndices()[0]].v, 0.75f);
    EXPECT_EQ(v[body->GetIndices()[0]].u, 1.0f);
    // The document has no colours, so vertices come out opaque white.
    EXPECT_EQ(v[0].color.argb, 0xFFFFFFFFu);
    // All three names of the skin's joint list count, even ghost_sid, which no node of the scene
    // carries.
    EXPECT_EQ(body->GetBoneCount(), 3);

    const TModelMesh* hat = list->GetMesh(1);
    EXPECT_EQ(hat->GetName(), TSharedString("hat"));
    // No instance_material binds the symbol "unbound", so the chain ends at its first step and the
    // name stays empty.
    EXPECT_TRUE(hat->GetTextureName().IsEmpty());
    // No controller has a skin whose source is the hat, which leaves it without influences.
    EXPECT_TRUE(hat->IsRigid());
    // The same positions with two texture indices become two vertices each.
    EXPECT_EQ(hat->GetVertexCount(), 6);
    TVec3 min, max;
    // A mesh without vertices must still give usable bounds: the maximum is 0, not some extreme
    // start value of a search.
    list->GetMesh(2)->GetBounds(min, max);
    EXPECT_EQ(max.x, 0.0f);
}

TEST_F(ColladaReaderTest, SkinsFollowTheirJointsAndAnUnknownJointKeepsItsPlace)
{
    Load("3d/avatar/m_body.dae", kDocument);
    std::unique_ptr<TModelSkeleton> skeleton = TModelLoader::ReadColladaSkeleton("m_body", document);
    // Only nodes of type JOINT become bones. The plain nodes around them, group and bodynode, are
    // passed over, and the hip inside the group is still found.
    ASSERT_EQ(skeleton->GetBoneCount(), 2);
    TModelBone* hip = skeleton->FindBone("hip");
    TModelBone* knee = skeleton->FindBone("knee");
    ASSERT_NE(knee, nullptr);
    EXPECT_EQ(knee->GetParent(), hip);
    // Translations are scaled by the unit, rotations not.
    ExpectNear(hip->m_bindTranslation, TVec3(0, 1.5f, 0));
    ExpectNear(knee->m_bindTranslation, TVec3(0, -0.5f, 0));
    // The knee's matrix is a quarter turn about z, so the quaternion's z is the sine of 45
    // degrees, the root of 0.5. Its sign is left open by fabs. That matrix is also written over
    // several lines, so line breaks must separate numbers as blanks do.
    EXPECT_NEAR(std::fabs(knee->m_bindRotation.z), std::sqrt(0.5f), 1e-5f);

    std::unique_ptr<TModelMeshList> list =
        TModelLoader::ReadColladaMeshes(skeleton.get(), "3d/avatar/m_body.dae", document);
    TModelMesh* body = list->GetMesh(0);
    const std::vector<TSharedString>& names = body->GetBoneNames();
    ASSERT_EQ(names.size(), 3u);
    // The unknown joint keeps an empty name at index 0. Were it dropped, the influence indices 1
    // and 2 of the skin would slide to the wrong bones.
    EXPECT_TRUE(names[0].IsEmpty());
    // The skin refers to joints by sid, hip_sid, but the mesh stores the bone's name, which is
    // what FindBone looks up.
    EXPECT_EQ(names[1], TSharedString("hip"));
    EXPECT_EQ(names[2], TSharedString("knee"));

    // In the rest pose every vertex stays where it was drawn.
    skeleton->ResetPose();
    // Skin works from the updated bones, so UpdateBones has to run between any change of the pose
    // and the skinning.
    skeleton->UpdateBones();
    body->Skin(skeleton.get());
    for (int i = 0; i < body->GetVertexCount(); ++i)
    {
        const TVec3 rest = body->GetBindVertices()[i].position;
        const TVec3 now = body->GetVertices()[i].position;
        // The bind matrices undo the rest pose. For the hip, a lift of 150 meets a bind matrix of
        // -150, and for the knee the turn and the height of 150 - 50 = 100 cancel the same way.
        // Vertex 2, half hip and half knee, therefore stays put too.
        ExpectNear(now, rest);
    }
    // Lifting the hip lifts the vertices bound to it.
    hip->m_localTranslation = TVec3(0, 2.5f, 0);
    skeleton->UpdateBones();
    body->Skin(skeleton.get());
    // As corners are reversed, the third index is corner 0, which hangs on the hip alone with
    // weight 1. The hip goes from 1.5 to 2.5, so the vertex rises from 0 to 1.
    const TVec3 moved = body->GetVertices()[body->GetIndices()[2]].position;
    ExpectNear(moved, TVec3(0, 1.0f, 0));
}

TEST_F(ColladaReaderTest, AnimationsTakeMatrixElementsAndAddRestPoseTracks)
{
    Load("anims/walk.dae", kDocument);
    // The name is passed in by the caller and kept with its folder; nothing in the document
    // supplies it.
    std::unique_ptr<TModelAnimation> animation = TModelLoader::ReadColladaAnimation("anims/walk", document);
    EXPECT_EQ(animation->GetName(), TSharedString("anims/walk"));
    // A count of 40 gives two keys; the translate element and the element without an output add nothing.
    ASSERT_EQ(animation->GetTrackCount(), 2);
    const TModelTrack* hip = animation->GetTrack(0);
    // The bone is the part of the animation's id before ".matrix". The keys come from the source
    // that the sampler names as OUTPUT, 16 numbers each, so of 40 numbers the last 8 belong to no
    // key.
    EXPECT_EQ(hip->GetBoneName(), TSharedString("hip"));
    ASSERT_EQ(hip->GetKeyCount(), 2);
    // The second key lies at 200 in the document; key translations take the unit scale just as
    // bone translations do.
    ExpectNear(hip->m_translations[1], TVec3(0, 2.0f, 0));
    EXPECT_NEAR(hip->m_rotations[0].w, 1.0f, 1e-6f);
    // The hip's two keys set the length, although the knee's track below has a single key.
    EXPECT_EQ(animation->GetFrameCount(), 2);
    // The knee is not animated: one key of its rest pose from this document.
    const TModelTrack* knee = animation->GetTrack(1);
    EXPECT_EQ(knee->GetBoneName(), TSharedString("knee"));
    ASSERT_EQ(knee->GetKeyCount(), 1);
    // The value is the knee node's own matrix, -50 scaled by 0.01, relative to its parent.
    ExpectNear(knee->m_translations[0], TVec3(0, -0.5f, 0));

    // A document without its root gives an animation without tracks.
    Load("anims/none.dae", "<other/>");
    EXPECT_EQ(TModelLoader::ReadColladaAnimation("anims/none", document)->GetTrackCount(), 0);
}

TEST_F(ColladaReaderTest, IndicesOutsideTheListsDropTheirTriangles)
{
    // Both replacements put in text of the same 30 characters. If the sample document changes and
    // a search finds nothing, replace throws, so the test cannot pass on undamaged data by
    // accident.
    std::string text = kDocument;
    // The second triangle of the body points at position 9 and its influence; the first stays.
    text.replace(text.find("<p>0 0 1 1 2 2 0 0 2 2 3 3</p>"), 30, "<p>0 0 1 1 2 2 0 0 9 2 3 3</p>");
    // The hat's second triangle uses texture index 5.
    text.replace(text.find("<p>0 0 1 0 2 0 0 1 1 1 2 1</p>"), 30, "<p>0 0 1 0 2 0 0 5 1 1 2 1</p>");
    Load("3d/avatar/bad.dae", text);
    std::unique_ptr<TModelSkeleton> skeleton = TModelLoader::ReadColladaSkeleton("bad", document);
    std::unique_ptr<TModelMeshList> list =
        TModelLoader::ReadColladaMeshes(skeleton.get(), "3d/avatar/bad.dae", document);
    // The body has four positions and four influence sets, so index 9 is outside both. Only the
    // triangle using it goes: three of six indices remain and the mesh itself is kept.
    EXPECT_EQ(list->GetMesh(0)->GetIndexCount(), 3);
    // The hat's texture list holds two pairs, so 5 is out of range there, while the first triangle
    // uses pair 0 throughout.
    EXPECT_EQ(list->GetMesh(1)->GetIndexCount(), 3);
}

TEST_F(ColladaReaderTest, AGroupOfMoreThan65535VerticesIsRefusedAndLogged)
{
    // 21846 triangles of distinct corners: 65538 vertices.
    const int triangles = 21846;
    // Every corner gets a position index of its own, since corners with equal index pairs would be
    // merged and the count would stay below the limit. 21845 triangles would give exactly 65535
    // vertices, so this is the smallest number that exceeds it.
    std::string positions, p;
    for (int i = 0; i < triangles * 3; ++i)
    {
        positions += (i ? " " : "") + std::to_string(i) + " 0 0";
        p += (i ? " " : "") + std::to_string(i) + " 0";
    }
    const std::string text = "<COLLADA><library_geometries><geometry id=\"big\"><mesh>"
                             "<source name=\"position\"><float_array count=\"" +
                             std::to_string(triangles * 9) + "\">" + positions +
                             "</float_array></source><source name=\"map1\"><float_array count=\"2\">0 0"
                             "</float_array></source><triangles count=\"" +
                             std::to_string(triangles) +
                             "\"><input semantic=\"VERTEX\" offset=\"0\"/><input semantic=\"TEXCOORD\" "
                             "offset=\"1\"/><p>" +
                             p + "</p></triangles></mesh></geometry></library_geometries></COLLADA>";
    Load("big.dae", text);
    // No skeleton is needed here because the geometry is not skinned.
    std::unique_ptr<TModelMeshList> list = TModelLoader::ReadColladaMeshes(nullptr, "big.dae", document);
    EXPECT_EQ(list->GetCount(), 0);
    // The whole group is left out instead of being cut at the limit, and the message comes once
    // for the group, not once per triangle.
    EXPECT_EQ(log.Count("big.dae: a triangle group of big has more than 65535 vertices and was left out."),
              1);
}

TEST_F(ColladaReaderTest, UnitWithoutMeterCollapsesAndNoRootGivesNothing)
{
    std::string text = kDocument;
    // Without the attribute the scale reads as 0, not 1, so the hip's height of 150 becomes 0.
    text.replace(text.find("<unit meter=\"0.01\"/>"), 20, "<unit/>");
    Load("flat.dae", text);
    std::unique_ptr<TModelSkeleton> skeleton = TModelLoader::ReadColladaSkeleton("flat", document);
    ExpectNear(skeleton->FindBone("hip")->m_bindTranslation, TVec3(0, 0, 0));
    // A document name without a folder keeps its textures in "textures".
    std::unique_ptr<TModelMeshList> list =
        TModelLoader::ReadColladaMeshes(skeleton.get(), "flat.dae", document);
    EXPECT_EQ(list->GetMesh(0)->GetTextureName(), TSharedString("textures/skin.png"));
    ExpectNear(list->GetMesh(0)->GetBindVertices()[0].position, TVec3(0, 0, 0));

    Load("none.dae", "<scene/>");
    // A missing root still yields an object, just an empty one, so the result can be used without
    // a null check.
    EXPECT_EQ(TModelLoader::ReadColladaMeshes(nullptr, "none.dae", document)->GetCount(), 0);
    EXPECT_EQ(TModelLoader::ReadColladaSkeleton("none", document)->GetBoneCount(), 0);
}
