/*
 * Drives the software device through its public calls and checks return codes, pixels and
 * presented frames against values worked out by hand. Draws go between BeginScene and EndScene,
 * then ReadBackBuffer or ReadTarget fetches the result, while Present hands the frame to the
 * headless presenter, which is checked separately. The tests share the fixture's device,
 * presenter, width and height. MakeDevice sets up a device of another size or with other options,
 * and a test that switches the render target sets width and height itself before it calls Begin2d.
 * Pixel indices such as 16 * 32 + 16 rely on a target 32 pixels wide.
 */
#include "gfxtestutil.h"
#include "platform/graphics/softdevice.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include <unistd.h>

namespace TS50
{
namespace gfxtest
{
namespace
{

using GfxDevice = GfxFixture;

// A small lit mesh triangle at the origin facing -z (towards the viewer), scaled up by the projection
// to cover the centre of the target; small, so every vertex sees a light at the same distance.
void DrawLitTriangle(IGfxDevice& d)
{
    const float s = 0.01f;
    MeshVertex tri[3] = {{-s, -s, 0, 0, 0, -1, 0, 0}, {0, s, 0, 0, 0, -1, 0, 0}, {s, -s, 0, 0, 0, -1, 0, 0}};
    GfxMatrix proj = GfxMatrix::Identity();
    // The scale of 1 / 0.01 = 100 takes the corners from 0.01 to 1 in clip space, so the triangle
    // spans the target while its corners stay about 0.014 from the origin. A light at distance 2
    // is then 2.00005 away from a lower corner, which is why one scale can stand for the whole
    // triangle.
    proj.m[0][0] = proj.m[1][1] = 1.0f / s;
    d.SetTransform(GFXTS_PROJECTION, proj);
    d.SetRenderState(GFXRS_LIGHTING, 1);
    d.SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    d.SetFVF(GFXFVF_MESH);
    d.SetTexture(0, nullptr);
    // A fatal assertion in a helper returns from the helper alone. The calling test goes on to
    // read its pixel and fails there as well.
    ASSERT_EQ(d.DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, tri, sizeof(MeshVertex)), GFX_OK);
}

// Each case lights the same triangle with at most one light and compares the centre pixel with a
// sum done by hand. The material has a different diffuse value in each channel, so swapped
// channels would show, and blue also carries the emissive part, which must remain when no light
// arrives.
GFX_PIXEL_TEST(GfxDevice, LightsShadeTheMaterialByTypeAndAttenuation)
{
    GfxMaterial mat{};
    mat.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    mat.Emissive = {0.0f, 0.0f, 0.1f, 0.0f};
    GfxLight dir{};
    dir.Type = GFXLIGHT_DIRECTIONAL;
    dir.Diffuse = {0.8f, 0.8f, 0.8f, 1};
    dir.Direction = {0, 0, 1}; // shining away from the viewer, onto the -z facing triangle
    GfxLight point{};
    point.Type = GFXLIGHT_POINT;
    point.Diffuse = {1, 1, 1, 1};
    point.Position = {0, 0, -2};
    point.Range = 10;
    point.Attenuation0 = 0;
    // The light stands 2 units from the triangle, so the factor is 1 / (0 + 1 * 2) = 0.5, the
    // scale given for the point case.
    point.Attenuation1 = 1; // 1 / distance
    GfxLight outOfRange = point;
    // The distance of 2 is beyond this range, so the light must add nothing at all rather than a
    // weakened amount.
    outOfRange.Range = 1;
    GfxLight spotIn = point;
    spotIn.Type = GFXLIGHT_SPOT;
    // Constant attenuation takes distance out of the spot cases: inside the cone the full light
    // arrives, and the scale is 1.0 instead of 0.5.
    spotIn.Attenuation0 = 1;
    spotIn.Attenuation1 = 0;
    // From (0, 0, -2) this points straight at the origin, so the centre lies on the cone's axis,
    // at angle 0 and within the inner cone, where there is no falloff.
    spotIn.Direction = {0, 0, 1};
    spotIn.Theta = 0.5f;
    spotIn.Phi = 1.0f;
    spotIn.Falloff = 1;
    GfxLight spotOut = spotIn;
    spotOut.Direction = {0, 1, 0}; // pointing sideways: the centre is outside the cone
    struct Case
    {
        const char* name;
        const GfxLight* light;
        double scale; // light reaching the centre pixel, times N.L
    } cases[] = {{"none", nullptr, 0.0},        {"directional", &dir, 0.8},
                 {"point", &point, 0.5},        {"out of range", &outOfRange, 0},
                 {"spot inside", &spotIn, 1.0}, {"spot outside", &spotOut, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new device for each case keeps the light enabled by the case before from adding to
        // this one.
        MakeDevice(32, 32);
        device->SetMaterial(mat);
        if (c.light)
        {
            ASSERT_EQ(device->SetLight(0, *c.light), GFX_OK);
            device->LightEnable(0, true);
        }
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0);
        DrawLitTriangle(*device);
        device->EndScene();
        uint32_t p = ReadBackBuffer()[16 * 32 + 16];
        // Ambient is 0 and no light sets its ambient: emissive plus diffuse x light x N.L.
        EXPECT_NEAR(int((p >> 16) & 0xFF), 255.0 * std::min(1.0, 1.0 * c.scale), 2);
        // For the point light, green is 255 * 0.5 * 0.5 = 63.75 and blue is 255 * (0.1 + 0.25 *
        // 0.5) = 57.4. The tolerance of 2 leaves room for rounding in the interpolation and the
        // conversion to 8 bits.
        EXPECT_NEAR(int((p >> 8) & 0xFF), 255.0 * 0.5 * c.scale, 2);
        EXPECT_NEAR(int(p & 0xFF), 255.0 * (0.1 + 0.25 * c.scale), 2);
    }
}

// Draws one triangle twice with the toon shaders, first with the light vector against the normal
// and then along it, so that the ramp's dark and bright texels are each picked once. The expected
// colour is material diffuse times light diffuse times the ramp texel.
GFX_PIXEL_TEST(GfxDevice, ToonShadingUsesTheConstantsPerPixel)
{
    // Ramp: 2 x 1, dark on the left, bright on the right; mesh texture white.
    auto ramp = MakeTexture(2, 1, {0xFF202020, 0xFFFFFFFF});
    auto white = MakeTexture(1, 1, {0xFFFFFFFF});
    std::shared_ptr<IGfxShader> vs, ps;
    ASSERT_EQ(device->CreateVertexShader(GFXSHADER_TOON_VERTEX, &vs), GFX_OK);
    ASSERT_EQ(device->CreatePixelShader(GFXSHADER_TOON_PIXEL, &ps), GFX_OK);
    // The byte offsets have to match MeshVertex: three floats of position from 0, three of normal
    // from 12 and two of texture coordinates from 24, 32 bytes in all.
    const GfxVertexElement decl[] = {{0, 0, GFXDECLTYPE_FLOAT3, 0, GFXDECLUSAGE_POSITION, 0},
                                     {0, 12, GFXDECLTYPE_FLOAT3, 0, GFXDECLUSAGE_NORMAL, 0},
                                     {0, 24, GFXDECLTYPE_FLOAT2, 0, GFXDECLUSAGE_TEXCOORD, 0},
                                     GFXDECL_END};
    std::shared_ptr<IGfxVertexDeclaration> vd;
    ASSERT_EQ(device->CreateVertexDeclaration(decl, &vd), GFX_OK);
    // A register holds four floats, so these 16 fill vertex constants 0 to 3, the next 12 fill 4
    // to 6, and the two light vectors follow in 7 and 8. With identity matrices the vertex
    // positions are already clip coordinates.
    float c0[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // transpose(W V P) = identity
    float c4[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    // Material and light differ in which channel they halve: green is halved here and blue in the
    // light. A shader that left out either constant would get one of the two channels wrong.
    float pc2[4] = {1.0f, 0.5f, 1.0f, 0.4f}; // material diffuse
    float pc3[4] = {1.0f, 1.0f, 0.5f, 1.0f}; // light diffuse
    for (int lit = 0; lit < 2; ++lit)
    {
        // The dot product with the normal (0, 0, -1) is 1 when lit and -1 when not. The first
        // reads the right end of the ramp and the second the left end.
        float c7[4] = {0, 0, lit ? -1.0f : 1.0f, 1}; // first light vector; the normal is (0, 0, -1)
        float c8[4] = {0, 0, 0, 0};
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0);
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        device->SetVertexDeclaration(vd);
        device->SetVertexShaderConstantF(0, c0, 4);
        device->SetVertexShaderConstantF(4, c4, 3);
        device->SetVertexShaderConstantF(7, c7, 1);
        device->SetVertexShaderConstantF(8, c8, 1);
        device->SetPixelShaderConstantF(2, pc2, 1);
        device->SetPixelShaderConstantF(3, pc3, 1);
        device->SetTexture(3, white);
        device->SetTexture(2, ramp);
        // With wrapping, a coordinate of exactly 1 would come round to 0 and read the dark texel,
        // and the lit pass would look unlit.
        device->SetSamplerState(2, GFXSAMP_ADDRESSU, GFXTADDRESS_CLAMP); // keep d1 = 1 on the bright texel
        device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        MeshVertex tri[3] = {
            {-1, -1, 0.5f, 0, 0, -1, 0, 0}, {0, 1, 0.5f, 0, 0, -1, 0, 0}, {1, -1, 0.5f, 0, 0, -1, 0, 0}};
        ASSERT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, tri, sizeof(MeshVertex)), GFX_OK);
        device->EndScene();
        uint32_t p = ReadBackBuffer()[16 * 32 + 16];
        // The dark texel is 0x20 = 32, so the unlit pass expects red 32 and green and blue 16. The
        // lit pass expects 255, 127.5 and 127.5.
        double r = lit ? 1.0 : 0x20 / 255.0;
        EXPECT_NEAR(int((p >> 16) & 0xFF), 255.0 * 1.0 * 1.0 * r, 1);
        EXPECT_NEAR(int((p >> 8) & 0xFF), 255.0 * 1.0 * 0.5 * r, 1);
        EXPECT_NEAR(int(p & 0xFF), 255.0 * 0.5 * 1.0 * r, 1);
        // The target ends up opaque although the material's alpha is 0.4.
        EXPECT_EQ(p >> 24, 255u);
    }
}

// Separates three outcomes: geometry that cannot be drawn is skipped and the call still succeeds,
// calls with invalid arguments are refused, and out-of-range state values are accepted and drawn
// somehow. One readback near the end confirms that the valid geometry among them reached the
// target.
GFX_PIXEL_TEST(GfxDevice, BadInputIsRefusedOrSkippedNeverWrittenOutside)
{
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0);
    Begin2d();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Read as a list this makes two triangles, and each has a bad coordinate: the first a NaN, the
    // second both 1e30 and an infinity.
    ColorVertex v[6] = {{0, 0, 0, 0xFFFFFFFF, 0, 0},   {nan, 3, 0, 0xFFFFFFFF, 0, 0},
                        {8, 8, 0, 0xFFFFFFFF, 0, 0},   {1e30f, 0, 0, 0xFFFFFFFF, 0, 0},
                        {0, inf, 0, 0xFFFFFFFF, 0, 0}, {5, 5, 0, 0xFFFFFFFF, 0, 0}};
    EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 2, v, sizeof(ColorVertex)), GFX_OK);
    const uint16_t beyond[6] = {0, 2, 99, 0, 0, 0}; // an index past the vertices; then a degenerate triangle
    // The call announces 3 vertices, so index 99 is out of range. GFX_OK is still expected,
    // because one bad index costs its triangle and not the whole draw.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(GFXPT_TRIANGLELIST, 0, 3, 2, beyond, GFXFMT_INDEX16, v,
                                             sizeof(ColorVertex)),
              GFX_OK);
    // At y = 0 the left edge lies at about x = -5e8 and the right edge at 5e8, so the target is
    // well inside the triangle. The coordinates are far too large to walk pixel by pixel or to
    // keep in narrow fixed point, so the result depends on clipping.
    ScreenVertex huge[3] = {{-1e9f, -1e9f, 0, 1, 0xFF00FF00, 0, 0},
                            {1e9f, -1e9f, 0, 1, 0xFF00FF00, 0, 0},
                            {0, 1e9f, 0, 1, 0xFF00FF00, 0, 0}};
    device->SetFVF(GFXFVF_TRANSFORMED);
    EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, huge, sizeof(ScreenVertex)), GFX_OK);
    // Refused outright.
    EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, nullptr, 28), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(77, 1, huge, sizeof(ScreenVertex)), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, huge, 8),
              GFXERR_INVALIDCALL); // stride too small
    // This count is far above the 1048575 primitives the device reports as its maximum, and the
    // bytes it implies do not fit in 32 bits. It has to be refused before any vertex is read,
    // since the array holds three.
    EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 0xFFFFFFF, huge, sizeof(ScreenVertex)),
              GFXERR_INVALIDCALL);
    // An unknown state, stage or sampler state number is refused by the setter itself. A strange
    // value for a known state, as set further down, is not.
    EXPECT_EQ(device->SetRenderState(300, 1), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(8, GFXTSS_COLOROP, 1), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(0, 64, 1), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->SetFVF(0x100), GFXERR_INVALIDCALL);
    // Out-of-range values are drawn with a sane meaning.
    device->SetRenderState(GFXRS_FILLMODE, 1234);
    device->SetRenderState(GFXRS_SRCBLEND, 999);
    device->SetTextureStageState(0, GFXTSS_COLOROP, 500);
    device->SetSamplerState(0, GFXSAMP_MIPFILTER, 77);
    device->SetSamplerState(0, GFXSAMP_ADDRESSU, 99);
    // The setters' results are left unchecked, since what matters is that the draw copes with the
    // values they were given.
    EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, huge, sizeof(ScreenVertex)), GFX_OK);
    device->EndScene();
    // The same arguments succeeded just before, so the refusal can come only from the scene having
    // ended.
    EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, huge, sizeof(ScreenVertex)), GFXERR_INVALIDCALL);
    auto px = ReadBackBuffer();
    EXPECT_EQ(px[0], 0xFF00FF00u); // the huge triangle was clipped, not dropped

    std::shared_ptr<IGfxTexture> t;
    // One reason for refusal per call: no width, a width beyond the limit, a depth format for a
    // texture, and a render target outside the default pool. A refused call must also leave the
    // output pointer empty.
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(100000, 4, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t),
              GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, GFXFMT_D16, GFXPOOL_MANAGED, &t), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t),
              GFXERR_INVALIDCALL);
    EXPECT_FALSE(t);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t), GFX_OK);
    GfxLockedRect lr;
    // The right edge 9 is past the width of 4. The next lock asks for level 1 of a texture made
    // with one level, and the unlock finds nothing locked because both locks were refused.
    GfxRect outside{2, 2, 9, 3};
    EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), GFXERR_INVALIDCALL);
    EXPECT_EQ(t->LockRect(1, &lr, nullptr, 0), GFXERR_INVALIDCALL);
    EXPECT_EQ(t->UnlockRect(0), GFXERR_INVALIDCALL);
}

// Random geometry, states and indices, extreme values included: every call returns and nothing is
// written outside the target (the sanitizer build turns a stray write into a failure).
GFX_PIXEL_TEST(GfxDevice, RandomDrawsStayInsideTheTarget)
{
    MakeDevice(24, 20, true);
    auto tex = MakeTexture(3, 5, std::vector<uint32_t>(15, 0x80FF8040));
    // The seed is fixed, so a failing run repeats with the same draws. Adding or removing a call
    // to next() changes everything generated after it.
    uint32_t seed = 99;
    auto next = [&seed]
    {
        seed = seed * 1103515245u + 12345u;
        // The low bits of a generator with a power-of-two modulus repeat after a few steps, and
        // the callers use small remainders such as % 2, so the lowest eight bits are dropped.
        return seed >> 8;
    };
    const float specials[] = {0.0f,
                              -0.5f,
                              1e30f,
                              -1e30f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              23.999f,
                              1e-30f};
    auto value = [&](float range)
    {
        uint32_t r = next();
        // One value in eight is taken from the special list. The others run from -0.5 to just
        // under 1.5 times the range: a range of 30 gives -15 to about 45, which falls on both
        // sides of a 24 x 20 target.
        if (r % 8 == 0)
            return specials[(r >> 3) % 8];
        return (float((r >> 3) % 10000) / 10000.0f) * range * 2 - range * 0.5f;
    };
    device->BeginScene();
    for (int draw = 0; draw < 400; ++draw)
    {
        device->SetRenderState(GFXRS_CULLMODE, next() % 5);
        device->SetRenderState(GFXRS_FILLMODE, next() % 5);
        device->SetRenderState(GFXRS_SHADEMODE, next() % 3);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, next() % 2);
        device->SetRenderState(GFXRS_SRCBLEND, next() % 13);
        device->SetRenderState(GFXRS_DESTBLEND, next() % 13);
        device->SetRenderState(GFXRS_ZENABLE, next() % 2);
        device->SetRenderState(GFXRS_CLIPPING, next() % 2);
        device->SetRenderState(GFXRS_LIGHTING, next() % 2);
        device->SetSamplerState(0, GFXSAMP_MINFILTER, next() % 4);
        device->SetSamplerState(0, GFXSAMP_MAGFILTER, next() % 4);
        device->SetSamplerState(0, GFXSAMP_ADDRESSU, next() % 6);
        device->SetSamplerState(0, GFXSAMP_ADDRESSV, next() % 6);
        device->SetTexture(0, next() % 3 ? tex : nullptr);
        device->SetTransform(GFXTS_PROJECTION, next() % 2 ? Projection2d(24, 20) : GfxMatrix::Identity());
        const uint32_t types[] = {GFXPT_POINTLIST,    GFXPT_LINELIST,      GFXPT_LINESTRIP,
                                  GFXPT_TRIANGLELIST, GFXPT_TRIANGLESTRIP, GFXPT_TRIANGLEFAN};
        // Runs parallel to the types above, and pick indexes both. Two listed triangles use 6
        // vertices, while a strip or fan of 6 uses all 8, so a change to one array needs the same
        // change in the other.
        const uint32_t fitsEight[] = {8, 4, 7,
                                      2, 6, 6}; // primitives whose vertices fit in 8 (the caller's duty)
        uint32_t pick = next() % 6, type = types[pick];
        if (next() % 2)
        {
            ScreenVertex v[8];
            for (auto& x : v)
                x = {value(30), value(30), value(1.2f), value(2), next(), value(3), value(3)};
            device->SetFVF(GFXFVF_TRANSFORMED);
            device->DrawPrimitiveUP(type, 1 + next() % fitsEight[pick], v, sizeof(ScreenVertex));
        }
        else
        {
            MeshVertex m[8];
            for (auto& x : m)
                x = {value(30), value(30), value(3), value(1), value(1), value(1), value(3), value(3)};
            // The largest need is a list of 5 triangles, which takes 15 indices, so the 18 here
            // cover every type picked.
            uint16_t idx[18];
            for (auto& i : idx)
                i = uint16_t(next() % 11);
            device->SetFVF(GFXFVF_MESH);
            device->DrawIndexedPrimitiveUP(type, 0, 8, 1 + next() % 5, idx, GFXFMT_INDEX16, m,
                                           sizeof(MeshVertex));
        }
    }
    EXPECT_EQ(device->EndScene(), GFX_OK);
    EXPECT_EQ(ReadBackBuffer().size(), 24u * 20u);
}

TEST_F(GfxDevice, TextureMemoryLimitAnswersOutOfVideoMemory)
{
    GfxSystemOptions small;
    // The limit is 16384 bytes. The first texture takes 64 * 32 * 4 = 8192, and a 64 x 64 one
    // needs all 16384, so it is refused until the first is released and then fits exactly:
    // reaching the limit is allowed, and a release gives the memory back at once.
    small.textureMemoryLimit = 64 * 64 * 4;
    MakeDevice(16, 16, false, GFXFMT_D16, small);
    std::shared_ptr<IGfxTexture> a, b, c;
    ASSERT_EQ(device->CreateTexture(64, 32, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &a), GFX_OK);
    EXPECT_EQ(device->CreateTexture(64, 64, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &b),
              GFXERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->CreateTexture(4096, 16, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_SYSTEMMEM, &c),
              GFX_OK); // not counted
    a.reset();
    EXPECT_EQ(device->CreateTexture(64, 64, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &b), GFX_OK);
    EXPECT_EQ(device->SetTexture(0, c), GFXERR_INVALIDCALL); // system-memory textures are never drawn
}

TEST_F(GfxDevice, PowerOfTwoAndSquareCapsAreReportedAndEnforced)
{
    GfxSystemOptions o;
    o.textureCaps = GFXPTEXTURECAPS_POW2 | GFXPTEXTURECAPS_SQUAREONLY;
    MakeDevice(16, 16, false, GFXFMT_D16, o);
    GfxCaps caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), GFX_OK);
    EXPECT_EQ(caps.TextureCaps, o.textureCaps);
    EXPECT_EQ(caps.MaxPrimitiveCount, 1048575u);
    std::shared_ptr<IGfxTexture> t;
    // 300 x 200 breaks both rules. 512 x 256 has powers of two on both sides, so its refusal comes
    // from the square rule alone.
    EXPECT_EQ(device->CreateTexture(300, 200, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t),
              GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(512, 256, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t),
              GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(512, 512, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t), GFX_OK);
}

TEST_F(GfxDevice, FormatsAreOfferedAsTheStandInPromises)
{
    // The flag for 16-bit textures takes away plain 32-bit ones but not 32-bit render targets,
    // which is why A8R8G8B8 appears with both answers when only16 is true.
    struct Case
    {
        bool only16;
        uint32_t usage;
        GfxFormat fmt;
        bool ok;
    } cases[] = {{false, 0, GFXFMT_A8R8G8B8, true},
                 {false, 0, GFXFMT_X8R8G8B8, true},
                 {false, 0, GFXFMT_A8B8G8R8, false},
                 {false, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, true},
                 // The back-buffer format: the device makes render-target textures of it as well.
                 {false, GFXUSAGE_RENDERTARGET, GFXFMT_X8R8G8B8, true},
                 {false, GFXUSAGE_RENDERTARGET, GFXFMT_R5G6B5, false},
                 {false, GFXUSAGE_QUERY_POSTPIXELSHADER_BLENDING, GFXFMT_X8R8G8B8, true},
                 {false, GFXUSAGE_QUERY_WRAPANDMIP, GFXFMT_A8R8G8B8, true},
                 {true, GFXUSAGE_QUERY_WRAPANDMIP, GFXFMT_X8R8G8B8, true},
                 {true, 0, GFXFMT_A8R8G8B8, false},
                 {true, 0, GFXFMT_A4R4G4B4, true},
                 {true, 0, GFXFMT_R5G6B5, true},
                 {true, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, true}};
    for (const Case& c : cases)
    {
        // Options are handed over when the system is created, so each case needs its own. No
        // device is made, as the format check belongs to the system.
        GfxSystemOptions o;
        o.only16BitTextures = c.only16;
        auto sys = CreateSoftwareGfxSystem(o);
        // Comparing with GFX_OK first turns the answer into yes or no, so the test does not depend
        // on which error code a refusal carries.
        EXPECT_EQ(sys->CheckDeviceFormat(c.usage, GFXRTYPE_TEXTURE, c.fmt) == GFX_OK, c.ok)
            << c.fmt << " usage " << c.usage << " only16 " << c.only16;
    }
}

GFX_PIXEL_TEST(GfxDevice, SixteenBitTexturesAreStoredNativelyAndSampledWidened)
{
    // Full channels widen to 0xFF, and a format without alpha reads as opaque. In 0x7C1F the top
    // bit is clear, so alpha is 0 while red and blue are full. In 0x8F0F the alpha digit 8 becomes
    // 0x88, as four bits widen by repeating themselves.
    struct Case
    {
        GfxFormat fmt;
        uint16_t texel;
        uint32_t sampled;
    } cases[] = {{GFXFMT_R5G6B5, 0xF800, 0xFFFF0000},
                 {GFXFMT_A1R5G5B5, 0x7C1F, 0x00FF00FF},
                 {GFXFMT_X1R5G5B5, 0x03E0, 0xFF00FF00},
                 {GFXFMT_A4R4G4B4, 0x8F0F, 0x88FF00FF},
                 {GFXFMT_X4R4G4B4, 0x0FF0, 0xFFFFFF00}};
    std::shared_ptr<IGfxTexture> rt;
    // The target stores alpha, so the widened alpha of each texel can be read back along with its
    // colour.
    ASSERT_EQ(device->CreateTexture(2, 2, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &rt),
              GFX_OK);
    std::shared_ptr<IGfxSurface> rts;
    rt->GetSurfaceLevel(0, &rts);
    for (const Case& c : cases)
    {
        std::shared_ptr<IGfxTexture> t;
        ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, c.fmt, GFXPOOL_MANAGED, &t), GFX_OK);
        GfxLockedRect lr;
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), GFX_OK);
        // Two bytes are the whole 1 x 1 texture: a lock exposes the 16-bit form in which it is
        // stored, not a widened copy.
        std::memcpy(lr.pBits, &c.texel, 2);
        t->UnlockRect(0);
        device->SetRenderTarget(0, rts);
        // Changing the render target does not touch the fixture's size, so it is set by hand to
        // match the 2 x 2 surface before the 2D setup.
        width = height = 2;
        device->BeginScene();
        Begin2d();
        device->SetTexture(0, t);
        // Passes the texel's alpha through on its own. The white vertex colour leaves the other
        // channels as sampled.
        device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
        Quad2d(0, 0, 2, 2, 0xFFFFFFFF);
        device->EndScene();
        EXPECT_EQ(ReadTarget(rts)[0], c.sampled) << "format " << c.fmt;
    }
}

GFX_PIXEL_TEST(GfxDevice, RenderTargetsAreDrawnIntoAndReadBackButNeverLocked)
{
    std::shared_ptr<IGfxTexture> rt;
    ASSERT_EQ(device->CreateTexture(8, 4, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &rt),
              GFX_OK);
    GfxLockedRect lr;
    EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), GFXERR_INVALIDCALL);
    std::shared_ptr<IGfxSurface> saved, rts;
    ASSERT_EQ(device->GetRenderTarget(0, &saved), GFX_OK);
    rt->GetSurfaceLevel(0, &rts);
    ASSERT_EQ(device->SetRenderTarget(0, rts), GFX_OK);
    GfxViewport vp;
    device->GetViewport(&vp);
    // The viewport was never set here: choosing a render target resets it to the whole of that
    // target.
    EXPECT_EQ(vp.Width, 8u);
    EXPECT_EQ(vp.Height, 4u);
    std::shared_ptr<IGfxSurface> depth;
    // The depth surface is larger than the 8 x 4 target, and that is accepted.
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, GFXFMT_D32, 0, 0, true, &depth), GFX_OK);
    EXPECT_EQ(device->SetDepthStencilSurface(depth), GFX_OK);
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0x11223344, 1, 0);
    device->EndScene();
    // Index 31 is the last pixel of 8 x 4, so the clear reached the far corner.
    EXPECT_EQ(ReadTarget(rts)[31], 0x11223344u);
    device->SetRenderTarget(0, saved);
    EXPECT_EQ(ReadBackBuffer()[0], 0u); // the back buffer was left alone
    // The drawn texture is then sampled like any other.
    device->BeginScene();
    Begin2d();
    device->SetTexture(0, rt);
    // The quad is the same size as the texture, so each texel lands on one pixel, and the white
    // vertex colour leaves it unchanged.
    Quad2d(0, 0, 8, 4, 0xFFFFFFFF);
    device->EndScene();
    EXPECT_EQ(ReadBackBuffer()[0], 0x11223344u);
    EXPECT_EQ(device->CreateDepthStencilSurface(16, 16, GFXFMT_D16, 4, 0, true, &depth), GFXERR_NOTAVAILABLE);
}

GFX_PIXEL_TEST(GfxDevice, LossAndResetRestoreDefaultsAndWaitForDefaultPoolRelease)
{
    std::shared_ptr<IGfxTexture> managed, rt;
    managed = MakeTexture(1, 1, {0xFF00FF00});
    ASSERT_EQ(device->CreateTexture(4, 4, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &rt),
              GFX_OK);
    device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFFFFFFFF, 1, 0);
    device->EndScene();

    // From here the order matters: scenes and presents fail while the device is lost, and the
    // cooperative level answers that it is waiting for a reset. A reset refused because of a held
    // resource can be tried again once that resource is gone.
    device->SimulateDeviceLoss();
    EXPECT_EQ(device->BeginScene(), GFXERR_DEVICELOST);
    EXPECT_EQ(device->Present(), GFXERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICENOTRESET);
    EXPECT_EQ(device->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1, 0), GFX_OK); // accepted, does nothing
    GfxPresentParameters pp;
    pp.BackBufferWidth = pp.BackBufferHeight = 32;
    pp.EnableAutoDepthStencil = false;
    EXPECT_EQ(device->Reset(pp), GFXERR_INVALIDCALL); // the render target is still held
    // This is the last reference to the default-pool texture. The managed one may stay alive
    // across the reset.
    rt.reset();
    ASSERT_EQ(device->Reset(pp), GFX_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), GFX_OK);
    uint32_t cull = 0;
    device->GetRenderState(GFXRS_CULLMODE, &cull);
    // The mode was set to none before the loss, so counter-clockwise here shows that the reset put
    // the default back.
    EXPECT_EQ(cull, uint32_t(GFXCULL_CCW));
    // The old buffer was cleared to white, so a zero cannot be left over from it.
    EXPECT_EQ(ReadBackBuffer()[0], 0u); // the new back buffer starts empty
    ASSERT_EQ(device->BeginScene(), GFX_OK);
    Begin2d();
    device->SetTexture(0, managed); // managed textures survive the reset
    Quad2d(0, 0, 4, 4, 0xFFFFFFFF);
    device->EndScene();
    EXPECT_EQ(ReadBackBuffer()[0], 0xFF00FF00u);
}

GFX_PIXEL_TEST(GfxDevice, CursorIsCompositedAtPresentButNeverInTheBackBuffer)
{
    auto cursorTex = MakeTexture(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0x00000000});
    std::shared_ptr<IGfxSurface> cursor;
    cursorTex->GetSurfaceLevel(0, &cursor);
    EXPECT_EQ(device->SetCursorProperties(5, 5, cursor), GFXERR_INVALIDCALL); // hot spot outside the image
    // The hot spot is the image pixel that lies on the cursor position. With (1, 1) at position
    // (10, 10) the 2 x 2 image covers 9 to 10 both ways: (9, 9) shows its red first texel, (10,
    // 10) its transparent last one, and (12, 12) is outside.
    ASSERT_EQ(device->SetCursorProperties(1, 1, cursor), GFX_OK);
    device->SetCursorPosition(10, 10, 0);
    // The return value is the visibility before the call, and the cursor started hidden.
    EXPECT_FALSE(device->ShowCursor(true));
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF0000FF, 1, 0);
    device->EndScene();
    ASSERT_EQ(device->Present(), GFX_OK);
    EXPECT_EQ(presenter->Pixel(9, 9) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(presenter->Pixel(10, 10) & 0xFFFFFF, 0x0000FFu); // transparent corner
    EXPECT_EQ(presenter->Pixel(12, 12) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(ReadBackBuffer()[9 * 32 + 9], 0xFF0000FFu);
}

// A cursor over the frame's edge: the presented frame has it blended where it lies on the frame and the
// back buffer's own pixels everywhere else, and the back buffer is left exactly as it was drawn.
GFX_PIXEL_TEST(GfxDevice, ACursorOverTheEdgeLeavesTheBackBufferAsDrawn)
{
    auto cursorTex = MakeTexture(4, 4, std::vector<uint32_t>(16, 0x80FF0000u));
    std::shared_ptr<IGfxSurface> cursor;
    cursorTex->GetSurfaceLevel(0, &cursor);
    ASSERT_EQ(device->SetCursorProperties(0, 0, cursor), GFX_OK);
    // The 4 x 4 image would reach x = 33 and y = 32, so 2 columns and 3 rows of it, six pixels,
    // lie on the 32 x 32 frame.
    device->SetCursorPosition(30, 29, 0);
    device->ShowCursor(true);
    device->BeginScene();
    // Neither clear colour is opaque. Pixels away from the cursor are compared whole, so the
    // presented frame has to keep their alpha as well.
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0x400000FFu, 1, 0);
    const GfxRect band = {0, 28, 32, 32};
    device->Clear(1, &band, GFXCLEAR_TARGET, 0x2000FF00u, 1, 0);
    device->EndScene();
    const std::vector<uint32_t> drawn = ReadBackBuffer();
    ASSERT_EQ(device->Present(), GFX_OK);
    EXPECT_EQ(ReadBackBuffer(), drawn);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
        {
            const uint32_t d = drawn[y * 32 + x];
            // No upper bound is needed, since the loops end at the frame's edge before the image
            // does.
            if (x >= 30 && y >= 29)
            {
                // Half red over the pixel, opaque.
                const uint32_t g = (d >> 8) & 0xFF, b = d & 0xFF;
                const auto half = [](uint32_t s, uint32_t c)
                {
                    // The weights are the cursor's alpha 128 and 255 - 128 = 127, and the shifts
                    // divide by 255 with rounding. Over 0x2000FF00, red is 255 * 128 + 128 =
                    // 32768, which gives 0x80, and green is 255 * 127 + 128 = 32513, which gives
                    // 0x7F, so the pixel is 0xFF807F00.
                    const uint32_t v = s * 128 + c * 127 + 128;
                    return ((v + (v >> 8)) >> 8) & 0xFF;
                };
                EXPECT_EQ(presenter->Pixel(x, y),
                          0xFF000000u | (half(0xFF, (d >> 16) & 0xFF) << 16) | (half(0, g) << 8) | half(0, b))
                    << x << "," << y;
            }
            else
                EXPECT_EQ(presenter->Pixel(x, y), d) << x << "," << y;
        }
}

// Frames nobody looks at are not rasterised: the back buffer and the presented frame keep the last frame
// drawn, while render-target textures (which the game reads back) are still drawn.
GFX_PIXEL_TEST(GfxDevice, WithBackBufferDrawingOffOnlyRenderTargetsAreDrawn)
{
    // The switch for back-buffer drawing is reached through the concrete class, so the test needs
    // a software device behind the interface.
    auto* soft = dynamic_cast<SoftDevice*>(device.get());
    ASSERT_NE(soft, nullptr);
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF0000FF, 1, 0);
    device->EndScene();
    ASSERT_EQ(device->Present(), GFX_OK);
    const uint32_t presented = presenter->FrameCount();

    soft->SetBackBufferDrawing(false);
    std::shared_ptr<IGfxTexture> rt;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &rt),
              GFX_OK);
    std::shared_ptr<IGfxSurface> back, rts;
    ASSERT_EQ(device->GetRenderTarget(0, &back), GFX_OK);
    rt->GetSurfaceLevel(0, &rts);
    ASSERT_EQ(device->BeginScene(), GFX_OK);
    device->SetRenderTarget(0, rts);
    EXPECT_EQ(device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF00FF00, 1, 0), GFX_OK);
    width = height = 4;
    Begin2d();
    // Covers a quarter of the 4 x 4 target, so pixel 0 shows the quad and pixel 15 still shows the
    // clear. Both kinds of drawing are thus checked with the switch off.
    Quad2d(0, 0, 2, 2, 0xFFFF0000);
    device->SetRenderTarget(0, back);
    width = height = 32;
    // Callers get the same success code as when the drawing is done, so a game need not know that
    // its frame is skipped.
    EXPECT_EQ(device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFFFFFFFF, 1, 0), GFX_OK);
    Begin2d();
    Quad2d(0, 0, 8, 8, 0xFFFF0000);
    device->EndScene();
    EXPECT_EQ(device->Present(), GFX_OK);
    EXPECT_EQ(ReadTarget(rts)[0], 0xFFFF0000u);
    EXPECT_EQ(ReadTarget(rts)[15], 0xFF00FF00u);
    EXPECT_EQ(ReadBackBuffer()[0], 0xFF0000FFu);
    // Present returned success but handed over no frame, so the count has not moved.
    EXPECT_EQ(presenter->FrameCount(), presented);
    // A call the device refuses is still refused.
    EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 0, nullptr, 0), GFXERR_INVALIDCALL);

    soft->SetBackBufferDrawing(true);
    // There is no clear in this scene: the quad is drawn straight over the old blue frame, and
    // pixel 0 turning red shows that drawing is back.
    device->BeginScene();
    Begin2d();
    Quad2d(0, 0, 8, 8, 0xFFFF0000);
    device->EndScene();
    ASSERT_EQ(device->Present(), GFX_OK);
    EXPECT_EQ(ReadBackBuffer()[0], 0xFFFF0000u);
    EXPECT_EQ(presenter->Pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(presenter->FrameCount(), presented + 1);
}

GFX_PIXEL_TEST(GfxDevice, HeadlessFrameSavesAsPng)
{
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF336699, 1, 0);
    device->EndScene();
    ASSERT_EQ(device->Present(), GFX_OK);
    EXPECT_EQ(presenter->FrameCount(), 1u);
    // mkstemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/gfxpngXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The descriptor is not needed further. The file has served to reserve a unique name, and
    // SavePng is given the path.
    close(fd);
    ASSERT_TRUE(presenter->SavePng(path));
    std::ifstream in(path, std::ios::binary);
    std::string head(8, '\0');
    in.read(&head[0], 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
    std::remove(path);
    EXPECT_FALSE(HeadlessPresenter().SavePng(path)); // nothing presented yet
}

TEST_F(GfxDevice, CubeFacesLockSeparately)
{
    std::shared_ptr<IGfxCubeTexture> cube;
    ASSERT_EQ(device->CreateCubeTexture(128, 1, 0, GFXFMT_X8R8G8B8, GFXPOOL_MANAGED, &cube), GFX_OK);
    GfxSurfaceDesc d;
    ASSERT_EQ(cube->GetLevelDesc(0, &d), GFX_OK);
    EXPECT_EQ(d.Width, 128u);
    for (uint32_t face = 0; face < 6; ++face)
    {
        GfxLockedRect lr;
        ASSERT_EQ(cube->LockRect(face, 0, &lr, nullptr, 0), GFX_OK);
        // Each face gets its own number in its first texel. Face 3 is read back after 4 and 5 were
        // written, so faces that shared memory would show a later number.
        static_cast<uint32_t*>(lr.pBits)[0] = face;
        EXPECT_EQ(cube->UnlockRect(face, 0), GFX_OK);
    }
    GfxLockedRect lr;
    // The faces are numbered 0 to 5, so 6 is the first one out of range.
    EXPECT_EQ(cube->LockRect(6, 0, &lr, nullptr, 0), GFXERR_INVALIDCALL);
    ASSERT_EQ(cube->LockRect(3, 0, &lr, nullptr, GFXLOCK_READONLY), GFX_OK);
    EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[0], 3u);
    EXPECT_EQ(device->SetTexture(0, cube), GFX_OK);
}

// Draws made before a texture changes, is drawn into or is released within one scene show it as it was
// when they were made, however many threads draw them.
GFX_PIXEL_TEST(GfxDevice, DrawsSeeTexturesAsTheyWereWhenMade)
{
    MakeDevice(32, 32);
    auto tex = MakeTexture(1, 1, {0xFFFF0000u});
    std::shared_ptr<IGfxTexture> rt;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &rt),
              GFX_OK);
    std::shared_ptr<IGfxSurface> rtSurface, backBuffer;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &rtSurface), GFX_OK);
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), GFX_OK);
    device->BeginScene();
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000u, 1, 0);
    Begin2d();
    device->SetTexture(0, tex);
    Quad2d(0, 0, 32, 8, 0xFFFFFFFF); // red
    GfxLockedRect lr;
    // The red quad is already recorded and the scene is still open. The lock must either wait for
    // that draw or leave it the old texel, otherwise the top band would turn green.
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), GFX_OK);
    *static_cast<uint32_t*>(lr.pBits) = 0xFF00FF00u;
    ASSERT_EQ(tex->UnlockRect(0), GFX_OK);
    Quad2d(0, 8, 32, 16, 0xFFFFFFFF); // green
    // Into the render target, then sampled from it.
    ASSERT_EQ(device->SetRenderTarget(0, rtSurface), GFX_OK);
    // The target's content comes from a clear and not a draw, so the quad that samples it has to
    // come after clears in the recorded order too.
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF0000FFu, 1, 0);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), GFX_OK);
    Begin2d();
    device->SetTexture(0, rt);
    Quad2d(0, 16, 32, 24, 0xFFFFFFFF); // blue
    // A texture the caller lets go of right after its draw.
    auto gone = MakeTexture(1, 1, {0xFFFFFF00u});
    device->SetTexture(0, gone);
    Quad2d(0, 24, 32, 32, 0xFFFFFFFF); // yellow
    // Clearing the stage drops the device's binding and the reset drops the caller's reference, so
    // the recorded draw has to keep the texels alive itself.
    device->SetTexture(0, nullptr);
    gone.reset();
    device->EndScene();
    auto px = ReadBackBuffer();
    // Rows 3, 11, 19 and 27 each lie inside one of the four bands of 8 rows, away from the edges
    // between them.
    EXPECT_EQ(At(px, 5, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(At(px, 5, 11) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(At(px, 5, 19) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(At(px, 5, 27) & 0xFFFFFF, 0xFFFF00u);
}

TEST_F(GfxDevice, TransformsReadBackExactly)
{
    GfxMatrix m = Projection2d(800, 600);
    // 0.1 has no exact binary form, so a round trip through another precision or a recalculation
    // could change its bits, and the byte comparison below would notice.
    m.m[1][2] = 0.1f;
    ASSERT_EQ(device->SetTransform(GFXTS_VIEW, m), GFX_OK);
    GfxMatrix got;
    ASSERT_EQ(device->GetTransform(GFXTS_VIEW, &got), GFX_OK);
    EXPECT_EQ(std::memcmp(&got, &m, sizeof(m)), 0);
    // A transform number the device does not know is refused, even though the matrix itself is
    // valid.
    EXPECT_EQ(device->SetTransform(17, m), GFXERR_INVALIDCALL);
}

} // namespace
} // namespace gfxtest
} // namespace TS50
