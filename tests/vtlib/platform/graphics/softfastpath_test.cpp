// The rasteriser's fast paths (row-wise bilinear sampling, skipped transparent pixels, sprite quads found
// in triangle lists, off-screen rejection) against the plain per-pixel loops: the same bytes, always.

#include "gfxtestutil.h"
#include "platform/graphics/softraster.h"

#include <cmath>

namespace TS50
{
namespace gfxtest
{
namespace
{

// Wider than one span of the rasteriser, so rows are cut in several.
constexpr uint32_t kW = 300, kH = 48;

// Render in GfxFastPath turns each value into render states. Copy switches blending off, Over and
// Add both weigh the source by its alpha and differ in the destination factor alone, and the two
// Replace values go through the separate alpha blend states.
enum class Blend
{
    Copy,
    Over,
    Add,
    Replace,     // blending on, the source weighed one and the destination zero, the alpha too
    ReplaceColor // the same for the colour, the destination's alpha kept
};
// Where the first texture stage takes its alpha from. Texture and Factor both select argument one
// and differ in what that argument is, so the vertex alpha drops out of them; Modulate changes the
// operation and leaves the arguments as they were.
enum class Alpha
{
    Modulate,
    Texture,
    Factor
};
// The ways Render can send the same four corners a, b, c, d. List is the odd one out: it draws a
// second copy lower down, so its picture can be compared whole only with another List.
enum class Prim
{
    Fan,
    Strip,
    List,
    IndexedList,
    OtherDiagonal, // indexed (a, b, d), (b, c, d), as the ground's and the particles' batches come
    Triangles      // the other diagonal's two triangles, each a draw of its own
};

// An aggregate filled by position in kCases, with the defaults standing in for whatever a row
// leaves out. Many neighbouring fields are plain integers, so a field put in the middle could
// shift the values of existing rows without a compile error; add new ones at the end, with a
// default.
struct SpriteCase
{
    const char* what;
    // Two opposite corners in target pixels. They may lie outside the target, which is how the
    // clipped cases are made, and (x0, y0) is the point the quad turns about.
    float x0, y0, x1, y1;
    // Texture coordinates at those two corners. u0 greater than u1 flips the sprite across, and
    // values outside 0 to 1 bring the addressing mode into play.
    float u0, v0, u1, v1;
    // Side of the square texture. Texels a pixel come to (u1 - u0) * texSize / (x1 - x0), so a 16
    // pixel quad over the full default texture steps exactly one texel a pixel.
    uint32_t texSize = 16;
    uint32_t color = 0xFFFFFFFF;
    uint32_t filter = GFXTEXF_LINEAR;
    uint32_t address = GFXTADDRESS_CLAMP;
    Blend blend = Blend::Over;
    Alpha alpha = Alpha::Modulate;
    Prim prim = Prim::Fan;
    GfxFormat format = GFXFMT_A8R8G8B8;
    float turn = 0; // radians about the quad's first corner
};

// Texels with every channel varied, alpha from fully transparent to opaque.
std::vector<uint32_t> NoiseTexels(uint32_t size)
{
    std::vector<uint32_t> t(size * size);
    // The xorshift state must not start at zero, since shifts and exclusive ors of zero stay zero.
    // A fixed seed gives the same texels on each call, which lets two separate renders be compared
    // byte for byte.
    uint32_t s = 2463534242u;
    for (uint32_t i = 0; i < t.size(); ++i)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The test for five comes first: texel 7 is opaque, but texel 35, divisible by both, is
        // transparent. Transparent texels keep their noisy colour, which linear filtering still
        // mixes into neighbouring samples, so a path that treated them as black would show.
        uint32_t a = (i % 5 == 0) ? 0 : (i % 7 == 0 ? 255 : s >> 24);
        t[i] = a << 24 | (s & 0xFFFFFF);
    }
    return t;
}

// Render draws one SpriteCase on a device of its own and returns the pixels; the tests compare two
// such results that differ in the loops used or in the primitive sent. Making the device anew each
// time keeps render states from leaking from one case into the next.
class GfxFastPath : public GfxFixture
{
protected:
    // Left empty on purpose of replacing the base's SetUp: the tests here make their own devices,
    // with the size and options they need.
    void SetUp() override {}

    // The primitive is taken from prim, and c.prim is ignored, so a caller can draw one case in
    // two ways. The pixels come back row by row, kW to a row, as the tests' x and y arithmetic
    // expects.
    std::vector<uint32_t> Render(const SpriteCase& c, bool plain, Prim prim)
    {
        GfxSystemOptions options;
        // The choice of loops travels in the options handed to MakeDevice, so it has to be set
        // before the device exists.
        options.plainRasterLoops = plain;
        MakeDevice(kW, kH, false, GFXFMT_D16, options);
        std::vector<uint32_t> background(64 * 48);
        for (uint32_t i = 0; i < background.size(); ++i)
            background[i] = (i * 2654435761u) ^ 0x5A00A500u;
        auto bg = MakeTexture(64, 48, background);
        // The same words are uploaded whatever the format. For X8R8G8B8 the top byte is therefore
        // still noise, and a path that took it for alpha would give different pixels.
        auto tex = MakeTexture(c.texSize, c.texSize, NoiseTexels(c.texSize), c.format);
        device->BeginScene();
        Begin2d();
        device->SetTexture(0, bg); // a varied destination, drawn 1:1 with point filtering
        Quad2d(0, 0, kW, kH, 0xFFFFFFFF);
        // The sprite's states are set from here on, after the background has been drawn, so the
        // destination under the sprite does not depend on the case.
        device->SetTexture(0, tex);
        // Both filters are set because the cases shrink as well as enlarge their textures.
        for (uint32_t st : {GFXSAMP_MINFILTER, GFXSAMP_MAGFILTER})
            device->SetSamplerState(0, st, c.filter);
        device->SetSamplerState(0, GFXSAMP_ADDRESSU, c.address);
        device->SetSamplerState(0, GFXSAMP_ADDRESSV, c.address);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, c.blend != Blend::Copy);
        if (c.blend == Blend::Replace || c.blend == Blend::ReplaceColor)
        {
            // Colour is source * 1 + destination * 0 for both values. With keep the alpha factors
            // swap, so the alpha becomes source * 0 + destination * 1, and a path that stored
            // whole pixels would overwrite an alpha it has to leave alone.
            const bool keep = c.blend == Blend::ReplaceColor;
            device->SetRenderState(GFXRS_SEPARATEALPHABLENDENABLE, 1);
            device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_ONE);
            device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_ZERO);
            device->SetRenderState(GFXRS_SRCBLENDALPHA, keep ? GFXBLEND_ZERO : GFXBLEND_ONE);
            device->SetRenderState(GFXRS_DESTBLENDALPHA, keep ? GFXBLEND_ONE : GFXBLEND_ZERO);
        }
        else
        {
            // Over gives source * alpha + destination * (1 - alpha), while Add keeps the
            // destination at full weight, so its sums can pass the channel's maximum. With Copy
            // these factors are set too but have no effect, blending being off.
            device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
            device->SetRenderState(GFXRS_DESTBLEND,
                                   c.blend == Blend::Add ? GFXBLEND_ONE : GFXBLEND_INVSRCALPHA);
        }
        // Matters to Alpha::Factor alone, which reads the alpha 0x9F, that is 159 of 255 or about
        // 0.62 over the whole sprite.
        device->SetRenderState(GFXRS_TEXTUREFACTOR, 0x9F000000);
        if (c.alpha == Alpha::Modulate)
            device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_MODULATE);
        else
        {
            // Selecting one argument leaves the vertex alpha out. In the case that takes alpha
            // from the texture only, the 0x80 in the vertex colour must not fade the sprite.
            device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
            device->SetTextureStageState(0, GFXTSS_ALPHAARG1,
                                         c.alpha == Alpha::Texture ? GFXTA_TEXTURE : GFXTA_TFACTOR);
        }
        const float cs = std::cos(c.turn), sn = std::sin(c.turn);
        // Turns a corner about (x0, y0). With turn at 0 the sine is exactly zero, so both
        // right-hand corners get the same x bit for bit and both lower ones the same y: the quad
        // stays a true rectangle, which the rectangle cases depend on.
        auto at = [&](float x, float y, float u, float v)
        {
            float dx = x - c.x0, dy = y - c.y0;
            return ColorVertex{c.x0 + dx * cs - dy * sn, c.y0 + dx * sn + dy * cs, 0, c.color, u, v};
        };
        // The corners a, b, c, d in order round the quad: top left, top right, bottom right,
        // bottom left. The vertex orders and index tables below rely on it.
        ColorVertex q[4] = {at(c.x0, c.y0, c.u0, c.v0), at(c.x1, c.y0, c.u1, c.v0),
                            at(c.x1, c.y1, c.u1, c.v1), at(c.x0, c.y1, c.u0, c.v1)};
        switch (prim)
        {
        // The fan's triangles are (a, b, c) and (a, c, d), split along a to c.
        case Prim::Fan:
            EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, q, sizeof(ColorVertex)), GFX_OK);
            break;
        case Prim::Strip:
        {
            // The last two corners swap because a strip zigzags: a, b, d, c gives the triangles a,
            // b, d and b, d, c. That splits the quad along b to d, unlike the fan, and the bytes
            // must still agree.
            ColorVertex s[4] = {q[0], q[1], q[3], q[2]};
            EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, s, sizeof(ColorVertex)), GFX_OK);
            break;
        }
        case Prim::List:
        {
            // Two sprites in one batch, the way the draw cache sends them.
            ColorVertex l[12] = {q[0], q[1], q[2], q[0], q[2], q[3], q[0], q[1], q[2], q[0], q[2], q[3]};
            // Moves the second sprite down by 9.5 pixels, so it also gets another sub-pixel
            // offset: a top at 2.61 becomes 12.11. A sprite 16 high overlaps its copy, which makes
            // the drawing order within the batch visible when blending.
            for (int i = 6; i < 12; ++i)
                l[i].y += 9.5f;
            EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 4, l, sizeof(ColorVertex)), GFX_OK);
            break;
        }
        case Prim::IndexedList:
        {
            // The same two triangles as the list's first sprite, but with the shared corners a and
            // c reached by index.
            const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
            EXPECT_EQ(device->DrawIndexedPrimitiveUP(GFXPT_TRIANGLELIST, 0, 4, 2, idx, GFXFMT_INDEX16, q,
                                                     sizeof(ColorVertex)),
                      GFX_OK);
            break;
        }
        case Prim::OtherDiagonal:
        {
            // Here the shared corners are b and d, numbers 1 and 3, so a pair finder that knows
            // just the a to c split would not recognise this rectangle.
            const uint16_t idx[6] = {0, 1, 3, 1, 2, 3};
            EXPECT_EQ(device->DrawIndexedPrimitiveUP(GFXPT_TRIANGLELIST, 0, 4, 2, idx, GFXFMT_INDEX16, q,
                                                     sizeof(ColorVertex)),
                      GFX_OK);
            break;
        }
        case Prim::Triangles:
        {
            // The triangles of OtherDiagonal in the same order and winding. Separate draws leave
            // no pair to be found within one list, which makes this the reference for the paired
            // fill.
            const ColorVertex first[3] = {q[0], q[1], q[3]}, second[3] = {q[1], q[2], q[3]};
            EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, first, sizeof(ColorVertex)), GFX_OK);
            EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, second, sizeof(ColorVertex)), GFX_OK);
            break;
        }
        }
        device->EndScene();
        return ReadBackBuffer();
    }
};

// Scales follow from the numbers: 4 to 28 is 24 pixels for 16 texels, hence 1.5, and 2 to 290 is
// 288 pixels for u up to 12, or 192 texels, again 1.5. Keep the first row first and its place
// unchanged, as BatchedPairsDrawAsTheirFan takes kCases[0] and counts on where its sprites lie.
const SpriteCase kCases[] = {
    {"one texel a pixel at a sub-pixel offset", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1},
    // The first pixel's sample point before the first texel centre; rows not a multiple of eight long.
    {"one texel a pixel past half a pixel, tinted", 3.8f, 2.9f, 22.8f, 21.9f, 0, 0, 1, 1, 19, 0xC0FF8040},
    {"one texel a pixel, wrapped, an odd width", 5.7f, 4.2f, 44.7f, 17.2f, -0.5f, 0, 1.0f, 0.5f, 26,
     0xFFFFFFFF, GFXTEXF_LINEAR, GFXTADDRESS_WRAP},
    {"whole-pixel placement", 4, 5, 20, 21, 0, 0, 1, 1},
    {"flipped across", 3.37f, 2.61f, 19.37f, 18.61f, 1, 0, 0, 1},
    {"flipped both ways", 3.7f, 2.2f, 19.7f, 18.2f, 1, 1, 0, 0},
    {"magnified", 1.25f, 0.75f, 61.5f, 45.1f, 0, 0, 1, 1},
    {"magnified across several spans", 1.25f, 0.75f, 297.5f, 45.1f, 0, 0, 1, 1},
    {"minified by 1.6", 2.5f, 3.5f, 12.5f, 13.5f, 0, 0, 1, 1, 16},
    {"minified by 2", 2.3f, 3.1f, 18.3f, 19.1f, 0, 0, 1, 1, 32},
    {"minified by 3", 2.3f, 3.1f, 12.97f, 13.77f, 0, 0, 1, 1, 32},
    {"clipped at the left and top", -7.6f, -5.3f, 8.4f, 10.7f, 0, 0, 1, 1},
    {"clipped at the right and bottom", 291.2f, 39.9f, 307.2f, 55.9f, 0, 0, 1, 1},
    {"wider than the target", -20.4f, 10.5f, 330.1f, 30.5f, 0, 0, 1, 1},
    {"wrapped", 5.1f, 4.9f, 45.1f, 36.9f, -0.75f, -0.5f, 1.75f, 1.5f, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_WRAP},
    {"mirrored", 5.1f, 4.9f, 45.1f, 36.9f, -0.75f, -0.5f, 1.75f, 1.5f, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_MIRROR},
    {"clamped beyond the texture", 5.1f, 4.9f, 45.1f, 36.9f, -0.75f, -0.5f, 1.75f, 1.5f},
    {"tinted and translucent diffuse", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1, 16, 0xA0FF8040},
    {"opaque copy", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Copy},
    {"additive", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR, GFXTADDRESS_CLAMP,
     Blend::Add},
    {"additive, tinted, an odd width across several spans", 2.6f, 3.2f, 279.9f, 37.7f, 0, 0, 3, 2, 16,
     0xC0FF9060, GFXTEXF_LINEAR, GFXTADDRESS_WRAP, Blend::Add},
    {"additive and turned", 9.4f, 6.8f, 40.1f, 29.3f, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Add, Alpha::Modulate, Prim::Fan, GFXFMT_A8R8G8B8, 0.4f},
    {"alpha from the texture only", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1, 16, 0x80FFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Over, Alpha::Texture},
    {"alpha from the texture factor", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1, 16, 0xFFFFFFFF,
     GFXTEXF_LINEAR, GFXTADDRESS_CLAMP, Blend::Over, Alpha::Factor},
    {"texture without alpha", 3.37f, 2.61f, 27.37f, 20.61f, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Over, Alpha::Modulate, Prim::Fan, GFXFMT_X8R8G8B8},
    {"point filtered", 3.37f, 2.61f, 27.37f, 20.61f, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_POINT},
    {"as a strip", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Over, Alpha::Modulate, Prim::Strip},
    {"batched in a triangle list", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1, 16, 0xC0FFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Over, Alpha::Modulate, Prim::List},
    {"batched and flipped", 3.37f, 2.61f, 19.37f, 18.61f, 1, 0, 0, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Over, Alpha::Modulate, Prim::List},
    {"batched, clipped at the right", 286.2f, 1.9f, 302.2f, 17.9f, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Over, Alpha::Modulate, Prim::List},
    {"an indexed list", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Copy, Alpha::Modulate, Prim::IndexedList},
    {"scaled 1.5 at whole pixels", 4, 5, 28, 29, 0, 0, 1, 1},
    {"scaled 1.5 across several spans", 2, 1, 290, 46, 0, 0, 12, 1.875f, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_WRAP},
    {"texel centres, wrapped past the edges", 2, 3, 34, 35, -0.5f, -0.5f, 1.5f, 1.5f, 16, 0xFFFFFFFF,
     GFXTEXF_LINEAR, GFXTADDRESS_WRAP},
    {"texel centres, mirrored past the edges", 2, 3, 34, 35, -0.5f, -0.5f, 1.5f, 1.5f, 16, 0xFFFFFFFF,
     GFXTEXF_LINEAR, GFXTADDRESS_MIRROR},
    {"texel centres, clamped past the edges", 2, 3, 34, 35, -0.5f, -0.5f, 1.5f, 1.5f},
    {"texel centres, copied", 4, 5, 20, 21, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR, GFXTADDRESS_CLAMP,
     Blend::Copy},
    {"texel centres, texture without alpha", 4, 5, 20, 21, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Over, Alpha::Modulate, Prim::Fan, GFXFMT_X8R8G8B8},
    {"texel centres, point filtered", 4, 5, 20, 21, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_POINT},
    {"texel centres, as wide as the target", 0, 0, 300, 48, 0, 0, 18.75f, 3, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_WRAP},
    {"tinted and faded at texel centres", 4, 5, 20, 21, 0, 0, 1, 1, 16, 0xA0FF8040},
    {"tinted and faded, scaled 1.5", 4, 5, 28, 29, 0, 0, 1, 1, 16, 0xC040FF80},
    {"tinted and faded, scaled 1.5 across the target", 2, 1, 290, 46, 0, 0, 12, 1.875f, 16, 0x90FFC020,
     GFXTEXF_LINEAR, GFXTADDRESS_WRAP},
    {"tinted at texel centres, alpha from the texture", 4, 5, 20, 21, 0, 0, 1, 1, 16, 0x40FF8040,
     GFXTEXF_LINEAR, GFXTADDRESS_CLAMP, Blend::Over, Alpha::Texture},
    {"faded texture without alpha at texel centres", 4, 5, 20, 21, 0, 0, 1, 1, 16, 0x80FFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Over, Alpha::Modulate, Prim::Fan, GFXFMT_X8R8G8B8},
    {"tinted copy at texel centres", 4, 5, 20, 21, 0, 0, 1, 1, 16, 0xFF80C0FF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Copy},
    {"replaced through the blend", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1, 16, 0xA0FF8040, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Replace},
    {"replaced across the target, batched", -3.5f, -2.5f, 303.5f, 20.5f, 0, 0, 4, 1, 16, 0xFFFFFFFF,
     GFXTEXF_LINEAR, GFXTADDRESS_WRAP, Blend::Replace, Alpha::Modulate, Prim::List},
    {"colour replaced, the alpha kept", 3.37f, 2.61f, 19.37f, 18.61f, 0, 0, 1, 1, 16, 0xA0FF8040,
     GFXTEXF_LINEAR, GFXTADDRESS_CLAMP, Blend::ReplaceColor},
    {"colour replaced across the target, the alpha kept", -3.5f, -2.5f, 303.5f, 20.5f, 0, 0, 4, 1, 16,
     0xFFFFFFFF, GFXTEXF_LINEAR, GFXTADDRESS_WRAP, Blend::ReplaceColor, Alpha::Texture, Prim::Strip},
    {"turned a little", 10.37f, 4.61f, 30.37f, 24.61f, 0, 0, 1, 1, 16, 0xFFFFFFFF, GFXTEXF_LINEAR,
     GFXTADDRESS_CLAMP, Blend::Over, Alpha::Modulate, Prim::Fan, GFXFMT_A8R8G8B8, 0.3f},
};

// The reference is the quad sent as a fan through the plain loops; lists and strips of the same quad,
// through every fast path, must give its bytes.
GFX_PIXEL_TEST(GfxFastPath, SpritesGiveThePlainLoopsBytes)
{
    // SetWideVectors returns the setting it replaces. The switch is static, shared beyond this
    // fixture, so the old value is kept here and put back after the loops.
    const bool wideBefore = SoftRasterizer::SetWideVectors(true);
    // Sixteen-, eight- and four-pixel loops (the wider ones where the processor has them).
    for (int width : {16, 8, 4})
        for (const SpriteCase& c : kCases)
        {
            // The two switches together choose the width: 16 sets both, 8 sets the wide one alone,
            // and 4 clears both.
            SoftRasterizer::SetWideVectors(width >= 8);
            SoftRasterizer::SetWidestVectors(width == 16);
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(width) + " wide");
            // A blend that replaces the pixel gives the bytes of no blending at all.
            SpriteCase reference = c;
            // ReplaceColor gets no such swap, because a plain copy would overwrite the alpha it
            // keeps; its reference goes through the same blend in the plain loops.
            if (c.blend == Blend::Replace)
                reference.blend = Blend::Copy;
            // A List case needs a List for its reference, since the second sprite would be missing
            // from a fan. The other primitives are all measured against the fan.
            const std::vector<uint32_t> plain =
                Render(reference, true, c.prim == Prim::List ? Prim::List : Prim::Fan);
            const std::vector<uint32_t> fast = Render(c, false, c.prim);
            // Stops the case here if the sizes differ, as the loop below indexes both pictures by
            // the size of one.
            ASSERT_EQ(fast.size(), plain.size());
            // The counter is touched only when a pixel differs, so first holds the earliest
            // difference while differing counts them all. Index 610 would be reported as x 10, y
            // 2, with 300 pixels to a row.
            size_t differing = 0, first = fast.size();
            for (size_t i = 0; i < fast.size(); ++i)
                if (fast[i] != plain[i] && differing++ == 0)
                    first = i;
            EXPECT_EQ(differing, 0u) << "first at x " << first % kW << ", y " << first / kW;
        }
    SoftRasterizer::SetWideVectors(wideBefore);
}

// Sprites drawn at their size at fractional positions, the commonest sprite of all: every sub-pixel
// offset from a table on both axes, sizes about the eight-pixel rounds (below, at and past them,
// narrower than one), tinted or not, each addressing mode, texels and targets with and without alpha,
// and sprites hanging over the target's edges, against the plain loops.
struct FractionalCase
{
    const char* what;
    // Size of the texture and of the quad alike, which is what makes these sprites step one texel
    // a pixel.
    uint32_t w, h;
    uint32_t color = 0xFFFFFFFF;
    uint32_t address = GFXTADDRESS_CLAMP;
    GfxFormat format = GFXFMT_A8R8G8B8;
    bool alphaTarget = false;
};

// Fills a target with many copies of one sprite, one for each pair of sub-pixel offsets, and a few
// across the edges. It draws into a surface from FrameTarget instead of the back buffer, because
// the case decides whether the target has alpha.
class GfxFractionalSprites : public GfxFixture
{
protected:
    // The target must hold the whole grid of 36 sprites. At 32 by 32 a cell is 35 by 34, so 10 fit
    // in a row and four rows take 136 of the 168 lines; check this sum before adding a larger
    // case.
    static constexpr uint32_t kTargetW = 360, kTargetH = 168;

    std::vector<uint32_t> Render(const FractionalCase& c, bool plain)
    {
        GfxSystemOptions options;
        options.plainRasterLoops = plain;
        MakeDevice(kTargetW, kTargetH, false, GFXFMT_D16, options);
        std::shared_ptr<IGfxTexture> rt;
        const std::shared_ptr<IGfxSurface> target = FrameTarget(c.alphaTarget, &rt);
        std::vector<uint32_t> background(size_t(kTargetW) * kTargetH);
        for (uint32_t i = 0; i < background.size(); ++i)
            background[i] = (i * 2654435761u) ^ 0x5A00A500u;
        auto bg = MakeTexture(kTargetW, kTargetH, background);
        auto tex = MakeTexture(
            c.w, c.h,
            [&]
            {
                // NoiseTexels makes squares, so the longer side is asked for and the result cut to
                // size: for 17 by 3 it gives 289 texels, of which the first 51 are kept. The
                // resize can shrink but not grow the vector, so no texel is left at zero.
                std::vector<uint32_t> t = NoiseTexels(std::max(c.w, c.h));
                t.resize(size_t(c.w) * c.h);
                return t;
            }(),
            c.format);
        device->BeginScene();
        Begin2d();
        // Off while the background goes in, so its pixels replace whatever the target held and do
        // not mix with it.
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
        device->SetTexture(0, bg);
        Quad2d(0, 0, kTargetW, kTargetH, 0xFFFFFFFF);
        device->SetTexture(0, tex);
        for (uint32_t st : {GFXSAMP_MINFILTER, GFXSAMP_MAGFILTER})
            device->SetSamplerState(0, st, GFXTEXF_LINEAR);
        device->SetSamplerState(0, GFXSAMP_ADDRESSU, c.address);
        device->SetSamplerState(0, GFXSAMP_ADDRESSV, c.address);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_MODULATE);
        const float fractions[] = {0.0f, 0.01f, 0.37f, 0.5f, 0.61f, 0.99f};
        // The gaps of 3 and 2 pixels exceed the largest offset, 0.99, so neighbours in the grid
        // never overlap and a wrong pixel can be traced to one sprite.
        const float cellW = float(c.w) + 3, cellH = float(c.h) + 2;
        int cell = 0;
        for (float fy : fractions)
            for (float fx : fractions)
            {
                // With 32 by 32 sprites there are 10 columns, so cell 11 lands in column 1 of row
                // 1, at x 35 and y 34 plus the offsets. The x offset changes fastest.
                const int columns = int(kTargetW / cellW);
                const float x = float(cell % columns) * cellW + fx, y = float(cell / columns) * cellH + fy;
                Quad2d(x, y, x + float(c.w), y + float(c.h), c.color);
                ++cell;
            }
        // Over the left, right and bottom edges.
        for (float f : {0.37f, 0.61f})
        {
            // Half the sprite hangs off the left side: 32 wide with f at 0.37 runs from -15.63 to
            // 16.37. These are blended over grid sprites already drawn, so they must stay after
            // the grid.
            Quad2d(-float(c.w) / 2 + f, 3 + f, float(c.w) / 2 + f, 3 + f + float(c.h), c.color);
            Quad2d(float(kTargetW) - float(c.w) / 2 + f, 9 + f, float(kTargetW + c.w / 2) + f,
                   9 + f + float(c.h), c.color);
            Quad2d(40 + f * 50, float(kTargetH) - float(c.h) / 2 + f, 40 + f * 50 + float(c.w),
                   float(kTargetH) + float(c.h) / 2 + f, c.color);
        }
        device->EndScene();
        return ReadTarget(target);
    }
};

GFX_PIXEL_TEST(GfxFractionalSprites, GiveThePlainLoopsBytes)
{
    // Widths are picked around rounds of eight pixels: 7 never fills one, 8 fills it exactly, 9,
    // 17 and 33 leave a single pixel over, and 23 and 31 leave seven.
    const FractionalCase cases[] = {
        {"the benchmark's sprite", 32, 32},
        {"into a target with alpha", 32, 32, 0xFFFFFFFF, GFXTADDRESS_CLAMP, GFXFMT_A8R8G8B8, true},
        {"narrower than a round", 7, 5},
        {"one round", 8, 8},
        {"a round and a pixel", 9, 9},
        {"two rounds and a pixel, three rows", 17, 3},
        {"tinted and faded", 33, 20, 0xA0FF8040},
        {"tinted into a target with alpha", 24, 12, 0x80C0FF40, GFXTADDRESS_CLAMP, GFXFMT_A8R8G8B8, true},
        {"wrapped", 40, 12, 0xFFFFFFFF, GFXTADDRESS_WRAP},
        {"mirrored", 24, 24, 0xFFFFFFFF, GFXTADDRESS_MIRROR},
        {"wrapped, an odd width", 23, 7, 0xFFFFFFFF, GFXTADDRESS_WRAP},
        {"texels without alpha", 16, 16, 0xFFFFFFFF, GFXTADDRESS_CLAMP, GFXFMT_X8R8G8B8},
        {"texels without alpha, faded, wrapped, into a target with alpha", 31, 9, 0xA0FF8040,
         GFXTADDRESS_WRAP, GFXFMT_X8R8G8B8, true},
    };
    const bool wideBefore = SoftRasterizer::SetWideVectors(true);
    for (int width : {8, 4})
        for (const FractionalCase& c : cases)
        {
            // Here just this switch is turned, on for 8 and off for 4.
            SoftRasterizer::SetWideVectors(width >= 8);
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(width) + " wide");
            const std::vector<uint32_t> plain = Render(c, true);
            const std::vector<uint32_t> fast = Render(c, false);
            ASSERT_EQ(fast.size(), plain.size());
            size_t differing = 0, first = fast.size();
            for (size_t i = 0; i < fast.size(); ++i)
                if (fast[i] != plain[i] && differing++ == 0)
                    first = i;
            EXPECT_EQ(differing, 0u) << "first at x " << first % kTargetW << ", y " << first / kTargetW;
        }
    SoftRasterizer::SetWideVectors(wideBefore);
}

// A pair split along the other diagonal, (a, b, d), (b, c, d), is filled as one rectangle: the bytes of its
// two triangles drawn one by one, through the plain loops and the fast ones.
GFX_PIXEL_TEST(GfxFastPath, PairsAlongTheOtherDiagonalGiveTheirTrianglesBytes)
{
    const bool wideBefore = SoftRasterizer::SetWideVectors(true);
    for (int width : {16, 8, 4})
        for (const SpriteCase& c : kCases)
        {
            SoftRasterizer::SetWideVectors(width >= 8);
            SoftRasterizer::SetWidestVectors(width == 16);
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(width) + " wide");
            // Both pictures of a pair come from the same loops, so a difference points to the
            // pairing and not to the sampling. Running the plain loops too checks that they fill
            // the pair the same way.
            for (bool plainLoops : {true, false})
            {
                SCOPED_TRACE(plainLoops ? "plain loops" : "fast paths");
                // Despite its name, plain holds the two separate triangles, in the fast round as
                // well. The case's own primitive plays no part, both being passed in.
                const std::vector<uint32_t> plain = Render(c, plainLoops, Prim::Triangles);
                const std::vector<uint32_t> paired = Render(c, plainLoops, Prim::OtherDiagonal);
                ASSERT_EQ(paired.size(), plain.size());
                size_t differing = 0, first = paired.size();
                for (size_t i = 0; i < paired.size(); ++i)
                    if (paired[i] != plain[i] && differing++ == 0)
                        first = i;
                EXPECT_EQ(differing, 0u) << "first at x " << first % kW << ", y " << first / kW;
            }
        }
    SoftRasterizer::SetWideVectors(wideBefore);
}

// A batched pair sharing its diagonal is the fan's rectangle, byte for byte; a turned pair is not a
// rectangle and stays the same two triangles the fan gives.
GFX_PIXEL_TEST(GfxFastPath, BatchedPairsDrawAsTheirFan)
{
    for (float turn : {0.0f, 0.2f})
    {
        SCOPED_TRACE(turn);
        SpriteCase c = kCases[0];
        c.turn = turn;
        // The second sprite starts at 2.61 + 9.5 = 12.11, so rows 0 to 11 belong to the first
        // alone, which is where the 12 below comes from. Turning by 0.2 about the top left corner
        // leaves that corner the highest point, so the limit holds for both turns.
        const std::vector<uint32_t> batched = Render(c, false, Prim::List);
        const std::vector<uint32_t> oneByOne = Render(c, false, Prim::Fan);
        SpriteCase none = c;
        none.x1 = none.x0; // zero area: the background alone
        const std::vector<uint32_t> background = Render(none, false, Prim::Fan);
        // Guards against two empty pictures agreeing. The two overlapping sprites cover about 16
        // by 25.5 pixels, some 408, and the transparent texels still leave well over the 200 asked
        // for.
        size_t drawn = 0;
        for (size_t i = 0; i < batched.size(); ++i)
            drawn += batched[i] != background[i];
        EXPECT_GT(drawn, 200u);
        // The rows above the batch's second sprite hold the first one only.
        for (size_t i = 0; i < kW * 12; ++i)
            ASSERT_EQ(batched[i], oneByOne[i]) << "pixel " << i;
    }
}

// A bow-tie (a, b, c), (a, c, d) has one triangle of each winding: culling drops only one of them.
GFX_PIXEL_TEST(GfxFastPath, CullingANonRectangleQuadKeepsItsFrontTriangle)
{
    MakeDevice(32, 32);
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000, 1, 0);
    Begin2d();
    device->SetRenderState(GFXRS_CULLMODE, GFXCULL_CW); // the quad as a whole winds clockwise
    const uint32_t c = 0xFFFFFFFF;
    // The first triangle, (a, b, c), covers 392 pixels clockwise, the second, (a, c, d), 168 the
    // other way. Their sum is clockwise, so culling judged on the quad as a whole would drop
    // everything; judged one by one, the second triangle stays and lights more than the 100 pixels
    // required.
    ColorVertex q[4] = {{2, 2, 0, c, 0, 0}, {30, 2, 0, c, 1, 0}, {2, 30, 0, c, 1, 1}, {14, 30, 0, c, 0, 1}};
    ASSERT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, q, sizeof(ColorVertex)), GFX_OK);
    device->EndScene();
    auto px = ReadBackBuffer();
    size_t lit = 0;
    for (uint32_t v : px)
        lit += v == 0xFFFFFFFFu;
    EXPECT_GT(lit, 100u);
}

// Primitives wholly beyond one edge draw nothing; one whose corners are all off screen but which
// surrounds it still fills the screen.
GFX_PIXEL_TEST(GfxFastPath, OffScreenRejectionKeepsPrimitivesAroundTheScreen)
{
    MakeDevice(32, 32);
    // Three corners as x, y pairs in target pixels, and whether any pixel should change.
    struct Tri
    {
        const char* what;
        float p[6];
        bool drawn;
    };
    // The four rejected triangles come within 1.6 pixels of the edge they lie beyond. The slanted
    // side of "around" runs along x + y = 100, past the far corner's 64, so it covers the whole
    // screen. "across a corner" has its side along x + y = 10. In neither do all three corners lie
    // beyond the same edge, which is the condition that permits rejection.
    const Tri tris[] = {
        {"left", {-40, 0, -1.6f, 10, -30, 30}, false},
        {"right", {33.6f, 0, 60, 10, 40, 30}, false},
        {"above", {0, -9, 30, -1.6f, 10, -20}, false},
        {"below", {0, 33.6f, 30, 40, 10, 50}, false},
        {"around", {-100, -100, 200, -100, -100, 200}, true},
        {"across a corner", {-10, 20, 20, -10, -10, -10}, true},
    };
    for (bool screenSpace : {false, true})
        for (const Tri& t : tris)
        {
            SCOPED_TRACE(std::string(t.what) + (screenSpace ? ", pre-transformed" : ", projected"));
            device->BeginScene();
            // One device serves all the rounds, so each starts from opaque black; otherwise the
            // pixels of an earlier triangle would be counted as lit.
            device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000, 1, 0);
            Begin2d();
            device->SetTexture(0, nullptr);
            if (screenSpace)
            {
                // These vertices are already in screen space and skip the transforms, so rejection
                // is tested on both routes. The struct's fields must keep the order the format
                // implies: position with rhw, then colour.
                device->SetFVF(GFXFVF_XYZRHW | GFXFVF_DIFFUSE);
                struct V
                {
                    float x, y, z, rhw;
                    uint32_t c;
                } v[3];
                // Pre-transformed coordinates put pixel centres on whole numbers, as in Direct3D
                // 9, so half a pixel is taken off to place the triangle where the projected one
                // falls.
                for (int i = 0; i < 3; ++i)
                    v[i] = {t.p[2 * i] - 0.5f, t.p[2 * i + 1] - 0.5f, 0, 1, 0xFFFFFFFF};
                ASSERT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, v, sizeof(V)), GFX_OK);
            }
            else
            {
                ColorVertex v[3];
                for (int i = 0; i < 3; ++i)
                    v[i] = {t.p[2 * i], t.p[2 * i + 1], 0, 0xFFFFFFFF, 0, 0};
                ASSERT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, v, sizeof(ColorVertex)), GFX_OK);
            }
            device->EndScene();
            auto px = ReadBackBuffer();
            size_t lit = 0;
            for (uint32_t v : px)
                lit += v != 0xFF000000u;
            if (t.drawn)
                EXPECT_GT(lit, 0u);
            else
                EXPECT_EQ(lit, 0u);
        }
}

// The 16-bit depth step without a division: bit for bit the quotient the plain loops take, on every step,
// between steps, and for depths no buffer holds.
TEST(SoftRasterizerDepth, SixteenBitStepsAreTheDivisionsFloats)
{
    // A float times 65535 fits a double exactly, so lrint does the only rounding before the final
    // division. Passing through an integer also drops the sign of zero: -0.0 and -1e-9 both come
    // out as +0.0.
    const auto divided = [](float z) { return float(std::lrint(double(z) * 65535.0)) / 65535.0f; };
    // Compares representations, since == would accept -0.0 for 0.0 and reject a NaN against
    // itself. Copying the bytes avoids reading a float through an integer pointer.
    const auto bits = [](float f)
    {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    // Covers 65536 steps at four offsets each. The half offsets sit about the points where
    // rounding changes step, and the ends reach slightly below 0 and above 1.
    for (int k = 0; k <= 65535; ++k)
        for (float off : {0.0f, 0.25f, 0.5f, -0.5f})
        {
            const float z = (float(k) + off) / 65535.0f;
            ASSERT_EQ(bits(SoftRasterizer::Depth16(z)), bits(divided(z))) << k << " + " << off;
        }
    // Uses EXPECT where the loop above asserts, so each failing special value is reported and not
    // just the first.
    for (float z :
         {-0.0f, -1e-9f, -0.5f, 1.0f + 1e-7f, 2.0f, 1e30f, -1e30f, HUGE_VALF, -HUGE_VALF, std::nanf("")})
        EXPECT_EQ(bits(SoftRasterizer::Depth16(z)), bits(divided(z))) << z;
}

} // namespace
} // namespace gfxtest
} // namespace TS50
