// A skinned, animated, toon-shaded and inked model drawn through the software device, against a reference
// frame. Set VT_UPDATE_REFERENCE_FRAMES=1 to rewrite the reference (data/sprout_frame.png) from this build.
#include "../files/filetestfolder.h"
#include "../p3d/p3dfixtures.h"
#include "../render/rendererondevice.h"
#include "core/asset/assetmanager.h"
#include "core/base/thread.h"
#include "core/files/fileindex.h"
#include "core/image/imagestream.h"
#include "core/image/pngcodec.h"
#include "core/model/containerfile.h"
#include "core/render/effect3d.h"
#include "core/render/renderer.h"
#include "core/render/surfacetexture.h"
#include "platform/graphics/headlesspresenter.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

using namespace TS50;

namespace
{
// Draws one frame of a skinned model on the software device, reads the back buffer into packed
// 32-bit pixels and compares them with a stored PNG. The fixture brings up the asset manager, the
// device and the renderer before the test body. The body writes the model and its ramp to the test
// folder, indexes and loads them, sets lights and animation tracks, and draws between BeginDraw
// and EndDraw. Only then does it read the frame, count its colours and compare it. These two sizes
// fix the back buffer, the pixel loops and the expected PNG alike, so a change here needs a new
// reference.
constexpr int kWidth = 160, kHeight = 120;

class ModelRenderTest : public TFileTestFolder
{
protected:
    void SetUp() override
    {
        // SetUp runs for each test of the fixture, but the static flag lives as long as the
        // process, so the thread is registered once.
        static std::once_flag numbered;
        std::call_once(numbered, [] { RegisterThread(); });
        TFileTestFolder::SetUp();
        manager = std::make_unique<TAssetManager>();
        RegisterTextureFactories();
        RegisterContainerFactories();
        system = CreateSoftwareGfxSystem(GfxSystemOptions());
        GfxPresentParameters params;
        params.BackBufferWidth = kWidth;
        params.BackBufferHeight = kHeight;
        // A fatal failure here ends SetUp and keeps the test body from running, so the body can
        // count on a device.
        ASSERT_TRUE(
            GfxSucceeded(system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device)));
        renderer = GetFrontRenderer();
        // The lambda holds the fixture's address and reads the device at the time of the call, so
        // the renderer must not outlive the fixture.
        rendertest::StartRendererOnDevice(
            renderer, [this]() { return device.get(); }, kWidth, kHeight);
    }
    void TearDown() override
    {
        // The renderer goes first, while the device that its callback returns is still held by the
        // fixture.
        DestroyFrontRenderer();
        manager.reset();
        // The factory is registered on the class, not on the manager object, so destroying the
        // manager alone does not take it out.
        TAssetManager::UnregisterFactory("p3d");
        TFileTestFolder::TearDown();
    }

    // Copies the back buffer to a system memory surface, locks that copy and returns the rows
    // without padding, top row first. Pixel (x, y) is at index y * 160 + x.
    std::vector<uint32_t> Frame() const
    {
        std::shared_ptr<IGfxSurface> bb, copy;
        device->GetBackBuffer(0, 0, &bb);
        GfxSurfaceDesc desc;
        bb->GetDesc(&desc);
        // The copy takes its size and format from the back buffer's own description. The loops
        // below still assume at least 160 by 120 pixels of 4 bytes.
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, GFXPOOL_SYSTEMMEM, &copy);
        device->GetRenderTargetData(bb, copy);
        GfxLockedRect locked;
        copy->LockRect(&locked, nullptr, GFXLOCK_READONLY);
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        // Rows are stepped by Pitch, in bytes, because a locked row may be longer than 160 * 4.
        // Alpha is forced to 0xFF so that the colour comparisons do not depend on what the device
        // left there.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[size_t(y) * kWidth + x] =
                    0xFF000000u | *reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                                     y * locked.Pitch + x * 4);
        copy->UnlockRect();
        return pixels;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the device before the
    // system that created it.
    std::unique_ptr<TAssetManager> manager;
    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<IGfxDevice> device;
    TRenderer* renderer = nullptr;
};

// The ramp of the sample content: three bands along the first light's term.
void WriteRamp(const std::string& path)
{
    std::vector<uint32_t> ramp(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // Columns 0 to 9 give 115, 10 to 21 give 191 and 22 to 31 give 255. The value goes
            // into all three channels: 115 is 0x73 and makes 0xFF737373.
            const uint32_t g = x < 10 ? 115 : (x < 22 ? 191 : 255);
            ramp[size_t(y) * 32 + x] = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
    TStringImageStream png;
    // A fatal assertion returns from this helper only. The file is then not written and the
    // calling test carries on.
    ASSERT_TRUE(WritePngStream(png, ramp.data(), 32, 32, 32 * 4));
    std::ofstream(path, std::ios::binary) << png.Bytes();
}

// Returns the largest difference among the three low bytes; alpha is left out. For 0xFF102030 and
// 0xFF122030 it is 2. The bytes become int before the subtraction, because an unsigned difference
// would wrap.
int ChannelDifference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}
} // namespace

TEST_F(ModelRenderTest, TheSkinnedToonShadedInkedSproutMatchesItsReferenceFrame)
{
    WriteFile("assets/models/sprout.p3d", p3dtest::WriteP3d("tools/p3dwrite/content/sprout.txt"));
    WriteRamp(Path("assets/models/ramp.png"));
    // The index is built once both files are on disk, and the load by relative path comes after
    // it.
    BuildFileIndex();
    // The name in angle brackets picks the model inside the container; the container itself is
    // opened below by the bare path.
    TAssetPtr item = manager->LoadAsset("models/sprout.p3d<Sprout>", true);
    std::shared_ptr<TModel> model = AssetCast<TModel>(item);
    ASSERT_NE(nullptr, model);
    std::shared_ptr<TContainerFile> file = OpenContainerFile("models/sprout.p3d", true);
    ASSERT_NE(nullptr, file->FindAnimation("Sway"));
    ASSERT_NE(nullptr, file->FindAnimation("Hop"));

    // Lights belong to the owner: a key light from the upper left front, a rim light from behind.
    auto toon = EffectCast<TToonShadingEffect>(model->GetMeshDataList()->Front().effect);
    // The effects form a chain: toon shading comes first and the inking effect hangs from it as
    // the next one.
    ASSERT_NE(nullptr, toon);
    ASSERT_NE(nullptr, toon->GetRampTexture());
    ASSERT_NE(nullptr, EffectCast<TInkingEffect>(toon->GetNext()));
    TLight key;
    key.direction = TVec3(0.5f, -0.6f, 0.6f);
    key.direction.Normalize();
    TLight rim;
    rim.direction = TVec3(-0.3f, 0.2f, -1.0f);
    rim.direction.Normalize();
    toon->GetLight(0) = key;
    toon->GetLight(1) = rim;

    TVtLinkList<TAnimationTrackPtr> tracks;
    // The times are set by hand, so each run poses the model alike. With weights 1.0 and 0.6 the
    // tracks have shares of 0.625 and 0.375 where both move a bone.
    auto sway = std::make_shared<TClockedAnimationTrack>(file->FindAnimation("Sway"), 1.0f, true);
    auto hop = std::make_shared<TClockedAnimationTrack>(file->FindAnimation("Hop"), 0.6f, true);
    sway->SetTime(0.7f);
    hop->SetTime(0.3f);
    tracks.PushBack(sway);
    tracks.PushBack(hop);

    // The clear colour is the one counted as background further down; change both together.
    device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFFB4D2F0, 1.0f, 0);
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    renderer->ClearDepth(1.0f);
    // The cast keeps the aspect ratio at 1.333; integer division of 160 by 120 would give 1.
    renderer->SetProjectionTransform(TMat4::PerspectiveFov(0.1f, 50.0f, 0.8f, float(kWidth) / kHeight));
    TMat4 view;
    // The offset sits in the fourth row, while the bone matrices of the skeleton tests keep theirs
    // in the w column. It shifts the scene 1.4 down and 5 along z.
    view[3] = TVec4(0.0f, -1.4f, 5.0f, 1.0f);
    renderer->SetViewTransform(view);
    TMat4 world;
    world.RotateY(0.6f);
    // Draw has to leave the renderer's world transform as it found it, bit for bit, hence the byte
    // comparison without a tolerance.
    const TMat4 before = renderer->GetWorldTransform();
    model->Draw(*model->GetMeshDataList(), tracks, world);
    const TMat4 after = renderer->GetWorldTransform();
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof(TMat4)));
    renderer->End3d();
    renderer->EndDraw();

    const std::vector<uint32_t> frame = Frame();
    // Sanity whatever the reference: ink, toon shades and the background all show.
    int ink = 0, background = 0, shaded = 0;
    // The order matters: the ink colour has more green (0x2A) than blue (0x14), so it would count
    // as shaded if it were not tested first.
    for (uint32_t p : frame)
    {
        if (p == 0xFF1E2A14u)
            ++ink;
        else if (p == 0xFFB4D2F0u)
            ++background;
        else if (((p >> 8) & 0xFF) > (p & 0xFF))
            ++shaded;
    }
    EXPECT_GT(ink, 100);
    // More than half of the 19200 pixels, so over 9600, must still show the clear colour.
    EXPECT_GT(background, kWidth * kHeight / 2);
    EXPECT_GT(shaded, 500);

    const std::string reference =
        std::string(TS50::testsupport::SourceDir()) + "/tests/vtlib/core/model/data/sprout_frame.png";
    // Only the first character is looked at; an unset or empty variable leaves the reference
    // alone.
    if (const char* update = std::getenv("VT_UPDATE_REFERENCE_FRAMES"); update && *update == '1')
    {
        TStringImageStream png;
        ASSERT_TRUE(WritePngStream(png, frame.data(), kWidth, kHeight, kWidth * 4));
        std::ofstream(reference, std::ios::binary) << png.Bytes();
        // Skipping leaves the test here, so the new file is not compared with the frame it was
        // just made from.
        GTEST_SKIP() << "rewrote " << reference;
    }
    std::ifstream in(reference, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    TMemoryImageStream stream(data.data(), data.size());
    uint32_t* pixels = nullptr;
    uint32_t w = 0, h = 0;
    bool alpha = false;
    ASSERT_TRUE(ReadPngStream(stream, pixels, w, h, alpha)) << reference;
    // The size is checked before the loop, which indexes the decoded pixels by the frame's own
    // length.
    ASSERT_EQ(uint32_t(kWidth), w);
    ASSERT_EQ(uint32_t(kHeight), h);
    // A tiny tolerance for floating-point differences between builds: at most 2 per channel, and a handful
    // of edge pixels that may fall on the other side.
    int off = 0, worst = 0;
    for (size_t i = 0; i < frame.size(); ++i)
    {
        // A difference of 2 still passes and 3 counts as off. The worst value only feeds the
        // failure message.
        const int d = ChannelDifference(frame[i], pixels[i]);
        worst = std::max(worst, d);
        off += d > 2 ? 1 : 0;
    }
    ReleasePngPixels(pixels);
    EXPECT_LE(off, 12) << "pixels differing by more than 2 (worst " << worst << ")";
}
