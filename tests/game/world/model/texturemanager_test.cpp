// The layered texture manager: cache keys and their parsing, the weak cache, the overlay tint and blend,
// layers of the wrong size, and composing again into a texture that survived a reset.
#include "../worldtestsupport.h"
#include "world/model/texturemanager.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
class TextureManagerTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        WriteSolid("layers/base.png", 4, 4, 0xFF408020u);
        // Half of the pixels clear, half opaque grey 0x40 (a dark overlay input).
        WritePicture("layers/spots.png", 4, 4, [](int x, int) { return x < 2 ? 0u : 0xFF404040u; });
        WriteSolid("layers/half.png", 4, 4, 0x80FFFFFFu);
        WriteSolid("layers/big.png", 8, 8, 0xFF000000u);
        StartGame();
    }
    void TearDown() override
    {
        TTextureManager::Destroy();
        TWorldTest::TearDown();
    }
    TTexturePtr Compose(const std::vector<TSharedString>& names, const std::vector<TColor>& tints)
    {
        TTexturePtr out;
        TTextureManager::Get()->ComposeLayers(out, names, tints, false);
        return out;
    }
};
} // namespace

TEST(TextureManagerKeyTest, KeysNameTheLayersWithTheirTintsAndParseBack)
{
    EXPECT_EQ(TTextureManager::MakeKey({"a"}, {}), TSharedString("a"));
    EXPECT_EQ(TTextureManager::MakeKey({"a", "b"}, {TColor(0.5f, 0.25f, 1.0f, 0.3f), TColor(-1, 0, 0, 1)}),
              TSharedString("a?0.50000?0.25000?1.00000:b?-1.00000?0.00000?0.00000"));
    EXPECT_EQ(TTextureManager::MakeKey({"a", "b", "c"}, {TColor(1, 1, 1, 1)}),
              TSharedString("a?1.00000?1.00000?1.00000:b:c"));
    std::vector<TSharedString> names;
    std::vector<TColor> tints;
    TTextureManager::ParseKey("a?0.50000?0.25000?1.00000:b?-1.00000?0.00000?0.00000:c", names, tints);
    ASSERT_EQ(names, (std::vector<TSharedString>{"a", "b", "c"}));
    ASSERT_EQ(tints.size(), 2u);
    EXPECT_FLOAT_EQ(tints[0].g, 0.25f);
    EXPECT_FLOAT_EQ(tints[0].a, 1.0f);
    EXPECT_LT(tints[1].r, 0.0f);
}

TEST_F(TextureManagerTest, OneUntintedLayerIsThePlainTextureAndTheCacheKeepsNothingAlive)
{
    TTexturePtr plain = Compose({"layers/base.png"}, {});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain, GetTexture("layers/base.png"));

    TTexturePtr first =
        Compose({"layers/base.png", "layers/spots.png"}, {TColor(-1, 0, 0, 1), TColor(1, 0, 0, 1)});
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, plain);
    EXPECT_EQ(Compose({"layers/base.png", "layers/spots.png"}, {TColor(-1, 0, 0, 1), TColor(1, 0, 0, 1)}),
              first);
    std::weak_ptr<TTexture> watch = first;
    first.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_NE(Compose({"layers/base.png", "layers/spots.png"}, {TColor(-1, 0, 0, 1), TColor(1, 0, 0, 1)}),
              nullptr);
}

TEST_F(TextureManagerTest, TintedLayersOverlayTheirTintAndBlendOverTheBase)
{
    // Base copied; the spots tinted red by overlay: 0x40 is below one half, so 2 c t for red, green and
    // blue 0 (0x40 / 255 doubled is 0x80); where the spots are clear the base shows.
    TTexturePtr tinted =
        Compose({"layers/base.png", "layers/spots.png"}, {TColor(-1, 0, 0, 1), TColor(1, 0, 0, 1)});
    std::vector<uint32_t> pixels = ReadPixels(tinted);
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels[0], 0xFF408020u);
    EXPECT_EQ(pixels[3], 0xFF800000u);
    // A half-transparent white over the base: halfway, and the alpha sum clamped to 255.
    pixels = ReadPixels(Compose({"layers/base.png", "layers/half.png"}, {}));
    ASSERT_EQ(pixels.size(), 16u);
    const uint32_t p = pixels[5];
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x40 + (0xFF - 0x40) / 2, 2);
    EXPECT_NEAR(int(p & 0xFF), 0x20 + (0xFF - 0x20) / 2, 2);
    // A tinted first layer over nothing takes the layer's pixels as they are tinted.
    pixels = ReadPixels(Compose({"layers/spots.png"}, {TColor(0, 0, 1, 1)}));
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels[0] >> 24, 0u);
    EXPECT_EQ(pixels[2], 0xFF000080u);
}

TEST_F(TextureManagerTest, ALayerOfAnotherSizeIsSkippedAndLogged)
{
    TTexturePtr out = Compose({"layers/base.png", "layers/big.png", "layers/missing.png"}, {});
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ReadPixels(out)[0], 0xFF408020u);
    EXPECT_NE(Log().find("ERROR: Layer texture is not the same height/width as base texture: layers/big.png"),
              std::string::npos);
    // Nothing readable: an empty texture, cached like any other.
    EXPECT_EQ(Compose({"layers/missing.png", "layers/gone.png"}, {}), nullptr);
}

TEST_F(TextureManagerTest, RebuildingComposesIntoTheSameTextureFromAClearStart)
{
    TTexturePtr held =
        Compose({"layers/spots.png", "layers/half.png"}, {TColor(1, 1, 1, 1), TColor(-1, 0, 0, 1)});
    ASSERT_NE(held, nullptr);
    const std::vector<uint32_t> before = ReadPixels(held);
    TTextureManager::Get()->RebuildAll();
    TTextureManager::Get()->RebuildAll();
    EXPECT_EQ(ReadPixels(held), before);
    TTexturePtr again;
    TTextureManager::Get()->ComposeLayers(again, {"layers/spots.png", "layers/half.png"},
                                          {TColor(1, 1, 1, 1), TColor(-1, 0, 0, 1)}, false);
    EXPECT_EQ(again, held);
}
