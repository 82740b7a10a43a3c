// Shadow sprites: the crop, its power-of-two texture, the anchors and the rebuild after device resets.
#include "world/shadowsprite.h"
#include "worldtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using worldtest::TWorldTest;

class ShadowSpriteTest : public TWorldTest
{
protected:
    void TearDown() override
    {
        TShadowSprite::Cache().clear();
        TWorldTest::TearDown();
    }
};

TEST_F(ShadowSpriteTest, CropGivesAPowerOfTwoTextureAndBothAnchors)
{
    WriteBox("shadows/wide.png", 256, 128, TRect(10, 20, 110, 60), 0x80102030u);
    WriteBox("shadows/thin.png", 8, 8, TRect(3, 0, 4, 8));
    WriteBox("shadows/clear.png", 8, 8, TRect());
    StartGame();
    auto bottom = TShadowSprite::Create(5, "shadows/wide", TVec2(300, 200), 1);
    ASSERT_NE(bottom->GetTexture(), nullptr);
    EXPECT_EQ(bottom->GetTexture()->GetWidth(), 128);
    EXPECT_EQ(bottom->GetTexture()->GetHeight(), 64);
    EXPECT_EQ(bottom->GetLayer(), 5);
    const TDrawParams& params = bottom->GetDrawParams();
    EXPECT_TRUE(params.flags & kDrawRegistration);
    EXPECT_EQ(params.registration.x, 118.0f);
    EXPECT_EQ(params.registration.y, 108.0f);
    EXPECT_EQ(params.transform[2].x, 300.0f);
    EXPECT_EQ(params.transform[2].y, 200.0f);
    // The crop's pixels land at the texture's top-left, the rest stays clear.
    const std::vector<uint32_t> pixels = ReadPixels(bottom->GetTexture());
    ASSERT_EQ(pixels.size(), 128u * 64u);
    EXPECT_EQ(pixels[0], 0x80102030u);
    EXPECT_EQ(pixels[39 * 128 + 99], 0x80102030u);
    EXPECT_EQ(pixels[39 * 128 + 100] >> 24, 0u);
    EXPECT_EQ(pixels[40 * 128] >> 24, 0u);

    // Mode 0 on a fresh cache entry.
    TShadowSprite::Cache().clear();
    auto right = TShadowSprite::Create(5, "shadows/wide", TVec2(0, 0), 0);
    EXPECT_EQ(right->GetDrawParams().registration.x, 256.0f);
    EXPECT_EQ(right->GetDrawParams().registration.y, -88.0f);

    auto thin = TShadowSprite::Create(0, "shadows/thin", TVec2(), 1);
    ASSERT_NE(thin->GetTexture(), nullptr);
    EXPECT_EQ(thin->GetTexture()->GetWidth(), 2);
    EXPECT_EQ(thin->GetTexture()->GetHeight(), 8);

    // Missing and clear images draw nothing and are not cached, so the next build tries again.
    auto missing = TShadowSprite::Create(0, "shadows/none", TVec2(), 1);
    auto clear = TShadowSprite::Create(0, "shadows/clear", TVec2(), 0);
    EXPECT_EQ(missing->GetTexture(), nullptr);
    EXPECT_EQ(clear->GetTexture(), nullptr);
    EXPECT_EQ(TShadowSprite::Cache().count("shadows/none"), 0u);
    EXPECT_EQ(TShadowSprite::Cache().count("shadows/clear"), 0u);
}

TEST_F(ShadowSpriteTest, SpritesOfAnImageShareOneTextureRebuiltOncePerReset)
{
    WriteBox("shadows/tree.png", 64, 32, TRect(8, 8, 40, 24), 0xFF000000u);
    StartGame();
    auto first = TShadowSprite::Create(0, "shadows/tree", TVec2(10, 10), 1);
    auto second = TShadowSprite::Create(0, "shadows/tree", TVec2(50, 10), 1);
    ASSERT_NE(first->GetTexture(), nullptr);
    const TTexturePtr shared = first->GetTexture();
    EXPECT_EQ(second->GetTexture(), shared);
    EXPECT_EQ(TShadowSprite::Cache()["shadows/tree"].generation, 0);

    // A reset: the pages lost their pixels; the first sprite rebuilds into the same texture, the second
    // finds generation 1 and reuses it.
    shared->Clear();
    m_app->RunRefreshListeners();
    EXPECT_EQ(first->GetBuildCount(), 1);
    EXPECT_EQ(second->GetBuildCount(), 1);
    EXPECT_EQ(TShadowSprite::Cache()["shadows/tree"].generation, 1);
    EXPECT_EQ(first->GetTexture(), shared);
    EXPECT_EQ(second->GetTexture(), shared);
    EXPECT_EQ(ReadPixels(shared)[0], 0xFF000000u) << "whole again";

    // A sprite made after the reset starts at count 0 and reuses the entry of generation 1.
    auto late = TShadowSprite::Create(0, "shadows/tree", TVec2(), 1);
    EXPECT_EQ(late->GetBuildCount(), 0);
    EXPECT_EQ(late->GetTexture(), shared);
    EXPECT_EQ(TShadowSprite::Cache()["shadows/tree"].generation, 1);

    // A sprite that is gone has left the refresh list.
    second.reset();
    late.reset();
    m_app->RunRefreshListeners();
    EXPECT_EQ(first->GetBuildCount(), 2);
}
