/*
 * Checks surface textures from loading to saving: options in the asset name, masks, size limits,
 * locking, copying and failed storage. Images are written to disk by the test itself, loaded
 * through the asset system and read back as ARGB values. Load waits for loading to finish, so the
 * state seen afterwards is final. Several tests also open a frame to confirm that an operation is
 * refused or draws nothing there.
 */
#include "core/render/surfacetexture.h"

#include "core/asset/rendermutex.h"
#include "core/image/jpegcodec.h"
#include "texturetestfixture.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::texturetest;

namespace
{
class SurfaceTextureTest : public TTextureTest
{
protected:
    // Returns null when there is no such texture or it is of another type, so callers can tell
    // that apart from a texture whose load failed.
    std::shared_ptr<TSurfaceTexture> Load(const char* name)
    {
        std::shared_ptr<TSurfaceTexture> texture = AssetCast<TSurfaceTexture>(GetTexture(name));
        if (texture)
            texture->WaitUntilLoaded();
        return texture;
    }
    // Writes under user: first and then moves the file to where assets are found. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void WriteJpeg(const std::string& name, int w, int h, uint32_t argb)
    {
        std::vector<uint32_t> pixels(size_t(w) * h, argb);
        ASSERT_TRUE(WriteJpegFile(TSharedString(("user:" + name).c_str()), 1.0f, uint32_t(w), uint32_t(h),
                                  uint32_t(w) * 4, pixels.data()));
        MoveToAssets(name);
    }
};
} // namespace

TEST_F(SurfaceTextureTest, NameOptionsChooseAlphaAndStorage)
{
    WritePng("clear.png", 2, 2, {0x80FF0000, 0x80FF0000, 0x80FF0000, 0x80FF0000});
    WriteSolidPng("mask.png", 2, 2, 0xFF400000); // red 0x40 becomes the alpha
    WriteJpeg("photo.jpg", 2, 2, 0xFF0000FF);
    // No option names this file. It is picked up for photo.jpg by its name alone, which gives
    // alpha 0x20 below, and an explicit mask option takes its place with 0x40.
    WriteSolidPng("photo.mask.png", 2, 2, 0xFF200000);
    struct TCase
    {
        const char* name;
        bool alpha;
        bool slow;
        int32_t firstAlpha; // -1: not checked
    };
    // When alpha and noalpha are both given, noalpha wins. Both slow and simple select slow
    // storage.
    const TCase cases[] = {
        {"clear.png", true, false, 0x80},
        {"clear.png?noalpha", false, false, -1},
        {"clear.png?alpha,noalpha", false, false, -1},
        {"clear.png?slow", true, true, 0x80},
        {"clear.png?simple", true, true, 0x80},
        {"clear.png?mask=mask.png", true, false, 0x40},
        {"photo.jpg", true, false, 0x20},
        {"photo.jpg?noalpha", false, false, -1},
        {"photo.jpg?mask=mask.png", true, false, 0x40},
    };
    for (const TCase& c : cases)
    {
        std::shared_ptr<TSurfaceTexture> texture = Load(c.name);
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->GetLoadState(), TAsset::kLoaded) << c.name;
        EXPECT_EQ(texture->HasAlpha(), c.alpha) << c.name;
        EXPECT_EQ(texture->IsSlow(), c.slow) << c.name;
        if (c.firstAlpha >= 0)
        {
            // Every image is one solid colour, so the first pixel speaks for all four.
            std::vector<uint32_t> pixels = Pixels(texture);
            ASSERT_EQ(pixels.size(), 4u) << c.name;
            EXPECT_EQ(int32_t(pixels[0] >> 24), c.firstAlpha) << c.name;
        }
    }
    EXPECT_EQ(GetTexture("clear.png?alpha"), GetTexture("clear.png?alpha"));
    EXPECT_NE(GetTexture("clear.png?alpha"), GetTexture("clear.png")) << "options make another texture";
}

// The mask covers columns 0 and 1 of the four. Pixel 0 takes the mask's red, 0x10, as alpha, and
// pixel 3 lies outside it and stays at 0xFF.
TEST_F(SurfaceTextureTest, MaskOfAnotherSizeIsMergedWhereItCoversAndLogged)
{
    WriteSolidPng("wide.png", 4, 2, 0xFF00FF00);
    WriteSolidPng("small.png", 2, 2, 0xFF100000);
    TTexturePtr texture = GetMaskedTexture("wide.png", "small.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLoadState(), TAsset::kNotLoaded) << "masked textures are not queued";
    std::vector<uint32_t> pixels = Pixels(texture);
    ASSERT_EQ(pixels.size(), 8u);
    EXPECT_EQ(pixels[0] >> 24, 0x10u);
    EXPECT_EQ(pixels[3] >> 24, 0xFFu) << "right of the mask keeps the image's alpha";
    EXPECT_NE(Log().find("ERROR: Attempting to merge two textures that don't have identical dimensions!"),
              std::string::npos);
    // A missing mask gives no texture at all rather than the unmasked image.
    EXPECT_EQ(GetMaskedTexture("wide.png", "missing.png"), nullptr);
}

TEST_F(SurfaceTextureTest, OversizeImagesNeedSystemMemoryAndSlowOnesAreNeverDrawn)
{
    WriteSolidPng("strip.png", 4096, 2, 0xFFFF0000);
    EXPECT_EQ(Load("strip.png")->GetLoadState(), TAsset::kFailed);
    std::shared_ptr<TSurfaceTexture> slow = Load("strip.png?slow");
    EXPECT_EQ(slow->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(slow->IsSlow());
    int32_t w = 0, h = 0;
    slow->GetDeviceSize(&w, &h);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 2);
    SetConfig("autoslow", "1");
    // The added option makes this a different texture from strip.png, whose load has already
    // failed, so the image is loaded afresh under autoslow.
    EXPECT_TRUE(Load("strip.png?alpha")->IsSlow());
    // Put back so that later loads do not become slow as well.
    SetConfig("autoslow", "0");

    // The strip is red and would cover the centre pixel, so a target that is still black there
    // proves nothing was drawn.
    ClearTarget(0xFF000000);
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    slow->Draw(TDrawParams(TVec2(32, 24)));
    renderer->End2d();
    renderer->EndDraw();
    EXPECT_EQ(Pixel(32, 24), 0xFF000000u);
}

TEST_F(SurfaceTextureTest, DamagedFilesFailTheLoad)
{
    // The content starts with a valid PNG signature, so the failure has to come from decoding and
    // not from recognising the file type.
    WriteFile("assets/broken.png", "\x89PNG\r\n\x1a\nnot really");
    BuildFileIndex();
    std::shared_ptr<TSurfaceTexture> broken = Load("broken.png");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->GetLoadState(), TAsset::kFailed);
    EXPECT_EQ(broken->GetWidth(), 0);
}

TEST_F(SurfaceTextureTest, LocksInTheThreeModes)
{
    std::shared_ptr<TSurfaceTexture> plain = AssetCast<TSurfaceTexture>(CreateTexture(4, 4, true, 0));
    ASSERT_NE(plain, nullptr);
    TMutex& mutex = GetRenderMutex();
    // Locking a texture also holds the render mutex. Comparing with this starting count shows
    // whether each path gives it back.
    const int before = mutex.GetLockCount();
    uint32_t* p = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(plain->Lock(&p, &pitch, 0));
    EXPECT_GE(pitch, 4);
    p[0] = 0x11223344;
    // The refused second lock must not add to the count, since the single Unlock below has to
    // bring it back to the start.
    EXPECT_FALSE(plain->Lock(&p, &pitch, 0)) << "already locked";
    plain->Unlock();
    EXPECT_EQ(mutex.GetLockCount(), before);
    EXPECT_EQ(Pixels(plain)[0], 0x11223344u);

    TTexturePtr target = CreateTexture(4, 4, true, 1);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsRenderTarget());
    // A render target accepts only mode 1 of the three modes tried here.
    for (int32_t mode : {0, 2})
    {
        EXPECT_FALSE(target->Lock(&p, &pitch, mode)) << mode;
        EXPECT_EQ(mutex.GetLockCount(), before) << "a failed lock leaves the mutex as it was";
    }
    EXPECT_TRUE(target->Lock(&p, &pitch, 1));
    target->Unlock();
    renderer->FillRect(TRect(0, 0, 4, 4), TColor(1, 0, 0, 1), target);
    // Pixel 5 is (1, 1), inside the filled area and away from the edge.
    EXPECT_EQ(Pixels(target)[5], 0xFFFF0000u);
    target->Clear();
    EXPECT_EQ(Pixels(target)[5], 0u) << "a cleared render target is transparent black";
}

TEST_F(SurfaceTextureTest, CopiesAreClippedToBothTextures)
{
    // Each source pixel carries its own index, y * 6 + x, in the low byte, so a copied pixel tells
    // where it came from. The opaque alpha keeps index 0 distinct from an untouched pixel, which
    // reads as 0.
    std::vector<uint32_t> source(36);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0xFF000000u | uint32_t(i);
    WritePng("src.png", 6, 6, source);
    TTexturePtr src = GetTexture("src.png");
    struct TCase
    {
        int32_t x, y;
        TRect rect;
        bool whole;
        // destination pixel -> source index, -1 untouched
        int32_t expect[16];
    };
    // In the second case the destination starts at (-2, -1), so its first pixel comes from source
    // (2, 1), index 8. In the third the rectangle is cut to the 2 x 2 corner at (4, 4), whose
    // first index is 28. The last lies wholly outside the destination.
    const TCase cases[] = {
        {2, 2, TRect(), true, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, -1, -1, 6, 7}},
        {-2, -1, TRect(), true, {8, 9, 10, 11, 14, 15, 16, 17, 20, 21, 22, 23, 26, 27, 28, 29}},
        {1, 0, TRect(4, 4, 9, 9), false, {-1, 28, 29, -1, -1, 34, 35, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {5, 5, TRect(), true, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const TCase& c : cases)
    {
        // A new destination for each case keeps pixels of the previous copy from passing as
        // untouched ones.
        TTexturePtr dest = CreateTexture(4, 4, true, 0);
        src->CopyRect(c.x, c.y, c.whole ? nullptr : &c.rect, dest);
        std::vector<uint32_t> got = Pixels(dest);
        ASSERT_EQ(got.size(), 16u);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(got[i], c.expect[i] < 0 ? 0u : source[size_t(c.expect[i])])
                << "copy at " << c.x << "," << c.y << " pixel " << i;
    }
    // Refused inside a frame.
    TTexturePtr dest = CreateTexture(4, 4, true, 0);
    ASSERT_TRUE(renderer->BeginDraw());
    src->CopyRect(0, 0, nullptr, dest);
    renderer->EndDraw();
    EXPECT_EQ(Pixels(dest)[0], 0u);
}

TEST_F(SurfaceTextureTest, SaveWritesJpegOrPngByNameAndRefusesOthers)
{
    WriteSolidPng("shot.png", 4, 4, 0xFF336699);
    TTexturePtr texture = GetTexture("shot.png");
    EXPECT_FALSE(texture->Save("user:shot.bmp", 0.9f));
    EXPECT_NE(Log().find("TSurfaceTexture::Save only supports .jpg and .png files"), std::string::npos);
    ASSERT_TRUE(texture->Save("user:a.jpg.png", 0.9f));
    // FF D8 are the first two bytes of a JPEG stream, so the data is JPEG although the name ends
    // in .png.
    EXPECT_EQ(ReadDiskFile("user/a.jpg.png").substr(0, 2), "\xFF\xD8") << "\".jpg\" is tested first";
    ASSERT_TRUE(texture->Save("user:b.png", 0.9f));
    // The PNG signature has a non-letter byte in front, so the comparison starts at index 1.
    EXPECT_EQ(ReadDiskFile("user/b.png").substr(1, 3), "PNG");
}

TEST_F(SurfaceTextureTest, RefusedStorageFailsTheLoadWithAMessage)
{
    // A device with almost no texture memory refuses the storage; the texture must not claim to be loaded.
    system = CreateSoftwareGfxSystem(
        []
        {
            GfxSystemOptions o;
            o.textureMemoryLimit = 1024;
            return o;
        }());
    GfxPresentParameters params;
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 48;
    // Replaces the fixture's device before the image is loaded. At four bytes a pixel, 64 x 64
    // needs 16384 bytes against a limit of 1024.
    ASSERT_TRUE(GfxSucceeded(system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device)));
    WriteSolidPng("big.png", 64, 64, 0xFFFFFFFF);
    std::shared_ptr<TSurfaceTexture> big = Load("big.png");
    EXPECT_EQ(big->GetLoadState(), TAsset::kFailed);
    EXPECT_NE(Log().find("DX Error:"), std::string::npos);
    EXPECT_NE(Log().find("could not create a 64x64 texture for big.png"), std::string::npos);
    // Creating a texture directly reports the same refusal with null, as there is no load state to
    // look at.
    EXPECT_EQ(CreateTexture(64, 64, true, 0), nullptr);
}
