// The sample arm exported by a modelling tool, skinned, posed and drawn through the software device.
#include "../../files/filetestfolder.h"
#include "../../render/rendererondevice.h"
#include "core/asset/assetmanager.h"
#include "core/base/thread.h"
#include "core/files/fileindex.h"
#include "core/model/containerfile.h"
#include "core/render/effect3d.h"
#include "core/render/renderer.h"
#include "core/render/surfacetexture.h"
#include "platform/graphics/headlesspresenter.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

using namespace TS50;

namespace
{
// Draws a skinned arm model through the software graphics device and judges the result from pixels
// read back out of the back buffer. The fixture sets up the asset manager, device and renderer.
// Each test copies the model file into the test folder, builds the file index and then loads both
// the scene model and its container, which supplies the animation. ArmPixels poses the model at a
// given time, draws one frame and measures it. One test compares two poses, the other lights the
// model and examines its colour.
constexpr int kWidth = 160, kHeight = 120;
constexpr uint32_t kBackground = 0xFF203040u;

class DaeRenderTest : public TFileTestFolder
{
protected:
    void SetUp() override
    {
        // The flag is static because SetUp runs once per test, while the thread registration may
        // run only once in the process.
        static std::once_flag numbered;
        std::call_once(numbered, [] { RegisterThread(); });
        TFileTestFolder::SetUp();
        manager = std::make_unique<TAssetManager>();
        RegisterContainerFactories();
        system = CreateSoftwareGfxSystem(GfxSystemOptions());
        GfxPresentParameters params;
        params.BackBufferWidth = kWidth;
        params.BackBufferHeight = kHeight;
        ASSERT_TRUE(
            GfxSucceeded(system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device)));
        renderer = GetFrontRenderer();
        // The lambda hands out a raw pointer, so the fixture keeps ownership and the device has to
        // outlive the renderer.
        rendertest::StartRendererOnDevice(
            renderer, [this]() { return device.get(); }, kWidth, kHeight);
    }
    void TearDown() override
    {
        // The renderer goes first, while the device and system it draws with are still held by the
        // fixture's members.
        DestroyFrontRenderer();
        manager.reset();
        TAssetManager::UnregisterFactory("p3d");
        TAssetManager::UnregisterFactory("dae");
        TFileTestFolder::TearDown();
    }

    // Pixels the arm covers in a frame of it posed at the time, and the topmost row it reaches.
    int ArmPixels(const std::shared_ptr<TModel>& model, const TAssetPtr& animation, float time, int* top,
                  uint32_t* brightest = nullptr)
    {
        TVtLinkList<TAnimationTrackPtr> tracks;
        auto track = std::make_shared<TClockedAnimationTrack>(animation, 1.0f, false);
        track->SetTime(time);
        tracks.PushBack(track);
        // The frame starts as plain kBackground, the colour the pixel count below compares
        // against.
        device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        EXPECT_TRUE(renderer->BeginDraw());
        EXPECT_TRUE(renderer->Begin3d());
        renderer->ClearDepth(1.0f);
        // The cast to float matters: 160 / 120 as integers would give an aspect of 1 instead of
        // about 1.333.
        renderer->SetProjectionTransform(TMat4::PerspectiveFov(0.1f, 50.0f, 0.8f, float(kWidth) / kHeight));
        TMat4 view;
        // Row 3 holds the translation, so the scene moves down by 1.4 and 5 units along z in front
        // of the eye.
        view[3] = TVec4(0.0f, -1.4f, 5.0f, 1.0f);
        renderer->SetViewTransform(view);
        model->Draw(*model->GetMeshDataList(), tracks, TMat4());
        renderer->End3d();
        renderer->EndDraw();

        std::shared_ptr<IGfxSurface> bb, copy;
        device->GetBackBuffer(0, 0, &bb);
        GfxSurfaceDesc desc;
        bb->GetDesc(&desc);
        // The copy takes its size and format from the back buffer's own description, and the
        // pixels are read from this system memory surface.
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, GFXPOOL_SYSTEMMEM, &copy);
        device->GetRenderTargetData(bb, copy);
        GfxLockedRect locked;
        copy->LockRect(&locked, nullptr, GFXLOCK_READONLY);
        // With nothing covered the function returns 0 and leaves top at kHeight, one past the last
        // row.
        int covered = 0;
        *top = kHeight;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                // Rows are Pitch bytes apart, which may be more than 4 * width. Pixel (3, 2) lies
                // at 2 * Pitch + 12.
                const uint32_t p = *reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                                      y * locked.Pitch + x * 4);
                // Forcing alpha to 0xFF makes the comparison depend on colour alone: 0x00203040
                // still counts as background.
                if ((p | 0xFF000000u) != kBackground)
                {
                    const auto sum = [](uint32_t c)
                    { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
                    // The first covered pixel always replaces the caller's value, so this test has
                    // to come before covered is incremented. On equal sums the earlier pixel
                    // stays.
                    if (brightest && (covered == 0 || sum(p) > sum(*brightest)))
                        *brightest = p;
                    ++covered;
                    *top = std::min(*top, y);
                }
            }
        copy->UnlockRect();
        return covered;
    }

    std::unique_ptr<TAssetManager> manager;
    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<IGfxDevice> device;
    TRenderer* renderer = nullptr;
};
} // namespace

TEST_F(DaeRenderTest, TheExportedArmDrawsAndBendsTowardsTheViewer)
{
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/assets/models/reach.dae",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    WriteFile("assets/models/reach.dae", text.str());
    // The index is built after the file is written, and the load then names the file without the
    // assets/ prefix.
    BuildFileIndex();
    std::shared_ptr<TModel> model = AssetCast<TModel>(manager->LoadAsset("models/reach.dae<Scene>", true));
    ASSERT_NE(nullptr, model);
    std::shared_ptr<TContainerFile> file = OpenContainerFile("models/reach.dae", true);
    ASSERT_EQ(1, file->GetAnimations().Size());

    // Bent at elbow and wrist towards the viewer, the arm's top comes down the picture.
    int topStanding = 0, topBent = 0;
    const int standing = ArmPixels(model, file->GetAnimations().Front(), 0.0f, &topStanding);
    const int bent = ArmPixels(model, file->GetAnimations().Front(), 10.0f / 21.0f, &topBent);
    EXPECT_GT(standing, 150);
    EXPECT_GT(bent, 150);
    // Rows are numbered from the top, so a lower arm has a larger top row. The margin asks for
    // more than five rows of movement.
    EXPECT_GT(topBent, topStanding + 5);
}

TEST_F(DaeRenderTest, TheLitArmShowsItsClayColour)
{
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/assets/models/reach.dae",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    WriteFile("assets/models/reach.dae", text.str());
    BuildFileIndex();
    std::shared_ptr<TModel> model = AssetCast<TModel>(manager->LoadAsset("models/reach.dae<Scene>", true));
    ASSERT_NE(nullptr, model);
    std::shared_ptr<TContainerFile> file = OpenContainerFile("models/reach.dae", true);
    ASSERT_EQ(1, file->GetAnimations().Size());

    // A white key light from the front: the faces towards it take the orange clay diffuse colour.
    TLight key;
    key.direction = TVec3(0.3f, -0.4f, 1.0f);
    // The vector has length of about 1.118, so it becomes roughly (0.268, -0.358, 0.894).
    key.direction.Normalize();
    int effects = 0;
    TModel::TMeshDataList* list = model->GetMeshDataList();
    TModel::TMeshDataList::Iterator it, end;
    // Effects form a chain per mesh entry. Links that are not a T3dEffect are passed over.
    for (list->Begin(it.Out()), list->End(end.Out()); it != end; ++it)
        for (TEffectPtr link = it->effect; link; link = link->GetNext())
            if (std::shared_ptr<T3dEffect> effect = EffectCast<T3dEffect>(link))
            {
                // GetLight returns a reference, so the assignment changes the effect the model
                // will be drawn with.
                effect->GetLight(0) = key;
                ++effects;
            }
    // Without a single lit effect the colour checks below would say nothing about the light.
    ASSERT_GT(effects, 0);

    int top = 0;
    uint32_t brightest = 0;
    ASSERT_GT(ArmPixels(model, file->GetAnimations().Front(), 0.0f, &top, &brightest), 150);
    const int r = int((brightest >> 16) & 0xFF), g = int((brightest >> 8) & 0xFF), b = int(brightest & 0xFF);
    EXPECT_GT(r, 120) << std::hex << brightest;
    // Red above green above blue is what makes the colour orange, however strongly the face is
    // shaded.
    EXPECT_GT(r, g) << std::hex << brightest;
    EXPECT_GT(g, b) << std::hex << brightest;
}
