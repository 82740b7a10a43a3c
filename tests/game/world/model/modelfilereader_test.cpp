// The game's binary model files: header checks, chunk walking, skeletons, meshes and animations, and damaged
// files that are refused without a crash.
#include "../../../vtlib/core/files/filetestfolder.h"
#include "modeltestsupport.h"
#include "support/logcapture.h"
#include "support/testfolders.h"
#include "world/model/modelanimation.h"
#include "world/model/modelloader.h"
#include "world/model/modelmeshlist.h"
#include "world/model/modelskeleton.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
// Installs binary model fixtures into a test folder and reads them through the skeleton, mesh list
// and animation readers. Each reader gets the same virtual name and takes its own part of the
// file. Healthy files are checked by value, down to a skinned vertex. Damaged ones are checked by
// what still loads and by the messages in the captured log. The last test needs no game folder: it
// runs the command line tool on the fixtures and compares bytes.
class ModelFileTest : public TFileTestFolder
{
protected:
    // Writes the fixture as assets/<name>.p3d and answers its virtual name.
    std::string Install(const std::string& fixture, const std::string& name)
    {
        WriteFile("assets/" + name + ".p3d", modeltest::Vt3dFixture(fixture));
        // The index is built after the write, so that it covers the new file before a reader asks
        // for it by its virtual name, which leaves out assets/.
        BuildFileIndex();
        return name + ".p3d";
    }
    void InstallBytes(const std::string& name, const std::string& bytes)
    {
        // Unlike Install, this takes the name with its ending and any bytes at all, so a test can
        // store a header or a file cut at will.
        WriteFile("assets/" + name, bytes);
        BuildFileIndex();
    }

    testsupport::TLogCapture log;
};
} // namespace

TEST_F(ModelFileTest, OneFileServesAsSkeletonMeshesAndAnimation)
{
    const TSharedString name = Install("full", "dog").c_str();
    TModelSkeleton skeleton("dog");
    skeleton.ReadBinary(name);
    // Only the first "skel" chunk counts.
    ASSERT_EQ(skeleton.GetBoneCount(), 2);
    TModelBone* arm = skeleton.FindBone("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->GetParent(), skeleton.FindBone("root"));
    EXPECT_EQ(arm->m_world[1][3], 1.0f);
    EXPECT_EQ(arm->m_localTranslation.y, 1.0f);
    EXPECT_EQ(arm->m_worldRotation.w, 1.0f);
    EXPECT_EQ(skeleton.FindBone("second"), nullptr);

    TModelMeshList list;
    TModelMeshList::ReadBinary(list, name, &skeleton);
    // The foreign chunk between the meshes is stepped over.
    ASSERT_EQ(list.GetCount(), 2);
    const TModelMesh* body = list.GetMesh(0);
    EXPECT_EQ(body->GetName(), TSharedString("body"));
    EXPECT_EQ(body->GetTextureName(), TSharedString("textures/skin.png"));
    EXPECT_EQ(body->GetIndexCount(), 3);
    EXPECT_EQ(body->GetBoneCount(), 2);
    EXPECT_EQ(body->GetVertices()[2].position.y, 2.0f);
    EXPECT_EQ(body->GetVertices()[2].v, 1.0f);
    EXPECT_EQ(body->GetVertices()[0].color.argb, 0xFFFFFFFFu);
    EXPECT_EQ(list.GetMesh(1)->GetName(), TSharedString("hat"));
    TVec3 min, max;
    list.GetBounds(min, max);
    EXPECT_EQ(min.x, -1.0f);
    EXPECT_EQ(max.y, 3.0f);
    EXPECT_EQ(max.z, 0.5f);

    std::unique_ptr<TModelAnimation> animation = TModelLoader::ReadBinaryAnimation(name);
    EXPECT_EQ(animation->GetName(), TSharedString("wave"));
    ASSERT_EQ(animation->GetFrameCount(), 2);

    // Posed by the animation, the arm's vertex follows it and the root's stay.
    animation->Apply(skeleton, 1, 1, 0.0f);
    // Apply poses the bones relative to their parents. Skinning needs their world matrices, so
    // this call has to stand between the two.
    skeleton.UpdateBones();
    TModelMesh* skinned = list.GetMesh(0);
    skinned->Skin(&skeleton);
    EXPECT_NEAR(skinned->GetVertices()[1].position.x, 1.0f, 1e-6f);
    // The arm turned a quarter about z (x to -y, y to x) and stands at (0, 2, 0): its vertex (0, 2, 0), one
    // above the bone, lands at (1, 2, 0).
    EXPECT_NEAR(skinned->GetVertices()[2].position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(skinned->GetVertices()[2].position.y, 2.0f, 1e-5f);
    // Messages about a file carry its name with the p3d ending, so the absence of "p3d" shows that
    // none of the three readers complained.
    EXPECT_EQ(log.Text().find("p3d"), std::string::npos);
}

TEST_F(ModelFileTest, ABareHeaderGivesEmptyResultsWithoutAMessage)
{
    const TSharedString name = Install("empty", "bare").c_str();
    // A bare header is 12 bytes long. The wrong header test relies on this size when it cuts the
    // header off the full fixture.
    EXPECT_EQ(modeltest::Vt3dFixture("empty").size(), 12u);
    TModelSkeleton skeleton("bare");
    skeleton.ReadBinary(name);
    TModelMeshList list;
    TModelMeshList::ReadBinary(list, name, &skeleton);
    std::unique_ptr<TModelAnimation> animation = TModelLoader::ReadBinaryAnimation(name);
    EXPECT_EQ(skeleton.GetBoneCount(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(animation->GetTrackCount(), 0);
    EXPECT_TRUE(animation->GetName().IsEmpty());
    EXPECT_EQ(log.Text(), "");

    // A missing file is as silent.
    std::unique_ptr<TModelAnimation> missing = TModelLoader::ReadBinaryAnimation("nothing.p3d");
    // The loader answers an animation object even for a missing file, so the caller can ask it for
    // tracks without a null check; it simply has none.
    EXPECT_EQ(missing->GetTrackCount(), 0);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ModelFileTest, AWrongHeaderIsLoggedAndNothingIsRead)
{
    const struct
    {
        const char* fixture;
        const char* message;
    } cases[] = {
        {"badmagic", "h.p3d is not a valid p3d file."},
        {"major", "h.p3d has a major version mismatch."},
        {"minor", "h.p3d has a minor version mismatch."},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        // The refused header is followed by the full fixture's chunks, which hold a skeleton of
        // two bones. A reader that logged the mismatch but read on would therefore find bones, and
        // the count of 0 below would fail.
        std::string bytes = modeltest::Vt3dFixture(c.fixture) + modeltest::Vt3dFixture("full").substr(12);
        InstallBytes("h.p3d", bytes);
        TModelSkeleton skeleton("h");
        skeleton.ReadBinary("h.p3d");
        EXPECT_EQ(skeleton.GetBoneCount(), 0) << c.fixture;
        EXPECT_EQ(log.Count(c.message), 1) << c.fixture;
    }
    // A file shorter than its magic is no model file either.
    log.Clear();
    InstallBytes("h.p3d", "vt");
    TModelMeshList list;
    // A null skeleton is accepted here; the header check ends the read before any mesh is reached.
    TModelMeshList::ReadBinary(list, "h.p3d", nullptr);
    EXPECT_EQ(log.Count("h.p3d is not a valid p3d file."), 1);
}

TEST_F(ModelFileTest, ABoneWhoseParentComesLaterIsARoot)
{
    const TSharedString name = Install("lateparent", "late").c_str();
    TModelSkeleton skeleton("late");
    skeleton.ReadBinary(name);
    ASSERT_EQ(skeleton.GetBoneCount(), 3);
    // A parent is found only among the bones read before its child. Bone b is not refused for
    // that: it stays in the count of three, with a null parent, while c finds a, which precedes
    // it.
    EXPECT_EQ(skeleton.FindBone("b")->GetParent(), nullptr);
    EXPECT_EQ(skeleton.FindBone("c")->GetParent(), skeleton.FindBone("a"));
}

TEST_F(ModelFileTest, DamagedMeshesAreRefusedAndLoggedWhileTheirNeighboursLoad)
{
    const TSharedString name = Install("damaged", "broken").c_str();
    TModelSkeleton skeleton("broken");
    TModelMeshList list;
    // The skeleton was not read from the file and has no bones, yet the sound meshes load. A bone
    // name the skeleton lacks is thus no damage, whereas an index past the mesh's own bones is.
    TModelMeshList::ReadBinary(list, name, &skeleton);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetMesh(0)->GetName(), TSharedString("good1"));
    EXPECT_EQ(list.GetMesh(1)->GetName(), TSharedString("good2"));
    for (const char* mesh :
         {"hugeindexcount", "indexpastvertices", "wronginfluencecount", "bonepastbones", "cutshort"})
        EXPECT_EQ(log.Count(std::string("broken.p3d: mesh ") + mesh + " is damaged"), 1) << mesh;
}

TEST_F(ModelFileTest, CutShortFilesAndBackwardChunksEndTheWalk)
{
    const std::string full = modeltest::Vt3dFixture("full");
    // Every cut of the file reads without a crash and yields at most what the whole file holds.
    for (size_t size = 0; size <= full.size(); size += 7)
    {
        InstallBytes("cut.p3d", full.substr(0, size));
        TModelSkeleton skeleton("cut");
        skeleton.ReadBinary("cut.p3d");
        TModelMeshList list;
        TModelMeshList::ReadBinary(list, "cut.p3d", &skeleton);
        std::unique_ptr<TModelAnimation> animation = TModelLoader::ReadBinaryAnimation("cut.p3d");
        // These are upper limits because the result depends on the cut: an early one leaves
        // nothing, a late one may leave all.
        EXPECT_LE(skeleton.GetBoneCount(), 2);
        EXPECT_LE(list.GetCount(), 2);
        EXPECT_LE(animation->GetTrackCount(), 1);
    }
    const TSharedString name = Install("negative", "loop").c_str();
    TModelMeshList list;
    TModelMeshList::ReadBinary(list, name, nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    // A walk that followed a chunk backwards would meet it again and again. One message, with one
    // mesh kept, shows that the walk stops at the bad chunk without discarding what it has read.
    EXPECT_EQ(log.Count("loop.p3d: the loop chunk is damaged"), 1);
}

TEST(Vt3dToolTest, ADumpWritesTheSameBytesAgain)
{
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vt_vt3ddump_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string tool = std::string(TS50::testsupport::BuildDir()) + "/tools/vt3dtool/vt3dtool ";
    for (const char* fixture : {"full", "damaged", "negative", "lateparent"})
    {
        // Damaged fixtures take part too: the dump has to carry their wrong counts and sizes
        // through the text unchanged, not refuse or repair them.
        const std::string original = modeltest::Vt3dFixture(fixture);
        const std::string file = (folder / "in.p3d").string(), text = (folder / "dump.txt").string(),
                          again = (folder / "again.p3d").string();
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the tool opens it.
        std::ofstream(file, std::ios::binary) << original;
        ASSERT_EQ(0, std::system((tool + "--dump " + file + " > " + text).c_str())) << fixture;
        ASSERT_EQ(0, std::system((tool + text + " " + again).c_str())) << fixture;
        std::ifstream in(again, std::ios::binary);
        // The extra parentheses around the first iterator keep the compiler from taking this line
        // for a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, original) << fixture;
    }
    std::error_code ec;
    // With an error code passed in, a failed removal is reported there instead of thrown, so
    // cleaning up cannot fail the test.
    std::filesystem::remove_all(folder, ec);
}
