// The rasteriser of the software device.
#pragma once
// The rasteriser of the software device. Triangles arrive in screen space (pixel centres at integer
// coordinates); vertices are snapped to 1/256 pixel and edges walked with exact integer arithmetic, so
// the top-left fill rule holds and the same input always gives the same bytes. Each span runs three
// passes: depth (a coverage mask), shading (source colours) and blending into the target, and each
// pass has specialised loops for the cases a 2D frame is made of.

#include "platform/graphics/softsurface.h"

#include <cstdint>

namespace TS50
{

enum RasterAttr
{
    RA_Z,
    RA_RHW,
    RA_R,
    RA_G,
    RA_B,
    RA_A,
    RA_U,
    RA_V,
    RA_NX,
    RA_NY,
    RA_NZ,
    RA_COUNT
};

// A vertex in screen space: x, y in pixels, z in [0, 1], rhw = 1/w; colour channels 0..255.
struct RasterVertex
{
    float x, y;
    float attr[RA_COUNT]; // attr[RA_Z], attr[RA_RHW], colour, uv, normal
};

struct RasterSampler
{
    const SoftTexture* texture = nullptr;
    uint32_t addressU = GFXTADDRESS_WRAP, addressV = GFXTADDRESS_WRAP;
    uint32_t magFilter = GFXTEXF_POINT, minFilter = GFXTEXF_POINT, mipFilter = GFXTEXF_NONE;
    uint32_t maxMipLevel = 0;
};

struct RasterStage
{
    uint32_t colorOp = GFXTOP_DISABLE, colorArg1 = GFXTA_TEXTURE, colorArg2 = GFXTA_CURRENT;
    uint32_t alphaOp = GFXTOP_DISABLE, alphaArg1 = GFXTA_TEXTURE, alphaArg2 = GFXTA_CURRENT;
    RasterSampler sampler;
};

struct RasterState
{
    // Target, and the rectangle drawing is limited to (viewport, scissor, target and depth bounds).
    uint32_t* color = nullptr;
    uint32_t colorPitch = 0; // pixels
    bool targetHasAlpha = true;
    SoftImage* colorImage = nullptr;
    float* depth = nullptr;
    SoftImage* depthImage = nullptr;
    uint32_t depthPitch = 0;
    bool depth16 = false;
    GfxRect clip;

    bool zEnable = false, zWrite = false;
    uint32_t zFunc = GFXCMP_LESSEQUAL;

    RasterStage stages[GFX_MAX_TEXTURE_STAGES];
    uint32_t textureFactor = 0xFFFFFFFF;

    bool blendEnable = false, separateAlpha = false;
    uint32_t srcBlend = GFXBLEND_ONE, dstBlend = GFXBLEND_ZERO;
    uint32_t srcBlendAlpha = GFXBLEND_ONE, dstBlendAlpha = GFXBLEND_ZERO;
    uint32_t blendOp = GFXBLENDOP_ADD, blendOpAlpha = GFXBLENDOP_ADD;
    uint32_t writeMask = 0xF;

    // Toon shading: per-pixel normal against two light vectors, ramp at stage 2, mesh texture at stage 3.
    bool toon = false;
    float toonMaterial[4] = {0, 0, 0, 0}; // pixel constant c2
    float toonLight[4] = {0, 0, 0, 0};    // pixel constant c3
    float toonL1[3] = {0, 0, 0}, toonL2[3] = {0, 0, 0};

    // Only the plain per-pixel loops: no row-wise sampling, no skipped pixels (the fast paths are
    // checked against this).
    bool plainLoops = false;
};

class SoftRasterizer
{
public:
    // Resolves the state into the loops the spans will use; call again whenever it changes.
    void Setup(const RasterState& state);
    // True when each triangle drawn under the current state leaves its pixels whatever the target held,
    // through the fused textured loops, and writes its depth: a run of such draws may be drawn last to
    // first with SetNearerOnly (see TSoftNearFirstRun). Each triangle must then be in perspective (its
    // 1/w not the same at all three corners) and, when *opaqueCorners comes back true, have a diffuse
    // alpha of 255 or more at every corner.
    bool DrawsInAnyOrder(bool* opaqueCorners) const;
    // Whether the alpha the current textured state blends with is 255 at every pixel of `level` (the
    // texture level it samples), given whether the diffuse alpha is 255 at every corner.
    bool SourceAlphaOpaque(const SoftImage& level, bool cornersOpaque) const;
    // The fused textured loops store each depth marked (MarkDepth16) and pass a pixel when its mark is
    // less than the stored depth: strictly nearer than a mark, nearer or level with an unmarked step.
    void SetNearerOnly(bool on) { m_nearerOnly = on; }
    // Eight-pixel loops where the processor has them (on by default when it does); the bytes are the
    // same either way. Answers the previous setting. For tests and measurements.
    static bool SetWideVectors(bool on);
    // The sixteen-pixel loops alone, likewise (SetWideVectors switches both).
    static bool SetWidestVectors(bool on);
    const RasterState& State() const { return m_state; }
    // A depth in [0, 1] on the steps of a 16-bit depth buffer: float(k) / 65535.0f for the nearest step k.
    static float Depth16(float z);
    // The marked depth the fused textured loops store when only nearer pixels pass (see SetNearerOnly),
    // and the pass that takes a row of a 16-bit buffer back to its steps: Depth16 of every depth in it.
    static float MarkDepth16(float z);
    static void SettleDepth16(float* row, size_t n);

    void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
    // Fills a quad given in fan order at once when it is an axis-aligned rectangle with affine
    // attributes; false when it is not (draw its two triangles instead).
    bool DrawRect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterVertex& d);
    // Whether DrawRect takes the quad: axis-aligned, attributes a parallelogram, no perspective.
    static bool IsAffineRect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                             const RasterVertex& d);
    // Whether DrawRect of a quad IsAffineRect has taken gives the very bytes of its triangles (a, b, d)
    // and (b, c, d) under the current state: one colour, no depth, and the textured spans of both
    // starting and stepping on the same fixed-point planes.
    bool RectIsItsTriangles(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                            const RasterVertex& d);
    // DrawRect of such a quad when RectIsItsTriangles holds, the planes set up once for both; false
    // (nothing drawn) when it does not.
    bool DrawRectOfItsTriangles(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                                const RasterVertex& d);
    // DrawRect of a quad IsAffineRect has taken, from its first, second and fourth corners.
    void DrawAffineRect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& d);
    void DrawLine(const RasterVertex& a, const RasterVertex& b);
    void DrawPoint(const RasterVertex& a);
    // Whether the current state draws a level line of one colour as one fill of its pixels (colour
    // alone, copied or alpha over, no depth): FillLevelSpan then gives DrawLine's bytes.
    bool FillsLevelSpans() const;
    // The packed colour a level line of these channel values (0..255) is filled with.
    static uint32_t LevelSpanColour(float r, float g, float b, float a);
    // Pixels [from, to) of row y, within the clip rectangle, as DrawLine fills a level line of one
    // colour whose pixel centres those are, where FillsLevelSpans holds.
    void FillLevelSpan(int y, int from, int to, uint32_t colour);

    // Attribute planes of a triangle: value = base + dx * (px - x0) + dy * (py - y0).
    struct Planes
    {
        double x0, y0;
        double base[RA_COUNT], dx[RA_COUNT], dy[RA_COUNT];
        bool perspective;
        float lod[2]; // texture level of detail of stages 0 and 3 for affine triangles
    };

private:
    // RectIsItsTriangles, leaving the first triangle's planes, snapped corners and texture state.
    bool TrianglesAreOneRect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                             const RasterVertex& d, Planes* first, int64_t X[3], int64_t Y[3]);
    // DrawAffineRect once its corners are snapped and its planes set up.
    void FillAffineRect(const Planes& p, const int64_t X[3], const int64_t Y[3]);
    // The corners on the 1/256 pixel grid; false when one is out of range or the triangle has no area.
    bool SnapCorners(const RasterVertex* const v[3], int64_t X[3], int64_t Y[3]);
    // The attribute planes through the snapped corners; false when an attribute is not a number.
    bool SetupPlanes(const RasterVertex* const v[3], const int64_t X[3], const int64_t Y[3], Planes* out);
    // Levels of detail and the textured path's per-triangle values, from the planes.
    void FinishPlanes(Planes& p);
    void PrepareTriangle(const Planes& p);
    void Row(const Planes& p, int y, int x0, int x1);
    bool SpriteRows(const Planes& p, int left, int right, int top, int bottom);
    // Texel coordinates (16.16, minus half a texel when linear) where a span of the current triangle
    // starts.
    void SpanStart(const Planes& p, int x, int y, int64_t* u, int64_t* v) const;
    void Span(const Planes& p, int y, int x0, int x1);
    int DepthPass(const Planes& p, int y, int x0, int n, uint8_t* mask);
    void ShadeGeneric(const Planes& p, int y, int x0, int n, uint32_t* out, const uint8_t* mask);
    void ShadeFastTextured(const Planes& p, int y, int x0, int n, uint32_t* out);
    void ShadePerspectiveTextured(const Planes& p, int y, int x0, int n, uint32_t* out, const uint8_t* mask);
    void ShadeFastColor(const Planes& p, int y, int x0, int n, uint32_t* out);
    // A short span of a colour-only triangle in perspective, depth-tested (less or equal), copied or
    // alpha over, pixel by pixel.
    void FusedColorSpan(const Planes& p, int y, int x0, int n);
    // What the short spans of one triangle share, worked out once for it.
    struct FusedColour;
    void FusedColorSpan(const Planes& p, const FusedColour& f, int y, int x0, int n);
    // A level line of one colour at row py, pixels [from, to), where the state shades colour alone and
    // copies or goes alpha over without depth: the span's bytes without its planes. False for other
    // states.
    bool LevelColourSpan(const RasterVertex& a, int py, int from, int to);
    // Colour alone in perspective: the diffuse colour divided by w at every pixel.
    void ShadePerspectiveColor(const Planes& p, int y, int x0, int n, uint32_t* out, const uint8_t* mask);
    void Blend(int y, int x0, int n, const uint32_t* src, const uint8_t* mask);

    RasterState m_state;
    enum class ShadePath
    {
        Color,
        Textured,
        Generic
    } m_shade = ShadePath::Generic;
    enum class BlendPath
    {
        Copy,
        CopyColor, // the source's colour over the destination's alpha, through Blend
        AlphaOver,
        Additive, // source alpha added, through Blend
        Generic
    } m_blend = BlendPath::Generic;
    int m_fastAlphaMode = 0; // 0 texture x diffuse, 1 texture, 2 texture factor
    // What the textured fast path needs of the current triangle, worked out once for all its spans.
    struct TriangleTexture
    {
        bool valid = false, linear = false, constant = false, white = false;
        const uint32_t* texels = nullptr;
        uint32_t pitch = 0, alphaOr = 0;
        int w = 0, h = 0;
        int64_t du = 0, dv = 0;
        int32_t dc[4] = {0, 0, 0, 0};
        bool fixedRows = false;
        int64_t u00 = 0, v00 = 0, ux = 0, uy = 0, vx = 0, vy = 0; // span starts, 32.32 over the target
    } m_tri;
    // The level a textured triangle in perspective samples and how, when no level of detail can change
    // them (one filter both ways, no levels to choose between): its spans then skip working it out.
    struct PerspectiveTexture
    {
        bool fixed = false, linear = false;
        const SoftImage* image = nullptr;
    } m_persp;
    bool m_depthPass = false;
    bool m_depthLessEqual = false; // the depth pass is the usual less-or-equal test
    bool m_fusedColor = false;     // short spans take FusedColorSpan
    // Rows of textured triangles in perspective are tested, shaded and blended in one loop (where there are
    // wide vectors): the texture level is fixed, the depth test less or equal, the blend a copy or alpha
    // over.
    bool m_fusedTextured = false;
    bool m_nearerOnly = false;
    int m_planeCount = RA_COUNT; // attributes whose planes triangles work out; the rest read as constant
    bool m_noColorWrite = false;
    // The packed colour of the last level line's attributes r, g, b, a (until the state changes).
    struct LevelColour
    {
        bool valid = false;
        float attr[4] = {0, 0, 0, 0};
        uint32_t value = 0;
    } m_levelColour;
};

} // namespace TS50
