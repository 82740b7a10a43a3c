// Perspective meshes (shared corners, clipping, culling, depth, blending, lighting, textures) through the
// fast pipeline and loops against the plain per-triangle path and per-pixel loops: the same bytes, always.

#include "gfxtestutil.h"
#include "platform/graphics/softnearfirst.h"

#include <algorithm>
#include <cmath>

namespace TS50
{
namespace gfxtest
{
namespace
{

constexpr uint32_t kW = 160, kH = 120;

enum class Shape
{
    List,
    IndexedList,
    Strips,
    Fan
};

struct MeshCase
{
    const char* what;
    Shape shape = Shape::IndexedList;
    uint32_t cull = GFXCULL_CW;
    bool blend = true;
    bool texture = false;
    bool twoStages = false; // a second stage: every pixel through the general loop
    bool lit = false;
    bool flat = false;
    bool clipping = true;
    bool opaqueColours = false;
    GfxFormat depth = GFXFMT_D16; // the renderer's depth buffer
    float nearest = 0.9f;         // the mesh's distance from the eye at its closest
    uint32_t fill = GFXFILL_SOLID;
    // The first mesh drawn again in other colours, a hair farther: depths within one step of a 16-bit
    // buffer, or equal.
    bool twice = false;
    bool badCoordinates =
        false;     // texture coordinates that are no numbers at some corners drop their triangles
    int grid = 14; // quads a side: at 60 most triangles cover a pixel or two, rows of one or two pixels
};

struct LitVertex
{
    float x, y, z, nx, ny, nz, u, v;
};

uint32_t Scramble(uint32_t i)
{
    i ^= i >> 16;
    i *= 0x7FEB352Du;
    i ^= i >> 15;
    i *= 0x846CA68Bu;
    return i ^ (i >> 16);
}

// Row vectors: clip = (x, y, z, 1) * M with w = z, depth 0 at the near plane and 1 at the far one.
GfxMatrix Perspective(float n, float f, float aspect)
{
    GfxMatrix m{};
    m.m[0][0] = 1.4f;
    m.m[1][1] = 1.4f * aspect;
    m.m[2][2] = f / (f - n);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -n * f / (f - n);
    return m;
}

GfxMatrix Turned(float yaw, float pitch, float tx, float ty, float tz)
{
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    GfxMatrix m = GfxMatrix::Identity();
    // yaw about y, then pitch about x
    m.m[0][0] = cy;
    m.m[0][1] = sy * sp;
    m.m[0][2] = -sy * cp;
    m.m[1][1] = cp;
    m.m[1][2] = sp;
    m.m[2][0] = sy;
    m.m[2][1] = -cy * sp;
    m.m[2][2] = cy * cp;
    m.m[3][0] = tx;
    m.m[3][1] = ty;
    m.m[3][2] = tz;
    return m;
}

// Expects a frame to be another byte for byte, naming the first pixel that is not (on a target `width`
// wide); answers how many pixels of the expected frame drawnAt(index, pixel) counts as drawn on.
template <class DrawnAt>
size_t ExpectSameFrame(const std::vector<uint32_t>& expected, const std::vector<uint32_t>& actual,
                       uint32_t width, DrawnAt drawnAt)
{
    EXPECT_EQ(actual.size(), expected.size());
    size_t differing = 0, first = 0, drawn = 0;
    for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
    {
        if (actual[i] != expected[i] && differing++ == 0)
            first = i;
        drawn += drawnAt(i, expected[i]) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "first at x " << first % width << ", y " << first / width;
    return drawn;
}

class GfxMesh : public GfxFixture
{
protected:
    void SetUp() override {}

    // Alpha over (or no blending), the texture modulated by the diffuse colour and alpha, filtered.
    void ModulateAndBlend(bool blend)
    {
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, blend ? 1 : 0);
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
        device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_MODULATE);
        device->SetTextureStageState(0, GFXTSS_ALPHAARG2, GFXTA_DIFFUSE);
        for (uint32_t st : {GFXSAMP_MINFILTER, GFXSAMP_MAGFILTER})
            device->SetSamplerState(0, st, GFXTEXF_LINEAR);
    }

    // A wavy grid of n x n quads, 2.4 wide, with corners in varied colours and alphas.
    static void Grid(int n, float wave, bool opaque, bool bad, uint32_t seed,
                     std::vector<ColorVertex>* vertices, std::vector<LitVertex>* lit,
                     std::vector<uint16_t>* indices)
    {
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
            {
                const float fx = float(x) / float(n), fy = float(y) / float(n);
                const float px = fx * 2.4f - 1.2f, py = fy * 1.8f - 0.9f;
                const float pz = wave * std::sin(fx * 7.1f) * std::cos(fy * 5.3f);
                uint32_t colour = Scramble(uint32_t(y * 131 + x) + seed);
                if (opaque)
                    colour |= 0xFF000000u;
                else if (colour >> 24 < 0x20)
                    colour |= 0x20000000u;
                vertices->push_back({px, py, pz, colour, fx * 1.7f - 0.2f, fy * 1.3f});
                if (bad && (x * 7 + y) % 11 == 0)
                    vertices->back().u = std::nanf("");
                if (bad && (x + y * 5) % 13 == 0)
                    vertices->back().v = HUGE_VALF;
                const float nx = -wave * 7.1f * std::cos(fx * 7.1f), ny = wave * 5.3f * std::sin(fy * 5.3f);
                const float len = std::sqrt(nx * nx + ny * ny + 1.0f);
                lit->push_back({px, py, pz, nx / len, ny / len, -1.0f / len, fx, fy});
            }
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                const uint16_t a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                               d = uint16_t(c + 1);
                // The second half of the grid winds the other way, so either cull mode drops some.
                const uint16_t one[6] = {a, b, d, a, d, c}, other[6] = {a, d, b, a, c, d};
                indices->insert(indices->end(), x < n / 2 ? one : other, (x < n / 2 ? one : other) + 6);
            }
    }

    template <typename V>
    void DrawShape(const MeshCase& c, int n, const std::vector<V>& v, const std::vector<uint16_t>& idx)
    {
        const uint32_t stride = sizeof(V);
        switch (c.shape)
        {
        case Shape::List:
        {
            std::vector<V> expanded;
            for (uint16_t i : idx)
                expanded.push_back(v[i]);
            EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, uint32_t(idx.size() / 3), expanded.data(),
                                              stride),
                      GFX_OK);
            break;
        }
        case Shape::IndexedList:
        {
            // Three unused vertices first, beyond any clipping plane: only [3, end) belongs to the draw.
            std::vector<V> shifted(3, v[0]);
            for (V& s : shifted)
                s.x = s.y = s.z = std::nanf("");
            shifted.insert(shifted.end(), v.begin(), v.end());
            std::vector<uint16_t> moved;
            for (uint16_t i : idx)
                moved.push_back(uint16_t(i + 3));
            EXPECT_EQ(device->DrawIndexedPrimitiveUP(GFXPT_TRIANGLELIST, 3, uint32_t(v.size()),
                                                     uint32_t(idx.size() / 3), moved.data(), GFXFMT_INDEX16,
                                                     shifted.data(), stride),
                      GFX_OK);
            break;
        }
        case Shape::Strips:
            for (int y = 0; y < n; ++y)
            {
                std::vector<V> strip;
                for (int x = 0; x <= n; ++x)
                {
                    strip.push_back(v[size_t(y * (n + 1) + x)]);
                    strip.push_back(v[size_t((y + 1) * (n + 1) + x)]);
                }
                EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, uint32_t(2 * n), strip.data(), stride),
                          GFX_OK);
            }
            break;
        case Shape::Fan:
        {
            // The grid's middle vertex, then its boundary once round.
            std::vector<V> fan{v[size_t((n / 2) * (n + 1) + n / 2)]};
            for (int x = 0; x <= n; ++x)
                fan.push_back(v[size_t(x)]);
            for (int y = 1; y <= n; ++y)
                fan.push_back(v[size_t(y * (n + 1) + n)]);
            for (int x = n - 1; x >= 0; --x)
                fan.push_back(v[size_t(n * (n + 1) + x)]);
            for (int y = n - 1; y >= 0; --y)
                fan.push_back(v[size_t(y * (n + 1))]);
            EXPECT_EQ(
                device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, uint32_t(fan.size() - 2), fan.data(), stride),
                GFX_OK);
            break;
        }
        }
    }

    // The case's meshes on a varied background; with more than two, small ones in rows and columns.
    std::vector<uint32_t> Render(const MeshCase& c, bool plain, uint32_t w = kW, uint32_t h = kH,
                                 int meshes = 2)
    {
        GfxSystemOptions options;
        options.plainRasterLoops = plain;
        MakeDevice(w, h, true, c.depth, options);
        std::vector<uint32_t> background(w * h), texels(32 * 32);
        for (uint32_t i = 0; i < background.size(); ++i)
            background[i] = Scramble(i) | 0xFF000000u;
        for (uint32_t i = 0; i < texels.size(); ++i)
            texels[i] = Scramble(i + 77777u);
        auto bg = MakeTexture(w, h, background);
        auto tex = MakeTexture(32, 32, texels);
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        Begin2d();
        device->SetTexture(0, bg);
        Quad2d(0, 0, float(w), float(h), 0xFFFFFFFF);

        device->SetRenderState(GFXRS_ZENABLE, 1);
        device->SetRenderState(GFXRS_ZWRITEENABLE, 1);
        device->SetRenderState(GFXRS_CLIPPING, c.clipping ? 1 : 0);
        device->SetRenderState(GFXRS_CULLMODE, c.cull);
        device->SetRenderState(GFXRS_FILLMODE, c.fill);
        device->SetRenderState(GFXRS_SHADEMODE, c.flat ? GFXSHADE_FLAT : GFXSHADE_GOURAUD);
        ModulateAndBlend(c.blend);
        device->SetTexture(0, c.texture ? tex : nullptr);
        if (c.twoStages)
        {
            device->SetRenderState(GFXRS_TEXTUREFACTOR, 0xC08040FFu);
            device->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_MODULATE);
            device->SetTextureStageState(1, GFXTSS_COLORARG1, GFXTA_TFACTOR);
            device->SetTextureStageState(1, GFXTSS_COLORARG2, GFXTA_CURRENT);
        }
        device->SetRenderState(GFXRS_LIGHTING, c.lit ? 1 : 0);
        if (c.lit)
        {
            GfxLight light;
            light.Diffuse = {0.9f, 0.7f, 0.5f, 1};
            light.Ambient = {0.1f, 0.2f, 0.3f, 1};
            light.Direction = {0.3f, -0.5f, 0.8f};
            device->SetLight(0, light);
            device->LightEnable(0, true);
            GfxMaterial material;
            // Halves: lit colours land exactly between two bytes.
            material.Diffuse = {0.5f, 0.5f, 0.25f, 0.5f};
            material.Ambient = {0.5f, 0.5f, 0.5f, 1};
            device->SetMaterial(material);
            device->SetRenderState(GFXRS_AMBIENT, 0xFF402010u);
        }
        device->SetTransform(GFXTS_VIEW, GfxMatrix::Identity());
        device->SetTransform(GFXTS_PROJECTION, Perspective(0.5f, 40.0f, float(w) / float(h)));

        // Two meshes crossing each other in depth; the first reaches towards the eye past the near plane
        // (or, without clipping, towards w = 0).
        const int n = c.grid;
        for (int pass = 0; pass < meshes + (c.twice ? 1 : 0); ++pass)
        {
            const int mesh = pass < meshes ? pass : 0;
            const float again = pass < meshes ? 1.1f : 1.1001f;
            std::vector<ColorVertex> vertices;
            std::vector<LitVertex> lit;
            std::vector<uint16_t> indices;
            Grid(n, mesh == 0 ? 0.35f : 0.2f, c.opaqueColours, c.badCoordinates, uint32_t(pass) * 5000u,
                 &vertices, &lit, &indices);
            if (meshes > 2)
                device->SetTransform(GFXTS_WORLD,
                                     Turned(0.5f * float(mesh), 0.3f, float(mesh % 4) * 2.4f - 3.6f,
                                            float(mesh / 4) * 2.2f - 2.2f, 6.0f + 0.1f * float(mesh)));
            else
                device->SetTransform(GFXTS_WORLD, mesh == 0
                                                      ? Turned(0.9f, 0.35f, -0.1f, 0.05f, c.nearest + again)
                                                      : Turned(-0.4f, -0.2f, 0.3f, -0.1f, 2.6f));
            if (c.lit)
            {
                device->SetFVF(GFXFVF_MESH);
                DrawShape(c, n, lit, indices);
            }
            else
            {
                device->SetFVF(GFXFVF_COLORED);
                DrawShape(c, n, vertices, indices);
            }
        }
        device->EndScene();
        return ReadBackBuffer();
    }
};

const MeshCase kMeshCases[] = {
    {"coloured, translucent, culled one way"},
    {"culled the other way", Shape::IndexedList, GFXCULL_CCW},
    {"not culled", Shape::IndexedList, GFXCULL_NONE},
    {"opaque copy", Shape::IndexedList, GFXCULL_CW, false},
    {"textured in perspective", Shape::IndexedList, GFXCULL_CW, true, true},
    {"textured, two stages", Shape::IndexedList, GFXCULL_NONE, true, true, true},
    {"untextured, two stages", Shape::IndexedList, GFXCULL_NONE, true, false, true},
    {"lit, colours between bytes", Shape::IndexedList, GFXCULL_NONE, true, false, false, true},
    {"lit and textured", Shape::IndexedList, GFXCULL_CW, true, true, false, true},
    {"flat shaded", Shape::IndexedList, GFXCULL_NONE, true, false, false, false, true},
    {"flat shaded strips", Shape::Strips, GFXCULL_NONE, true, false, false, false, true},
    {"without clipping, towards w = 0", Shape::IndexedList, GFXCULL_NONE, true, false, false, false, false,
     false, false, GFXFMT_D32, -0.6f},
    {"clipped at the near plane", Shape::IndexedList, GFXCULL_NONE, true, true, false, false, false, true,
     false, GFXFMT_D16, 0.2f},
    {"a 32-bit depth buffer", Shape::IndexedList, GFXCULL_CW, true, false, false, false, false, true, false,
     GFXFMT_D32},
    {"opaque colours", Shape::IndexedList, GFXCULL_CW, true, false, false, false, false, true, true},
    {"an unindexed list", Shape::List},
    {"texture coordinates that are no numbers, untextured", Shape::IndexedList, GFXCULL_NONE, true, false,
     false, false, false, true, false, GFXFMT_D16, 0.9f, GFXFILL_SOLID, false, true},
    {"texture coordinates that are no numbers, textured", Shape::IndexedList, GFXCULL_NONE, true, true, false,
     false, false, true, false, GFXFMT_D16, 0.9f, GFXFILL_SOLID, false, true},
    {"drawn twice over itself", Shape::IndexedList, GFXCULL_CW, true, false, false, false, false, true, false,
     GFXFMT_D16, 0.9f, GFXFILL_SOLID, true},
    {"drawn twice over itself, opaque", Shape::IndexedList, GFXCULL_CW, false, false, false, false, false,
     true, true, GFXFMT_D32, 0.9f, GFXFILL_SOLID, true},
    {"strips", Shape::Strips, GFXCULL_CCW},
    {"a fan", Shape::Fan, GFXCULL_NONE},
    {"a fan reaching past the near plane", Shape::Fan, GFXCULL_NONE, true, true, false, false, false, true,
     false, GFXFMT_D16, 0.2f},
    {"wireframe", Shape::IndexedList, GFXCULL_NONE, true, false, false, false, false, true, false, GFXFMT_D16,
     0.9f, GFXFILL_WIREFRAME},
    {"a fine mesh", Shape::IndexedList, GFXCULL_CW, true, false, false, false, false, true, false, GFXFMT_D16,
     0.9f, GFXFILL_SOLID, false, false, 60},
    {"a fine mesh, opaque, 32-bit depth", Shape::IndexedList, GFXCULL_NONE, false, false, false, false, false,
     true, true, GFXFMT_D32, 0.9f, GFXFILL_SOLID, false, false, 60},
    {"a fine mesh drawn twice over itself", Shape::IndexedList, GFXCULL_NONE, true, false, false, false,
     false, true, false, GFXFMT_D16, 0.9f, GFXFILL_SOLID, true, false, 60},
    {"a fine mesh towards w = 0", Shape::IndexedList, GFXCULL_NONE, true, false, false, false, false, false,
     false, GFXFMT_D16, -0.6f, GFXFILL_SOLID, false, false, 60},
    {"a fine textured mesh", Shape::IndexedList, GFXCULL_CW, true, true, false, false, false, true, false,
     GFXFMT_D16, 0.9f, GFXFILL_SOLID, false, false, 60},
};

GFX_PIXEL_TEST(GfxMesh, MeshesGiveThePlainPathsBytes)
{
    for (const MeshCase& c : kMeshCases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> plain = Render(c, true);
        const std::vector<uint32_t> fast = Render(c, false);
        ASSERT_EQ(fast.size(), plain.size());
        const size_t drawn = ExpectSameFrame(plain, fast, kW,
                                             [](size_t i, uint32_t px)
                                             { return px != (Scramble(uint32_t(i)) | 0xFF000000u); });
        // The fixture is only worth comparing where the meshes cover a good part of the target.
        EXPECT_GT(drawn, c.fill == GFXFILL_SOLID ? fast.size() / 5 : fast.size() / 50);
    }
}

// Screen-space triangles of a pixel or two whose corners' 1/w differ in sign or size by powers of ten, and
// quads whose 1/w crosses zero a hair off a column of pixel centres: colours divided by 1/w there leave any
// byte, and 32-bit integers too, in short spans and long ones.
GFX_PIXEL_TEST(GfxMesh, ExtremePerspectiveGivesThePlainPathsBytes)
{
    const float rhws[] = {1.0f, -1.0f, 1e-3f, 1e3f, 0.5f, -1e-6f, 2e-9f, 7.0f};
    std::vector<ScreenVertex> tris;
    for (uint32_t i = 0; i < 400; ++i)
    {
        const float x = float(i % 40) * 3.9f + 0.3f, y = float(i / 40) * 7.7f + 0.2f;
        const float dx[3] = {0, 2.6f, 0.7f + float(i % 3)}, dy[3] = {0, 1.3f, 5.9f};
        for (int k = 0; k < 3; ++k)
            tris.push_back({x + dx[k], y + dy[k], float(Scramble(i * 3 + k) % 1000) / 999.0f,
                            rhws[(i + k * (1 + i % 5)) % 8], Scramble(i * 7 + k) | 0x30000000u, 0, 0});
    }
    // 1/w from 1 at the left edge to a float step above -1 at the right: 2^-25 at the middle column, and
    // nearer zero row by row as the bottom left corner's 1/w falls a step below 1.
    const float nearlyMinusOne = -1.0f + 1.0f / 16777216.0f, nearlyOne = 1.0f - 1.0f / 16777216.0f;
    for (int wall = 0; wall < 6; ++wall)
    {
        const float left = float(wall % 3) * 52.0f + 2.0f, top = float(80 + (wall / 3) * 19);
        const float width = wall % 3 == 0 ? 10.0f : 40.0f, z0 = 0.25f, z1 = 0.75f;
        const uint32_t c0 = Scramble(uint32_t(wall)) | 0xFF0000FFu,
                       c1 = Scramble(uint32_t(wall) + 99u) & 0x7FFFFF00u;
        const ScreenVertex a{left, top, z0, 1.0f, c0, 0, 0},
            b{left + width, top, z1, nearlyMinusOne, c1, 0, 0},
            c{left + width, top + 17.0f, z1, nearlyMinusOne, c1, 0, 0},
            d{left, top + 17.0f, z0, nearlyOne, c0, 0, 0};
        tris.insert(tris.end(), {a, b, c, a, c, d});
    }
    for (GfxFormat depth : {GFXFMT_D16, GFXFMT_D32})
        for (bool blend : {true, false})
        {
            SCOPED_TRACE(std::string(depth == GFXFMT_D16 ? "16" : "32") + "-bit depth" +
                         (blend ? ", blended" : ""));
            std::vector<uint32_t> frames[2];
            for (bool plain : {true, false})
            {
                GfxSystemOptions options;
                options.plainRasterLoops = plain;
                MakeDevice(kW, kH, true, depth, options);
                device->BeginScene();
                device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF103050u, 1.0f, 0);
                device->SetRenderState(GFXRS_LIGHTING, 0);
                device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
                device->SetRenderState(GFXRS_ZENABLE, 1);
                device->SetRenderState(GFXRS_ZWRITEENABLE, 1);
                device->SetRenderState(GFXRS_ALPHABLENDENABLE, blend ? 1 : 0);
                device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
                device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
                device->SetTexture(0, nullptr);
                device->SetFVF(GFXFVF_TRANSFORMED);
                EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, uint32_t(tris.size() / 3), tris.data(),
                                                  sizeof(ScreenVertex)),
                          GFX_OK);
                device->EndScene();
                frames[plain ? 0 : 1] = ReadBackBuffer();
            }
            EXPECT_GT(ExpectSameFrame(frames[0], frames[1], kW,
                                      [](size_t, uint32_t px) { return px != 0xFF103050u; }),
                      frames[0].size() / 6);
        }
}

// Textured triangles in perspective with every sampler the textured spans take (point and linear, each
// addressing mode, sizes down to one texel and not powers of two, textures without alpha, the three alpha
// sources) and texture coordinates from inside the texture to far beyond any, with 1/w of every size:
// the same bytes as the plain loops, in spans of every length.
GFX_PIXEL_TEST(GfxMesh, TexturedPerspectiveGivesThePlainPathsBytes)
{
    const float rhws[] = {1.0f, 0.25f, 1e-3f, 3.0f, 0.5f, 1e-6f, 2e-9f, 7.0f};
    const float coords[] = {0.1f, 0.9f, -3.7f, 250.3f, 1e7f, -1e9f, 1e14f, 0.5f, 2.02f, -0.49f};
    std::vector<ScreenVertex> tris;
    for (uint32_t i = 0; i < 300; ++i)
    {
        // Small triangles, and every fifth one long and thin across the target.
        const bool wide = i % 5 == 0;
        const float x = wide ? 1.3f : float(i % 30) * 5.3f + 0.3f, y = float(i / 10) * 3.9f + 0.2f;
        const float dx[3] = {0, wide ? 150.0f : 4.6f, 0.7f + float(i % 3)},
                    dy[3] = {0, 1.3f, wide ? 3.1f : 5.9f};
        for (int k = 0; k < 3; ++k)
        {
            // Most triangles keep to a few repeats of the texture; some reach the far coordinates.
            const uint32_t r = Scramble(i * 3 + uint32_t(k));
            const bool far = i % 7 == 3;
            const float u = far ? coords[r % 10] : float(r % 1000) / 250.0f - 1.0f;
            const float v = far ? coords[(r >> 8) % 10] : float((r >> 10) % 1000) / 300.0f - 0.5f;
            tris.push_back({x + dx[k], y + dy[k], float(r % 1000) / 999.0f, rhws[(i + k * (1 + i % 5)) % 8],
                            Scramble(i * 7 + uint32_t(k)) | 0x30000000u, u, v});
        }
    }
    // White corners, as figures have them: the texel itself, but where 1/w comes near zero (every sixth
    // triangle has it so at all three corners).
    const float whiteRhws[] = {1.0f, 0.25f, 2e-9f, 1e-21f, 0.5f, 3.0f, 1e-19f};
    const float nearZero[] = {1e-21f, 3e-21f, 6e-21f};
    for (uint32_t i = 0; i < 60; ++i)
    {
        const float x = float(i % 12) * 13.1f + 0.6f, y = float(i / 12) * 23.3f + 1.7f;
        const float dx[3] = {0, 11.4f, 2.3f}, dy[3] = {0, 3.2f, 19.6f};
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t r = Scramble(i * 5 + uint32_t(k) + 9000u);
            const float rhw = i % 6 == 5 ? nearZero[k] : whiteRhws[(i + uint32_t(k) * 3) % 7];
            tris.push_back({x + dx[k], y + dy[k], float(r % 1000) / 999.0f, rhw, 0xFFFFFFFFu,
                            float(r % 1000) / 250.0f - 1.0f, float((r >> 10) % 1000) / 300.0f});
        }
    }
    // Magnification filter, addressing, size, alpha source, format; then the minification filter when
    // it is another, and the mip filter and level count of a texture with levels (the level of detail
    // then chooses the filter or the level, span by span).
    struct Sampler
    {
        uint32_t filter, address, size, alphaArg;
        GfxFormat format;
        uint32_t minFilter = 0, mipFilter = GFXTEXF_NONE, levels = 1;
    };
    const Sampler samplers[] = {
        {GFXTEXF_LINEAR, GFXTADDRESS_WRAP, 32, GFXTA_DIFFUSE, GFXFMT_A8R8G8B8},
        {GFXTEXF_LINEAR, GFXTADDRESS_MIRROR, 13, GFXTA_DIFFUSE, GFXFMT_A8R8G8B8},
        {GFXTEXF_LINEAR, GFXTADDRESS_CLAMP, 16, GFXTA_TEXTURE, GFXFMT_X8R8G8B8},
        {GFXTEXF_LINEAR, GFXTADDRESS_WRAP, 1, GFXTA_TFACTOR, GFXFMT_A8R8G8B8},
        {GFXTEXF_POINT, GFXTADDRESS_WRAP, 32, GFXTA_DIFFUSE, GFXFMT_A8R8G8B8},
        {GFXTEXF_POINT, GFXTADDRESS_MIRROR, 7, GFXTA_TFACTOR, GFXFMT_X8R8G8B8},
        {GFXTEXF_POINT, GFXTADDRESS_CLAMP, 16, GFXTA_TEXTURE, GFXFMT_A8R8G8B8},
        {GFXTEXF_POINT, GFXTADDRESS_WRAP, 16, GFXTA_DIFFUSE, GFXFMT_X8R8G8B8},
        {GFXTEXF_LINEAR, GFXTADDRESS_WRAP, 32, GFXTA_DIFFUSE, GFXFMT_A8R8G8B8, GFXTEXF_POINT},
        {GFXTEXF_POINT, GFXTADDRESS_MIRROR, 16, GFXTA_TEXTURE, GFXFMT_A8R8G8B8, GFXTEXF_LINEAR},
        {GFXTEXF_LINEAR, GFXTADDRESS_WRAP, 32, GFXTA_DIFFUSE, GFXFMT_A8R8G8B8, 0, GFXTEXF_POINT, 6},
        {GFXTEXF_POINT, GFXTADDRESS_CLAMP, 32, GFXTA_TEXTURE, GFXFMT_A8R8G8B8, 0, GFXTEXF_POINT, 6},
        {GFXTEXF_LINEAR, GFXTADDRESS_WRAP, 32, GFXTA_DIFFUSE, GFXFMT_A8R8G8B8, 0, GFXTEXF_NONE, 6},
    };
    for (const Sampler& sm : samplers)
        for (bool blend : {true, false})
        {
            SCOPED_TRACE(std::string(sm.filter == GFXTEXF_LINEAR ? "linear" : "point") + ", address " +
                         std::to_string(sm.address) + ", size " + std::to_string(sm.size) + ", alpha " +
                         std::to_string(sm.alphaArg) + ", min filter " + std::to_string(sm.minFilter) +
                         ", mip filter " + std::to_string(sm.mipFilter) + ", levels " +
                         std::to_string(sm.levels) + (blend ? ", blended" : ""));
            std::vector<uint32_t> frames[2];
            for (bool plain : {true, false})
            {
                GfxSystemOptions options;
                options.plainRasterLoops = plain;
                MakeDevice(kW, kH, true, GFXFMT_D32, options);
                std::vector<uint32_t> texels(sm.size * sm.size);
                for (uint32_t t = 0; t < texels.size(); ++t)
                    texels[t] = Scramble(t + 4242u);
                auto tex = MakeTexture(sm.size, sm.size, texels, sm.format, sm.levels);
                ASSERT_TRUE(tex);
                for (uint32_t l = 1; l < sm.levels; ++l)
                {
                    // Every level its own texels, so a level chosen wrongly shows.
                    GfxSurfaceDesc desc;
                    ASSERT_EQ(tex->GetLevelDesc(l, &desc), GFX_OK);
                    GfxLockedRect lr;
                    ASSERT_EQ(tex->LockRect(l, &lr, nullptr, 0), GFX_OK);
                    for (uint32_t ty = 0; ty < desc.Height; ++ty)
                        for (uint32_t tx = 0; tx < desc.Width; ++tx)
                            static_cast<uint32_t*>(lr.pBits)[ty * (lr.Pitch / 4) + tx] =
                                Scramble(l * 977u + ty * desc.Width + tx);
                    ASSERT_EQ(tex->UnlockRect(l), GFX_OK);
                }
                device->BeginScene();
                device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF103050u, 1.0f, 0);
                device->SetRenderState(GFXRS_LIGHTING, 0);
                device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
                device->SetRenderState(GFXRS_ZENABLE, 1);
                device->SetRenderState(GFXRS_ZWRITEENABLE, 1);
                device->SetRenderState(GFXRS_ALPHABLENDENABLE, blend ? 1 : 0);
                device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
                device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
                device->SetRenderState(GFXRS_TEXTUREFACTOR, 0x9A6633CCu);
                device->SetTexture(0, tex);
                device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
                if (sm.alphaArg == GFXTA_DIFFUSE)
                {
                    device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_MODULATE);
                    device->SetTextureStageState(0, GFXTSS_ALPHAARG2, GFXTA_DIFFUSE);
                }
                else
                {
                    device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
                    device->SetTextureStageState(0, GFXTSS_ALPHAARG1, sm.alphaArg);
                }
                device->SetSamplerState(0, GFXSAMP_MAGFILTER, sm.filter);
                device->SetSamplerState(0, GFXSAMP_MINFILTER, sm.minFilter ? sm.minFilter : sm.filter);
                device->SetSamplerState(0, GFXSAMP_MIPFILTER, sm.mipFilter);
                device->SetSamplerState(0, GFXSAMP_ADDRESSU, sm.address);
                device->SetSamplerState(0, GFXSAMP_ADDRESSV, sm.address);
                device->SetFVF(GFXFVF_TRANSFORMED);
                EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, uint32_t(tris.size() / 3), tris.data(),
                                                  sizeof(ScreenVertex)),
                          GFX_OK);
                device->EndScene();
                frames[plain ? 0 : 1] = ReadBackBuffer();
            }
            EXPECT_GT(ExpectSameFrame(frames[0], frames[1], kW,
                                      [](size_t, uint32_t px) { return px != 0xFF103050u; }),
                      frames[0].size() / 4);
        }
}

// Textured triangles in perspective on targets with and without alpha, over 16- and 32-bit depth written or
// only tested, drawn twice so that the second layer passes the depth test at some pixels of a span and fails
// at others, in spans of every length up to far past the span buffers (where rows are cut and each piece
// starts its attributes afresh): the same bytes and depths as the plain loops.
GFX_PIXEL_TEST(GfxMesh, TexturedSpansOverDepthGiveThePlainPathsBytes)
{
    constexpr uint32_t kWide = 700, kHigh = 40;
    std::vector<ScreenVertex> tris;
    for (uint32_t i = 0; i < 120; ++i)
    {
        // Mostly small triangles; every eighth one wide across the target, every eighth from the fourth
        // with rows from a few pixels to past the short rows that are drawn four at a time, every 29th a
        // pixel high.
        const bool wide = i % 8 == 0, medium = i % 8 == 4, flat = i % 29 == 5;
        const float x = wide ? 2.7f : float(i % 40) * 17.3f + 0.4f, y = float(i % 9) * 4.1f + 0.3f;
        const float dx[3] = {0,
                             wide     ? 690.0f
                             : medium ? 58.0f + float(i % 16)
                                      : 9.6f + float(i % 4),
                             1.7f + float(i % 3)},
                    dy[3] = {0, flat ? 0.6f : 2.3f, flat ? 1.1f : 6.9f + float(i % 5)};
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t r = Scramble(i * 3 + uint32_t(k) + 900u);
            tris.push_back({x + dx[k], y + dy[k], float(r % 1000) / 999.0f,
                            0.05f + float((r >> 4) % 100) / 40.0f,
                            Scramble(i * 11 + uint32_t(k)) | 0x20000000u, float(r % 997) / 97.0f - 3.0f,
                            float((r >> 12) % 991) / 113.0f - 2.0f});
        }
    }
    struct Case
    {
        GfxFormat depth;
        bool targetAlpha, zWrite, blend;
    };
    const Case cases[] = {
        {GFXFMT_D16, false, true, true}, {GFXFMT_D16, true, true, true},    {GFXFMT_D32, false, true, false},
        {GFXFMT_D32, true, false, true}, {GFXFMT_D16, false, false, false}, {GFXFMT_D32, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.depth == GFXFMT_D16 ? "16" : "32") + "-bit depth" +
                     (c.targetAlpha ? ", target with alpha" : "") + (c.zWrite ? ", written" : "") +
                     (c.blend ? ", blended" : ""));
        std::vector<uint32_t> frames[2];
        for (bool plain : {true, false})
        {
            GfxSystemOptions options;
            options.plainRasterLoops = plain;
            MakeDevice(kWide, kHigh, true, c.depth, options);
            std::vector<uint32_t> texels(16 * 16);
            for (uint32_t t = 0; t < texels.size(); ++t)
                texels[t] = Scramble(t + 5151u);
            auto tex = MakeTexture(16, 16, texels);
            ASSERT_TRUE(tex);
            std::shared_ptr<IGfxTexture> rt;
            std::shared_ptr<IGfxSurface> target = FrameTarget(c.targetAlpha, &rt);
            ASSERT_TRUE(target);
            device->BeginScene();
            device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0x80103050u, 0.8f, 0);
            device->SetRenderState(GFXRS_LIGHTING, 0);
            device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
            device->SetRenderState(GFXRS_ZENABLE, 1);
            device->SetRenderState(GFXRS_ZWRITEENABLE, c.zWrite ? 1 : 0);
            device->SetRenderState(GFXRS_ALPHABLENDENABLE, c.blend ? 1 : 0);
            device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
            device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
            device->SetTexture(0, tex);
            device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
            device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_MODULATE);
            device->SetTextureStageState(0, GFXTSS_ALPHAARG2, GFXTA_DIFFUSE);
            for (uint32_t st : {GFXSAMP_MINFILTER, GFXSAMP_MAGFILTER})
                device->SetSamplerState(0, st, GFXTEXF_LINEAR);
            device->SetFVF(GFXFVF_TRANSFORMED);
            // The layer again, nudged and in other colours: its depths now over, now under the first's.
            std::vector<ScreenVertex> again = tris;
            for (size_t k = 0; k < again.size(); ++k)
            {
                again[k].x += 0.37f;
                again[k].z = std::fmod(again[k].z + 0.31f, 1.0f);
                again[k].color = Scramble(uint32_t(k) + 31337u);
            }
            for (const auto* layer : {&tris, &again})
                EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, uint32_t(layer->size() / 3),
                                                  layer->data(), sizeof(ScreenVertex)),
                          GFX_OK);
            // Depth as it was left, shown by flat quads at one depth step after another.
            device->SetTexture(0, nullptr);
            device->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
            device->SetRenderState(GFXRS_ZWRITEENABLE, 0);
            for (int step = 0; step < 8; ++step)
            {
                const float z = 0.1f * float(step + 1), y0 = float(step * 5), y1 = y0 + 5.0f;
                const uint32_t colour = 0xFF000000u | Scramble(uint32_t(step));
                ScreenVertex q[4] = {{0, y0, z, 1, colour, 0, 0},
                                     {float(kWide), y0, z, 1, colour, 0, 0},
                                     {float(kWide), y1, z, 1, colour, 0, 0},
                                     {0, y1, z, 1, colour, 0, 0}};
                EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, q, sizeof(ScreenVertex)), GFX_OK);
            }
            device->EndScene();
            frames[plain ? 0 : 1] = ReadTarget(target);
        }
        EXPECT_GT(ExpectSameFrame(frames[0], frames[1], kWide,
                                  [](size_t, uint32_t px) { return (px & 0xFFFFFFu) != 0x103050u; }),
                  frames[0].size() / 4);
    }
}

// Layers drawn as a figure is (a body, the same surface again in other colours level with it, a mesh
// crossing it, the body a hair nearer), opaque and writing 16-bit depth, so that the device draws them last
// to first; then the body once more, translucent, level with what the layers left in the depth buffer.
// The same bytes as the plain loops, whether the run is drawn last to first or, when its pixels depend on
// what they are drawn over, as it came; a texture written between layers, or a draw of another kind,
// flushes what went before.
GFX_PIXEL_TEST(GfxMesh, OpaqueLayersDrawnLastToFirstGiveThePlainPathsBytes)
{
    struct Case
    {
        const char* what;
        bool blend, opaqueTexels;
        float clearZ;
        bool rewriteTexture, translucentLayer, reversed;
        bool clearHalf = false; // the right half of the depth cleared before the last layer
        bool white = false;     // the opaque layers' corners white, as figures have them
    };
    const Case cases[] = {
        {"alpha over opaque texels", true, true, 1.0f, false, false, true},
        {"copied, texels with alpha", false, false, 1.0f, false, false, true},
        {"depth cleared to a step some layers lie at or past", true, true, 0.8f, false, false, true},
        {"the texture written between layers", true, true, 1.0f, true, false, true},
        {"a translucent layer between", true, true, 1.0f, false, true, true},
        {"alpha over texels with alpha, as they come", true, false, 1.0f, false, false, false},
        {"half the depth cleared before the last layer", true, true, 1.0f, false, false, true, true},
        {"white opaque layers, as figures are drawn", true, true, 1.0f, false, false, true, false, true},
        {"white layers copied, texels with alpha", false, false, 1.0f, false, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> frames[2];
        uint64_t reversed = 0;
        for (bool plain : {true, false})
        {
            const uint64_t before = TSoftNearFirstRun::ReversedFlushes();
            GfxSystemOptions options;
            options.plainRasterLoops = plain;
            MakeDevice(kW, kH, true, GFXFMT_D16, options);
            auto texels = [&](uint32_t seed)
            {
                std::vector<uint32_t> t(32 * 32);
                for (uint32_t i = 0; i < t.size(); ++i)
                    t[i] = Scramble(i + seed) | (c.opaqueTexels ? 0xFF000000u : 0u);
                return t;
            };
            auto skin = MakeTexture(32, 32, texels(1u)), cloth = MakeTexture(32, 32, texels(2u));
            ASSERT_TRUE(skin && cloth);
            device->BeginScene();
            device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF204060u, c.clearZ, 0);
            device->SetRenderState(GFXRS_LIGHTING, 0);
            device->SetRenderState(GFXRS_ZENABLE, 1);
            device->SetRenderState(GFXRS_ZWRITEENABLE, 1);
            device->SetRenderState(GFXRS_CULLMODE, GFXCULL_CW);
            ModulateAndBlend(c.blend);
            device->SetTransform(GFXTS_VIEW, GfxMatrix::Identity());
            device->SetTransform(GFXTS_PROJECTION, Perspective(0.5f, 40.0f, float(kW) / float(kH)));
            device->SetFVF(GFXFVF_COLORED);
            const MeshCase indexed{"layer"};
            auto layer = [&](const std::shared_ptr<IGfxTexture>& tex, float wave, bool opaque, uint32_t seed,
                             const GfxMatrix& world)
            {
                std::vector<ColorVertex> vertices;
                std::vector<LitVertex> lit;
                std::vector<uint16_t> indices;
                Grid(20, wave, opaque, false, seed, &vertices, &lit, &indices);
                if (c.white && opaque)
                    for (ColorVertex& vertex : vertices)
                        vertex.color = 0xFFFFFFFFu;
                device->SetTexture(0, tex);
                device->SetTransform(GFXTS_WORLD, world);
                DrawShape(indexed, 20, vertices, indices);
            };
            const GfxMatrix body = Turned(0.9f, 0.35f, -0.1f, 0.05f, 2.0f),
                            nearer = Turned(0.9f, 0.35f, -0.1f, 0.05f, 1.9999f),
                            crossing = Turned(-0.4f, -0.2f, 0.3f, -0.1f, 2.2f);
            layer(skin, 0.35f, true, 0u, body);
            layer(cloth, 0.35f, true, 7000u, body);
            if (c.translucentLayer)
                layer(cloth, 0.2f, false, 9000u, crossing);
            layer(skin, 0.2f, true, 11000u, crossing);
            if (c.rewriteTexture)
            {
                GfxLockedRect lr;
                ASSERT_EQ(skin->LockRect(0, &lr, nullptr, 0), GFX_OK);
                for (uint32_t y = 0; y < 32; ++y)
                    for (uint32_t x = 0; x < 32; ++x)
                        static_cast<uint32_t*>(lr.pBits)[size_t(y) * (lr.Pitch / 4) + x] =
                            Scramble(y * 32 + x + 3u) | 0xFF000000u;
                ASSERT_EQ(skin->UnlockRect(0), GFX_OK);
            }
            layer(cloth, 0.35f, true, 13000u, nearer);
            if (c.clearHalf)
            {
                const GfxRect half{int32_t(kW / 2), 0, int32_t(kW), int32_t(kH)};
                device->Clear(1, &half, GFXCLEAR_ZBUFFER, 0, 1.0f, 0);
            }
            device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
            layer(skin, 0.35f, false, 15000u, body);
            device->EndScene();
            frames[plain ? 0 : 1] = ReadBackBuffer();
            if (!plain)
                reversed = TSoftNearFirstRun::ReversedFlushes() - before;
        }
        if (rasterThreads == 1)
        {
            EXPECT_EQ(reversed > 0, c.reversed);
        }
        EXPECT_GT(
            ExpectSameFrame(frames[0], frames[1], kW, [](size_t, uint32_t px) { return px != 0xFF204060u; }),
            frames[0].size() / 4);
    }
}

// A texture the device draws into is sampled alpha over, its alpha taken from its texels: first while it
// is opaque, then after translucent texels were drawn into it. The second draw blends as the plain loops
// do, however the first found the texture.
GFX_PIXEL_TEST(GfxMesh, TexturesDrawnIntoAreBlendedAsTheyAreDrawn)
{
    std::vector<uint32_t> frames[2];
    for (bool plain : {true, false})
    {
        GfxSystemOptions options;
        options.plainRasterLoops = plain;
        MakeDevice(kW, kH, true, GFXFMT_D16, options);
        std::shared_ptr<IGfxTexture> rt;
        ASSERT_EQ(
            device->CreateTexture(32, 32, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &rt),
            GFX_OK);
        std::shared_ptr<IGfxSurface> back, drawn;
        ASSERT_EQ(device->GetRenderTarget(0, &back), GFX_OK);
        rt->GetSurfaceLevel(0, &drawn);
        auto fill = [&](uint32_t colour)
        {
            ASSERT_EQ(device->SetRenderTarget(0, drawn), GFX_OK);
            device->BeginScene();
            device->Clear(0, nullptr, GFXCLEAR_TARGET, colour, 1.0f, 0);
            device->EndScene();
            ASSERT_EQ(device->SetRenderTarget(0, back), GFX_OK);
        };
        auto draw = [&](float wave, uint32_t seed)
        {
            device->BeginScene();
            device->SetRenderState(GFXRS_LIGHTING, 0);
            device->SetRenderState(GFXRS_ZENABLE, 1);
            device->SetRenderState(GFXRS_ZWRITEENABLE, 1);
            device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
            ModulateAndBlend(true);
            device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
            device->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
            device->SetTransform(GFXTS_VIEW, GfxMatrix::Identity());
            device->SetTransform(GFXTS_PROJECTION, Perspective(0.5f, 40.0f, float(kW) / float(kH)));
            device->SetTransform(GFXTS_WORLD, Turned(0.9f, 0.35f, -0.1f, 0.05f, 2.0f));
            device->SetFVF(GFXFVF_COLORED);
            std::vector<ColorVertex> vertices;
            std::vector<LitVertex> lit;
            std::vector<uint16_t> indices;
            Grid(20, wave, true, false, seed, &vertices, &lit, &indices);
            device->SetTexture(0, rt);
            DrawShape(MeshCase{"layer"}, 20, vertices, indices);
            device->EndScene();
        };
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF204060u, 1.0f, 0);
        device->EndScene();
        fill(0xFF336699u);
        draw(0.35f, 0u);
        fill(0x40AA5522u);
        device->BeginScene();
        device->Clear(0, nullptr, GFXCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->EndScene();
        draw(0.2f, 7000u);
        frames[plain ? 0 : 1] = ReadBackBuffer();
    }
    EXPECT_GT(
        ExpectSameFrame(frames[0], frames[1], kW, [](size_t, uint32_t px) { return px != 0xFF204060u; }),
        frames[0].size() / 4);
}

// Random scenes of meshes under states that now let a run be drawn last to first and now flush it (blending,
// textures opaque or not, vertex alphas, culling, depth written or not and its test, scissor rectangles,
// viewports, clears of part of the depth, meshes reaching past the near plane, strips): the plain loops'
// bytes.
GFX_PIXEL_TEST(GfxMesh, RandomRunsGiveThePlainPathsBytes)
{
    for (uint32_t scene = 0; scene < 12; ++scene)
    {
        SCOPED_TRACE("scene " + std::to_string(scene));
        std::vector<uint32_t> frames[2];
        uint64_t reversed = 0;
        for (bool plain : {true, false})
        {
            uint32_t seed = scene * 7919u + 1u;
            auto next = [&seed]
            {
                seed = seed * 1103515245u + 12345u;
                return seed >> 8;
            };
            auto unit = [&] { return float(next() % 10000) / 10000.0f; };
            const uint64_t before = TSoftNearFirstRun::ReversedFlushes();
            GfxSystemOptions options;
            options.plainRasterLoops = plain;
            MakeDevice(kW, kH, true, GFXFMT_D16, options);
            std::vector<std::shared_ptr<IGfxTexture>> textures;
            for (uint32_t t = 0; t < 3; ++t)
            {
                std::vector<uint32_t> texels(16 * 16);
                for (uint32_t i = 0; i < texels.size(); ++i)
                    texels[i] = Scramble(i + 100u * t + scene) | (t < 2 ? 0xFF000000u : 0u);
                textures.push_back(MakeTexture(16, 16, texels));
            }
            device->BeginScene();
            device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF305070u, 1.0f, 0);
            device->SetRenderState(GFXRS_LIGHTING, 0);
            device->SetRenderState(GFXRS_ZENABLE, 1);
            device->SetTransform(GFXTS_VIEW, GfxMatrix::Identity());
            device->SetTransform(GFXTS_PROJECTION, Perspective(0.5f, 40.0f, float(kW) / float(kH)));
            device->SetFVF(GFXFVF_COLORED);
            for (int draw = 0; draw < 24; ++draw)
            {
                const uint32_t r = next();
                ModulateAndBlend(r % 4 != 0);
                device->SetRenderState(GFXRS_CULLMODE, r % 3 == 0 ? GFXCULL_NONE : GFXCULL_CW);
                device->SetRenderState(GFXRS_ZWRITEENABLE, r % 13 != 0);
                device->SetRenderState(GFXRS_ZFUNC, r % 11 == 0 ? GFXCMP_LESS : GFXCMP_LESSEQUAL);
                device->SetSamplerState(0, GFXSAMP_MAGFILTER, (r >> 4) % 2 ? GFXTEXF_LINEAR : GFXTEXF_POINT);
                device->SetSamplerState(0, GFXSAMP_MINFILTER, (r >> 4) % 2 ? GFXTEXF_LINEAR : GFXTEXF_POINT);
                device->SetSamplerState(0, GFXSAMP_ADDRESSU, 1 + (r >> 5) % 3);
                device->SetRenderState(GFXRS_SCISSORTESTENABLE, (r >> 7) % 4 == 0);
                device->SetScissorRect(GfxRect{int32_t(next() % 60), int32_t(next() % 40),
                                               int32_t(80 + next() % 80), int32_t(60 + next() % 60)});
                if ((r >> 9) % 8 == 0)
                    device->SetViewport(GfxViewport{next() % 20, next() % 20, kW - 30, kH - 30, 0.0f, 1.0f});
                else
                    device->SetViewport(GfxViewport{0, 0, kW, kH, 0.0f, 1.0f});
                if ((r >> 12) % 12 == 0)
                {
                    const GfxRect part{int32_t(next() % kW), int32_t(next() % kH), int32_t(kW), int32_t(kH)};
                    device->Clear(1, &part, GFXCLEAR_ZBUFFER, 0, unit(), 0);
                }
                const uint32_t pick = (r >> 14) % 8;
                device->SetTexture(0, pick == 0 ? nullptr : textures[pick == 1 ? 2 : pick % 2]);
                std::vector<ColorVertex> vertices;
                std::vector<LitVertex> lit;
                std::vector<uint16_t> indices;
                const int n = 4 + int(next() % 9);
                Grid(n, 0.4f * unit(), (r >> 17) % 8 != 0, false, next(), &vertices, &lit, &indices);
                // Mostly whole in view, now and then reaching past the near plane; some at one depth.
                const float distance =
                    (r >> 20) % 10 == 0 ? 0.3f + unit() : 1.6f + float((r >> 20) % 3) * 0.4f;
                device->SetTransform(GFXTS_WORLD, Turned(3.0f * unit() - 1.5f, unit() - 0.5f, unit() - 0.5f,
                                                         unit() - 0.5f, distance));
                MeshCase shape{"random"};
                shape.shape = (r >> 23) % 8 == 0 ? Shape::Strips : Shape::IndexedList;
                DrawShape(shape, n, vertices, indices);
                // Now and then the same surface again in other colours, level with it.
                if (next() % 3 == 0)
                {
                    for (ColorVertex& v : vertices)
                        v.color = Scramble(v.color) | (next() % 8 ? 0xFF000000u : 0u);
                    device->SetTexture(0, textures[next() % 3]);
                    DrawShape(shape, n, vertices, indices);
                }
            }
            device->EndScene();
            frames[plain ? 0 : 1] = ReadBackBuffer();
            if (!plain)
                reversed = TSoftNearFirstRun::ReversedFlushes() - before;
        }
        if (rasterThreads == 1)
        {
            EXPECT_GT(reversed, 0u);
        }
        EXPECT_GT(
            ExpectSameFrame(frames[0], frames[1], kW, [](size_t, uint32_t px) { return px != 0xFF305070u; }),
            frames[0].size() / 4);
    }
}

// Twelve small meshes in three rows on a big target: enough work for the bands to be drawn by other
// threads, each passing over the commands of rows it does not hold.
GFX_PIXEL_TEST(GfxMesh, MeshesInRowsDrawTheSameOnBands)
{
    for (const MeshCase& c : {kMeshCases[0], kMeshCases[4]})
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> plain = Render(c, true, 640, 480, 12);
        const std::vector<uint32_t> fast = Render(c, false, 640, 480, 12);
        ExpectSameFrame(plain, fast, 640, [](size_t, uint32_t) { return false; });
    }
}

// White figures of opaque and of translucent texels over the whole of a big target, alpha over with
// depth: every band thread asks whether the texture it samples is opaque (a copy then serves), several
// at once, while this thread records on. Between the frames one texture turns translucent and one
// opaque, and textures are made and filled while the bands draw. The frames are the plain loops' bytes
// at every thread count (a stale answer would copy where it must blend), and a ThreadSanitizer build
// sees the bands' questions as race-free.
GFX_PIXEL_TEST(GfxMesh, TextureOpacityAskedOnTheBandsGivesThePlainPathsBytes)
{
    std::vector<uint32_t> frames[2][2];
    for (bool plain : {true, false})
    {
        GfxSystemOptions options;
        options.plainRasterLoops = plain;
        MakeDevice(640, 480, true, GFXFMT_D16, options);
        auto texels = [](uint32_t seed, bool opaque)
        {
            std::vector<uint32_t> t(32 * 32);
            for (uint32_t i = 0; i < t.size(); ++i)
                t[i] = Scramble(i + seed) | (opaque ? 0xFF000000u : 0x20000000u);
            return t;
        };
        auto refill = [&](const std::shared_ptr<IGfxTexture>& t, uint32_t seed, bool opaque)
        {
            const std::vector<uint32_t> v = texels(seed, opaque);
            GfxLockedRect lr;
            ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), GFX_OK);
            for (uint32_t y = 0; y < 32; ++y)
                std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, &v[size_t(y) * 32],
                            32 * 4);
            ASSERT_EQ(t->UnlockRect(0), GFX_OK);
        };
        std::shared_ptr<IGfxTexture> textures[2] = {MakeTexture(32, 32, texels(1u, true)),
                                                    MakeTexture(32, 32, texels(2u, false))};
        std::vector<std::shared_ptr<IGfxTexture>> madeWhileDrawing;
        for (int frame = 0; frame < 2; ++frame)
        {
            if (frame == 1)
            {
                refill(textures[0], 3u, false);
                refill(textures[1], 4u, true);
            }
            device->BeginScene();
            device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF305070u, 1.0f, 0);
            device->SetRenderState(GFXRS_LIGHTING, 0);
            device->SetRenderState(GFXRS_ZENABLE, 1);
            device->SetRenderState(GFXRS_ZWRITEENABLE, 1);
            device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
            ModulateAndBlend(true);
            device->SetTransform(GFXTS_VIEW, GfxMatrix::Identity());
            device->SetTransform(GFXTS_PROJECTION, Perspective(0.5f, 40.0f, 640.0f / 480.0f));
            device->SetFVF(GFXFVF_COLORED);
            const MeshCase indexed{"figure"};
            for (int figure = 0; figure < 24; ++figure)
            {
                std::vector<ColorVertex> vertices;
                std::vector<LitVertex> lit;
                std::vector<uint16_t> indices;
                Grid(12, 0.3f, true, false, uint32_t(figure) * 977u, &vertices, &lit, &indices);
                for (ColorVertex& vertex : vertices)
                    vertex.color = 0xFFFFFFFFu;
                device->SetTexture(0, textures[figure % 2]);
                device->SetTransform(GFXTS_WORLD,
                                     Turned(0.3f * float(figure), 0.2f, float(figure % 6) * 1.2f - 3.0f,
                                            float(figure / 6) * 0.9f - 1.4f, 3.0f + 0.01f * float(figure)));
                DrawShape(indexed, 12, vertices, indices);
                if (figure % 8 == 3)
                    madeWhileDrawing.push_back(
                        MakeTexture(32, 32, texels(uint32_t(figure), figure % 16 == 3)));
            }
            device->EndScene();
            frames[plain ? 0 : 1][frame] = ReadBackBuffer();
        }
    }
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_GT(ExpectSameFrame(frames[0][frame], frames[1][frame], 640,
                                  [](size_t, uint32_t px) { return px != 0xFF305070u; }),
                  frames[0][frame].size() / 4);
    }
}

} // namespace
} // namespace gfxtest
} // namespace TS50
