/*
 * Tests textures from three sides. The quad geometry and the search for opaque bounds run on
 * textures that exist only in memory, without a device. Lookup by name, delayed loading and
 * drawing run on PNG files that the fixture writes into a temporary assets folder, and on its
 * software renderer, whose back buffer is read back pixel by pixel.
 */
#include "core/render/texture.h"

#include "texturetestfixture.h"
#include "vtlib/core/render/sizedtexture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace TS50;
using namespace TS50::texturetest;

TEST(TextureTest, QuadCornersFollowSourceRegistrationAndFlips)
{
    struct TCase
    {
        const char* what;
        uint32_t flags;
        bool noFlipCenter;
        float corners[8];
        float uv[4];
    };
    // The texture is 64 x 32 and the corners run top left, top right, bottom right, bottom left.
    // Registration (10, 5) gives x from -10 to 54 and y from -5 to 27. The source columns 16 to 48
    // are 32 wide, hence -16 to 16, with u from 16 / 64 to 48 / 64. A flip swaps corners and
    // leaves uv alone; "to origin" also moves the quad half a width to the left, so x runs from 0
    // to -64.
    const TCase cases[] = {
        {"centred", 0, false, {-32, -16, 32, -16, 32, 16, -32, 16}, {0, 0, 1, 1}},
        {"registration", kDrawRegistration, false, {-10, -5, 54, -5, 54, 27, -10, 27}, {0, 0, 1, 1}},
        {"source rect", kDrawSourceRect, false, {-16, -16, 16, -16, 16, 16, -16, 16}, {0.25f, 0, 0.75f, 1}},
        {"flip x in place", kDrawFlipX, true, {32, -16, -32, -16, -32, 16, 32, 16}, {0, 0, 1, 1}},
        {"flip x to origin", kDrawFlipX, false, {0, -16, -64, -16, -64, 16, 0, 16}, {0, 0, 1, 1}},
        {"flip y flag 16",
         kDrawFlipY | kDrawFlipInPlace,
         false,
         {-32, 16, 32, 16, 32, -16, -32, -16},
         {0, 0, 1, 1}},
    };
    TSizedTexture texture(64, 32);
    for (const TCase& c : cases)
    {
        // A static setting that holds for all textures, so it is set for each row and put back to
        // false after the loop.
        TTexture::SetNoFlipCenter(c.noFlipCenter);
        TDrawParams params;
        params.flags = c.flags;
        // Both values are set in all rows, so the rows without the matching flag also show that
        // the value is then ignored.
        params.registration = TVec2(10, 5);
        params.sourceRect = TRect(16, 0, 48, 32);
        TVec2 corners[4], uv[2];
        texture.GetQuad(params, corners, uv);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(corners[i].x, c.corners[2 * i]) << c.what << " corner " << i;
            EXPECT_FLOAT_EQ(corners[i].y, c.corners[2 * i + 1]) << c.what << " corner " << i;
        }
        EXPECT_FLOAT_EQ(uv[0].x, c.uv[0]) << c.what;
        EXPECT_FLOAT_EQ(uv[0].y, c.uv[1]) << c.what;
        EXPECT_FLOAT_EQ(uv[1].x, c.uv[2]) << c.what;
        EXPECT_FLOAT_EQ(uv[1].y, c.uv[3]) << c.what;
    }
    TTexture::SetNoFlipCenter(false);

    // The transform moves the corners last.
    TDrawParams moved(TVec2(100, 50), 1.0f, 2.0f);
    TVec2 corners[4];
    // The uv output may be null when only the corners are wanted.
    texture.GetQuad(moved, corners, nullptr);
    // The scale applies about the quad's own origin before the move: 100 - 32 * 2 = 36 for the
    // left edge and 50 + 16 * 2 = 82 for the bottom.
    EXPECT_FLOAT_EQ(corners[0].x, 36);
    EXPECT_FLOAT_EQ(corners[2].y, 82);
}

class TextureLookupTest : public TTextureTest
{
};

TEST_F(TextureLookupTest, GetTextureCompletesTheExtensionAndCachesOneObject)
{
    WriteSolidPng("tree.png", 4, 2, 0xFF00FF00);
    // FindTexture looks in the cache and loads nothing, even though the file is there; GetTexture
    // is what loads.
    EXPECT_EQ(FindTexture("tree"), nullptr) << "never loaded";
    TTexturePtr tree = GetTexture("tree");
    ASSERT_NE(tree, nullptr);
    // Pointers are compared, so this asks for the same object and not just an equal one.
    EXPECT_EQ(GetTexture("tree"), tree);
    EXPECT_EQ(FindTexture("tree"), tree);
    EXPECT_EQ(tree->GetWidth(), 4);
    EXPECT_EQ(tree->GetLoadState(), TAsset::kLoaded);

    EXPECT_EQ(GetTexture("bush"), nullptr);
    EXPECT_EQ(FindTexture("bush"), nullptr) << "nothing cached for a missing file";

    // The asset manager reaches the same kind through its extension table.
    TAssetPtr asset = manager->LoadAsset("tree.png", true);
    ASSERT_NE(AssetCast<TSurfaceTexture>(asset), nullptr);
    EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
}

TEST_F(TextureLookupTest, NoQueueWaitsForTheFirstUse)
{
    WriteSolidPng("later.png", 3, 5, 0xFFFFFFFF);
    TTexturePtr texture = GetTexture("later.png?noqueue");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLoadState(), TAsset::kNotLoaded);
    // Asking for the size is a first use: it makes the texture load, as the state before and after
    // shows.
    EXPECT_EQ(texture->GetHeight(), 5);
    EXPECT_EQ(texture->GetLoadState(), TAsset::kLoaded);
}

TEST_F(TextureLookupTest, DrawAtOnlyInside2d)
{
    WriteSolidPng("dot.png", 4, 4, 0xFFFF0000);
    TTexturePtr dot = GetTexture("dot");
    ClearTarget(0xFF000000);
    dot->DrawAt(10, 10, 1.0f, 1.0f, 0.0f, 0); // outside any block: nothing, no message
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    // The 4 x 4 image at scale 2 is 8 x 8, centred on (20, 20), so (25, 25) lies just outside.
    dot->DrawAt(20, 20, 1.0f, 2.0f, 0.0f, 0);
    renderer->End2d();
    renderer->EndDraw();
    EXPECT_EQ(Pixel(20, 20), 0xFFFF0000u);
    EXPECT_EQ(Pixel(16, 16), 0xFFFF0000u) << "scale 2 covers 16..24";
    EXPECT_EQ(Pixel(25, 25), 0xFF000000u);
    EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
    EXPECT_EQ(Log().find("DrawVertices called"), std::string::npos);
}

namespace
{
// Pixels in memory that lock for reading, or refuse to when told.
class TPixelTexture : public texturetest::TSizedTexture
{
public:
    TPixelTexture(int32_t w, int32_t h) : TSizedTexture(w, h), pixels(size_t(w) * size_t(h), 0u) {}
    // With refuse set, the call fails and leaves the outputs alone. The pitch is given in pixels,
    // not bytes.
    bool Lock(uint32_t** out, int32_t* pitch, int32_t) override
    {
        if (refuse)
            return false;
        *out = pixels.data();
        *pitch = GetWidth();
        return true;
    }
    std::vector<uint32_t> pixels;
    bool refuse = false;
};
} // namespace

TEST(TextureTest, OpaqueBoundsHoldEveryPixelWithAlphaAndNothingElse)
{
    struct TCase
    {
        const char* what;
        std::vector<std::pair<int, uint32_t>> set; // index into the 6 x 4 image, pixel
        TRect bounds;
    };
    // An index is y * 6 + x, and the right and bottom edges are exclusive. Index 8 is (2, 1), so
    // its bounds end at (3, 2); 23 is (5, 3), the last pixel. An alpha of 1 already counts,
    // whatever the colour.
    const TCase cases[] = {
        {"clear", {}, TRect()},
        {"colour without alpha", {{7, 0x00ffffffu}}, TRect()},
        {"one faint pixel", {{8, 0x01000000u}}, TRect(2, 1, 3, 2)},
        {"corners", {{0, 0xff000000u}, {23, 0x80112233u}}, TRect(0, 0, 6, 4)},
        {"a column", {{4, 0xff000000u}, {16, 0xff000000u}}, TRect(4, 0, 5, 3)},
    };
    for (const TCase& c : cases)
    {
        TPixelTexture texture(6, 4);
        for (const auto& [index, pixel] : c.set)
            texture.pixels[size_t(index)] = pixel;
        // Starts with values no row expects, so the clear images prove that an empty rectangle is
        // really written.
        TRect bounds(9, 9, 9, 9);
        ASSERT_TRUE(FindOpaqueBounds(texture, &bounds)) << c.what;
        EXPECT_EQ(bounds.left, c.bounds.left) << c.what;
        EXPECT_EQ(bounds.top, c.bounds.top) << c.what;
        EXPECT_EQ(bounds.right, c.bounds.right) << c.what;
        EXPECT_EQ(bounds.bottom, c.bounds.bottom) << c.what;
    }
    TPixelTexture unreadable(6, 4);
    unreadable.refuse = true;
    TRect untouched(1, 2, 3, 4);
    // When the pixels can't be read the call fails and must leave the caller's rectangle as it
    // was.
    EXPECT_FALSE(FindOpaqueBounds(unreadable, &untouched));
    EXPECT_EQ(untouched.right, 3);
}
