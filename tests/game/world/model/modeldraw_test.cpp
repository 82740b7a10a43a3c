// The game's meshes and bone overlay drawn through the software device: a skinned quad that follows its
// bone, and the red and yellow bone lines.
#include "../../../vtlib/core/render/rendererondevice.h"
#include "world/model/modelmesh.h"
#include "world/model/modelskeleton.h"

#include "core/base/thread.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "platform/graphics/headlesspresenter.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace TS50;

namespace
{
// The target shows four units over 64 pixels, so one unit is 16 pixels and x lands at column 32 +
// 16x. The columns checked below follow from this.
constexpr int kSize = 64;
// The alpha byte has to be FF, because Pixel forces it on whatever it reads and the values are
// compared whole.
constexpr uint32_t kBackground = 0xFF203040u;

class ModelDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs for each test, but the thread is registered only once in the process, so the
        // flag is static.
        static std::once_flag numbered;
        std::call_once(numbered, [] { RegisterThread(); });
        system = CreateSoftwareGfxSystem(GfxSystemOptions());
        GfxPresentParameters params;
        params.BackBufferWidth = kSize;
        params.BackBufferHeight = kSize;
        ASSERT_TRUE(
            GfxSucceeded(system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device)));
        renderer = GetFrontRenderer();
        // The renderer asks for the device through this callback, which reads the fixture's member
        // at the time of the call. The fixture must therefore outlive the renderer.
        rendertest::StartRendererOnDevice(
            renderer, [this]() { return device.get(); }, kSize, kSize);
    }
    // Runs before the fixture's members are released, so the renderer is gone while its device
    // still exists.
    void TearDown() override { DestroyFrontRenderer(); }

    // Draws inside a 3D block that shows x and y from -2 to 2 over the whole target.
    template <typename TDraw> void Frame(TDraw&& draw)
    {
        // The background is cleared on the device itself, before the renderer starts, so each
        // frame begins without the picture of the last one.
        device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(Begin3d());
        renderer->ClearDepth(1.0f);
        SetDefaultCullMode(1);
        renderer->SetProjectionTransform(TMat4::OrthoOffCenter(-2.0f, 2.0f, -2.0f, 2.0f, -10.0f, 10.0f));
        renderer->SetViewTransform(TMat4());
        renderer->SetWorldTransform(TMat4());
        draw();
        End3d();
        renderer->EndDraw();
    }

    // Copies the whole back buffer into a system memory surface that can be locked and read. Each
    // call makes a new copy, so it suits a few samples, not whole images.
    uint32_t Pixel(int x, int y) const
    {
        std::shared_ptr<IGfxSurface> bb, copy;
        device->GetBackBuffer(0, 0, &bb);
        GfxSurfaceDesc desc;
        bb->GetDesc(&desc);
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, GFXPOOL_SYSTEMMEM, &copy);
        device->GetRenderTargetData(bb, copy);
        GfxLockedRect locked;
        copy->LockRect(&locked, nullptr, GFXLOCK_READONLY);
        // Rows are Pitch bytes apart, which may be more than the width times four, so the row
        // offset must not be worked out from kSize.
        const uint32_t p = *reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                              y * locked.Pitch + x * 4);
        copy->UnlockRect();
        return 0xFF000000u | p;
    }

    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<IGfxDevice> device;
    TRenderer* renderer = nullptr;
};

TModelVertex Vertex(float x, float y)
{
    TModelVertex v;
    v.position = TVec3(x, y, 0.0f);
    v.color.Set(0xFFFFFFFFu);
    return v;
}
} // namespace

TEST_F(ModelDrawTest, ASkinnedQuadDrawsWhereItsBoneTakesIt)
{
    TModelSkeleton skeleton("quad");
    auto bone = std::make_unique<TModelBone>("root", nullptr);
    bone->m_bindRotation = bone->m_localRotation = TVec4(0, 0, 0, 1);
    TModelBone* root = bone.get();
    skeleton.AddBone(std::move(bone));
    skeleton.UpdateBones();

    // A unit quad around the origin, in the middle of the target.
    TModelMesh mesh("quad", "",
                    {Vertex(-0.5f, -0.5f), Vertex(0.5f, -0.5f), Vertex(0.5f, 0.5f), Vertex(-0.5f, 0.5f)},
                    {0, 1, 2, 0, 2, 3});
    TSkinInfluences one;
    one.boneIndices = {0};
    one.weights = {1.0f};
    // The arguments run in parallel: one bone name with one bind matrix, and one influence set for
    // each of the four vertices. The identity matrix fits a bone that rests at the origin, so the
    // quad starts out unmoved.
    mesh.SetSkin(&skeleton, {"root"}, {TMat4()}, {one, one, one, one});

    int triangles = 0;
    Frame(
        [&]
        {
            mesh.Skin(&skeleton);
            triangles = mesh.Draw(nullptr);
        });
    EXPECT_EQ(triangles, 2);
    // The quad reaches from -0.5 to 0.5, columns 24 to 40, so column 32 is covered and 56 is not.
    EXPECT_NE(Pixel(32, 32), kBackground);
    EXPECT_EQ(Pixel(56, 32), kBackground);

    // Moving the bone to x = 1.25 takes the quad to the right quarter.
    root->m_localTranslation = TVec3(1.25f, 0.0f, 0.0f);
    skeleton.UpdateBones();
    Frame(
        [&]
        {
            mesh.Skin(&skeleton);
            mesh.Draw(nullptr);
        });
    // The quad now spans 0.75 to 1.75, columns 44 to 60. Its old centre must be empty, which shows
    // that skinning starts from the bind vertices and leaves no copy behind.
    EXPECT_EQ(Pixel(32, 32), kBackground);
    EXPECT_NE(Pixel(52, 32), kBackground);
}

TEST_F(ModelDrawTest, BonesDrawAsRedAndYellowLinesAndRootsDrawNothing)
{
    TModelSkeleton skeleton("bones");
    auto root = std::make_unique<TModelBone>("root", nullptr);
    root->m_bindRotation = root->m_localRotation = TVec4(0, 0, 0, 1);
    root->m_localTranslation = TVec3(-1.5f, 0.0f, 0.0f);
    TModelBone* parent = root.get();
    skeleton.AddBone(std::move(root));
    // Builds a chain in which each bone sits 1.5 to the right of its parent, at x = 0 and x = 1.5.
    // Parents are added before their children.
    for (int i = 0; i < 2; ++i)
    {
        auto bone = std::make_unique<TModelBone>(i == 0 ? "a" : "b", parent);
        bone->m_localRotation = TVec4(0, 0, 0, 1);
        bone->m_localTranslation = TVec3(1.5f, 0.0f, 0.0f);
        // The plain pointer is taken before the move. Moving a unique_ptr hands over ownership but
        // leaves the bone at its address, so it can serve as the next parent.
        parent = bone.get();
        skeleton.AddBone(std::move(bone));
    }
    skeleton.UpdateBones();
    Frame([&] { skeleton.DrawBones(); });
    // From x = -1.5 to 0 red, from 0 to 1.5 yellow, along the middle row.
    EXPECT_EQ(Pixel(16, 32) & 0xFFFFFF00u, 0xFFFF0000u);
    // The mask drops the blue byte, so only alpha, red and green are compared. Column 48 is x = 1,
    // inside the second bone.
    EXPECT_EQ(Pixel(48, 32) & 0xFFFFFF00u, 0xFFFFFF00u);
    EXPECT_EQ(Pixel(32, 10), kBackground);
    // Drawing the overlay must leave the shared default effect with its depth test on for whatever
    // is drawn next.
    EXPECT_TRUE(GetDefault3dEffect()->GetDepthTest());

    TModelSkeleton roots("roots");
    // A line runs from a parent to its child, so a bone without a parent has nothing to connect
    // to.
    roots.AddBone(std::make_unique<TModelBone>("only", nullptr));
    roots.UpdateBones();
    Frame([&] { roots.DrawBones(); });
    for (int x = 0; x < kSize; x += 4)
        EXPECT_EQ(Pixel(x, 32), kBackground);
}
