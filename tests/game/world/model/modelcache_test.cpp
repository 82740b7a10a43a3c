// The model cache: the choice between COLLADA and binary files, names with and without their ending, mesh
// keys per skeleton, and results kept whether or not a file was found.
#include "../../../vtlib/core/files/filetestfolder.h"
#include "modeltestsupport.h"
#include "support/logcapture.h"
#include "world/model/modelcache.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
// One joint and one triangle. The bone name dae_root marks results that came from this document,
// as the binary fixture has a bone called root instead.
const char* const kSkeletonDocument = R"(<COLLADA><library_visual_scenes><visual_scene>
<node type="JOINT" sid="a" name="dae_root"><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>
</visual_scene></library_visual_scenes>
<library_geometries><geometry id="g"><mesh>
<source name="position"><float_array count="9">0 0 0 1 0 0 0 1 0</float_array></source>
<source name="map1"><float_array count="2">0 0</float_array></source>
<triangles count="1"><input semantic="VERTEX" offset="0"/><input semantic="TEXCOORD" offset="1"/><p>0 0 1 0 2 0</p></triangles>
</mesh></geometry></library_geometries></COLLADA>)";

class ModelCacheTest : public TFileTestFolder
{
protected:
    // The cache is one shared object and keeps its results after the files are gone, so it is
    // destroyed here; otherwise the next test would be served the entries of this one.
    void TearDown() override
    {
        TModelCache::Destroy();
        TFileTestFolder::TearDown();
    }
    // The index is rebuilt after each write, so a file written in the middle of a test can be
    // found from then on.
    void Write(const std::string& name, const std::string& bytes)
    {
        WriteFile("assets/" + name, bytes);
        BuildFileIndex();
    }
};
} // namespace

TEST_F(ModelCacheTest, NamesWithAndWithoutTheirEndingAreOneEntry)
{
    Write("3d/avatar/m_skin_naked.dae", kSkeletonDocument);
    TModelCache* cache = TModelCache::Get();
    // Peek returns the existing cache without creating one, as the null after Destroy in the last
    // test shows.
    EXPECT_EQ(TModelCache::Peek(), cache);
    TModelSkeleton* skeleton = cache->GetSkeleton("3d/avatar/m_skin_naked.dae");
    EXPECT_EQ(cache->GetSkeleton("3d/avatar/m_skin_naked"), skeleton);
    // Equal pointers prove a single entry. Even the .p3d name finds it, though only the .dae file
    // exists, because the ending is cut before the lookup.
    EXPECT_EQ(cache->GetSkeleton("3d/avatar/m_skin_naked.p3d"), skeleton);
    EXPECT_NE(skeleton->FindBone("dae_root"), nullptr);
    EXPECT_EQ(skeleton->GetName(), TSharedString("3d/avatar/m_skin_naked"));

    // Only an ending at the very end of the name is cut, and only once. In a.dae/b.p3d the folder
    // keeps its .dae, m.p3d.bak is left alone, and .p3d by itself becomes empty.
    for (auto [name, normal] : {std::pair{"x.dae", "x"},
                                {"x", "x"},
                                {"a.dae/b.p3d", "a.dae/b"},
                                {"x.dae/y", "x.dae/y"},
                                {"3d/x.daemon/bob", "3d/x.daemon/bob"},
                                {"m.p3d.bak", "m.p3d.bak"},
                                {".p3d", ""},
                                {"dae", "dae"},
                                {"", ""}})
        EXPECT_EQ(TModelCache::NormalizeName(name), TSharedString(normal)) << name;
}

TEST_F(ModelCacheTest, TheDocumentWinsOverTheBinaryFileWhichServesAloneOtherwise)
{
    Write("3d/pets/dog.dae", kSkeletonDocument);
    Write("3d/pets/dog.p3d", modeltest::Vt3dFixture("full"));
    Write("3d/pets/cat.p3d", modeltest::Vt3dFixture("full"));
    TModelCache* cache = TModelCache::Get();
    EXPECT_NE(cache->GetSkeleton("3d/pets/dog")->FindBone("dae_root"), nullptr);
    EXPECT_EQ(cache->GetSkeleton("3d/pets/dog")->FindBone("root"), nullptr);
    // The count tells the sources apart: the document has one mesh, the fixture two, as the cat
    // shows below.
    EXPECT_EQ(cache->GetMesh("3d/pets/dog", "3d/pets/dog")->GetCount(), 1);
    // The rest-pose track of the document's only joint.
    EXPECT_EQ(cache->GetAnimation("3d/pets/dog")->GetTrackCount(), 1);
    // An animation from a document is named after the normalized request, while one from a binary
    // file carries the name stored in it, here "wave".
    EXPECT_EQ(cache->GetAnimation("3d/pets/dog")->GetName(), TSharedString("3d/pets/dog"));

    EXPECT_EQ(cache->GetSkeleton("3d/pets/cat")->GetBoneCount(), 2);
    EXPECT_EQ(cache->GetMesh("3d/pets/cat", "3d/pets/cat.p3d")->GetCount(), 2);
    TModelAnimation* wave = cache->GetAnimation("3d/pets/cat");
    EXPECT_EQ(wave->GetName(), TSharedString("wave"));
}

TEST_F(ModelCacheTest, MeshesAreKeyedBySkeletonAndNothingIsReadTwice)
{
    Write("3d/pets/cat.p3d", modeltest::Vt3dFixture("full"));
    Write("3d/pets/dog.dae", kSkeletonDocument);
    TModelCache* cache = TModelCache::Get();
    TModelMeshList* forCat = cache->GetMesh("3d/pets/cat", "3d/pets/cat");
    // The mesh file is the same but the skeleton differs, and the key is made of both, so a second
    // list is built from the cat's file.
    TModelMeshList* forDog = cache->GetMesh("3d/pets/dog.dae", "3d/pets/cat");
    EXPECT_NE(forCat, forDog);
    EXPECT_EQ(forDog->GetCount(), 2);
    // Both halves of the key are normalized, so the endings make no difference.
    EXPECT_EQ(cache->GetMesh("3d/pets/cat.p3d", "3d/pets/cat.p3d"), forCat);

    // Missing names keep their empty results, even once the files appear.
    TModelAnimation* missing = cache->GetAnimation("3d/anims/none");
    TModelSkeleton* nobody = cache->GetSkeleton("3d/nobody");
    TModelMeshList* nothing = cache->GetMesh("3d/nobody", "3d/nothing");
    EXPECT_EQ(missing->GetTrackCount(), 0);
    EXPECT_TRUE(missing->GetName().IsEmpty());
    // These files would now be found, as the index is rebuilt with them. Only the entries stored
    // at the first request keep the results empty.
    Write("3d/anims/none.p3d", modeltest::Vt3dFixture("full"));
    Write("3d/nobody.p3d", modeltest::Vt3dFixture("full"));
    Write("3d/nothing.p3d", modeltest::Vt3dFixture("full"));
    EXPECT_EQ(cache->GetAnimation("3d/anims/none"), missing);
    EXPECT_EQ(missing->GetTrackCount(), 0);
    EXPECT_EQ(cache->GetSkeleton("3d/nobody"), nobody);
    EXPECT_EQ(nobody->GetBoneCount(), 0);
    EXPECT_EQ(cache->GetMesh("3d/nobody", "3d/nothing"), nothing);
    EXPECT_EQ(nothing->GetCount(), 0);

    // Destroying the cache is what makes it look again: the next Get starts afresh, reads the file
    // written above and finds its two bones.
    TModelCache::Destroy();
    EXPECT_EQ(TModelCache::Peek(), nullptr);
    EXPECT_EQ(TModelCache::Get()->GetSkeleton("3d/nobody")->GetBoneCount(), 2);
}
