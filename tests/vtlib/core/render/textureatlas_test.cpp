/*
 * Tests proxies, which show a rectangle of a page texture under a name of their own, and the atlas
 * that packs images into pages and makes such proxies. Images are added first, then Build starts
 * the work and WaitUntilLoaded finishes it; only then are pages and proxies looked at. Results are
 * checked by reading pixels from the back buffer or from the pages.
 */
#include "core/render/textureatlas.h"

#include "texturetestfixture.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::texturetest;

namespace
{
class TextureAtlasTest : public TTextureTest
{
};
} // namespace

TEST_F(TextureAtlasTest, ProxyGeometryAndDrawing)
{
    // An 8 x 4 page: left half red, right half blue; the entry is the right half.
    std::vector<uint32_t> pixels(32);
    // i % 8 is the column, so columns 0 to 3 are red and 4 to 7 blue.
    for (int i = 0; i < 32; ++i)
        pixels[size_t(i)] = (i % 8) < 4 ? 0xFFFF0000 : 0xFF0000FF;
    WritePng("page.png", 8, 4, pixels);
    TTexturePtr page = GetTexture("page.png");
    std::shared_ptr<TProxyTexture> entry = TProxyTexture::Create("entry", page, TRect(4, 0, 8, 4), false);
    EXPECT_EQ(TProxyTexture::Find("entry"), entry);
    // Without a page there is no proxy, and the name must not be registered either.
    EXPECT_EQ(TProxyTexture::Create("none", nullptr, TRect(0, 0, 1, 1), false), nullptr);
    EXPECT_EQ(TProxyTexture::Find("none"), nullptr);
    uint32_t* p = nullptr;
    int32_t pitch = 0;
    // A proxy has no pixels of its own to lock; tests that want them lock the page.
    EXPECT_FALSE(entry->Lock(&p, &pitch, 1));

    ClearTarget(0xFF000000);
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    // The entry is 4 x 4 and at scale 2 covers 16 to 24 on both axes. Red at (17, 17) would mean
    // that the whole page had been drawn.
    entry->Draw(TDrawParams(TVec2(20, 20), 1.0f, 2.0f));
    renderer->End2d();
    renderer->EndDraw();
    EXPECT_EQ(Pixel(17, 17), 0xFF0000FFu) << "only the entry's rectangle is drawn";
    EXPECT_EQ(Pixel(23, 23), 0xFF0000FFu);
    EXPECT_EQ(Pixel(25, 20), 0xFF000000u);

    // A proxy of {64, 32, 96, 48} on a 256 x 128 storage.
    TTexturePtr big = CreateTexture(256, 128, true, 0);
    std::shared_ptr<TProxyTexture> part = TProxyTexture::Create("part", big, TRect(64, 32, 96, 48), true);
    float place[4];
    bool rotated = false;
    // The place is x, y, width and height as fractions of the storage: 64 / 256, 32 / 128, 32 /
    // 256 and 16 / 128. The rotated flag is passed through, and the size below stays that of the
    // rectangle, 32 x 16.
    ASSERT_TRUE(part->GetAtlasRect(place, &rotated));
    EXPECT_FLOAT_EQ(place[0], 0.25f);
    EXPECT_FLOAT_EQ(place[1], 0.25f);
    EXPECT_FLOAT_EQ(place[2], 0.125f);
    EXPECT_FLOAT_EQ(place[3], 0.125f);
    EXPECT_TRUE(rotated);
    EXPECT_EQ(part->GetWidth(), 32);
    EXPECT_EQ(part->GetHeight(), 16);
}

TEST_F(TextureAtlasTest, TenFramesFitOnePageAndEntriesShowTheirImages)
{
    std::shared_ptr<TTextureAtlas> atlas = CreateTextureAtlas("");
    for (int i = 0; i < 10; ++i)
    {
        const std::string name = "frame" + std::to_string(i) + ".png";
        // The blue part is i * 20, from 0 to 180, so each frame can be told from the others on the
        // page.
        WriteSolidPng(name, 60, 60, 0xFF000000u | uint32_t(i * 20));
        atlas->AddImage(name.c_str());
    }
    EXPECT_FLOAT_EQ(atlas->GetProgress(), 0.0f);
    atlas->Build(true);
    atlas->WaitUntilLoaded();
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    EXPECT_FLOAT_EQ(atlas->GetProgress(), 1.0f);
    ASSERT_EQ(atlas->GetPages().size(), 1u);
    EXPECT_EQ(atlas->GetPages()[0]->GetWidth(), 256);
    EXPECT_EQ(atlas->GetPages()[0]->GetHeight(), 256);
    ASSERT_EQ(atlas->GetProxies().size(), 10u);
    for (int i = 0; i < 10; ++i)
    {
        const std::string name = "frame" + std::to_string(i) + ".png";
        TTexturePtr entry = FindTexture(name.c_str());
        ASSERT_NE(AsProxyTexture(entry), nullptr) << name;
        EXPECT_EQ(entry->GetWidth(), 60);
        // The entry's rectangle on the page holds the frame's colour.
        auto proxy = AsProxyTexture(entry);
        float place[4];
        bool rotated = false;
        proxy->GetAtlasRect(place, &rotated);
        // Turns the fractions back into pixels, rounding to the nearest, and adds 30 to reach the
        // middle of the 60 x 60 frame, away from its edges.
        const int x = int(place[0] * 256 + 0.5f) + 30, y = int(place[1] * 256 + 0.5f) + 30;
        EXPECT_EQ(Pixels(atlas->GetPages()[0])[size_t(y) * 256 + size_t(x)], 0xFF000000u | uint32_t(i * 20))
            << name;
    }

    // After a device loss and reset the page shows the same pixels, without files.
    const std::vector<uint32_t> before = Pixels(atlas->GetPages()[0]);
    // The files go before the reload, and the index is built again without them, so the page can
    // come back only from what the atlas keeps in memory.
    std::filesystem::remove_all(Path("assets"));
    BuildFileIndex();
    atlas->Unload();
    atlas->Reload();
    EXPECT_EQ(Pixels(atlas->GetPages()[0]), before);
    atlas->Build(true); // a second build queues nothing
    EXPECT_EQ(atlas->GetPages().size(), 1u);
}

TEST_F(TextureAtlasTest, EmptyAtlasAndImagesLargerThanAPage)
{
    std::shared_ptr<TTextureAtlas> empty = CreateTextureAtlas("");
    // With no images there is nothing to pack, but the atlas must still reach the loaded state, or
    // waiting for it would not end well.
    empty->Build(true);
    empty->WaitUntilLoaded();
    EXPECT_EQ(empty->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(empty->GetPages().empty());

    WriteSolidPng("huge.png", 2100, 8, 0xFFFFFFFF);
    WriteSolidPng("small.png", 8, 8, 0xFFFFFFFF);
    std::shared_ptr<TTextureAtlas> atlas = CreateTextureAtlas("huge.png");
    atlas->AddImage("small.png");
    atlas->Build(true);
    atlas->WaitUntilLoaded();
    EXPECT_EQ(atlas->GetLoadState(), TAsset::kLoaded) << "the build ends instead of looping";
    // The oversized image costs only itself: the small one, added after it, still gets its proxy.
    EXPECT_EQ(atlas->GetProxies().size(), 1u);
    EXPECT_NE(Log().find("is larger than a page and is left out"), std::string::npos);
}
