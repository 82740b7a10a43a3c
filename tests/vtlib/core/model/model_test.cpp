// Skinned models: private skeletons, attach nodes in the renderer's convention, the world transform kept.
#include "../render/rendererondevice.h"
#include "core/model/mesh.h"
#include "core/model/model.h"
#include "core/model/skeletalanimation.h"
#include "core/render/renderer.h"
#include "modeltestsupport.h"
#include "platform/graphics/headlesspresenter.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::modeltest;

namespace
{
// Remembers the renderer's world transform at every draw.
class TRecordingMesh : public TMesh
{
public:
    explicit TRecordingMesh(const char* name) : TMesh(name) {}
    // Draw takes no arguments, so the matrix is read from the renderer. One copy is stored per
    // call, which keeps the draws in order.
    void Draw() override { worlds.push_back(GetFrontRenderer()->GetWorldTransform()); }
    // This mesh has no geometry: the getters return null and the counts are 0, since the tests
    // look only at the recorded matrices.
    const uint16_t* GetIndices() const override { return nullptr; }
    int GetIndexCount() const override { return 0; }
    TMeshVertex* GetNormalVertices() override { return nullptr; }
    TColoredVertex* GetColorVertices() override { return nullptr; }
    int GetVertexCount() const override { return 0; }
    std::vector<TMat4> worlds;
};

class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        system = CreateSoftwareGfxSystem(GfxSystemOptions());
        GfxPresentParameters params;
        params.BackBufferWidth = 32;
        params.BackBufferHeight = 32;
        ASSERT_TRUE(
            GfxSucceeded(system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device)));
        renderer = GetFrontRenderer();
        rendertest::StartRendererOnDevice(
            renderer, [this]() { return device.get(); }, 32, 32);
    }
    // The renderer is destroyed while the fixture's members still hold the device and system.
    void TearDown() override { DestroyFrontRenderer(); }

    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<IGfxDevice> device;
    TRenderer* renderer = nullptr;
};

// The renderer's matrices keep the translation in the last row, whereas Translation, used for the
// bones, builds the transposed form.
TMat4 RowTranslation(float x, float y, float z)
{
    TMat4 m;
    m[3] = TVec4(x, y, z, 1);
    return m;
}

// The hand hangs on bone 0, and as the root is an identity its world position is (1, 2, 3). Attach
// nodes and animation channels below use the second name, "Hand", not the first one, "hand".
std::shared_ptr<TSkeleton> Arm()
{
    return std::make_shared<TSkeleton>("arm",
                                       std::vector<TBone>{TBone("root", "Root", -1, TMat4()),
                                                          TBone("hand", "Hand", 0, Translation(1, 2, 3))});
}

class TFixedTrack : public TAnimationTrack
{
public:
    using TAnimationTrack::TAnimationTrack;
    // The constant time makes the pose independent of any clock.
    float GetTime() const override { return 0.0f; }
};
} // namespace

TEST_F(ModelTest, AttachedMeshesFollowTheirBoneInsideTheModelsWorld)
{
    auto mesh = std::make_shared<TRecordingMesh>("m");
    TModel::TMeshDataList list;
    // All three entries share one mesh, so its recorded matrices line up with this list: a known
    // bone, an unknown one and none.
    for (const char* node : {"Hand", "Nope", ""})
    {
        TModel::TModelMeshData entry;
        entry.mesh = mesh;
        entry.attachNode = node;
        list.PushBack(entry);
    }
    TSkinnedModel model("arm", Arm(), list, TMat4());
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    // A matrix unlike the others shows whether Draw puts the old world back.
    const TMat4 before = RowTranslation(0, 0, 7);
    renderer->SetWorldTransform(before);
    // There are no tracks, so the bones stay in their rest pose. The matrix passed in replaces the
    // current world: the hand ends at z = 3, where combining it with the old world would give 10.
    model.Draw(*model.GetMeshDataList(), TVtLinkList<TAnimationTrackPtr>(), RowTranslation(10, 0, 0));
    ExpectNear(before, renderer->GetWorldTransform());
    renderer->End3d();
    renderer->EndDraw();
    ASSERT_EQ(3u, mesh->worlds.size());
    // The bone's column-vector world, transposed, then the model's world.
    ExpectNear(RowTranslation(11, 2, 3), mesh->worlds[0]);
    // A node that is not found falls back to the model's own world, just like an empty name.
    ExpectNear(RowTranslation(10, 0, 0), mesh->worlds[1]);
    ExpectNear(RowTranslation(10, 0, 0), mesh->worlds[2]);
}

TEST_F(ModelTest, ModelsFromOneSkeletonPoseOnTheirOwn)
{
    auto skeleton = Arm();
    TModel::TMeshDataList empty;
    TSkinnedModel a("a", skeleton, empty, TMat4()), b("b", skeleton, empty, TMat4());
    TSkeletalAnimation::TAnimationChannel c;
    c.nodeName = "Hand";
    c.rotationKeys = {TVec4(0, 0, 0, 1)};
    // The key replaces the bone's own translation: the result is (5, 5, 5), not the sum (6, 7, 8).
    c.translationKeys = {TVec3(5, 5, 5)};
    c.scaleKeys = {TVec3(1, 1, 1)};
    auto lift = std::make_shared<TSkeletalAnimation>(
        "lift", std::vector<TSkeletalAnimation::TAnimationChannel>{c}, 1.0f);
    TVtLinkList<TAnimationTrackPtr> tracks;
    tracks.PushBack(std::make_shared<TFixedTrack>(lift, 1.0f));
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    // Only a is drawn. Its mesh list is empty, but drawing still poses the skeleton.
    a.Draw(*a.GetMeshDataList(), tracks, TMat4());
    renderer->End3d();
    renderer->EndDraw();
    ExpectNear(Translation(5, 5, 5), *a.GetSkeleton()->GetBones()[1].GetWorldMatrix());
    // Model b and the skeleton both were built from keep the rest pose, since each model poses a
    // copy of its own.
    ExpectNear(Translation(1, 2, 3), *b.GetSkeleton()->GetBones()[1].GetWorldMatrix());
    ExpectNear(Translation(1, 2, 3), *skeleton->GetBones()[1].GetWorldMatrix());
    EXPECT_NE(skeleton, a.GetSkeleton());
}
