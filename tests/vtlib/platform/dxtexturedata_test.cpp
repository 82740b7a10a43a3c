/*
 * Checks the device storage behind textures: its size, how pixels are converted, what survives a
 * device loss, which formats are chosen, and how unloading waits for an upload. Fixture tests run
 * on a graphics system whose abilities are set through options, while the conversion test works on
 * plain byte buffers without a device. TRefusingSystem answers format queries to test the
 * back-buffer check. The last test starts a headless engine and uses two locks to hold an upload
 * half way. The chosen texture formats are shared state, so a test that changes them has to put
 * them back.
 */
#include "platform/dxtexturedata.h"

#include "core/asset/loader.h"
#include "core/asset/rendermutex.h"
#include "core/render/surfacetexture.h"
#include "platform/window/framework.h"
#include "support/headlessengine.h"
#include "vtlib/core/render/rendertestsupport.h"
#include "vtlib/core/render/texturetestfixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace TS50;
using namespace TS50::texturetest;

namespace
{
// Options reads caps when it is called, so a derived fixture only has to change the member in its
// constructor to get another kind of device.
class DxTextureDataPow2Test : public TTextureTest
{
protected:
    GfxSystemOptions Options() const override
    {
        GfxSystemOptions o;
        o.textureCaps = caps;
        return o;
    }
    uint32_t caps = GFXPTEXTURECAPS_POW2;
};
class DxTextureDataSquareTest : public DxTextureDataPow2Test
{
protected:
    DxTextureDataSquareTest() { caps = GFXPTEXTURECAPS_POW2 | GFXPTEXTURECAPS_SQUAREONLY; }
};
class DxTextureDataTest : public TTextureTest
{
};

// Taking the pointer by const reference lets a test pass a newly created texture straight in; the
// temporary lives until the call ends.
void DeviceSize(const TTexturePtr& t, int32_t* w, int32_t* h)
{
    t->GetDeviceSize(w, h);
}
} // namespace

TEST_F(DxTextureDataPow2Test, StorageRoundsToPowersOfTwoAndMapsTheImage)
{
    struct TCase
    {
        int32_t w, h, kind, sw, sh;
    };
    // 300 x 200 rounds up to 512 x 256, 1 x 1 shows that the smallest side is 2, and 4096 x 16 is
    // already a power of two both ways and stays.
    for (const TCase& c : {TCase{300, 200, 0, 512, 256}, TCase{1, 1, 0, 2, 2}, TCase{4096, 16, 3, 4096, 16}})
    {
        TTexturePtr t = CreateTexture(c.w, c.h, true, c.kind);
        ASSERT_NE(t, nullptr);
        int32_t sw = 0, sh = 0;
        DeviceSize(t, &sw, &sh);
        EXPECT_EQ(sw, c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(sh, c.sh) << c.w << "x" << c.h;
    }
    float place[4];
    bool rotated = true;
    ASSERT_TRUE(CreateTexture(300, 200, true, 0)->GetAtlasRect(place, &rotated));
    // The part of the storage that the image fills: 300 / 512 across and 200 / 256 down.
    EXPECT_FLOAT_EQ(place[2], 0.5859375f);
    EXPECT_FLOAT_EQ(place[3], 0.78125f);
    EXPECT_FALSE(rotated);
}

TEST_F(DxTextureDataSquareTest, SquareDevicesGetSquareStorageAndEdgesAreRepeated)
{
    int32_t sw = 0, sh = 0;
    DeviceSize(CreateTexture(300, 200, true, 0), &sw, &sh);
    // The larger rounded side, 512, is used for both, where the fixture without the square limit
    // gives 512 x 256.
    EXPECT_EQ(sw, 512);
    EXPECT_EQ(sh, 512);

    // 3 x 2 into 4 x 4: a fourth column repeats the third, a third row the second; the fourth row stays.
    const std::vector<uint32_t> image = {0xFF000001, 0xFF000002, 0xFF000003,
                                         0xFF000004, 0xFF000005, 0xFF000006};
    TDxTextureData data;
    data.flags = TTextureData::kAlpha;
    ASSERT_TRUE(data.Create(3, 2, true));
    EXPECT_EQ(data.storageWidth, 4);
    EXPECT_EQ(data.storageHeight, 4);
    ASSERT_TRUE(data.Upload(3, 2, image.data()));
    GfxLockedRect locked;
    ASSERT_TRUE(GfxSucceeded(data.GetDeviceTexture()->LockRect(0, &locked, nullptr, GFXLOCK_READONLY)));
    // Pitch is in bytes, so it is divided by 4 to step through 32-bit pixels.
    auto at = [&](int x, int y) { return static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x]; };
    // The image colours differ in their low byte, so comparing that byte is enough. The corner at
    // column 3, row 2 is 6 because the row is repeated along with its extra column.
    const uint32_t expect[4][4] = {{1, 2, 3, 3}, {4, 5, 6, 6}, {4, 5, 6, 6}, {0, 0, 0, 0}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(x, y) & 0xFF, expect[y][x]) << x << "," << y;
    data.GetDeviceTexture()->UnlockRect(0);
}

TEST(DxTextureDataConversionTest, PixelsSurviveEveryDeviceFormatToItsPrecision)
{
    struct TCase
    {
        GfxFormat format;
        uint32_t bytes;
        int tolerance; // largest error per channel
        bool alpha;
    };
    // The tolerance follows from the bits lost: a 5-bit channel drops the low 3 bits, an error of
    // up to 7, and a 4-bit channel drops 4 bits, up to 15. Channels of 8 or 10 bits must come back
    // exactly.
    const TCase cases[] = {
        {GFXFMT_A8R8G8B8, 4, 0, true},     {GFXFMT_X8R8G8B8, 4, 0, false}, {GFXFMT_R8G8B8, 3, 0, false},
        {GFXFMT_R5G6B5, 2, 7, false},      {GFXFMT_X1R5G5B5, 2, 7, false}, {GFXFMT_A1R5G5B5, 2, 7, true},
        {GFXFMT_A4R4G4B4, 2, 15, true},    {GFXFMT_A8B8G8R8, 4, 0, true},  {GFXFMT_A2R10G10B10, 4, 0, false},
        {GFXFMT_A2B10G10R10, 4, 0, false},
    };
    const std::vector<uint32_t> pixels = {0xFF102030, 0x80FFFFFF, 0x00000000, 0xFFA0B0C0};
    for (const TCase& c : cases)
    {
        // One row of four pixels without padding, so the pitch is 4 times the pixel size: 12 bytes
        // for the 3-byte format.
        std::vector<uint8_t> surface(size_t(c.bytes) * 4, 0);
        GfxLockedRect locked;
        locked.pBits = surface.data();
        locked.Pitch = int32_t(c.bytes * 4);
        GfxSurfaceDesc desc;
        desc.Format = c.format;
        desc.Width = 4;
        desc.Height = 1;
        ASSERT_TRUE(WriteSurfacePixels(locked, desc, 4, 1, c.alpha, pixels.data())) << c.format;
        std::vector<uint32_t> back(4);
        ASSERT_TRUE(ExtractSurface(desc, 4, 1, c.alpha, back.data(), 4, locked)) << c.format;
        // Shifts 0, 8 and 16 pick blue, green and red. Alpha is left out here because not every
        // format stores it.
        for (size_t i = 0; i < 4; ++i)
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int(back[i] >> shift & 0xFF), int(pixels[i] >> shift & 0xFF), c.tolerance)
                    << "format " << c.format << " pixel " << i << " shift " << shift;
        if (!c.alpha)
        {
            // Pixel 1 went in with alpha 0x80, so reading 0xFF proves that the value is filled in
            // and not carried through.
            EXPECT_EQ(back[1] >> 24, 0xFFu) << "formats without alpha read as opaque: " << c.format;
        }
    }
    uint32_t r, g, b, a;
    // A format without a conversion has no masks and makes ExtractSurface fail, which callers must
    // be ready for.
    EXPECT_EQ(FormatMasks(GFXFMT_A8R3G3B2, &r, &g, &b, &a), 0u);
    GfxSurfaceDesc unknown;
    unknown.Format = GFXFMT_A8R3G3B2;
    GfxLockedRect none;
    uint32_t out = 0;
    EXPECT_FALSE(ExtractSurface(unknown, 0, 0, true, &out, 1, none));
}

TEST_F(DxTextureDataTest, FormatChoiceLocksOfCopiesAndDeviceLoss)
{
    EXPECT_TRUE(ChooseTextureFormats(system.get()));
    EXPECT_EQ(GetTextureAlphaFormat(), GFXFMT_A8R8G8B8);
    EXPECT_EQ(GetTextureNoAlphaFormat(), GFXFMT_X8R8G8B8);

    // A no-alpha texture is locked through a 32-bit copy: mode 1 changes stay out, mode 0 changes go in.
    TTexturePtr opaque = CreateTexture(4, 4, false, 0);
    uint32_t* p = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(opaque->Lock(&p, &pitch, 1));
    // The pitch of a texture lock counts pixels, not bytes: 4 pixels a row, where the byte count
    // would be 16.
    EXPECT_EQ(pitch, 4);
    EXPECT_EQ(p[0] >> 24, 0xFFu);
    p[0] = 0xFF123456;
    opaque->Unlock();
    // The write under mode 1 was dropped, so the blank pixel still reads as opaque black.
    EXPECT_EQ(Pixels(opaque)[0], 0xFF000000u);
    ASSERT_TRUE(opaque->Lock(&p, &pitch, 0));
    p[0] = 0xFF123456;
    opaque->Unlock();
    EXPECT_EQ(Pixels(opaque)[0], 0xFF123456u);

    // Device loss: blank textures come back empty, named ones from their files.
    WriteSolidPng("named.png", 2, 2, 0xFF00FF00);
    TTexturePtr named = GetTexture("named.png");
    EXPECT_EQ(Pixels(named)[0], 0xFF00FF00u);
    // Unloading drops the device textures but keeps the texture objects, so both pointers stay
    // usable. Until the reload there is no storage, and a lock fails.
    manager->UnloadAll();
    EXPECT_EQ(opaque->GetDeviceTexture(), nullptr);
    EXPECT_EQ(named->GetDeviceTexture(), nullptr);
    EXPECT_FALSE(opaque->Lock(&p, &pitch, 1));
    manager->ReloadAll();
    ASSERT_NE(opaque->GetDeviceTexture(), nullptr);
    // The 0x123456 written earlier is gone, since a blank texture has no file to be restored from.
    // Alpha is masked off so that only the colour counts.
    EXPECT_EQ(Pixels(opaque)[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixels(named)[0], 0xFF00FF00u);
}

TEST(DxTextureDataConversionTest, SixteenBitDevicesChooseSixteenBitFormats)
{
    GfxSystemOptions o;
    o.only16BitTextures = true;
    std::shared_ptr<IGfxSystem> system = CreateSoftwareGfxSystem(o);
    EXPECT_TRUE(ChooseTextureFormats(system.get()));
    EXPECT_EQ(GetTextureAlphaFormat(), GFXFMT_A1R5G5B5);
    EXPECT_EQ(GetTextureNoAlphaFormat(), GFXFMT_R5G6B5);
    // Render targets keep a 32-bit format even when ordinary textures are limited to 16 bits.
    EXPECT_EQ(GetTextureRenderTargetFormat(), GFXFMT_A8R8G8B8);
    // The choice outlives this system, so choosing again with a default one restores the 32-bit
    // formats for tests that run later in the same process.
    ChooseTextureFormats(CreateSoftwareGfxSystem().get());
}

namespace TS50
{
namespace
{
// A graphics system that refuses one texture usage of every format.
class TRefusingSystem : public IGfxSystem
{
public:
    explicit TRefusingSystem(uint32_t refused) : m_refused(refused) {}
    // Each query is noted before it is answered, and the answer depends on the usage bits alone. A
    // mask of 0 matches nothing, so such a system accepts every query.
    GfxResult CheckDeviceFormat(uint32_t usage, GfxResourceType, GfxFormat format) override
    {
        asked.push_back(usage);
        lastFormat = format;
        return (usage & m_refused) ? GFXERR_NOTAVAILABLE : GFX_OK;
    }
    GfxResult CreateDevice(const GfxPresentParameters&, std::shared_ptr<IGfxPresenter>,
                           std::shared_ptr<IGfxDevice>*) override
    {
        return GFXERR_NOTAVAILABLE;
    }
    std::vector<uint32_t> asked;
    GfxFormat lastFormat = GFXFMT_UNKNOWN;

private:
    uint32_t m_refused;
};

TEST(DxTextureDataDeviceCheckTest, BackBufferTexturesMustBlendWrapAndBeRenderTargets)
{
    rendertest::TLogCapture log;
    const struct
    {
        uint32_t refused;
        const char* line;
        // The number of queries made up to and including the refused one, which fixes the order of
        // the checks: blending, then wrapping, then render targets.
        size_t asked;
    } cases[] = {
        {GFXUSAGE_QUERY_POSTPIXELSHADER_BLENDING, "Device failed: No support for alpha blending.", 1},
        {GFXUSAGE_QUERY_WRAPANDMIP, "Device failed: No support for texture wrapping and mipmapping.", 2},
        {GFXUSAGE_RENDERTARGET, "Device failed: No support for render target textures.", 3},
    };
    for (const auto& c : cases)
    {
        // A new system for each row starts with an empty query list. The log is shared by all
        // rows, so the total at the end is 3, one line per refusal and none from the checks that
        // pass.
        TRefusingSystem system(c.refused);
        EXPECT_FALSE(CheckBackBufferTextureUsages(&system, GFXFMT_X8R8G8B8));
        EXPECT_EQ(system.asked.size(), c.asked); // the first missing one ends the check
        EXPECT_EQ(system.lastFormat, GFXFMT_X8R8G8B8);
        EXPECT_EQ(log.Count(c.line), 1) << c.line;
    }
    TRefusingSystem all(0);
    EXPECT_TRUE(CheckBackBufferTextureUsages(&all, GFXFMT_X8R8G8B8));
    // The software device does all three for the back-buffer format.
    EXPECT_TRUE(CheckBackBufferTextureUsages(CreateSoftwareGfxSystem().get(), GFXFMT_X8R8G8B8));
    EXPECT_EQ(log.Count("Device failed"), 3);
}
} // namespace
} // namespace TS50

// The loader thread fills a texture while the device goes away (a device loss, or the quit): the unload
// waits for the upload instead of freeing the texture it writes into.
TEST(DxTextureDataUnloadTest, UnloadWaitsForAnUploadInFlight)
{
    testsupport::THeadlessEngine engine;
    engine.Start();
    engine.platform->RegisterFrameworkCallbacks();
    engine.app->CreateScreen(64, 64, false, false, 0);
    std::shared_ptr<TSurfaceTexture> texture = TSurfaceTexture::CreateBlank(16, 16, true, 0, true);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetDeviceTexture(), nullptr);
    TLoader* loader = GetLoader();
    ASSERT_NE(loader, nullptr);
    TMutex& render = GetRenderMutex();
    const std::vector<uint32_t> pixels(16 * 16, 0xFF336699u);
    // Atomic because the main thread polls unloaded while the other thread sets it.
    std::atomic<bool> uploaded{false}, unloaded{false};
    bool unloadedWhileParked = false;
    // Declared outside the block so they can be joined after the loader's mutex is released.
    // Joining while it is held would never end, as the upload is waiting for it.
    std::thread upload, unload;
    {
        // The upload asks the loader whether its load was abandoned before it writes: held here, it stops
        // there, inside the render mutex.
        TMutexLock parked(loader->GetMutex());
        upload = std::thread(
            [&]
            {
                texture->GetData()->Upload(16, 16, pixels.data());
                uploaded = true;
            });
        // Goes on only when another thread holds the render mutex, which means the upload is
        // inside it. Starting the unload earlier could let it take the mutex first, and the test
        // would prove nothing.
        while (!(render.GetLockCount() > 0 && !render.IsHeldByThisThread()))
            std::this_thread::yield();
        unload = std::thread(
            [&]
            {
                texture->Unload();
                unloaded = true;
            });
        // Until the upload may go on, the unload can only wait for the render mutex the upload holds.
        while (!unloaded && render.GetWaiterCount() == 0)
            std::this_thread::yield();
        // Read while the upload is still held back. Once the block ends the upload can finish, and
        // the unload may then rightly complete at any moment.
        unloadedWhileParked = unloaded.load();
    }
    upload.join();
    unload.join();
    EXPECT_FALSE(unloadedWhileParked) << "the texture was freed under the upload";
    EXPECT_TRUE(uploaded);
    // The unload was delayed, not cancelled: after both threads end, the device texture is gone.
    EXPECT_EQ(texture->GetDeviceTexture(), nullptr);
    // Lets go of this test's reference while the framework and engine are still running.
    texture.reset();
    engine.platform->GetFramework()->Shutdown();
    engine.Stop();
}
