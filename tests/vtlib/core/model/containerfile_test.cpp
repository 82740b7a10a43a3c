// Container files: P3D loading order, item registration, base names, finds and failures.
#include "../asset/assettestsupport.h"
#include "../p3d/p3dfixtures.h"
#include "core/model/containerfile.h"
#include "core/model/skeletalanimation.h"
#include "core/p3d/camera.pb.h"
#include "core/p3d/model.pb.h"
#include "core/render/effect.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
// Checks how container files turn P3D bytes into meshes, models, animations and cameras, and how
// those items are reached afterwards. Open stores a fixture under a file name and opens it as a
// container. The tests then compare the container's own lists and finds with what the asset
// manager has cached or loads by item name. Further tests cover base names, unreadable input, a
// load queued on the loader thread, and files with one damaged byte. Log capture starts in SetUp,
// ahead of the loads whose messages are checked.
class ContainerFileTest : public TAssetTest
{
protected:
    void SetUp() override
    {
        TAssetTest::SetUp();
        RegisterContainerFactories();
        CaptureLog();
    }

    std::shared_ptr<TContainerFile> Open(const char* name, const char* fixture)
    {
        // Options are cut from the stored name but kept in the opened one: "a.p3d?noqueue" is
        // stored as "a.p3d". Without a '?' find gives npos and substr keeps the whole name.
        const std::string file = std::string(name).substr(0, std::string(name).find('?'));
        AddFile(file, p3dtest::P3dFixture(fixture));
        return OpenContainerFile(name, true);
    }

    template <typename T> static int Count(TVtLinkList<T>& list) { return list.Size(); }
};
} // namespace

TEST_F(ContainerFileTest, AP3dFileBuildsItsItemsAndRegistersThemUnderTheBaseName)
{
    auto file = Open("models/tree.p3d", "scene");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(TAsset::kLoaded, file->GetLoadState());
    EXPECT_EQ(TSharedString("TP3dFile"), file->GetClassName());
    EXPECT_EQ(2, Count(file->GetMeshes()));
    EXPECT_EQ(1, Count(file->GetModels()));
    EXPECT_EQ(1, Count(file->GetAnimations()));
    EXPECT_EQ(1, Count(file->GetCameras()));
    // Skins come after the plain meshes; their inner mesh is registered but not listed.
    EXPECT_EQ(TSharedString("Leaves"), file->GetMeshes().Back()->GetName());
    // The keys use the base name, so the extension is gone: the item Trunk is found as
    // "models/tree<Trunk>".
    for (const char* item : {"Trunk", "Leaves", "LeavesMesh", "Tree", "Sway"})
        EXPECT_NE(nullptr, m_manager->FindAsset(TSharedString("models/tree<") + item + ">")) << item;
    // Cameras are reached through the container only.
    EXPECT_EQ(nullptr, m_manager->FindAsset("models/tree<Front>"));
    EXPECT_NE(nullptr, file->FindCamera("Front"));
    // Row 3 of the matrix is the translation row.
    EXPECT_EQ(-5.0f, (*file->FindCamera("Front")->GetMatrix())[3].z);

    std::shared_ptr<TModel> tree = file->FindModel("Tree");
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(2, tree->GetMeshDataList()->Size());
    // IsKindOf accepts the class itself and its bases, and refuses TMesh, which is not among them.
    EXPECT_TRUE(tree->IsKindOf(&TSkinnedModel::ClassId));
    EXPECT_TRUE(tree->IsKindOf(&TModelImpl::ClassId));
    EXPECT_TRUE(tree->IsKindOf(&TModel::ClassId));
    EXPECT_TRUE(tree->IsKindOf(&TAsset::ClassId));
    EXPECT_FALSE(tree->IsKindOf(&TMesh::ClassId));
    EXPECT_FALSE(tree->FindMeshData("Trunk")->flag);
    EXPECT_TRUE(tree->FindMeshData("Leaves")->flag);
    // The attach bone is written but not read.
    EXPECT_TRUE(tree->FindMeshData("Leaves")->attachNode.IsEmpty());
    // The lookup is case-sensitive, so "trunk" does not find "Trunk".
    EXPECT_EQ(nullptr, tree->FindMeshData("trunk"));
    EXPECT_NE(nullptr, EffectCast<TEffect>(tree->FindMeshData("Trunk")->effect));
}

TEST_F(ContainerFileTest, ItemRequestsGoThroughTheCacheOrTheContainer)
{
    AddFile("models/tree.p3d", p3dtest::P3dFixture("scene"));
    TAssetPtr trunk = m_manager->LoadAsset("models/tree.p3d<Trunk>", true);
    ASSERT_NE(nullptr, trunk);
    EXPECT_TRUE(trunk->IsKindOf(&TMesh::ClassId));
    // The spelling without the extension leads to the same object, not to a second copy.
    EXPECT_EQ(trunk, m_manager->LoadAsset("models/tree<Trunk>", true));
    // A camera item is answered by the container even though the cache lacks it.
    TAssetPtr front = m_manager->LoadAsset("models/tree.p3d<Front>", true);
    ASSERT_NE(nullptr, front);
    EXPECT_TRUE(front->IsKindOf(&TCamera::ClassId));
    // An item that neither the cache nor the container knows gives null, even though the container
    // itself has loaded.
    EXPECT_EQ(nullptr, m_manager->LoadAsset("models/tree.p3d<Nothing>", true));
    // The same name opens the same container once.
    auto a = OpenContainerFile("models/tree.p3d", true);
    EXPECT_EQ(a, OpenContainerFile("models/tree.p3d", false));
}

TEST_F(ContainerFileTest, ModelsNeedASkeletonAndKeepOnlyTheMeshesTheyFind)
{
    auto file = Open("items.p3d", "items");
    ASSERT_EQ(TAsset::kLoaded, file->GetLoadState());
    EXPECT_NE(std::string::npos,
              Log().find("TMeshImpl : Attempt to create a mesh with unknown vertex type 3"));
    // The mesh with the unknown vertex type is left out and the file still loads, unlike a mesh
    // without its name, which fails the whole file.
    EXPECT_EQ(1, Count(file->GetMeshes()));
    ASSERT_EQ(1, Count(file->GetModels()));
    std::shared_ptr<TModel> model = file->GetModels().Front();
    // This model has an empty name, so its key has nothing between the brackets.
    EXPECT_EQ(model, m_manager->FindAsset("items<>"));
    EXPECT_EQ(2, model->GetMeshDataList()->Size());
    // A name that two entries share finds the first.
    EXPECT_EQ(&model->GetMeshDataList()->Front(), model->FindMeshData("Shared"));
    // A camera without a matrix holds zeros, not the identity; it writes back what was set, row by row.
    std::shared_ptr<TCamera> camera = file->FindCamera("Shared");
    ASSERT_NE(nullptr, camera);
    // The dot product with four ones adds up the row. An identity matrix would give 1 for each
    // row, zeros give 0.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(0.0f, Dot((*camera->GetMatrix())[r], TVec4(1, 1, 1, 1))) << r;
    EXPECT_TRUE(camera->IsKindOf(&TCameraImpl::ClassId));
    EXPECT_FALSE(camera->IsKindOf(&TMesh::ClassId));
    // A new TMat4 is the identity, so after the next line the matrix has 9 in row 2 and still 1 at
    // the end of row 3. If the rows were written as columns, the 9 would turn up in row 3 instead.
    TMat4 m;
    m[2].w = 9.0f;
    camera->SetMatrix(m);
    TsProtoBuf::Camera cameraMessage;
    camera->WriteMessage(&cameraMessage);
    EXPECT_EQ("Shared", cameraMessage.name());
    EXPECT_EQ(9.0f, cameraMessage.matrix().row2().w());
    EXPECT_EQ(1.0f, cameraMessage.matrix().row3().w());
    // FindItem asks cameras, meshes, models, then animations.
    EXPECT_TRUE(file->FindItem("Shared")->IsKindOf(&TCamera::ClassId));
    EXPECT_EQ(nullptr, file->FindItem("Plain"));
    EXPECT_TRUE(AsT3dAnimation(file->FindAnimation("Shared")) != nullptr);

    TsProtoBuf::Model written;
    model->WriteMessage(&written);
    // This holds both when the name is absent and when it is present but empty.
    EXPECT_FALSE(written.has_name() && !written.name().empty());
    ASSERT_EQ(2, written.meshes_size());
    EXPECT_TRUE(written.meshes(0).flag());
    EXPECT_EQ("", written.meshes(0).attach_bone());
    EXPECT_EQ("R", written.skeleton().name());
    // An absent transform reads as all zeros.
    EXPECT_EQ(0.0f, written.transform().row0().x());
}

TEST_F(ContainerFileTest, BaseNamesDropOptionsItemsAndTheExtension)
{
    struct TCase
    {
        const char* file;
        const char* base;
    };
    // Suffixes match by exact case, so "x.P3D" keeps its ending, and they are stripped repeatedly:
    // "y.p3d.dae" loses ".dae" and then ".p3d". The names are only parsed here, as Load is not
    // called.
    for (const TCase& c : {TCase{"models/tree.p3d", "models/tree"},
                           TCase{"models/tree.p3d?noqueue", "models/tree"}, TCase{"tree.dae", "tree"},
                           TCase{"a.p3d<Body>", "a"}, TCase{"x.P3D", "x.P3D"}, TCase{"y.p3d.dae", "y"}})
        EXPECT_STREQ(c.base, TP3dFile(c.file).GetBaseName().CStr()) << c.file;
}

TEST_F(ContainerFileTest, FilesThatCannotBeReadOrParsedFailWithEmptyLists)
{
    // A mesh without its required name fails the whole file.
    auto missing = Open("missing.p3d", "missingname");
    EXPECT_EQ(TAsset::kFailed, missing->GetLoadState());
    EXPECT_EQ(0, Count(missing->GetCameras()));
    EXPECT_EQ(0, Count(missing->GetMeshes()));
    // Loading a failed file again reports failure again.
    EXPECT_FALSE(missing->Load());

    // A length prefix running past the end.
    AddFile("cut.p3d", p3dtest::P3dFixture("scene").substr(0, 40));
    auto cut = OpenContainerFile("cut.p3d", true);
    EXPECT_EQ(TAsset::kFailed, cut->GetLoadState());
    EXPECT_EQ(0, Count(cut->GetModels()));
    // Asking for an item of a failed container gives null.
    EXPECT_EQ(nullptr, m_manager->LoadAsset("cut.p3d<Tree>", true));

    // Opening a file that was never added still returns an object, whose load state carries the
    // failure.
    auto absent = OpenContainerFile("absent.p3d", true);
    EXPECT_EQ(TAsset::kFailed, absent->GetLoadState());

    // The empty file is a file without items.
    AddFile("empty.p3d", "");
    auto empty = OpenContainerFile("empty.p3d", true);
    EXPECT_EQ(TAsset::kLoaded, empty->GetLoadState());
    EXPECT_EQ(0, Count(empty->GetAnimations()));
    // A second Load succeeds and adds nothing to the lists.
    EXPECT_TRUE(empty->Load());
    EXPECT_EQ(0, Count(empty->GetAnimations()));
}

TEST_F(ContainerFileTest, GettersWaitForAQueuedLoad)
{
    AddFile("models/tree.p3d", p3dtest::P3dFixture("scene"));
    // The loader has to run before the container is opened with false, as that load is queued.
    StartLoader();
    auto file = OpenContainerFile("models/tree.p3d", false);
    ASSERT_NE(nullptr, file);
    // The getter is called before the state is read because it is the getter that waits. The other
    // way round, the state could be read before the loader has finished.
    EXPECT_EQ(2, Count(file->GetMeshes()));
    EXPECT_EQ(TAsset::kLoaded, file->GetLoadState());
}

TEST_F(ContainerFileTest, DamagedFilesLoadOrFailButNeverSkinOutOfBounds)
{
    const std::string good = p3dtest::WriteP3d("tools/p3dwrite/content/sprout.txt");
    // The minimum size also keeps the loop's step, size / 97, at 10 or more. A file shorter than
    // 97 bytes would give a step of 0 and an endless loop.
    ASSERT_GT(good.size(), 1000u);
    int loaded = 0;
    // For 1001 bytes the step is 10, so the positions run 7, 17, up to 997: 100 damaged files with
    // one changed byte each.
    for (size_t at = 7; at < good.size(); at += good.size() / 97)
    {
        std::string bytes = good;
        // XOR with a non-zero value changes any byte, so no round repeats the good file.
        bytes[at] = char(bytes[at] ^ 0x5A);
        // A name of its own for each position keeps the rounds from sharing a file.
        const std::string name = "damaged" + std::to_string(at) + ".p3d";
        AddFile(name, bytes);
        auto file = std::make_shared<TP3dFile>(name.c_str());
        // Being refused is an acceptable outcome; only files that load go on to be skinned.
        if (!file->Load())
            continue;
        ++loaded;
        TContainerFile::TModelList& models = file->GetModels();
        TContainerFile::TModelList::Iterator it, end;
        for (models.Begin(it.Out()), models.End(end.Out()); it != end; ++it)
        {
            auto skinned = AssetCast<TSkinnedModel>(*it);
            TModel::TMeshDataList* list = (*it)->GetMeshDataList();
            TModel::TMeshDataList::Iterator entry, entriesEnd;
            // Nothing is asserted about the skinned vertices. The point is to run the skinning on
            // damaged indices, where an access out of bounds would show as a crash or in a memory
            // checker.
            for (list->Begin(entry.Out()), list->End(entriesEnd.Out()); entry != entriesEnd; ++entry)
                if (auto skin = AssetCast<TSkinMesh>(entry->mesh); skin && skinned->GetSkeleton())
                    skin->ApplySkeleton(skinned->GetSkeleton());
        }
    }
    // If each damaged file were refused, the skinning above would never have run.
    EXPECT_GT(loaded, 0);
}
