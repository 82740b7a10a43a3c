/*
 * Tests the engine functions that fill render targets and texture rectangles, reading the results
 * back through the pixel and log helpers of the fixture.
 */
#include "core/render/enginefunctions.h"

#include "texturetestfixture.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::texturetest;

namespace
{
class TextureEngineFunctionsTest : public TTextureTest
{
};
} // namespace

TEST_F(TextureEngineFunctionsTest, FillsRenderTargetsAndTexturesWithinTheirBounds)
{
    TTexturePtr target = CreateTexture(8, 8, true, 1);
    FillRenderTarget(target, TColor(0, 1, 0, 0.5f));
    // Alpha 0.5 is 127.5 of 255 and is stored cut off, as 0x7F.
    EXPECT_EQ(Pixels(target)[9], 0x7F00FF00u);

    // Inside a frame the target is refused: nothing reaches the back buffer and the frame stays open.
    ClearTarget(0xFF000000);
    ASSERT_TRUE(renderer->BeginDraw());
    FillRenderTarget(target, TColor(1, 0, 0, 1));
    EXPECT_TRUE(renderer->IsDrawing());
    renderer->EndDraw();
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u);
    EXPECT_NE(Log().find("TRenderer_BeginRenderTarget failed"), std::string::npos);

    TTexturePtr texture = CreateTexture(4, 4, true, 0);
    FillTextureRect(TRect(-2, 2, 9, 9), TColor(1, 1, 1, 1), texture);
    std::vector<uint32_t> pixels = Pixels(texture);
    // The rectangle is cut to rows 2 and 3 of the 4 x 4 texture, so index 7, the end of row 1,
    // stays clear and index 8 is the first one filled.
    EXPECT_EQ(pixels[7], 0u);
    EXPECT_EQ(pixels[8], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[15], 0xFFFFFFFFu);
    EXPECT_EQ(GetTextureSize(texture), TPoint(4, 4));
    EXPECT_FALSE(EnsureAssetLoaded(nullptr));
    EXPECT_TRUE(EnsureAssetLoaded(texture));
}
