// The sample figures under assets/3d: both bodies and their parts load through the model cache, bind every
// influence to a bone of the body's skeleton, and move under each baked action.
#include "../../../vtlib/core/files/filetestfolder.h"
#include "support/logcapture.h"
#include "support/testfolders.h"
#include "world/model/modelcache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using namespace TS50;

namespace
{
// Loads the sample models through the model cache and checks their structure and their movement.
// The fixture copies the assets into a scratch folder and indexes them, then the tests fetch
// skeletons, meshes and animations by path. To measure movement they call Apply to pose the
// skeleton, UpdateBones to refresh it and Skin to deform the mesh, in that order, and compare the
// result with the bind vertices. The skeleton is shared by the actions and keeps its last pose
// until ResetPose. Each test ends by requiring an empty log.
class SampleFiguresTest : public TFileTestFolder
{
protected:
    void SetUp() override
    {
        TFileTestFolder::SetUp();
        // No overwrite option is given, so a file already present at the destination would make
        // the copy throw.
        std::filesystem::copy(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / "3d",
                              Path("assets/3d"), std::filesystem::copy_options::recursive);
        // The index is built after the copy, so that it includes the files just written.
        BuildFileIndex();
    }
    void TearDown() override
    {
        TModelCache::Destroy();
        TFileTestFolder::TearDown();
    }
    // As a member it is constructed before SetUp runs, so it also captures what is logged while
    // the files are being indexed.
    testsupport::TLogCapture log;
};

float Distance(const TVec3& a, const TVec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
} // namespace

TEST_F(SampleFiguresTest, BodiesAndPartsBindToTheirSkeletonAndMoveUnderEveryAction)
{
    TModelCache* cache = TModelCache::Get();
    for (const std::string gender : {"m", "f"})
    {
        // One path names both the skeleton and the skin mesh, for example
        // "3d/avatar/m_skin_naked".
        const TSharedString body = ("3d/avatar/" + gender + "_skin_naked").c_str();
        TModelSkeleton* skeleton = cache->GetSkeleton(body);
        EXPECT_EQ(skeleton->GetBoneCount(), 20) << gender;
        const std::string hair = gender == "m" ? "hair_short" : "hair_long";
        // The braced list must hold one element type, so the hair name is passed as a C string
        // beside the literals; the string it points into outlives the loop.
        for (const std::string part : {"skin_naked", "eyes_generic", "eyebrows_basic", "mouth_smile",
                                       "top_shirt", "bot_pants", hair.c_str()})
        {
            // The body's path comes first because a part is fetched for a particular skeleton; the
            // part's own path follows.
            TModelMeshList* list = cache->GetMesh(body, ("3d/avatar/" + gender + "_" + part).c_str());
            ASSERT_EQ(list->GetCount(), 1) << gender << " " << part;
            const TModelMesh* mesh = list->GetMesh(0);
            EXPECT_GT(mesh->GetVertexCount(), 0);
            EXPECT_FALSE(mesh->IsRigid()) << part;
            // FindBone returns null for a name the skeleton lacks, and the message then tells
            // which part and bone failed to match.
            for (const TSharedString& bone : mesh->GetBoneNames())
                EXPECT_NE(skeleton->FindBone(bone), nullptr) << part << " " << bone.CStr();
            // The document names its own texture from the textures folder beside it.
            EXPECT_EQ(
                mesh->GetTextureName().Find(("3d/avatar/textures/" + gender + "_" + part + "_").c_str()), 0)
                << mesh->GetTextureName().CStr();
        }
        TModelMeshList* skin = cache->GetMesh(body, body);
        TModelMesh* mesh = skin->GetMesh(0);
        TVec3 min, max;
        skin->GetBounds(min, max);
        // Feet on the ground, the head near 1.7 m (a little lower for the female body).
        EXPECT_NEAR(min.y, 0.0f, 0.01f);
        EXPECT_GT(max.y, 1.55f);
        EXPECT_LT(max.y, 1.8f);

        const std::vector<std::string> actions =
            gender == "m"
                ? std::vector<std::string>{"idle1", "walk", "harvest", "waterplant", "craft", "laugh"}
                : std::vector<std::string>{"idle1", "walk", "harvest", "waterplant", "craft",
                                           "laugh", "wave", "cheer",   "clapping",   "unhappy"};
        for (const std::string& action : actions)
        {
            TModelAnimation* animation =
                cache->GetAnimation(("3d/avatar/anims/" + gender + "_skin_naked_" + action).c_str());
            // The sampling loop below is written for 12 frames, so another count has to stop the
            // test here.
            ASSERT_EQ(animation->GetFrameCount(), 12) << action;
            EXPECT_EQ(animation->GetTrackCount(), 20) << action;
            // Every action moves some vertex of the body away from its rest position.
            float most = 0.0f;
            for (int frame = 0; frame < 12; frame += 3)
            {
                // Frames 0, 3, 6 and 9 are sampled, each blended halfway into its successor; the
                // modulo keeps that successor below 12.
                animation->Apply(*skeleton, frame, (frame + 1) % 12, 0.5f);
                skeleton->UpdateBones();
                mesh->Skin(skeleton);
                // Only the largest displacement over all samples is kept, so an action passes if a
                // single vertex moves far enough in one of them.
                for (int i = 0; i < mesh->GetVertexCount(); ++i)
                    most = std::max(
                        most, Distance(mesh->GetVertices()[i].position, mesh->GetBindVertices()[i].position));
            }
            EXPECT_GT(most, 0.05f) << gender << " " << action;
        }
        // In the rest pose the skin is drawn where it was modelled.
        skeleton->ResetPose();
        // The skeleton still held the last sampled action, so the reset pose has to be carried
        // through the bones and the skin before vertices are compared.
        skeleton->UpdateBones();
        mesh->Skin(skeleton);
        // ASSERT stops at the first stray vertex instead of reporting each one, and 1e-4 leaves
        // room for rounding in the skinning.
        for (int i = 0; i < mesh->GetVertexCount(); ++i)
            ASSERT_LT(Distance(mesh->GetVertices()[i].position, mesh->GetBindVertices()[i].position), 1e-4f);
    }
    TModelMeshList* can = cache->GetMesh("3d/avatar/f_skin_naked", "3d/avatar/all_held_wateringcan");
    ASSERT_EQ(can->GetCount(), 1);
    EXPECT_EQ(can->GetMesh(0)->GetTextureName(),
              TSharedString("3d/avatar/textures/all_held_wateringcan_def_0.png"));
    // Checked last, so that it covers the loads for both bodies, their parts and their actions.
    EXPECT_EQ(log.Text(), "");
}

TEST_F(SampleFiguresTest, TheCatServesSkeletonMeshAndActionsFromItsBinaryFiles)
{
    TModelCache* cache = TModelCache::Get();
    TModelSkeleton* skeleton = cache->GetSkeleton("3d/cat/pet_cat_tabby");
    ASSERT_EQ(skeleton->GetBoneCount(), 12);
    // The mesh is asked for with its extension and the skeleton without, so the cache has to
    // accept both spellings.
    TModelMeshList* list = cache->GetMesh("3d/cat/pet_cat_tabby", "3d/cat/pet_cat_tabby.p3d");
    ASSERT_EQ(list->GetCount(), 1);
    TModelMesh* mesh = list->GetMesh(0);
    EXPECT_EQ(mesh->GetTextureName(), TSharedString("3d/cat/textures/pet_cat_tabby_coat_0_fur.png"));
    for (const char* action :
         {"idle1", "walk", "happy", "unhappy", "dig", "climb", "unhappywalk", "unhappyidle", "call"})
    {
        TModelAnimation* animation = cache->GetAnimation(TSharedString("3d/cat/anims/pet_cat_") + action);
        // The animation must report the path it was requested by, without an extension.
        EXPECT_EQ(animation->GetName(), TSharedString("3d/cat/anims/pet_cat_") + action);
        ASSERT_EQ(animation->GetFrameCount(), 12) << action;
        float most = 0.0f;
        for (int frame = 0; frame < 12; frame += 3)
        {
            // The blend is 0.0 here, where the bodies use 0.5. The highest frame sampled is 9, so
            // frame + 1 stays inside the 12 frames without a modulo.
            animation->Apply(*skeleton, frame, frame + 1, 0.0f);
            skeleton->UpdateBones();
            mesh->Skin(skeleton);
            for (int i = 0; i < mesh->GetVertexCount(); ++i)
                most = std::max(
                    most, Distance(mesh->GetVertices()[i].position, mesh->GetBindVertices()[i].position));
        }
        // The limit is lower than the 0.05 asked of the bodies.
        EXPECT_GT(most, 0.01f) << action;
    }
    // Undoes the pose left by the last action, so that skinning must give back the bind positions.
    skeleton->ResetPose();
    skeleton->UpdateBones();
    mesh->Skin(skeleton);
    for (int i = 0; i < mesh->GetVertexCount(); ++i)
        ASSERT_LT(Distance(mesh->GetVertices()[i].position, mesh->GetBindVertices()[i].position), 1e-4f);
    EXPECT_EQ(log.Text(), "");
}
