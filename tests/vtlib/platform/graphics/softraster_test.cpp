/*
 * Draws small scenes through the fixture's device, reads the pixels back and compares them with
 * colours worked out by hand or from the blend equations. A test sets render, sampler and stage
 * states, issues quads or raw vertices between BeginScene and EndScene, then takes a copy of the
 * back buffer or of a render target. Device states carry over from one draw to the next inside a
 * test, so the order of the state calls matters. The fixture's width and height are shared too:
 * tests that draw to a smaller target or viewport change them before calling Begin2d, so that quad
 * coordinates match its pixels.
 */
#include "gfxtestutil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TS50
{
namespace gfxtest
{
namespace
{

using GfxRaster = GfxFixture;

// Builds sixteen distinct opaque colours in 0xAARRGGBB order, so a texel fetched from the wrong
// place shows up as a wrong colour. For i = 1 the channels are red 19, green 242 and blue 107,
// giving 0xFF13F26B.
std::vector<uint32_t> SixteenColours()
{
    std::vector<uint32_t> t(16);
    // The multipliers keep every channel within one byte up to i = 15 (red 243, green 60, blue
    // 205), so no channel spills into its neighbour when they are packed.
    for (uint32_t i = 0; i < 16; ++i)
        t[i] = 0xFF000000u | (i * 16 + 3) << 16 | (255 - i * 13) << 8 | (i * 7 + 100);
    return t;
}

// A 4x4 texture drawn over exactly 4x4 pixels samples each texel at its centre. Linear filtering
// then puts its whole weight on one texel and must give the same exact colours as point sampling.
GFX_PIXEL_TEST(GfxRaster, SixteenTexelsLandOnSixteenPixelsWithEitherFilter)
{
    auto texels = SixteenColours();
    auto tex = MakeTexture(4, 4, texels);
    for (uint32_t filter : {GFXTEXF_POINT, GFXTEXF_LINEAR})
    {
        SCOPED_TRACE(filter);
        ASSERT_EQ(device->BeginScene(), GFX_OK);
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF202020, 1, 0);
        Begin2d();
        device->SetTexture(0, tex);
        device->SetSamplerState(0, GFXSAMP_MINFILTER, filter);
        device->SetSamplerState(0, GFXSAMP_MAGFILTER, filter);
        // Clamping keeps the border texels from being mixed with those of the opposite edge if a
        // linear sample strays slightly outside the texture.
        device->SetSamplerState(0, GFXSAMP_ADDRESSU, GFXTADDRESS_CLAMP);
        device->SetSamplerState(0, GFXSAMP_ADDRESSV, GFXTADDRESS_CLAMP);
        // White diffuse leaves the texel unchanged when the two are multiplied.
        Quad2d(10, 7, 14, 11, 0xFFFFFFFF);
        device->EndScene();
        auto px = ReadBackBuffer();
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                bool inside = x >= 10 && x < 14 && y >= 7 && y < 11;
                // The quad's corner (10, 7) is taken off to get the texel's column and row: pixel
                // (12, 9) must show texel 2 * 4 + 2 = 10. Pixels outside must still hold the clear
                // colour, which catches a quad that is one row or column too large.
                uint32_t want = inside ? texels[(y - 7) * 4 + (x - 10)] : 0xFF202020u;
                ASSERT_EQ(At(px, x, y), want) << x << "," << y;
            }
    }
}

// Each engine blend mode as the back end sets it, with colour write on and off and alpha write on
// and off; the expectation is computed from the blend equations in floating point.
struct BlendCase
{
    // Selects a row of the table in ApplyEngineBlend without a bounds check, so it must stay
    // within 0 to 6. ExpectedBlend switches on the same number, and the two must be changed
    // together.
    int mode;
    // With colour write on, alphaWrite makes a difference in modes 5 and 6 alone; modes 0 to 4 run
    // without separate alpha blending and put alpha through the colour factors.
    bool colorWrite, alphaWrite;
};

void ApplyEngineBlend(IGfxDevice& d, const BlendCase& c)
{
    // The alpha pair is set in every case but takes effect only while separate alpha blending is
    // enabled. (ONE, ZERO) replaces the destination alpha, (ZERO, ONE) keeps it.
    d.SetRenderState(GFXRS_SRCBLENDALPHA, c.alphaWrite ? GFXBLEND_ONE : GFXBLEND_ZERO);
    d.SetRenderState(GFXRS_DESTBLENDALPHA, c.alphaWrite ? GFXBLEND_ZERO : GFXBLEND_ONE);
    if (!c.colorWrite)
    {
        // Colour is held back by blending with (ZERO, ONE) instead of by a write mask. Separate
        // alpha has to be on here, or the same factors would also keep the old alpha and
        // alphaWrite would do nothing.
        d.SetRenderState(GFXRS_SEPARATEALPHABLENDENABLE, 1);
        d.SetRenderState(GFXRS_SRCBLEND, GFXBLEND_ZERO);
        d.SetRenderState(GFXRS_DESTBLEND, GFXBLEND_ONE);
        d.SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    }
    else
    {
        struct Row
        {
            uint32_t sep, enable, src, dst;
        } rows[7] = {
            {0, 1, GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA}, {0, 0, 0, 0},
            {0, 1, GFXBLEND_SRCALPHA, GFXBLEND_ONE},         {0, 1, GFXBLEND_ZERO, GFXBLEND_INVSRCCOLOR},
            {0, 1, GFXBLEND_ZERO, GFXBLEND_SRCCOLOR},        {1, 1, GFXBLEND_ONE, GFXBLEND_ZERO},
            {1, 1, GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA}};
        // Rows are in mode order: the first member turns separate alpha on, the second turns
        // blending on, and the last two are the colour factors.
        const Row& r = rows[c.mode];
        d.SetRenderState(GFXRS_SEPARATEALPHABLENDENABLE, r.sep);
        d.SetRenderState(GFXRS_ALPHABLENDENABLE, r.enable);
        // A zero source factor marks the row that has none to set, mode 1, where blending is off.
        // This relies on GFXBLEND_ZERO being a nonzero constant, because modes 3 and 4 use it as
        // their source factor.
        if (r.src)
        {
            d.SetRenderState(GFXRS_SRCBLEND, r.src);
            d.SetRenderState(GFXRS_DESTBLEND, r.dst);
        }
        // Overrides the alpha pair set at the top. SRCALPHASAT counts as 1 for the alpha channel,
        // so the result is sa + da * da. With alpha write off the (ZERO, ONE) pair stays in force.
        if (c.mode == 6 && c.alphaWrite)
        {
            d.SetRenderState(GFXRS_SRCBLENDALPHA, GFXBLEND_SRCALPHASAT);
            d.SetRenderState(GFXRS_DESTBLENDALPHA, GFXBLEND_DESTALPHA);
        }
    }
    d.SetRenderState(GFXRS_TEXTUREFACTOR, 0xFFFFFFFF);
    d.SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    d.SetTextureStageState(0, GFXTSS_COLORARG2, GFXTA_CURRENT);
    d.SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
    // Modes 1 and 3 take alpha from the white texture factor, that is 1.0, and mode 5 takes the
    // texture's alpha alone. The other modes multiply texture alpha by the second alpha argument,
    // which is not set here and keeps its current value.
    bool tf = c.mode == 1 || c.mode == 3;
    d.SetTextureStageState(0, GFXTSS_ALPHAARG1, tf ? GFXTA_TFACTOR : GFXTA_TEXTURE);
    d.SetTextureStageState(0, GFXTSS_ALPHAOP, (tf || c.mode == 5) ? GFXTOP_SELECTARG1 : GFXTOP_MODULATE);
}

// Expected 0..1 channels (r, g, b, a) of blending s over d.
void ExpectedBlend(const BlendCase& c, const double s[4], const double d[4], double out[4])
{
    double sa = s[3], da = d[3];
    auto sat = [](double v) { return std::min(1.0, std::max(0.0, v)); };
    double alphaReplace = c.alphaWrite ? sa : da; // the (ONE, ZERO) / (ZERO, ONE) alpha pair
    if (!c.colorWrite)
    {
        // Colour stays as it was, whatever the mode; alpha still follows alphaWrite, matching the
        // early branch of ApplyEngineBlend.
        for (int i = 0; i < 3; ++i)
            out[i] = d[i];
        out[3] = alphaReplace;
        return;
    }
    // Alpha is index 3 and goes through the same formula as colour in modes 0 to 4, because
    // separate alpha is off there. Modes 5 and 6 treat it apart.
    for (int i = 0; i < 4; ++i)
    {
        switch (c.mode)
        {
        case 0:
            out[i] = s[i] * sa + d[i] * (1 - sa);
            break;
        case 1:
            out[i] = s[i];
            break;
        case 2:
            // The sum can pass 1 and has to saturate: source blue 0xC0 at alpha 0xF0 adds about
            // 181 to the destination's 192, which ends at 255. Modes 0, 3 and 4 cannot leave 0..1.
            out[i] = sat(s[i] * sa + d[i]);
            break;
        case 3:
            out[i] = d[i] * (1 - s[i]);
            break;
        case 4:
            out[i] = d[i] * s[i];
            break;
        case 5:
            out[i] = i == 3 ? alphaReplace : s[i];
            break;
        case 6:
            // With destination alpha 0x9A, da * da is about 0.365. Source alpha 0x20 gives 0.49,
            // or level 125, while 0xF0 would give 1.31 and is clamped to 1.
            out[i] = i == 3 ? (c.alphaWrite ? sat(sa + da * da) : da) : s[i] * sa + d[i] * (1 - sa);
            break;
        }
    }
}

// Runs 7 modes, 4 write combinations and 3 source colours, 84 draws in all, each on a freshly
// cleared 8x8 render target, and compares one inner pixel with ExpectedBlend.
GFX_PIXEL_TEST(GfxRaster, EngineBlendModesGiveTheBlendEquationsWithinOne)
{
    std::shared_ptr<IGfxTexture> rt;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &rt),
              GFX_OK);
    std::shared_ptr<IGfxSurface> rts;
    rt->GetSurfaceLevel(0, &rts);
    // The sources have middling, low and high alpha, so weighting, near transparency and
    // saturation are all reached.
    const uint32_t dst = 0x9A4080C0, srcs[] = {0x80FF2010, 0x20103050, 0xF0C0C0C0};
    for (int mode = 0; mode <= 6; ++mode)
        for (bool cw : {true, false})
            for (bool aw : {true, false})
                for (uint32_t src : srcs)
                {
                    BlendCase c{mode, cw, aw};
                    SCOPED_TRACE(testing::Message() << "mode " << mode << " colour " << cw << " alpha " << aw
                                                    << " src " << std::hex << src);
                    ASSERT_EQ(device->SetRenderTarget(0, rts), GFX_OK);
                    ASSERT_EQ(device->BeginScene(), GFX_OK);
                    device->Clear(0, nullptr, GFXCLEAR_TARGET, dst, 1, 0);
                    // Must come before Begin2d, so the quad's 0..8 coordinates span this target
                    // and not the larger back buffer.
                    width = height = 8;
                    Begin2d();
                    // With no texture bound, stage 0 passes the diffuse colour and alpha through
                    // whatever its arguments are. That is why the expected source is simply src,
                    // even in modes 1 and 3, which select the texture factor for alpha.
                    device->SetTexture(0, nullptr);
                    ApplyEngineBlend(*device, c);
                    Quad2d(0, 0, 8, 8, src);
                    device->EndScene();
                    // Pixel (3, 3) of the 8-wide target, well away from the quad's edges.
                    uint32_t got = ReadTarget(rts)[3 * 8 + 3];
                    double s[4], d[4], want[4];
                    for (int i = 0; i < 3; ++i)
                    {
                        // The shift goes 16, 8, 0 for red, green and blue; alpha sits at bit 24
                        // and is handled separately below.
                        s[i] = ((src >> (16 - 8 * i)) & 0xFF) / 255.0;
                        d[i] = ((dst >> (16 - 8 * i)) & 0xFF) / 255.0;
                    }
                    s[3] = (src >> 24) / 255.0;
                    d[3] = (dst >> 24) / 255.0;
                    ExpectedBlend(c, s, d, want);
                    for (int i = 0; i < 4; ++i)
                    {
                        int shift = i == 3 ? 24 : 16 - 8 * i;
                        int g = int((got >> shift) & 0xFF);
                        // One level of difference is allowed for rounding, and the tiny extra
                        // absorbs floating-point error at exactly one. In mode 0, source red 255
                        // at alpha 128 over 64 gives 128 + 64 * 127 / 255 = 159.9, so 159 and 160
                        // both pass.
                        EXPECT_NEAR(g, want[i] * 255.0, 1.0 + 1e-9) << "channel " << i;
                    }
                    device->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
                    device->SetRenderState(GFXRS_SEPARATEALPHABLENDENABLE, 0);
                }
}

GFX_PIXEL_TEST(GfxRaster, ColourWriteMaskKeepsTheMaskedChannels)
{
    std::shared_ptr<IGfxTexture> rt;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &rt),
              GFX_OK);
    std::shared_ptr<IGfxSurface> rts;
    rt->GetSurfaceLevel(0, &rts);
    device->SetRenderTarget(0, rts);
    width = height = 4;
    // Each expected value takes the masked-in bytes from the quad 0xF0E0D0C0 and the others from
    // the clear colour 0x11112233. Red and alpha enabled, for example, gives F0 and E0 followed by
    // the old 22 and 33.
    struct Case
    {
        uint32_t mask, want;
    } cases[] = {{GFXCOLORWRITE_RED | GFXCOLORWRITE_ALPHA, 0xF0E02233},
                 {GFXCOLORWRITE_GREEN | GFXCOLORWRITE_BLUE, 0x1111D0C0},
                 {0, 0x11112233},
                 {0xF, 0xF0E0D0C0}};
    for (const Case& c : cases)
    {
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0x11112233, 1, 0);
        Begin2d();
        device->SetTexture(0, nullptr);
        device->SetRenderState(GFXRS_COLORWRITEENABLE, c.mask);
        Quad2d(0, 0, 4, 4, 0xF0E0D0C0);
        device->EndScene();
        // Index 5 is pixel (1, 1) of the 4-wide target.
        EXPECT_EQ(ReadTarget(rts)[5], c.want) << "mask " << c.mask;
    }
}

// Checks three things in turn on one small target: an unbound stage gives the diffuse colour, a
// bound texture modulates it, and alpha can come from the texture factor.
GFX_PIXEL_TEST(GfxRaster, UnboundTextureStagePassesDiffuseColourAndAlpha)
{
    std::shared_ptr<IGfxTexture> rt;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &rt),
              GFX_OK);
    std::shared_ptr<IGfxSurface> rts;
    rt->GetSurfaceLevel(0, &rts);
    device->SetRenderTarget(0, rts);
    width = height = 4;
    // The filled rectangle: blend mode 5, texture alpha selected, no texture bound.
    BlendCase fill{5, true, true};
    // The all-zero colour matters most: it must overwrite the opaque background, alpha included,
    // and not be treated as nothing to draw.
    for (uint32_t colour : {0x80FF0000u, 0x00000000u, 0xFF00FF7Fu})
    {
        ASSERT_EQ(device->BeginScene(), GFX_OK);
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF123456, 1, 0);
        Begin2d();
        ApplyEngineBlend(*device, fill);
        device->SetTexture(0, nullptr);
        Quad2d(0, 0, 4, 4, colour);
        device->EndScene();
        EXPECT_EQ(ReadTarget(rts)[5], colour);
    }
    // The same stage with a texture bound modulates by it, so the rule is not a mere absence of texturing.
    auto grey = MakeTexture(1, 1, {0x80808080});
    // No clear is needed, as the quad covers the whole target and replaces what was there. White
    // times 0x80 gives 0x80 in each colour channel, and the texture's alpha is 0x80 as well.
    device->BeginScene();
    Begin2d();
    device->SetTexture(0, grey);
    Quad2d(0, 0, 4, 4, 0xFFFFFFFF);
    device->EndScene();
    EXPECT_EQ(ReadTarget(rts)[5], 0x80808080u);
    // Alpha from the (white) texture factor: opaque whatever the texture's alpha.
    device->BeginScene();
    // The texture, and the white texture factor set by ApplyEngineBlend, are still in force from
    // earlier. Neither the diffuse alpha 0x20 nor the texture's 0x80 may reach the result.
    device->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_TFACTOR);
    device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    Quad2d(0, 0, 4, 4, 0x20FFFFFF);
    device->EndScene();
    EXPECT_EQ(ReadTarget(rts)[5], 0xFF808080u);
}

GFX_PIXEL_TEST(GfxRaster, TopLeftFillRuleCoversSharedEdgesOnce)
{
    // Pre-transformed vertices: pixel centres are at integer coordinates.
    auto sv = [](float x, float y) { return ScreenVertex{x, y, 0, 1, 0xFF010101, 0, 0}; };
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0);
    device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    device->SetRenderState(GFXRS_ZENABLE, 0);
    // Adding a colour of one level per channel makes each pixel count how often it was drawn: 0 is
    // a gap, 1 is right, and 2 means a shared edge was filled twice.
    device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_ONE);
    device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_ONE);
    device->SetFVF(GFXFVF_TRANSFORMED);
    // A square whose corners sit exactly on pixel centres: the left and top edges are in, right and bottom
    // out.
    ScreenVertex square[4] = {sv(2, 2), sv(5, 2), sv(5, 4), sv(2, 4)};
    device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, square, sizeof(ScreenVertex));
    // A fan of twelve triangles around a fractional centre: every shared edge drawn once.
    std::vector<ScreenVertex> fan{sv(20.37f, 20.61f)};
    // Thirteen rim points at steps of 30 degrees (0.5235988 radians) close the ring, so with the
    // centre there are 14 vertices for 12 triangles.
    for (int i = 0; i <= 12; ++i)
        fan.push_back(sv(20.37f + 9.3f * std::cos(i * 0.5235988f), 20.61f + 8.7f * std::sin(i * 0.5235988f)));
    // The cosine and sine of a full turn may differ from those of zero in the last bits. Copying
    // the first rim point makes the closing edge identical, so the seam is a truly shared edge.
    fan.back() = fan[1];
    device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 12, fan.data(), sizeof(ScreenVertex));
    device->EndScene();
    auto px = ReadBackBuffer();
    // This corner holds the square alone, since the fan starts at x = 11.07. Corners (2, 2) and
    // (5, 4) must fill 3 by 2 pixels, with the diagonal between the two triangles counted once.
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 12; ++x)
            EXPECT_EQ(At(px, x, y) & 0xFF, (x >= 2 && x < 5 && y >= 2 && y < 4) ? 1u : 0u) << x << "," << y;
    int covered = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 12; x < width; ++x)
        {
            ASSERT_LE(At(px, x, y) & 0xFF, 1u) << x << "," << y;
            covered += int(At(px, x, y) & 0xFF);
        }
    // Six times both radii times sin 30 degrees is about 242.7 pixels. The margin of 12 allows for
    // pixel centres falling on either side of the slanted rim.
    EXPECT_NEAR(covered, 3.0 * 9.3 * 8.7 * std::sin(0.5235988) * 2, 12.0); // area of the 12-gon
    EXPECT_EQ(At(px, 20, 20) & 0xFF, 1u);
}

GFX_PIXEL_TEST(GfxRaster, DrawingStaysInsideViewportAndScissor)
{
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0);
    GfxViewport vp{4, 6, 10, 8, 0, 1};
    ASSERT_EQ(device->SetViewport(vp), GFX_OK);
    // Matches the 10x8 viewport, so Begin2d lays out its coordinates for that area.
    width = 10;
    height = 8;
    Begin2d();
    device->SetTexture(0, nullptr);
    Quad2d(-100, -100, 500, 500, 0xFFFFFFFF); // far beyond the viewport on every side
    // The edges are left, top, right and bottom, with the last two excluded: 4 by 2 pixels are
    // open, clear of the first viewport's area.
    GfxRect sc{20, 20, 24, 22};
    // Back to the full target, so the scissor rectangle alone limits the second quad.
    device->SetViewport(GfxViewport{0, 0, 32, 32, 0, 1});
    width = height = 32;
    Begin2d();
    device->SetScissorRect(sc);
    device->SetRenderState(GFXRS_SCISSORTESTENABLE, 1);
    Quad2d(0, 0, 32, 32, 0xFF00FF00);
    device->EndScene();
    auto px = ReadBackBuffer();
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
        {
            uint32_t want = 0;
            if (x >= 4 && x < 14 && y >= 6 && y < 14)
                want = 0xFFFFFFFF;
            if (x >= 20 && x < 24 && y >= 20 && y < 22)
                want = 0xFF00FF00;
            ASSERT_EQ(At(px, x, y), want) << x << "," << y;
        }
    // Starting at 30 with a width of 10 would reach 40 on a 32-pixel target, and such a viewport
    // must be refused.
    EXPECT_EQ(device->SetViewport(GfxViewport{30, 0, 10, 10, 0, 1}), GFXERR_INVALIDCALL);
}

GFX_PIXEL_TEST(GfxRaster, FrustumClippingKeepsTheVisiblePartOnly)
{
    // A perspective triangle reaching behind the eye: with clipping on it is cut at the near plane.
    GfxMatrix proj{};
    proj.m[0][0] = proj.m[1][1] = 1;
    proj.m[2][2] = 1.0f; // z' = z - 1: near plane at z = 1
    proj.m[3][2] = -1.0f;
    proj.m[2][3] = 1.0f; // w = z
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0);
    device->SetRenderState(GFXRS_LIGHTING, 0);
    device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    device->SetRenderState(GFXRS_ZENABLE, 0);
    device->SetTransform(GFXTS_PROJECTION, proj);
    device->SetFVF(GFXFVF_COLORED);
    // Two corners lie in front at z = 4 and one behind the eye at z = -3. The near plane cuts the
    // slanted edges 3/7 of the way up, so what remains covers roughly rows 18.3 to 20 on screen,
    // around the middle column.
    ColorVertex tri[3] = {
        {-1, -1, 4, 0xFFFF0000, 0, 0}, {1, -1, 4, 0xFFFF0000, 0, 0}, {0, 1, -3, 0xFFFF0000, 0, 0}};
    device->SetRenderState(GFXRS_CLIPPING, 1);
    EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)), GFX_OK);
    device->EndScene();
    auto px = ReadBackBuffer();
    EXPECT_EQ(At(px, 16, 19), 0xFFFF0000u); // the part in front of the near plane
    // Between the near plane and the eye the shape widens without limit as w nears 0, so an uncut
    // triangle would cover this corner too.
    EXPECT_EQ(At(px, 0, 0), 0u);            // what lay between the eye and the near plane is gone

    // Without frustum clipping the part behind the eye is still removed (w > 0) rather than drawn mirrored.
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0);
    device->SetRenderState(GFXRS_CLIPPING, 0);
    EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)), GFX_OK);
    device->EndScene();
    px = ReadBackBuffer();
    EXPECT_EQ(At(px, 16, 19), 0xFFFF0000u);
}

GFX_PIXEL_TEST(GfxRaster, TextureCoordinatesArePerspectiveCorrect)
{
    GfxMatrix proj = GfxMatrix::Identity(); // w = z; z' = z - 0.5 keeps depth inside [0, w]
    proj.m[2][3] = 1;
    proj.m[3][3] = 0;
    proj.m[3][2] = -0.5f;
    auto tex = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
    // Draws the same receding quad by either of two routes and returns the pixels, so that the
    // results can be compared.
    auto draw = [&](uint32_t filter, bool throughLaterStage)
    {
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0);
        device->SetRenderState(GFXRS_LIGHTING, 0);
        device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        device->SetRenderState(GFXRS_ZENABLE, 0);
        device->SetTransform(GFXTS_PROJECTION, proj);
        device->SetFVF(GFXFVF_COLORED);
        device->SetTexture(0, tex);
        device->SetSamplerState(0, GFXSAMP_MINFILTER, filter);
        device->SetSamplerState(0, GFXSAMP_MAGFILTER, filter);
        device->SetSamplerState(0, GFXSAMP_ADDRESSU, GFXTADDRESS_CLAMP);
        // A second stage that only passes the current colour on sends the span down the general path.
        device->SetTextureStageState(1, GFXTSS_COLOROP,
                                     throughLaterStage ? GFXTOP_SELECTARG2 : GFXTOP_DISABLE);
        device->SetTextureStageState(1, GFXTSS_COLORARG2, GFXTA_CURRENT);
        const uint32_t c = 0xFFC0E0FF;
        // The left edge is at depth 1 and the right edge at depth 3, so on screen the quad runs
        // from x = 0 to about 21.3.
        ColorVertex q[4] = {
            {-1, -1, 1, c, 0, 0}, {1, -1, 3, c, 1, 0}, {1, 1, 3, c, 1, 1}, {-1, 1, 1, c, 0, 1}};
        device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, q, sizeof(ColorVertex));
        device->EndScene();
        return ReadBackBuffer();
    };
    auto px = draw(GFXTEXF_POINT, false);
    // The plane recedes to the right: its middle (u = 0.5) projects to x = 16, not halfway across.
    EXPECT_EQ(At(px, 14, 16) & 0xFFFFFF, 0xC00000u);
    // Interpolating u linearly on screen would reach 0.5 near x = 10.7 and turn pixel 14 green
    // already. The expected values are the pure red and green texels multiplied by the diffuse
    // 0xC0E0FF.
    EXPECT_EQ(At(px, 17, 16) & 0xFFFFFF, 0x00E000u);
    for (uint32_t filter : {GFXTEXF_POINT, GFXTEXF_LINEAR})
    {
        // The extra stage does not alter the colour, so both routes must agree; one level per
        // channel is allowed for different rounding.
        auto fast = draw(filter, false), general = draw(filter, true);
        for (size_t i = 0; i < fast.size(); ++i)
            for (int sh = 0; sh < 32; sh += 8)
                ASSERT_NEAR(int((fast[i] >> sh) & 0xFF), int((general[i] >> sh) & 0xFF), 1) << "pixel " << i;
    }
}

GFX_PIXEL_TEST(GfxRaster, DepthTestAndWriteFollowTheirStates)
{
    for (GfxFormat fmt : {GFXFMT_D16, GFXFMT_D32})
    {
        SCOPED_TRACE(fmt);
        // Each depth format gets its own 16x16 device, so nothing set for the first format carries
        // into the second.
        MakeDevice(16, 16, true, fmt);
        auto sv = [](float x, float y, float z, uint32_t c) { return ScreenVertex{x, y, z, 1, c, 0, 0}; };
        auto quad = [&](float x0, float x1, float z, uint32_t c)
        {
            ScreenVertex q[4] = {sv(x0, 0, z, c), sv(x1, 0, z, c), sv(x1, 16, z, c), sv(x0, 16, z, c)};
            device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, q, sizeof(ScreenVertex));
        };
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->SetFVF(GFXFVF_TRANSFORMED);
        device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        device->SetRenderState(GFXRS_ZENABLE, 1);
        // The quads must be drawn in this order, as each one is tested against the depths left by
        // those before it.
        quad(0, 8, 0.5f, 0xFF0000FF);  // near
        quad(0, 16, 0.7f, 0xFF00FF00); // farther: hidden on the left half
        device->SetRenderState(GFXRS_ZWRITEENABLE, 0);
        quad(12, 16, 0.2f, 0xFFFF0000); // nearer but writes no depth
        device->SetRenderState(GFXRS_ZWRITEENABLE, 1);
        // Had the red quad stored its 0.2, this one at 0.6 would fail. It passes because 0.7 is
        // still stored there, which shows that the write state works apart from the test.
        quad(12, 14, 0.6f, 0xFFFFFFFF); // behind the red one, yet in front of the stored 0.7
        device->SetRenderState(GFXRS_ZENABLE, 0);
        // The depth stored here is 0.5, so with testing on this quad at 0.9 would be rejected.
        quad(6, 7, 0.9f, 0xFF808080); // depth off: always drawn
        device->EndScene();
        auto px = ReadBackBuffer();
        EXPECT_EQ(At(px, 2, 5), 0xFF0000FFu);
        EXPECT_EQ(At(px, 9, 5), 0xFF00FF00u);
        EXPECT_EQ(At(px, 15, 5), 0xFFFF0000u);
        EXPECT_EQ(At(px, 13, 5), 0xFFFFFFFFu);
        EXPECT_EQ(At(px, 6, 5), 0xFF808080u);
    }
}

GFX_PIXEL_TEST(GfxRaster, AddressModesRepeatMirrorOrClampTheEdge)
{
    auto tex = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
    const uint32_t R = 0xFFFF0000, G = 0xFF00FF00;
    // Eight pixels span u from 0 to 4 over a two-texel texture, one texel per pixel. Pixel 2
    // samples u = 1.25: wrapping gives 0.25 and red, mirroring gives 0.75 and green, clamping
    // holds the last texel, green.
    struct Case
    {
        uint32_t mode;
        uint32_t want[8];
    } cases[] = {{GFXTADDRESS_WRAP, {R, G, R, G, R, G, R, G}},
                 {GFXTADDRESS_MIRROR, {R, G, G, R, R, G, G, R}},
                 {GFXTADDRESS_CLAMP, {R, G, G, G, G, G, G, G}}};
    for (const Case& c : cases)
    {
        device->BeginScene();
        Begin2d();
        device->SetTexture(0, tex);
        device->SetSamplerState(0, GFXSAMP_ADDRESSU, c.mode);
        Quad2d(0, 0, 8, 1, 0xFFFFFFFF, 0, 0, 4, 1);
        device->EndScene();
        auto px = ReadBackBuffer();
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(At(px, x, 0), c.want[x]) << "mode " << c.mode << " x " << x;
    }
}

GFX_PIXEL_TEST(GfxRaster, MipLevelFollowsTheMinification)
{
    std::shared_ptr<IGfxTexture> tex;
    // A level count of 0 asks for the full chain: 8, 4, 2 and 1 texels wide, hence four levels.
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, GFXFMT_X8R8G8B8, GFXPOOL_MANAGED, &tex), GFX_OK);
    ASSERT_EQ(tex->GetLevelCount(), 4u);
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    for (uint32_t l = 0; l < 4; ++l)
    {
        GfxSurfaceDesc d;
        tex->GetLevelDesc(l, &d);
        GfxLockedRect lr;
        ASSERT_EQ(tex->LockRect(l, &lr, nullptr, 0), GFX_OK);
        // Height and Width belong to the level being filled. Pitch is in bytes and may exceed the
        // row's texels, so it is divided by 4 to step in 32-bit pixels.
        for (uint32_t y = 0; y < d.Height; ++y)
            for (uint32_t x = 0; x < d.Width; ++x)
                static_cast<uint32_t*>(lr.pBits)[y * lr.Pitch / 4 + x] =
                    colours[l] & 0x00FFFFFF; // X8: alpha ignored
        tex->UnlockRect(l);
    }
    device->BeginScene();
    Begin2d();
    device->SetTexture(0, tex);
    device->SetSamplerState(0, GFXSAMP_MIPFILTER, GFXTEXF_POINT);
    Quad2d(0, 0, 8, 8, 0xFFFFFFFF);   // 1:1, level 0
    // Eight texels over four pixels is two per pixel, and log2 of 2 selects level 1.
    Quad2d(10, 0, 14, 4, 0xFFFFFFFF); // half size, level 1
    Quad2d(16, 0, 17, 1, 0xFFFFFFFF); // an eighth, level 3
    device->SetSamplerState(0, GFXSAMP_MIPFILTER, GFXTEXF_NONE);
    // At four texels per pixel a mip filter would pick level 2, so a blue pixel here would mean
    // that NONE was ignored. The quads are set apart so that none overwrites another.
    Quad2d(20, 0, 22, 2, 0xFFFFFFFF); // no mip filter: level 0 whatever the size
    device->EndScene();
    auto px = ReadBackBuffer();
    EXPECT_EQ(At(px, 3, 3), colours[0]); // also shows X8 texels sample alpha 255
    EXPECT_EQ(At(px, 11, 1), colours[1]);
    EXPECT_EQ(At(px, 16, 0), colours[3]);
    EXPECT_EQ(At(px, 21, 1), colours[0]);
}

GFX_PIXEL_TEST(GfxRaster, AutoGeneratedMipsAverageTheTopLevel)
{
    std::vector<uint32_t> checker(16);
    // Adding the row number i / 4 flips the parity on each row, which makes a true checkerboard:
    // every 2x2 block holds two white and two black texels.
    for (int i = 0; i < 16; ++i)
        checker[i] = ((i + i / 4) & 1) ? 0xFFFFFFFF : 0xFF000000;
    std::shared_ptr<IGfxTexture> tex = MakeTexture(4, 4, checker, GFXFMT_A8R8G8B8, 0, GFXUSAGE_AUTOGENMIPMAP);
    ASSERT_TRUE(tex);
    device->BeginScene();
    Begin2d();
    device->SetTexture(0, tex);
    device->SetSamplerState(0, GFXSAMP_MIPFILTER, GFXTEXF_POINT);
    // Four texels squeezed into one pixel select the 1x1 level, whose value is half white.
    // Sampling the top level instead would give 0 or 255.
    Quad2d(0, 0, 1, 1, 0xFFFFFFFF);
    device->EndScene();
    EXPECT_NEAR(int(ReadBackBuffer()[0] & 0xFF), 128, 1);
}

GFX_PIXEL_TEST(GfxRaster, FlatShadingTakesTheFirstVertexColour)
{
    auto sv = [](float x, float y, uint32_t c) { return ScreenVertex{x, y, 0, 1, c, 0, 0}; };
    ScreenVertex tri[3] = {sv(0, 0, 0xFFFF0000), sv(16, 0, 0xFF00FF00), sv(0, 16, 0xFF0000FF)};
    device->BeginScene();
    device->SetFVF(GFXFVF_TRANSFORMED);
    device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    device->SetRenderState(GFXRS_SHADEMODE, GFXSHADE_FLAT);
    device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, tri, sizeof(ScreenVertex));
    device->EndScene();
    auto flat = ReadBackBuffer();
    EXPECT_EQ(At(flat, 1, 1), 0xFFFF0000u);
    // This pixel lies nearest the green corner, so any blending of the vertex colours would show
    // here.
    EXPECT_EQ(At(flat, 12, 1), 0xFFFF0000u);
    device->BeginScene();
    device->SetRenderState(GFXRS_SHADEMODE, GFXSHADE_GOURAUD);
    device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, tri, sizeof(ScreenVertex));
    device->EndScene();
    auto smooth = ReadBackBuffer();
    // With interpolation the weights at (12, 1) are 12/16 green, 1/16 blue and 3/16 red, or about
    // 191, 16 and 48, well inside the limits below.
    uint32_t p = At(smooth, 12, 1);
    EXPECT_GT((p >> 8) & 0xFF, 150u); // mostly the green corner
    EXPECT_LT((p >> 16) & 0xFF, 100u);
}

GFX_PIXEL_TEST(GfxRaster, CullModesDropTheirWinding)
{
    auto sv = [](float x, float y) { return ScreenVertex{x, y, 0, 1, 0xFFFFFFFF, 0, 0}; };
    ScreenVertex clockwise[3] = {sv(0, 0), sv(10, 0), sv(0, 10)}; // clockwise with y pointing down
    ScreenVertex counter[3] = {sv(0, 0), sv(0, 10), sv(10, 0)};
    // Each mode names the winding it drops. The last case passes a value that is none of the named
    // modes, and it must cull nothing.
    struct Case
    {
        uint32_t cull;
        bool cwDrawn, ccwDrawn;
    } cases[] = {
        {GFXCULL_NONE, true, true}, {GFXCULL_CW, false, true}, {GFXCULL_CCW, true, false}, {99, true, true}};
    for (const Case& c : cases)
        for (int which = 0; which < 2; ++which)
        {
            device->BeginScene();
            device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0);
            device->SetFVF(GFXFVF_TRANSFORMED);
            device->SetRenderState(GFXRS_CULLMODE, c.cull);
            device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, which ? counter : clockwise, sizeof(ScreenVertex));
            device->EndScene();
            // Pixel (2, 2) of the 32-wide back buffer is inside the triangle in both vertex
            // orders. The clear before each draw keeps an earlier result from passing for this
            // one.
            EXPECT_EQ(ReadBackBuffer()[2 * 32 + 2] != 0, which ? c.ccwDrawn : c.cwDrawn) << "cull " << c.cull;
        }
}

GFX_PIXEL_TEST(GfxRaster, WireframeLinesAndPointsTouchOnlyTheirPixels)
{
    auto sv = [](float x, float y) { return ScreenVertex{x, y, 0, 1, 0xFFFFFFFF, 0, 0}; };
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0);
    device->SetFVF(GFXFVF_TRANSFORMED);
    device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    device->SetRenderState(GFXRS_FILLMODE, GFXFILL_WIREFRAME);
    ScreenVertex tri[3] = {sv(2, 2), sv(12, 2), sv(2, 12)};
    device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, tri, sizeof(ScreenVertex));
    device->SetRenderState(GFXRS_FILLMODE, GFXFILL_SOLID);
    ScreenVertex strip[3] = {sv(20, 20), sv(25, 20), sv(25, 24)};
    device->DrawPrimitiveUP(GFXPT_LINESTRIP, 2, strip, sizeof(ScreenVertex));
    // The first point rounds to pixel (30, 2). The second is left of the target and must be
    // dropped without touching other pixels.
    ScreenVertex pts[2] = {sv(30.2f, 1.7f), sv(-5, 3)};
    device->DrawPrimitiveUP(GFXPT_POINTLIST, 2, pts, sizeof(ScreenVertex));
    device->EndScene();
    auto px = ReadBackBuffer();
    EXPECT_NE(At(px, 5, 2), 0u);  // top edge
    EXPECT_NE(At(px, 2, 7), 0u);  // left edge
    EXPECT_EQ(At(px, 4, 4), 0u);  // inside stays empty
    for (int x = 20; x < 25; ++x) // the horizontal segment, last pixel left to the next one
        EXPECT_NE(At(px, x, 20), 0u) << x;
    // The second segment runs down from (25, 20); a line leaves out its end pixel, so the strip's
    // final point (25, 24) stays dark.
    EXPECT_NE(At(px, 25, 21), 0u);
    EXPECT_EQ(At(px, 25, 24), 0u);
    EXPECT_NE(At(px, 30, 2), 0u);
    int lit = 0;
    for (uint32_t v : px)
        lit += v != 0;
    // The triangle alone would light about 55 pixels if it were filled, so the limit catches a
    // solid fill as well as stray pixels.
    EXPECT_LT(lit, 40);
}

// Screen-aligned quads are filled as one rectangle; they must give what their two triangles give.
GFX_PIXEL_TEST(GfxRaster, SpriteQuadMatchesItsTwoTriangles)
{
    auto tex = MakeTexture(4, 4, SixteenColours());
    auto draw = [&](bool asList)
    {
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF405060, 1, 0);
        Begin2d();
        device->SetTexture(0, tex);
        device->SetSamplerState(0, GFXSAMP_MINFILTER, GFXTEXF_LINEAR);
        device->SetSamplerState(0, GFXSAMP_MAGFILTER, GFXTEXF_LINEAR);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        // Fractional corners make the rectangle route decide edge coverage and starting texture
        // coordinates just as the triangles do. The u range up to 1.5 also takes sampling past the
        // texture's edge.
        const float x0 = 3.37f, y0 = 2.61f, x1 = 21.9f, y1 = 17.2f;
        const uint32_t c = 0xB0FFE0C0;
        ColorVertex q[4] = {
            {x0, y0, 0, c, 0, 0}, {x1, y0, 0, c, 1.5f, 0}, {x1, y1, 0, c, 1.5f, 1}, {x0, y1, 0, c, 0, 1}};
        // Splits the quad along the same diagonal as the fan, from corner 0 to corner 2, so the
        // geometry is equal in both draws.
        ColorVertex list[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
        if (asList)
            device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 2, list, sizeof(ColorVertex));
        else
            device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, q, sizeof(ColorVertex));
        device->EndScene();
        return ReadBackBuffer();
    };
    auto rect = draw(false), tris = draw(true);
    for (size_t i = 0; i < rect.size(); ++i)
        for (int sh = 0; sh < 32; sh += 8)
            ASSERT_NEAR(int((rect[i] >> sh) & 0xFF), int((tris[i] >> sh) & 0xFF), 1) << "pixel " << i;
    // Two empty pictures would also match, so this pixel must differ from the clear colour.
    EXPECT_NE(rect[10 * 32 + 10], 0xFF405060u);
}

GFX_PIXEL_TEST(GfxRaster, SameFrameGivesSameBytes)
{
    auto tex = MakeTexture(4, 4, SixteenColours());
    // Clears the target and sets its states again each time, because the blended quads depend on
    // what lies beneath them and leftovers would make the second frame differ.
    auto frame = [&]
    {
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000, 1, 0);
        Begin2d();
        device->SetTexture(0, tex);
        device->SetSamplerState(0, GFXSAMP_MINFILTER, GFXTEXF_LINEAR);
        device->SetSamplerState(0, GFXSAMP_MAGFILTER, GFXTEXF_LINEAR);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        // The quads overlap, sit at fractional positions and in the end run past the right edge.
        // Each step lowers alpha by 1, red by 3, green by 5 and blue by 7, and 19 steps borrow
        // nothing from the next byte.
        for (int i = 0; i < 20; ++i)
            Quad2d(i * 1.37f, i * 0.91f, i * 1.37f + 9.5f, i * 0.91f + 7.25f, 0x90FFFFFF - i * 0x01030507);
        device->EndScene();
        return ReadBackBuffer();
    };
    // Compares every pixel exactly, with no tolerance, so a result that depends on timing or
    // leftover data would fail.
    EXPECT_EQ(frame(), frame());
}

} // namespace
} // namespace gfxtest
} // namespace TS50
