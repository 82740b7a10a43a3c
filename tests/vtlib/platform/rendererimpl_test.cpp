/*
 * Checks the renderer back end against a recording device wrapped around the software one. Tests
 * set state through the front end, the default 2D effect or the back end itself, and draw, since
 * blend, texture and light requests are sent when a draw or ApplyState needs them. They then
 * compare three things: how many calls the recorder counted, which values the inner device holds,
 * and which pixels came out. Device loss, missing devices, capture, texture memory counts and the
 * release of the render mutex are covered the same way. Configuration values are shared by the
 * process, so tests that change them set them back.
 */
#include "core/asset/rendermutex.h"
#include "core/base/config.h"
#include "core/render/devicetexture.h"
#include "core/render/drawcache.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"

#include "../core/render/rendertestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace TS50;
using namespace TS50::rendertest;

namespace
{
// Asks the inner device for the value it holds now, whereas CountState on the wrapper tells how
// often a state was sent. A test of redundant calls needs the count, a test of the result needs
// this.
uint32_t DeviceState(TRenderFixture& f, uint32_t state)
{
    uint32_t value = 0;
    f.device->Inner()->GetRenderState(state, &value);
    return value;
}

// Draws one untextured quad in 2D with the given blend mode over the whole of a 16 x 16 render target
// that was filled with dest first, and answers the target's pixel.
uint32_t BlendIntoTarget(TRenderFixture& f, int mode, uint32_t dest, uint32_t source, bool colorWrite = true,
                         bool alphaWrite = true)
{
    auto target = TDeviceTexture::Create(16, 16, true);
    EXPECT_TRUE(target);
    // A fill draws with the writes the last draw left requested.
    f.impl()->SetColorWrite(true);
    // Both writes must be on here, or a fill after a call with a write turned off would leave part
    // of the old pixel in place and the blend would start from the wrong destination.
    f.impl()->SetAlphaWrite(true);
    TColor d;
    // The packed value is alpha, red, green, blue from the top byte down, while TColor32 takes
    // red, green, blue, alpha.
    d.FromARGB(TColor32(dest >> 16 & 255, dest >> 8 & 255, dest & 255, dest >> 24));
    f.renderer->FillRect(TRect(0, 0, 16, 16), d, target);
    EXPECT_TRUE(f.renderer->BeginRenderTarget(target));
    EXPECT_TRUE(f.renderer->Begin2d());
    auto effect = f.renderer->GetDefault2dEffect();
    effect->SetBlendMode(mode);
    // Set after the fill and just before the draw, so they affect the blended quad alone.
    effect->SetColorWrite(colorWrite);
    effect->SetAlphaWrite(alphaWrite);
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 16, 16, source);
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    f.renderer->End2d();
    f.renderer->EndRenderTarget();
    std::vector<uint32_t> pixels(256);
    EXPECT_TRUE(target->ReadPixels(pixels.data()));
    // Row 8, column 8 of the 16 x 16 image, well away from the edges of the quad.
    return pixels[8 * 16 + 8];
}

// Takes the expected channels as red, green, blue, alpha in the range 0 to 255. They are clamped
// as a render target would clamp them, rounded to the nearest integer and compared with a
// tolerance of one step, because the device may round differently: 120.3 becomes 120 and accepts
// 119 to 121.
void ExpectNear(uint32_t actual, const float expected[4], const char* what)
{
    const int got[4] = {int(actual >> 16 & 255), int(actual >> 8 & 255), int(actual & 255),
                        int(actual >> 24)};
    for (int i = 0; i < 4; ++i)
    {
        const int want = int(std::lround(std::min(255.0f, std::max(0.0f, expected[i]))));
        EXPECT_NEAR(got[i], want, 1) << what << " channel "
                                     << "rgba"[i];
    }
}
} // namespace

TEST(RendererImplTest, OnlyStateThatDiffersReachesTheDevice)
{
    TRenderFixture f;
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 8, 8, 0xFFFFFFFF);
    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin2d());
    // Brings the device to the states of the starting mode, so that the counts below show only
    // what the change to mode 2 costs.
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    f.renderer->GetDefault2dEffect()->SetBlendMode(2);
    // Without arguments, Reset clears the recorder's counts and lists; the device keeps its
    // states.
    f.device->Reset();
    for (int i = 0; i < 3; ++i)
        f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    // The first of the three draws changes the destination factor from INVSRCALPHA to ONE; the
    // other two find it in place and send nothing.
    EXPECT_EQ(f.device->CountState(GFXRS_DESTBLEND), 1);
    EXPECT_EQ(f.device->CountState(GFXRS_ALPHABLENDENABLE), 0) << "already on from mode 0";
    EXPECT_EQ(f.device->draws.size(), 3u);

    // Colour write off and on again goes through the blend table again: ZERO/ONE, then the mode's factors.
    f.device->Reset();
    f.renderer->GetDefault2dEffect()->SetColorWrite(false);
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    f.renderer->GetDefault2dEffect()->SetColorWrite(true);
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    EXPECT_EQ(f.device->CountState(GFXRS_SRCBLEND), 2) << "ZERO, then SRCALPHA again";
    EXPECT_EQ(DeviceState(f, GFXRS_SRCBLEND), uint32_t(GFXBLEND_SRCALPHA));
    // Sent once as 1 while colour write is off and once as 0 when mode 2 is back in full.
    EXPECT_EQ(f.device->CountState(GFXRS_SEPARATEALPHABLENDENABLE), 2);
    EXPECT_EQ(DeviceState(f, GFXRS_SEPARATEALPHABLENDENABLE), 0u);
    f.renderer->End2d();
    f.renderer->EndDraw();
}

// Walks all 28 combinations of seven modes, alpha write and colour write. With colour write on,
// the table row gives the expected states; with it off, one fixed set replaces the row whatever
// the mode.
TEST(RendererImplTest, BlendTableWithColourAndAlphaWrite)
{
    struct TCase
    {
        int mode;
        // For mode 1 blending is off and the two zeros under src and dst are placeholders: that
        // mode leaves the colour factors as they were, so the check below doesn't read them.
        uint32_t separate, enable, src, dst, srcAlpha, dstAlpha; // with alpha write on
        uint32_t srcAlphaOff, dstAlphaOff;                       // with alpha write off
    };
    const uint32_t Z = GFXBLEND_ZERO, O = GFXBLEND_ONE;
    const TCase cases[] = {
        {0, 0, 1, GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA, O, Z, Z, O},
        {1, 0, 0, 0, 0, O, Z, Z, O},
        {2, 0, 1, GFXBLEND_SRCALPHA, GFXBLEND_ONE, O, Z, Z, O},
        {3, 0, 1, Z, GFXBLEND_INVSRCCOLOR, O, Z, Z, O},
        {4, 0, 1, Z, GFXBLEND_SRCCOLOR, O, Z, Z, O},
        {5, 1, 1, O, Z, O, Z, Z, O},
        {6, 1, 1, GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA, GFXBLEND_SRCALPHASAT, GFXBLEND_DESTALPHA, Z, O},
    };
    TRenderFixture f;
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 4, 4, 0x80FFFFFF);
    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin2d());
    auto effect = f.renderer->GetDefault2dEffect();
    for (const TCase& c : cases)
        for (int alphaWrite = 0; alphaWrite < 2; ++alphaWrite)
            for (int colorWrite = 0; colorWrite < 2; ++colorWrite)
            {
                // Mode 1 leaves the colour factors alone: start from a known pair.
                effect->SetBlendMode(4);
                effect->SetColorWrite(true);
                // Requests reach the device at a draw, so this one is needed to put mode 4's ZERO
                // and SRCCOLOR there before the mode under test is requested.
                f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
                effect->SetBlendMode(c.mode);
                effect->SetAlphaWrite(alphaWrite != 0);
                effect->SetColorWrite(colorWrite != 0);
                f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
                SCOPED_TRACE(testing::Message()
                             << "mode " << c.mode << " colour " << colorWrite << " alpha " << alphaWrite);
                // Colour is kept by blending it with ZERO and ONE, which needs blending enabled
                // even in mode 1. Separate alpha factors then decide alone about the alpha: ONE
                // and ZERO replace it, ZERO and ONE keep it.
                if (!colorWrite)
                {
                    EXPECT_EQ(DeviceState(f, GFXRS_SEPARATEALPHABLENDENABLE), 1u);
                    EXPECT_EQ(DeviceState(f, GFXRS_ALPHABLENDENABLE), 1u);
                    EXPECT_EQ(DeviceState(f, GFXRS_SRCBLEND), Z);
                    EXPECT_EQ(DeviceState(f, GFXRS_DESTBLEND), O);
                    EXPECT_EQ(DeviceState(f, GFXRS_SRCBLENDALPHA), alphaWrite ? O : Z);
                    EXPECT_EQ(DeviceState(f, GFXRS_DESTBLENDALPHA), alphaWrite ? Z : O);
                    continue;
                }
                EXPECT_EQ(DeviceState(f, GFXRS_SEPARATEALPHABLENDENABLE), c.separate);
                EXPECT_EQ(DeviceState(f, GFXRS_ALPHABLENDENABLE), c.enable);
                // Mode 1 must still show the factors left by mode 4, ZERO here and SRCCOLOR in the
                // next line.
                EXPECT_EQ(DeviceState(f, GFXRS_SRCBLEND), c.mode == 1 ? Z : c.src);
                EXPECT_EQ(DeviceState(f, GFXRS_DESTBLEND), c.mode == 1 ? uint32_t(GFXBLEND_SRCCOLOR) : c.dst);
                EXPECT_EQ(DeviceState(f, GFXRS_SRCBLENDALPHA), alphaWrite ? c.srcAlpha : c.srcAlphaOff);
                EXPECT_EQ(DeviceState(f, GFXRS_DESTBLENDALPHA), alphaWrite ? c.dstAlpha : c.dstAlphaOff);
            }
    f.renderer->End2d();
    f.renderer->EndDraw();
}

TEST(RendererImplTest, UnknownBlendModeIsLoggedAndKeepsTheStates)
{
    // Declared before the fixture and therefore destroyed after it.
    TLogCapture log;
    TRenderFixture f;
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 4, 4, 0xFFFFFFFF);
    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin2d());
    f.renderer->GetDefault2dEffect()->SetBlendMode(2);
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    // One past the last known mode. The draw still goes ahead, with the factors of mode 2.
    f.renderer->GetDefault2dEffect()->SetBlendMode(7);
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    f.renderer->End2d();
    f.renderer->EndDraw();
    EXPECT_EQ(log.Count("Unknown blendMode 7"), 1);
    // ONE is the destination factor of mode 2, so the unknown mode has not overwritten it.
    EXPECT_EQ(DeviceState(f, GFXRS_DESTBLEND), uint32_t(GFXBLEND_ONE));
    uint32_t alphaOp = 0;
    f.device->Inner()->GetTextureStageState(0, GFXTSS_ALPHAOP, &alphaOp);
    EXPECT_EQ(alphaOp, uint32_t(GFXTOP_MODULATE));
}

// Works out the result of each mode by hand and compares it with what the software device draws.
// The formulas follow the blend table above, so a change to a row there needs the matching change
// here.
TEST(RendererImplTest, UntexturedBlendsOfEachModeGiveTheExpectedBytes)
{
    TRenderFixture f;
    const uint32_t dest = 0x80C86432;   // a 128, r 200, g 100, b 50
    const uint32_t source = 0x7F28A0F0; // a 127, r 40, g 160, b 240
    // The same two colours as above, split into red, green, blue and alpha, the order ExpectNear
    // uses.
    const float D[4] = {200, 100, 50, 128}, S[4] = {40, 160, 240, 127};
    // About 0.498 and 0.502. Colour and alpha factors work on the range 0 to 1, while the channels
    // stay at 0 to 255.
    const float a = 127.0f / 255.0f, da = 128.0f / 255.0f;
    for (int mode = 0; mode <= 6; ++mode)
    {
        float e[4];
        for (int i = 0; i < 3; ++i)
        {
            const float s = S[i], d = D[i];
            switch (mode)
            {
            case 0:
            case 6:
                // Red: 40 x 0.498 + 200 x 0.502 = 120.3, so 120 is expected.
                e[i] = s * a + d * (1 - a);
                break;
            case 1:
            case 5:
                // Mode 1 has blending off and mode 5 uses ONE and ZERO; either way the source
                // replaces the destination.
                e[i] = s;
                break;
            case 2:
                // Red: 19.9 + 200 = 219.9, so 220 is expected.
                e[i] = s * a + d;
                break;
            case 3:
                // Red: 200 x (1 - 40 / 255) = 168.6, so 169 is expected.
                e[i] = d * (1 - s / 255.0f);
                break;
            default:
                // Mode 4 multiplies the two colours. Red: 200 x 40 / 255 = 31.4, so 31 is
                // expected.
                e[i] = d * s / 255.0f;
                break;
            }
        }
        // Alpha has its own formulas. In modes 0 to 4 separate alpha blending is off, so the
        // colour factors apply to alpha too; modes 5 and 6 bring their own pair.
        switch (mode)
        {
        case 0:
            e[3] = S[3] * a + D[3] * (1 - a);
            break;
        case 1:
            e[3] = S[3]; // untextured, the stage passes the vertex alpha through
            break;
        case 2:
            e[3] = S[3] * a + D[3];
            break;
        case 3:
            // For the alpha channel INVSRCCOLOR means one minus the source alpha: 128 x 0.502 =
            // 64.3.
            e[3] = D[3] * (1 - a);
            break;
        case 4:
            e[3] = D[3] * a;
            break;
        case 5:
            e[3] = S[3];
            break; // no texture bound: the vertex alpha passes
        default:
            // SRCALPHASAT counts as one for the alpha channel and DESTALPHA scales the old alpha
            // by itself: 127 + 128 x 0.502 = 191.3.
            e[3] = S[3] + D[3] * da;
            break;
        }
        ExpectNear(BlendIntoTarget(f, mode, dest, source), e, ("mode " + std::to_string(mode)).c_str());
    }
    // Colour write off keeps the colour and replaces the alpha.
    const float keep[4] = {200, 100, 50, 127};
    // Mode 0 would give red 120. With colour write off the old 200 stays, and the alpha becomes
    // the source's 127 without being blended.
    ExpectNear(BlendIntoTarget(f, 0, dest, source, false, true), keep, "colour write off");
    const float both[4] = {200, 100, 50, 128};
    ExpectNear(BlendIntoTarget(f, 0, dest, source, false, false), both, "both writes off");
}

TEST(RendererImplTest, FourByFourTextureLandsExactlyOnSixteenPixels)
{
    TRenderFixture f;
    auto texture = TDeviceTexture::Create(4, 4, false);
    ASSERT_TRUE(texture);
    uint32_t colors[16];
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &pitch, 2));
    for (int i = 0; i < 16; ++i)
    {
        // Gives each texel its own colour, so a shifted or repeated texel can't pass unnoticed.
        // Texel 5 is 0xFF50B426; at texel 15 the channels are 240, 30 and 108, so none spills into
        // its neighbour.
        colors[i] = 0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(255 - i * 15) << 8 | uint32_t(i * 7 + 3);
        // The pitch counts pixels here, not bytes, as it is added to a uint32_t pointer. It can be
        // larger than the width of 4.
        pixels[(i / 4) * pitch + i % 4] = colors[i];
    }
    texture->Unlock();
    f.ClearTarget(0xFF101010);
    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin2d());
    auto effect = f.renderer->GetDefault2dEffect();
    effect->SetFilter(0);
    effect->SetTexture(texture);
    TColoredVertex quad[4];
    // Four by four pixels for four by four texels, with white vertices so that the texture's
    // colours come through unchanged.
    MakeQuad(quad, 10, 20, 14, 24, 0xFFFFFFFF);
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    f.renderer->End2d();
    f.renderer->EndDraw();
    // Looks at two pixels more on each side than the quad covers, so a quad that is too large or
    // off by one shows up as well. Pixel (11, 21), for example, must hold texel 5.
    for (int y = 18; y < 26; ++y)
        for (int x = 8; x < 16; ++x)
        {
            const bool inside = x >= 10 && x < 14 && y >= 20 && y < 24;
            const uint32_t want = inside ? colors[(y - 20) * 4 + (x - 10)] : 0xFF101010;
            EXPECT_EQ(f.Pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
        }
}

TEST(RendererImplTest, ViewportIsClampedToTheTargetAndScaled)
{
    TRenderFixture f(800, 600);
    struct TCase
    {
        TRect in;
        GfxViewport want;
    };
    // The first rectangle is cut on all sides. The second starts right of the target: its left
    // edge moves to the last column, 799, and its right edge to 800, which leaves a width of 1.
    // The third has its edges swapped and becomes empty at its own corner.
    const TCase cases[] = {
        {TRect(-10, -10, 900, 700), {0, 0, 800, 600}},
        {TRect(850, 10, 900, 20), {799, 10, 1, 10}},
        {TRect(100, 50, 90, 40), {100, 50, 0, 0}},
    };
    for (const TCase& c : cases)
    {
        f.impl()->SetViewport(c.in.left, c.in.top, c.in.right, c.in.bottom);
        GfxViewport vp;
        f.device->GetViewport(&vp);
        EXPECT_EQ(vp.X, c.want.X);
        EXPECT_EQ(vp.Y, c.want.Y);
        EXPECT_EQ(vp.Width, c.want.Width);
        EXPECT_EQ(vp.Height, c.want.Height);
        EXPECT_EQ(f.impl()->GetViewport(), c.in) << "the unclamped rectangle is recorded";
    }
    // Scale 1.5 with a client area of 700 x 900: Width is cut to 700 x 1.5, Height stays.
    TRendererImplHost host;
    // Replaces the fixture's host, so it must still hand out the fixture's device. The lambda
    // refers to f, which lives until the test ends.
    host.device = [&]() { return f.device.get(); };
    host.hasGraphicsSystem = []() { return true; };
    host.clientSize = [](int* w, int* h)
    {
        *w = 700;
        *h = 900;
    };
    f.impl()->SetHost(host);
    f.impl()->SetViewScaling(true, 1.5f);
    // The software device refuses a viewport beyond its back buffer: the old rectangle stays recorded.
    const TRect before = f.impl()->GetViewport();
    const GfxResult r = f.impl()->SetViewport(0, 0, 800, 600);
    // Either outcome is accepted, but the recorded rectangle has to agree with it: a refused
    // viewport must not replace the old one.
    if (GfxFailed(r))
        EXPECT_EQ(f.impl()->GetViewport(), before);
    else
    {
        GfxViewport vp;
        f.device->GetViewport(&vp);
        // 800 x 1.5 = 1200 is more than the client limit of 700 x 1.5 = 1050, so the limit holds.
        // In height 600 x 1.5 = 900 stays below 1350.
        EXPECT_EQ(vp.Width, 1050u);
        EXPECT_EQ(vp.Height, 900u);
    }
}

TEST(RendererImplTest, ScissorOnlyWhenTheClipIsSmallerThanTheTarget)
{
    TRenderFixture f;
    const struct
    {
        TRect clip;
        uint32_t on;
    } cases[] = {{TRect(0, 0, 64, 48), 0}, {TRect(1, 0, 64, 48), 1}, {TRect(0, 0, 63, 48), 1},
                 {TRect(0, 1, 64, 48), 1}, {TRect(0, 0, 64, 47), 1}, {TRect(-5, -5, 70, 50), 0}};
    for (const auto& c : cases)
    {
        f.impl()->SetClipRect(c.clip);
        // Read without a draw in between: the clip setter sends its state at once.
        EXPECT_EQ(DeviceState(f, GFXRS_SCISSORTESTENABLE), c.on);
    }
    // Only changes reach the device.
    f.device->Reset();
    f.impl()->SetClipRect(TRect(0, 0, 64, 48));
    f.impl()->SetClipRect(TRect(2, 2, 64, 48));
    f.impl()->SetClipRect(TRect(3, 3, 64, 48));
    // The test was off after the last case and stays off for the full rectangle. The second call
    // turns it on, and the third only moves the rectangle.
    EXPECT_EQ(f.device->CountState(GFXRS_SCISSORTESTENABLE), 1);
}

TEST(RendererImplTest, ClearDepthCoversTheWholeTargetAndRestoresTheViewport)
{
    TRenderFixture f;
    // A viewport much smaller than the target. A Direct3D clear stops at the viewport, so
    // ClearDepth has to widen it for the call and put it back, which the two checks after it
    // confirm.
    f.renderer->SetViewport(TRect(10, 10, 20, 20));
    f.device->Inner()->Clear(0, nullptr, GFXCLEAR_ZBUFFER, 0, 0.0f, 0);
    f.renderer->ClearDepth(1.0f);
    GfxViewport vp;
    f.device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 10u);
    EXPECT_EQ(vp.Width, 10u);
    // A draw with depth test at z 0.5 anywhere on screen now passes (the whole depth buffer is 1.0).
    f.renderer->SetViewport(TRect(0, 0, 64, 48));
    f.ClearTarget(0);
    // Only the colour flag is given, so this call leaves the depth values alone.
    f.device->Inner()->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin2d());
    f.renderer->GetDefault2dEffect()->SetDepthTest(true);
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 64, 48, 0xFFFF0000);
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    f.renderer->End2d();
    f.renderer->EndDraw();
    // Both pixels lie outside the 10 x 10 viewport that was set when the depth was cleared, on
    // opposite sides of it.
    EXPECT_EQ(f.Pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(f.Pixel(50, 40) & 0xFFFFFF, 0xFF0000u);
}

TEST(RendererImplTest, RenderTargetDrawsWithItsOwnDepthBufferAndRestoresTheBackBuffer)
{
    TRenderFixture f;
    // A padded target (storage larger than the image) gets a depth buffer of the storage's size.
    auto target = TDeviceTexture::Create(16, 8, true, 32, 32);
    ASSERT_TRUE(target);
    // Kept to compare identity later: after the render target ends, the very same surface must be
    // bound again, not just one of equal size.
    std::shared_ptr<IGfxSurface> frameDepth;
    f.device->GetDepthStencilSurface(&frameDepth);
    f.ClearTarget(0xFF000000);
    ASSERT_TRUE(f.renderer->BeginRenderTarget(target));
    std::shared_ptr<IGfxSurface> targetDepth;
    f.device->GetDepthStencilSurface(&targetDepth);
    EXPECT_NE(targetDepth, frameDepth);
    GfxSurfaceDesc desc;
    targetDepth->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    // The viewport follows the 16 x 8 image, not the 32 x 32 storage, so drawing stays off the
    // padding.
    EXPECT_EQ(f.renderer->GetViewport(), TRect(0, 0, 16, 8));
    EXPECT_FALSE(f.renderer->IsDrawingToBackBuffer());
    ASSERT_TRUE(f.renderer->Begin2d());
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 8, 8, 0xFF00FF00);
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    f.renderer->End2d();
    f.renderer->EndRenderTarget();
    std::shared_ptr<IGfxSurface> after;
    f.device->GetDepthStencilSurface(&after);
    EXPECT_EQ(after, frameDepth);
    EXPECT_EQ(f.renderer->GetViewport(), TRect(0, 0, 64, 48));
    EXPECT_EQ(f.impl()->GetTargetRect(), TRect(0, 0, 64, 48));
    // ReadPixels gives the image without its padding, in rows of 16.
    std::vector<uint32_t> pixels(16 * 8);
    ASSERT_TRUE(target->ReadPixels(pixels.data()));
    EXPECT_EQ(pixels[3 * 16 + 3], 0xFF00FF00u);
    EXPECT_EQ(f.Pixel(3, 3) & 0xFFFFFF, 0u) << "nothing reached the back buffer";
    // BeginRenderTarget and EndRenderTarget must balance what they take of the render mutex, or
    // another thread would wait for it for ever.
    EXPECT_EQ(GetRenderMutex().GetLockCount(), 0);
}

TEST(RendererImplTest, CaptureCopiesExactlyOneFrame)
{
    TLogCapture log;
    TRenderFixture f;
    auto capture = TDeviceTexture::Create(64, 48, false);
    ASSERT_TRUE(capture);
    // The root is 64 x 48 here, so this request is dropped at once.
    f.renderer->SetCaptureTexture(TDeviceTexture::Create(32, 32, false));
    EXPECT_FALSE(f.renderer->GetCaptureTexture()) << "only a texture of the root size is taken";
    f.renderer->SetCaptureTexture(capture);
    ASSERT_TRUE(f.renderer->GetCaptureTexture());
    f.ClearTarget(0xFF123456);
    ASSERT_TRUE(f.renderer->BeginDraw());
    // The copy is made when the frame ends, and the request is cleared with it. Nothing was drawn,
    // so the frame still holds the fill colour.
    f.renderer->EndDraw();
    EXPECT_FALSE(f.renderer->GetCaptureTexture());
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(capture->Lock(&pixels, &pitch, 1));
    EXPECT_EQ(pixels[5 * pitch + 7] & 0xFFFFFF, 0x123456u);
    capture->Unlock();
    // A later frame is not captured.
    f.ClearTarget(0xFF000000);
    ASSERT_TRUE(f.renderer->BeginDraw());
    f.renderer->EndDraw();
    // The texture must still hold the first frame's colour although the back buffer is black by
    // now.
    ASSERT_TRUE(capture->Lock(&pixels, &pitch, 1));
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x123456u);
    capture->Unlock();

    // Without storage the request stays and the error repeats at every frame end.
    f.renderer->SetCaptureTexture(capture);
    // Takes away the storage but keeps the texture object, so the request can be held while the
    // copy has nowhere to go.
    capture->Unload();
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(f.renderer->BeginDraw());
        f.renderer->EndDraw();
    }
    EXPECT_EQ(log.Count("Error getting the DX surface for a capture texture!"), 2);
    EXPECT_TRUE(f.renderer->GetCaptureTexture());
}

TEST(RendererImplTest, GfxNullOptionAndFailureOption)
{
    TLogCapture log;
    TRenderFixture f;
    // The option also depends on this value, so it is emptied first in case an earlier test left
    // it set.
    SetConfig("shutdown", "");
    EXPECT_EQ(f.renderer->GetOption("gfxnull"), "0");
    EXPECT_EQ(GetRendererOption("gfxnull"), GetConfig("gfxnull", "")) << "the singleton is not installed";
    // Either condition is enough for "1": no graphics system, as here, or a shutdown in progress,
    // as below. Each is tried with the other one off.
    f.systemOn = false;
    EXPECT_EQ(f.renderer->GetOption("gfxnull"), "1");
    f.systemOn = true;
    SetConfig("shutdown", "1");
    EXPECT_EQ(f.renderer->GetOption("gfxnull"), "1");
    SetConfig("shutdown", "");
    EXPECT_EQ(f.renderer->GetOption("anything"), "");
    f.renderer->SetOption("failure", "lost the plot");
    EXPECT_EQ(log.Count("DirectX Failure: lost the plot"), 1);
}

TEST(RendererImplTest, TextureMemoryNeverGoesBelowZero)
{
    TRenderFixture f;
    const int32_t start = f.impl()->GetTextureMemory();
    EXPECT_EQ(f.impl()->AddTextureMemory(300), start + 300);
    // Without the floor this would give start + 300 - start - 800 = -500.
    EXPECT_EQ(f.impl()->AddTextureMemory(-(start + 800)), 0);
    EXPECT_EQ(f.impl()->GetTextureMemory(), 0);
    // Exactly 16 and not -484: what was cut off at zero is not carried over as a debt.
    EXPECT_EQ(f.impl()->AddTextureMemory(16), 16);
}

// The loader thread counts the textures it makes while the main thread counts those it frees; no change
// is lost and the total stays exact. (The ThreadSanitizer build also sees any unguarded access here.)
TEST(RendererImplTest, TextureMemoryCountsFromEveryThreadWithoutLosingAChange)
{
    TRenderFixture f;
    const int32_t start = f.impl()->GetTextureMemory();
    constexpr int kThreads = 4, kRounds = 100000;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                ready.fetch_add(1);
                // Holds each thread until all four have started, so that their changes really
                // overlap instead of running one thread after the other.
                while (ready.load() < kThreads)
                {
                }
                for (int i = 0; i < kRounds; ++i)
                {
                    f.impl()->AddTextureMemory(80);
                    // Comes after the same thread's 80, so in any interleaving the total never
                    // drops below the start. The floor at zero therefore can't hide a lost change.
                    f.impl()->AddTextureMemory(-16);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // Each round adds 80 - 16 = 64, so the four threads add 25,600,000 in all, well within an
    // int32_t.
    const int32_t total = start + kThreads * kRounds * 64;
    EXPECT_EQ(f.impl()->GetTextureMemory(), total);
    EXPECT_GE(f.impl()->GetPeakTextureMemory(), total);
}

TEST(RendererImplTest, FailedDeviceCallsLogTheErrorLine)
{
    TLogCapture log;
    TRenderFixture f;
    // An error that is no device loss: the frame fails and the error is logged, but the device
    // still counts as usable.
    f.device->failNextBeginScene = GFXERR_INVALIDCALL;
    EXPECT_FALSE(f.renderer->BeginDraw());
    const std::string text = log.Text();
    EXPECT_NE(text.find("DX Error: "), std::string::npos) << text;
    EXPECT_NE(text.find("(0x8876086c), File rendererimpl, Line "), std::string::npos) << text;
    EXPECT_TRUE(f.impl()->IsDeviceOk()) << "not a loss";

    f.device->failNextBeginScene = GFXERR_DEVICELOST;
    EXPECT_FALSE(f.renderer->BeginDraw());
    EXPECT_EQ(log.Count("TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene"), 1);
    EXPECT_FALSE(f.impl()->IsDeviceOk());
    // The loss is remembered, so this frame is refused although no new failure has been set up.
    EXPECT_FALSE(f.renderer->BeginDraw()) << "no scene until the reset";
    // A caller doesn't call EndDraw after a failed BeginDraw, so each of the three failures must
    // have released the mutex itself.
    EXPECT_EQ(GetRenderMutex().GetLockCount(), 0);
}

TEST(RendererImplTest, DeveloperTriggerSimulatesLossAndResetWithEveryStateSentOnce)
{
    TLogCapture log;
    TRenderFixture f;
    auto target = TDeviceTexture::Create(8, 8, true);
    ASSERT_TRUE(target);
    // Fills the target with red, so that finding it empty at the end means something.
    f.renderer->FillRect(TRect(0, 0, 8, 8), TColor(1, 0, 0, 1), target);
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 8, 8, 0xFFFFFFFF);
    auto frame = [&]()
    {
        // Reports a refused frame and skips the rest, as End2d and EndDraw belong to a frame that
        // has begun.
        if (!f.renderer->BeginDraw())
            return false;
        f.renderer->Begin2d();
        f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
        f.renderer->End2d();
        f.renderer->EndDraw();
        return true;
    };
    ASSERT_TRUE(frame());

    SetConfig("cheatmode", "0");
    EXPECT_FALSE(f.impl()->SimulateDeviceLoss()) << "only in developer mode";
    SetConfig("cheatmode", "1");
    ASSERT_TRUE(f.impl()->SimulateDeviceLoss());
    // The simulated loss shows up where a real one would, at the start of the next scene.
    EXPECT_FALSE(frame());
    EXPECT_EQ(log.Count("D3DERR_DEVICELOST on BeginScene"), 1);
    EXPECT_FALSE(f.impl()->IsDeviceOk());

    // The platform's phases: lost (assets give up their storage), reset begins, reset done.
    f.impl()->OnDeviceChange(4);
    // Direct3D 9 refuses a reset while render targets still exist, so the storage has to go before
    // it and comes back after it.
    target->Unload();
    GfxPresentParameters params;
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 48;
    // With parameters this is the device's own reset, unlike the call without arguments further
    // down, which clears the recorder.
    ASSERT_TRUE(GfxSucceeded(f.device->Reset(params)));
    f.impl()->OnDeviceChange(1);
    EXPECT_TRUE(f.impl()->IsDeviceOk());
    target->Reload();
    f.impl()->OnDeviceChange(0);
    f.SetScreen();
    SetConfig("cheatmode", "0");

    // Clears the counts after the setup, so that only what the first new frame sends is counted.
    f.device->Reset();
    ASSERT_TRUE(frame());
    // After a reset the renderer can't rely on what it sent before. A count of 0 would mean it
    // still trusts old values, and 2 would mean a redundant call.
    for (uint32_t state :
         {uint32_t(GFXRS_ALPHABLENDENABLE), uint32_t(GFXRS_SRCBLEND), uint32_t(GFXRS_DESTBLEND),
          uint32_t(GFXRS_LIGHTING), uint32_t(GFXRS_ZENABLE), uint32_t(GFXRS_CULLMODE),
          uint32_t(GFXRS_SHADEMODE), uint32_t(GFXRS_TEXTUREFACTOR)})
        EXPECT_EQ(f.device->CountState(state), 1) << "state " << state;
    EXPECT_EQ(f.device->materials, 1);
    ASSERT_EQ(f.device->draws.size(), 1u);

    std::vector<uint32_t> pixels(64);
    ASSERT_TRUE(target->ReadPixels(pixels.data()));
    // Row 1, column 1 of the 8 x 8 target, which was red before the loss.
    EXPECT_EQ(pixels[9], 0u) << "the render target came back empty";
}

TEST(RendererImplTest, PrimitiveCountsAndLights)
{
    TRenderFixture f;
    std::vector<TColoredVertex> v(10, TColoredVertex{0, 0, 0.1f, 0xFFFFFFFF, 0, 0});
    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin2d());
    f.device->Reset();
    // A strip of n vertices makes n - 2 triangles, so 10 give 8. A list uses whole groups only: 10
    // vertices make 3 triangles with one left over, and 5 make 2 lines.
    f.impl()->DrawVertices(kPrimTriangleStrip, TVertexSet(v.data(), 10));
    f.impl()->DrawVertices(kPrimTriangleList, TVertexSet(v.data(), 10));
    f.impl()->DrawVertices(kPrimLineList, TVertexSet(v.data(), 5));
    ASSERT_EQ(f.device->draws.size(), 3u);
    EXPECT_EQ(f.device->draws[0].primitives, 8u);
    EXPECT_EQ(f.device->draws[1].primitives, 3u);
    EXPECT_EQ(f.device->draws[2].primitives, 2u);
    f.renderer->End2d();
    f.renderer->EndDraw();

    // Light 3 on an empty list makes default lights 0 to 2; all four are sent at the next draw, once.
    TLight light;
    light.diffuse = TColor(0.5f, 0.5f, 0.5f, 1);
    f.impl()->SetLight(3, light);
    ASSERT_EQ(f.impl()->GetRequestedState().lights.size(), 4u);
    EXPECT_TRUE(f.impl()->GetRequestedState().lights[0].enabled);
    f.device->Reset();
    // The second call must find nothing left to send; otherwise the counts below would be 8.
    f.impl()->ApplyState();
    f.impl()->ApplyState();
    EXPECT_EQ(f.device->lights, 4);
    EXPECT_EQ(f.device->lightEnables, 4);
    bool enabled = false;
    // Light 2 was never set by the test; it is one of those made to fill the gap, and it is
    // enabled as well.
    f.device->GetLightEnable(2, &enabled);
    EXPECT_TRUE(enabled);
}

TEST(RendererImplTest, WireframeIsRestoredAfterEveryMeshDraw)
{
    TRenderFixture f;
    TMeshVertex mesh[3] = {
        {0, 0, 0.5f, 0, 0, -1, 0, 0}, {1, 0, 0.5f, 0, 0, -1, 1, 0}, {0, 1, 0.5f, 0, 0, -1, 0, 1}};
    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin3d());
    for (int shade : {4, 0, 5})
    {
        // The modes are tried in one frame without a reset between them, so a fill mode left
        // behind by one draw would carry over to the next.
        f.impl()->SetShadeMode(shade);
        f.impl()->DrawVertices(kPrimTriangleList, TVertexSet(mesh, 3));
        uint32_t fill = 0;
        f.device->Inner()->GetRenderState(GFXRS_FILLMODE, &fill);
        EXPECT_EQ(fill, uint32_t(GFXFILL_SOLID)) << "shade mode " << shade;
    }
    // Transformed vertices switch lighting off whatever the shade mode.
    TTransformedVertex t[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                               {4, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                               {0, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    // Shade mode 5 is still requested from the loop, inside a 3D pass, yet the vertex type decides
    // here.
    f.impl()->DrawVertices(kPrimTriangleList, TVertexSet(t, 3));
    EXPECT_EQ(DeviceState(f, GFXRS_LIGHTING), 0u);
    f.renderer->End3d();
    f.renderer->EndDraw();
}

TEST(RendererImplTest, CallsWithoutADeviceDoNothing)
{
    TLogCapture log;
    TRenderFixture f;
    // The host now gives no device, while the fixture keeps its own, so the recorder can still be
    // asked at the end.
    f.deviceOn = false;
    EXPECT_FALSE(f.renderer->BeginDraw());
    // A proxy without a source has a size but no storage, so it can be made with no device at
    // hand.
    auto target = std::make_shared<TProxyTexture>(nullptr, 0, 0, 4, 4);
    EXPECT_FALSE(f.impl()->BeginRenderTarget(target));
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 4, 4, 0xFFFFFFFF);
    f.impl()->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    f.impl()->SetClipRect(TRect(1, 1, 2, 2));
    EXPECT_EQ(f.impl()->GetClipRect(), TRect(1, 1, 2, 2)) << "setters still record";
    f.impl()->EndRenderTarget();
    EXPECT_EQ(log.Count("EndRenderTarget called with no D3D device active."), 1);
    EXPECT_EQ(f.impl()->GetMaxPrimitiveCount(), 0u);
    EXPECT_TRUE(f.device->draws.empty());
}

TEST(RendererImplTest, ProjectionKeepsPixelsOfAViewportPastTheTargetEdge)
{
    TRenderFixture f;
    // The rectangle is 64 wide but starts 10 pixels left of the target, so the device's viewport
    // is cut to the 54 columns from 0 to 54.
    f.impl()->SetViewport(-10, 0, 54, 48);
    f.impl()->Begin2dState();
    // The projection makes up for the cut: the left edge moves from 0 to 10 and the right edge
    // stays at 64, so 54 units still cover 54 pixels and nothing is squeezed. The added 0.5 is the
    // half pixel by which Direct3D 9 sets pixel centres apart from texel centres.
    const TMat4 want = TMat4::OrthoOffCenter(10.5f, 64.5f, 48.5f, 0.5f, 0.0f, 1.0f);
    const TMat4 got = f.impl()->GetProjectionTransform();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(got[r][c], want[r][c]) << r << "," << c;
    EXPECT_EQ(DeviceState(f, GFXRS_CLIPPING), 0u);
    f.impl()->Begin3dState();
    EXPECT_EQ(DeviceState(f, GFXRS_CLIPPING), 1u);
}

TEST(RendererImplTest, ProxyOfTheBoundSourceSendsNoTexture)
{
    TRenderFixture f;
    auto atlas = TDeviceTexture::Create(16, 16, false);
    auto a = std::make_shared<TProxyTexture>(atlas, 0, 0, 8, 8);
    auto b = std::make_shared<TProxyTexture>(atlas, 8, 8, 8, 8);
    ASSERT_TRUE(f.renderer->BeginDraw());
    f.impl()->SetTexture(a);
    f.impl()->ApplyState();
    // Forgets the first binding, so that only the change from one proxy to the other is counted.
    f.device->Reset();
    f.impl()->SetTexture(b);
    f.impl()->ApplyState();
    // The two proxies are different objects over one atlas. What is compared is the texture behind
    // them, so nothing has to be bound again.
    EXPECT_EQ(f.device->setTextures, 0);
    f.impl()->SetTexture(nullptr);
    f.impl()->ApplyState();
    f.impl()->SetTexture(b);
    f.impl()->ApplyState();
    EXPECT_EQ(f.device->setTextures, 2) << "none, then the source again";
    f.renderer->EndDraw();
}

TEST(RendererImplTest, ToonPathShadesFromTheLightMaterialTextureAndRamp)
{
    TRenderFixture f;
    auto white = TDeviceTexture::Create(2, 2, false);
    auto ramp = TDeviceTexture::Create(2, 2, false);
    // The ramp has the same grey in all its texels, so the result doesn't depend on where the
    // light's strength lands in it.
    for (auto& [texture, value] : {std::make_pair(white, 0xFFFFFFFFu), std::make_pair(ramp, 0xFF808080u)})
    {
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        ASSERT_TRUE(texture->Lock(&pixels, &pitch, 2));
        // Writes both texels of each row and steps from row to row by the pitch.
        for (int i = 0; i < 2; ++i)
            pixels[i * pitch] = pixels[i * pitch + 1] = value;
        texture->Unlock();
    }
    f.ClearTarget(0xFF000000);
    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin3d());
    TMaterial material;
    material.diffuse = TColor(1.0f, 0.5f, 0.25f, 1);
    f.impl()->SetMaterial(material);
    TLight light; // white, along +z
    light.diffuse = TColor(1, 1, 1, 1);
    f.impl()->SetLight(0, light);
    // Selects the path that uses the ramp; the light, the material and both textures are all
    // needed for the colour checked below.
    f.impl()->SetShadeMode(3);
    f.impl()->SetCullMode(1);
    f.impl()->SetFilter(0);
    f.impl()->SetTexture(white);
    f.impl()->SetToonRampTexture(ramp);
    // A triangle over the whole clip space, its normal facing the light.
    TMeshVertex mesh[3] = {
        {-1, 1, 0.5f, 0, 0, -1, 0, 0}, {3, 1, 0.5f, 0, 0, -1, 1, 0}, {-1, -3, 0.5f, 0, 0, -1, 0, 1}};
    f.impl()->DrawVertices(kPrimTriangleList, TVertexSet(mesh, 3));
    f.renderer->End3d();
    f.renderer->EndDraw();
    const uint32_t p = f.Pixel(20, 20);
    // Light and texture are white, so each channel is the material's share times the ramp's 128:
    // 1.0 gives 128, 0.5 gives 64 and 0.25 gives 32. The tolerance of 2 leaves room for rounding
    // in several steps.
    EXPECT_NEAR(int(p >> 16 & 255), 128, 2);
    EXPECT_NEAR(int(p >> 8 & 255), 64, 2);
    EXPECT_NEAR(int(p & 255), 32, 2);
}
