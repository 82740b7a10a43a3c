// The vertex stage and primitive assembly of the software device: vertex fetch by flexible vertex
// format (or the toon program's declaration), transform and lighting, clipping, culling, fill modes.

#include "platform/graphics/softdevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TS50
{

namespace
{

// Turns draw calls into triangles, rectangles, lines and points for the rasteriser. Draw refreshes
// the raster state if it is dirty, has ProcessVertices fill m_verts, then assembles primitives
// that are clipped, projected, culled and passed to m_raster, or to m_bands when there is one.
// Filled triangles share per-corner results in m_corners, which PrepareCorners computes once the
// draw's clip flags and guard band are set. When m_nearFirst exists, draws that qualify are
// recorded there, and other drawing flushes it first. DrawLevelSpans is a shorter way for level
// lines and hands what it cannot fill to the line list.
constexpr float kGuardPixels = 16000.0f;
// The least w that clipping lets through, so that Project divides by a positive number and 1 / w
// stays at or below about a million.
constexpr float kNearW = 1e-6f;
// Each of the seven planes can add one corner to a convex polygon, so a triangle grows to at most
// 3 + 7 = 10.
constexpr int kMaxPolygon = 16;

enum ClipPlane
{
    // First in the order, so that the planes after it, which compare x, y and z with multiples of
    // w, work on corners whose w is positive.
    CP_W,
    CP_LEFT,
    CP_RIGHT,
    CP_TOP,
    CP_BOTTOM,
    CP_NEAR,
    CP_FAR,
    CP_COUNT
};

struct Vec3
{
    float x, y, z;
};
inline Vec3 Sub(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline float Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Normalise(Vec3 v)
{
    float l = std::sqrt(Dot(v, v));
    // A zero vector comes back unchanged rather than divided by zero.
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}

// Inverse transpose of the upper 3x3, for transforming normals (identity when singular).
void NormalMatrix(const GfxMatrix& m, float out[3][3])
{
    const float(*a)[4] = m.m;
    // The cofactors of the upper 3x3. A matrix that scales x by 2 has c[0][0] = 1, c[1][1] = 2 and
    // a determinant of 2, so the normal's x is halved and its y kept, which holds it at right
    // angles to the stretched surface.
    float c[3][3] = {{a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2],
                      a[1][0] * a[2][1] - a[1][1] * a[2][0]},
                     {a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0],
                      a[0][1] * a[2][0] - a[0][0] * a[2][1]},
                     {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2],
                      a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
    float det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
    // Written as a negated comparison so that a determinant that is no number also ends in the
    // identity.
    if (!(std::fabs(det) > 1e-30f))
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out[i][j] = i == j ? 1.0f : 0.0f;
        return;
    }
    // Row-vector normal n' = n * M where M = transpose(inverse(A)) = cofactor(A) / det, laid out so
    // that n'_j = sum_i n_i * out[i][j].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = c[i][j] / det;
}

inline float ReadF(const uint8_t* p)
{
    // Copied byte by byte, since a vertex may start at any address the caller's stride gives.
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
inline uint32_t ReadU(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// ---- Raster state from the device state ---------------------------------------------------------

bool SoftDevice::BuildRasterState(RasterState* rs)
{
    SoftImage& target = m_renderTarget->Image();
    rs->colorImage = &target;
    rs->color = target.Pixels32();
    // The image's pitch is in bytes, the raster state's in 32-bit pixels.
    rs->colorPitch = target.pitch / 4;
    rs->targetHasAlpha = target.format == GFXFMT_A8R8G8B8;

    // The clip is half open and only ever shrinks: viewport, then target, scissor and depth
    // buffer. A viewport at x = 10 and 100 wide on a target 64 wide gives columns 10 to 63.
    GfxRect clip{int32_t(m_viewport.X), int32_t(m_viewport.Y), int32_t(m_viewport.X + m_viewport.Width),
                 int32_t(m_viewport.Y + m_viewport.Height)};
    clip.right = std::min(clip.right, int32_t(target.width));
    clip.bottom = std::min(clip.bottom, int32_t(target.height));
    if (m_rs[GFXRS_SCISSORTESTENABLE])
    {
        clip.left = std::max(clip.left, m_scissor.left);
        clip.top = std::max(clip.top, m_scissor.top);
        clip.right = std::min(clip.right, m_scissor.right);
        clip.bottom = std::min(clip.bottom, m_scissor.bottom);
    }
    rs->zEnable = m_rs[GFXRS_ZENABLE] != 0 && m_depthStencil != nullptr;
    rs->zWrite = m_rs[GFXRS_ZWRITEENABLE] != 0;
    rs->zFunc = m_rs[GFXRS_ZFUNC];
    // Stays null while depth is not in use; Draw and DrawLevelSpans test this before they ask for
    // marks to be settled.
    rs->depth = nullptr;
    if (rs->zEnable)
    {
        SoftImage& d = m_depthStencil->Image();
        rs->depth = d.depth.data();
        rs->depthImage = &d;
        rs->depthPitch = d.width;
        rs->depth16 = d.format == GFXFMT_D16;
        // The depth buffer may be smaller than the target, and a pixel needs a place in both.
        clip.right = std::min(clip.right, int32_t(d.width));
        clip.bottom = std::min(clip.bottom, int32_t(d.height));
    }
    rs->clip = clip;
    // Leaves before the stages are filled in. The callers keep the result in m_drawable, and their
    // draws then return GFX_OK without touching the rasteriser.
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return false;

    for (uint32_t s = 0; s < GFX_MAX_TEXTURE_STAGES; ++s)
    {
        RasterStage& st = rs->stages[s];
        st.colorOp = m_tss[s][GFXTSS_COLOROP];
        st.colorArg1 = m_tss[s][GFXTSS_COLORARG1];
        st.colorArg2 = m_tss[s][GFXTSS_COLORARG2];
        st.alphaOp = m_tss[s][GFXTSS_ALPHAOP];
        st.alphaArg1 = m_tss[s][GFXTSS_ALPHAARG1];
        st.alphaArg2 = m_tss[s][GFXTSS_ALPHAARG2];
        // An operation outside the known range switches the stage's colour or alpha off instead of
        // reaching the rasteriser.
        if (st.colorOp < GFXTOP_DISABLE || st.colorOp > GFXTOP_ADD)
            st.colorOp = GFXTOP_DISABLE;
        if (st.alphaOp < GFXTOP_DISABLE || st.alphaOp > GFXTOP_ADD)
            st.alphaOp = GFXTOP_DISABLE;
        RasterSampler& sm = st.sampler;
        // The cast gives null for an empty stage as well as for a texture of another class.
        sm.texture = dynamic_cast<const SoftTexture*>(m_textures[s].get());
        if (sm.texture == m_renderTarget->Owner() && sm.texture)
            sm.texture = nullptr; // sampling the texture being drawn into reads nothing
        sm.addressU = m_samp[s][GFXSAMP_ADDRESSU];
        sm.addressV = m_samp[s][GFXSAMP_ADDRESSV];
        sm.magFilter = m_samp[s][GFXSAMP_MAGFILTER];
        sm.minFilter = m_samp[s][GFXSAMP_MINFILTER];
        sm.mipFilter = m_samp[s][GFXSAMP_MIPFILTER];
        sm.maxMipLevel = std::min(m_samp[s][GFXSAMP_MAXMIPLEVEL], 15u);
        if (sm.mipFilter > GFXTEXF_LINEAR)
            sm.mipFilter = GFXTEXF_LINEAR;
    }
    rs->textureFactor = m_rs[GFXRS_TEXTUREFACTOR];
    rs->blendEnable = m_rs[GFXRS_ALPHABLENDENABLE] != 0;
    rs->separateAlpha = m_rs[GFXRS_SEPARATEALPHABLENDENABLE] != 0;
    rs->srcBlend = m_rs[GFXRS_SRCBLEND];
    rs->dstBlend = m_rs[GFXRS_DESTBLEND];
    rs->srcBlendAlpha = m_rs[GFXRS_SRCBLENDALPHA];
    rs->dstBlendAlpha = m_rs[GFXRS_DESTBLENDALPHA];
    rs->blendOp = m_rs[GFXRS_BLENDOP];
    rs->blendOpAlpha = m_rs[GFXRS_BLENDOPALPHA];
    rs->writeMask = m_rs[GFXRS_COLORWRITEENABLE] & 0xF;
    rs->plainLoops = m_options.plainRasterLoops;

    // The toon path of the rasteriser needs both programs, while the vertex stage goes by the
    // vertex program alone.
    rs->toon = m_vertexShader && m_pixelShader;
    if (rs->toon)
    {
        // Registers are four floats: the two colours are copied whole (16 bytes), the two vectors
        // without their fourth component (12 bytes).
        std::memcpy(rs->toonMaterial, m_psConst[2], 16);
        std::memcpy(rs->toonLight, m_psConst[3], 16);
        std::memcpy(rs->toonL1, m_vsConst[7], 12);
        std::memcpy(rs->toonL2, m_vsConst[8], 12);
    }
    return true;
}

// ---- Draw calls ---------------------------------------------------------------------------------

GfxResult SoftDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride)
{
    if (!vertices || primitiveCount == 0 || type < GFXPT_POINTLIST || type > GFXPT_TRIANGLEFAN)
        return GFXERR_INVALIDCALL;
    // The limit is tested before the count is multiplied up into a number of vertices.
    if (primitiveCount > m_options.maxPrimitiveCount)
        return GFXERR_INVALIDCALL;
    uint32_t n = 0;
    switch (type)
    {
    case GFXPT_POINTLIST:
        n = primitiveCount;
        break;
    case GFXPT_LINELIST:
        n = primitiveCount * 2;
        break;
    case GFXPT_LINESTRIP:
        n = primitiveCount + 1;
        break;
    case GFXPT_TRIANGLELIST:
        n = primitiveCount * 3;
        break;
    default:
        // Strips and fans: two vertices to begin with and one more for each triangle. Two
        // triangles give 4, the count by which Draw recognises a sprite.
        n = primitiveCount + 2;
        break;
    }
    return Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride, n, nullptr, 0);
}

GfxResult SoftDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minVertexIndex, uint32_t numVertices,
                                             uint32_t primitiveCount, const void* indices,
                                             GfxFormat indexFormat, const void* vertices, uint32_t stride)
{
    if (!vertices || !indices || primitiveCount == 0 || numVertices == 0 || type < GFXPT_POINTLIST ||
        type > GFXPT_TRIANGLEFAN || indexFormat != GFXFMT_INDEX16)
        return GFXERR_INVALIDCALL;
    // The sum is taken in 64 bits so that it cannot wrap. A sum of 65536 is still allowed, as its
    // highest index is 65535, the last a 16-bit index can name.
    if (primitiveCount > m_options.maxPrimitiveCount || uint64_t(minVertexIndex) + numVertices > 65536)
        return GFXERR_INVALIDCALL;
    // Indices count from the start of the vertex data, so the vertex count passed on is the end of
    // the declared range. Vertices below minVertexIndex are transformed too, but no primitive may
    // use them.
    return Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride,
                minVertexIndex + numVertices, static_cast<const uint16_t*>(indices), minVertexIndex);
}

namespace
{
// A transformed vertex as a line list of spans brings it.
struct SpanVertex
{
    // The members lie where ProcessVertices finds them for a position with rhw, a diffuse colour
    // and texture coordinates: the colour at byte 16 and u at byte 20.
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SpanVertex) == 28, "the transformed vertex format");

// What DrawLine asks of every attribute of a level line before it fills it as one span: the same at
// both ends, a number, and no sign bit.
inline bool SameFinite(float a, float b)
{
    // Infinities compare equal, so they need the test of their own. A NaN already fails the
    // comparison, and an a of -0.0 is turned away by its sign bit although it equals 0.
    return a == b && std::isfinite(a) && !std::signbit(a);
}

std::atomic<uint64_t> g_filledSpanCalls{0};

// Inside the guard band, which a screen-space line is clipped to.
inline bool InsideGuard(float x, float y)
{
    // An infinity or a NaN fails at least one of the comparisons, so no separate test for finite
    // numbers is needed.
    return x + kGuardPixels >= 0 && kGuardPixels - x >= 0 && y + kGuardPixels >= 0 && kGuardPixels - y >= 0;
}
} // namespace

uint64_t SoftDevice::FilledSpanCalls()
{
    return g_filledSpanCalls.load(std::memory_order_relaxed);
}

GfxResult SoftDevice::DrawLevelSpans(uint32_t count, const void* vertices, uint32_t stride)
{
    // Anything but plain spans of one colour under a state that fills them goes the line list's way.
    const auto asLines = [&] { return DrawPrimitiveUP(GFXPT_LINELIST, count, vertices, stride); };
    // Bad arguments, a missing scene and a lost device go the line list's way as well, so their
    // result codes are decided in one place.
    if (!vertices || count == 0 || count > m_options.maxPrimitiveCount || !m_inScene || m_lost ||
        m_vertexShader || m_fvf != GFXFVF_TRANSFORMED || stride < sizeof(SpanVertex) ||
        (!m_backBufferDrawing && m_renderTarget == m_backBuffer))
        return asLines();
    // The same refresh as in Draw: whichever is called first after a change of state does it and
    // clears the flag for both.
    if (m_stateDirty)
    {
        RasterState rs;
        m_drawable = BuildRasterState(&rs);
        m_raster.Setup(rs);
        m_stateDirty = false;
        if (m_bands && m_drawable)
            PushBandsState();
    }
    if (!m_drawable)
        return GFX_OK;
    if (!m_raster.FillsLevelSpans())
        return asLines();
    const uint8_t* const bytes = static_cast<const uint8_t*>(vertices);
    const auto vertexAt = [&](uint32_t i)
    {
        SpanVertex v;
        std::memcpy(&v, bytes + size_t(i) * stride, sizeof(v));
        return v;
    };
    // Every span is checked before the first is filled. The fallback draws the whole list, so
    // falling back halfway would draw the earlier spans twice.
    for (uint32_t i = 0; i < count; ++i)
    {
        const SpanVertex a = vertexAt(2 * i), b = vertexAt(2 * i + 1);
        if (!(a.y == b.y) || a.colour != b.colour || !SameFinite(a.z, b.z) || !SameFinite(a.rhw, b.rhw) ||
            !SameFinite(a.u, b.u) || !SameFinite(a.v, b.v) || !InsideGuard(a.x, a.y) ||
            !InsideGuard(b.x, b.y))
            return asLines();
    }
    // Spans are filled at once, so the recorded draws that came before them have to reach the
    // targets first, and marked depths under the clip are settled. The line list needs none of
    // this here, as Draw does it.
    if (m_nearFirst)
    {
        m_nearFirst->Flush();
        if (m_raster.State().depth)
            m_nearFirst->Reading(m_raster.State().depth, m_raster.State().clip);
    }
    g_filledSpanCalls.fetch_add(1, std::memory_order_relaxed);
    uint32_t lastColour = 0, packed = 0;
    bool packedValid = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SpanVertex a = vertexAt(2 * i), b = vertexAt(2 * i + 1);
        // The pixels whose centres lie in [start, end), as DrawLine takes them.
        const double len = double(b.x) - double(a.x);
        // A span shorter than 1/256 of a pixel draws nothing.
        if (std::fabs(len) < 1.0 / 256.0)
            continue;
        // Ends at 10.4 and 12.6 give from = 10 and to = 13, and the same pair when the line runs
        // right to left.
        const int from = int(std::floor(std::min(double(a.x), double(b.x)) + 0.5));
        const int to = int(std::floor(std::max(double(a.x), double(b.x)) + 0.5));
        const int y = int(std::floor(double(a.y) + 0.5));
        // Runs of one colour are packed once. The flag is needed because the first colour may well
        // be 0, the starting value of lastColour.
        if (!packedValid || a.colour != lastColour)
        {
            packed =
                SoftRasterizer::LevelSpanColour(float((a.colour >> 16) & 0xFF), float((a.colour >> 8) & 0xFF),
                                                float(a.colour & 0xFF), float(a.colour >> 24));
            lastColour = a.colour;
            packedValid = true;
        }
        if (m_bands)
        {
            // When the bands turn the span down, the state is pushed again, which renews the
            // stamp, and the same span is offered until it is taken. The other loops over m_bands
            // work alike.
            while (!m_bands->Span(m_bandsStamp, y, from, to, packed))
                PushBandsState();
        }
        else
            m_raster.FillLevelSpan(y, from, to, packed);
    }
    return GFX_OK;
}

GfxResult SoftDevice::Draw(uint32_t type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride,
                           uint32_t vertexCount, const uint16_t* indices, uint32_t minIndex)
{
    // A lost device is left out of this test, so it answers GFX_OK even outside a scene.
    if (!m_inScene && !m_lost)
        return GFXERR_INVALIDCALL;
    if (m_lost)
        return GFX_OK; // a lost device accepts the work and draws nothing
    uint32_t needed = m_vertexShader ? 12 : GfxFvfStride(m_fvf);
    // The stride has to reach the end of the furthest attribute: position at 0, normal at 12 and
    // texture coordinates at 24 need max(12, 24, 32) = 32 bytes.
    if (m_vertexShader && m_decl)
        needed = uint32_t(
            std::max({m_decl->positionOffset + 12, m_decl->normalOffset + 12, m_decl->texOffset + 8}));
    if (needed == 0 || stride < needed)
        return GFXERR_INVALIDCALL;
    if (!m_backBufferDrawing && m_renderTarget == m_backBuffer)
        return GFX_OK;

    // The flag is cleared even if nothing can be drawn; m_drawable remembers that for the draws
    // that follow until the state changes again.
    if (m_stateDirty)
    {
        RasterState rs;
        m_drawable = BuildRasterState(&rs);
        m_raster.Setup(rs);
        m_stateDirty = false;
        if (m_bands && m_drawable)
            PushBandsState();
    }
    if (!m_drawable)
        return GFX_OK;
    bool screen = false;
    if (!ProcessVertices(vertices, stride, vertexCount, &screen))
        return GFXERR_INVALIDCALL;
    // PlaneDistance, OutCode, Project and Culled read these members, so they are set before any
    // corner is prepared or emitted.
    m_screenSpace = screen;
    // Vertices already in screen space are not cut at the near and far planes, whatever the
    // clipping state says.
    m_clipFrustum = !screen && m_rs[GFXRS_CLIPPING] != 0;
    m_fillMode = m_rs[GFXRS_FILLMODE];
    // An unknown fill mode is drawn solid.
    if (m_fillMode < GFXFILL_POINT || m_fillMode > GFXFILL_SOLID)
        m_fillMode = GFXFILL_SOLID;
    m_cull = m_rs[GFXRS_CULLMODE];
    m_flat = m_rs[GFXRS_SHADEMODE] == GFXSHADE_FLAT;
    // Guard band: keep projected coordinates well inside the rasteriser's fixed-point range.
    const uint32_t guardFor[4] = {m_viewport.X, m_viewport.Y, m_viewport.Width, m_viewport.Height};
    // The guard depends on the viewport alone, so it is worked out again only when that differs
    // from the last one used.
    if (std::memcmp(guardFor, m_guardFor, sizeof(guardFor)) != 0)
    {
        std::memcpy(m_guardFor, guardFor, sizeof(guardFor));
        float hw = std::max(1.0f, m_viewport.Width * 0.5f), hh = std::max(1.0f, m_viewport.Height * 0.5f);
        // The guard band as limits on x / w and y / w. For a viewport at 0 and 800 wide, hw is 400
        // and the limits are -16000 / 400 - 1 = -41 and 16000 / 400 - 1 = 39, which Project maps
        // back to pixels -16000 and 16000. The vertical pair is mirrored because y grows downwards
        // on the screen. The floor of 1 on hw and hh avoids dividing by zero.
        m_guard[0] = (-kGuardPixels - float(m_viewport.X)) / hw - 1.0f;
        m_guard[1] = (kGuardPixels - float(m_viewport.X)) / hw - 1.0f;
        m_guard[2] = 1.0f - (kGuardPixels - float(m_viewport.Y)) / hh;
        m_guard[3] = 1.0f + (kGuardPixels + float(m_viewport.Y)) / hh;
    }

    // Drawing on one thread, opaque draws that write their depth wait to be drawn last to first; any
    // other draw comes after them.
    bool prepared = false;
    if (m_nearFirst)
    {
        // A refused draw may still have had its corners computed; prepared then spares doing it a
        // second time below.
        if (RecordNearFirst(type, primitiveCount, indices, minIndex, vertexCount, &prepared))
            return GFX_OK;
        // This draw goes to the targets directly, so the recorded ones must land before it, and
        // marked depths it might test against are settled within its clip.
        m_nearFirst->Flush();
        if (m_raster.State().depth)
            m_nearFirst->Reading(m_raster.State().depth, m_raster.State().clip);
    }

    // Sprites arrive as four-vertex fans (or strips); a screen-aligned one is filled as one rectangle.
    if (!indices && primitiveCount == 2 && m_fillMode == GFXFILL_SOLID && !m_flat && vertexCount == 4)
    {
        // True means the sprite has been dealt with, which includes one off the screen or culled.
        // False falls through to the loop, which draws it as two triangles.
        if (type == GFXPT_TRIANGLEFAN && EmitRect(m_verts[0], m_verts[1], m_verts[2], m_verts[3]))
            return GFX_OK;
        // A strip's corners zigzag, so the last two change places to go round the rectangle.
        if (type == GFXPT_TRIANGLESTRIP && EmitRect(m_verts[0], m_verts[1], m_verts[3], m_verts[2]))
            return GFX_OK;
    }

    // Flat shading takes its colour from a provoking corner, which the rectangle calls have no
    // argument for, so flat pairs stay triangles.
    const bool listQuads = m_fillMode == GFXFILL_SOLID && !m_flat;
    // Filled triangles share their corners: each corner is tested and projected once for the draw.
    const bool shared =
        m_fillMode == GFXFILL_SOLID && !m_options.plainRasterLoops && type >= GFXPT_TRIANGLELIST;
    // Must follow ProcessVertices and the clip settings above, since the results depend on both.
    if (shared && !prepared)
        PrepareCorners(minIndex, vertexCount);
    // The same bytes; the leading position words, compared first, tell most other corners apart.
    auto SameVertex = [this](uint32_t i, uint32_t j)
    {
        if (i == j)
            return true;
        uint64_t a, b;
        std::memcpy(&a, m_verts[i].p, sizeof(a));
        std::memcpy(&b, m_verts[j].p, sizeof(b));
        return a == b && std::memcmp(&m_verts[i], &m_verts[j], sizeof(ClipVertex)) == 0;
    };

    // Indices outside the vertices the call declared drop their primitive.
    auto idx = [&](uint32_t i, uint32_t* out)
    {
        // vertexCount is an end, not a length: minVertexIndex 4 with 10 vertices gives 14, so
        // indices 4 to 13 pass.
        uint32_t v = indices ? indices[i] : i + minIndex;
        if (v < minIndex || v >= vertexCount)
            return false;
        *out = v;
        return true;
    };
    for (uint32_t p = 0; p < primitiveCount; ++p)
    {
        uint32_t a, b, c;
        switch (type)
        {
        case GFXPT_POINTLIST:
            if (idx(p, &a))
                EmitPoint(m_verts[a]);
            break;
        case GFXPT_LINELIST:
            if (idx(2 * p, &a) && idx(2 * p + 1, &b))
                EmitLine(m_verts[a], m_verts[b]);
            break;
        case GFXPT_LINESTRIP:
            if (idx(p, &a) && idx(p + 1, &b))
                EmitLine(m_verts[a], m_verts[b]);
            break;
        case GFXPT_TRIANGLELIST:
            if (idx(3 * p, &a) && idx(3 * p + 1, &b) && idx(3 * p + 2, &c))
            {
                // Batched sprites come as (a, b, c), (a, c, d): a screen-aligned pair is one rectangle.
                // Batched tiles and particles come split along the other diagonal, (a, b, d),
                // (b, c, d), and are one where that gives the bytes of the two triangles.
                uint32_t n0, n1, n2;
                // Looks ahead to the next triangle of the list; a bad index there leaves this one
                // to be drawn alone.
                if (listQuads && p + 1 < primitiveCount && idx(3 * p + 3, &n0) && idx(3 * p + 4, &n1) &&
                    idx(3 * p + 5, &n2))
                {
                    auto rect = [&](uint32_t qa, uint32_t qb, uint32_t qc, uint32_t qd, bool alongBD)
                    {
                        return shared ? EmitSharedRect(qa, qb, qc, qd, alongBD)
                                      : EmitRect(m_verts[qa], m_verts[qb], m_verts[qc], m_verts[qd], alongBD);
                    };
                    // Indices 0, 1, 2, 0, 2, 3 match the first form and go out as corners 0, 1, 2,
                    // 3. Indices 0, 1, 3, 1, 2, 3 match the second: c is then the fourth corner
                    // and n1 the third, which again gives 0, 1, 2, 3.
                    if ((SameVertex(a, n0) && SameVertex(c, n1) && rect(a, b, c, n2, false)) ||
                        (SameVertex(b, n0) && SameVertex(c, n2) && rect(a, b, n1, c, true)))
                    {
                        // The second triangle went out with the rectangle, so the loop steps over
                        // it.
                        ++p;
                        break;
                    }
                }
                if (shared)
                    EmitSharedTriangle(a, b, c, a);
                else
                    EmitTriangle(m_verts[a], m_verts[b], m_verts[c], m_verts[a]);
            }
            break;
        case GFXPT_TRIANGLESTRIP:
            if (idx(p, &a) && idx(p + 1, &b) && idx(p + 2, &c))
            {
                // Odd triangles swap their first two vertices so the whole strip keeps one winding.
                if (p & 1)
                    std::swap(a, b);
                // The provoking corner is the triangle's first vertex in strip order. After the
                // swap that one is in b: triangle 1 is drawn as (2, 1, 3) and takes its flat
                // colour from vertex 1.
                if (shared)
                    EmitSharedTriangle(a, b, c, p & 1 ? b : a);
                else
                    EmitTriangle(m_verts[a], m_verts[b], m_verts[c], m_verts[p & 1 ? b : a]);
            }
            break;
        case GFXPT_TRIANGLEFAN:
            // Every triangle of a fan shares vertex 0, so the provoking corner is the next one, p
            // + 1, which differs from triangle to triangle.
            if (idx(0, &a) && idx(p + 1, &b) && idx(p + 2, &c))
            {
                if (shared)
                    EmitSharedTriangle(a, b, c, b);
                else
                    EmitTriangle(m_verts[a], m_verts[b], m_verts[c], m_verts[b]);
            }
            break;
        }
    }
    return GFX_OK;
}

// ---- Vertex stage -------------------------------------------------------------------------------

bool SoftDevice::ProcessVertices(const uint8_t* data, uint32_t stride, uint32_t count, bool* screenSpace)
{
    // Grown, never shrunk: draws of every size follow one another, and each vertex is cleared below.
    if (m_verts.size() < count)
        m_verts.resize(count);
    const bool toon = m_vertexShader != nullptr;
    int posOff = 0, normOff = -1, diffOff = -1, texOff = -1;
    bool rhw = false;
    if (toon)
    {
        // Without a declaration the layout is position, normal and texture coordinates packed one
        // after another.
        posOff = m_decl ? m_decl->positionOffset : 0;
        normOff = m_decl ? m_decl->normalOffset : 12;
        texOff = m_decl ? m_decl->texOffset : 24;
    }
    else
    {
        uint32_t pos = m_fvf & 0x00E;
        rhw = pos == GFXFVF_XYZRHW;
        // Offsets follow the fixed order of the format's fields. A position with rhw takes 16
        // bytes, so a diffuse colour comes at 16 and texture coordinates at 20; without rhw
        // everything starts 4 bytes earlier.
        int off = rhw ? 16 : 12;
        if (m_fvf & GFXFVF_NORMAL)
        {
            normOff = off;
            off += 12;
        }
        if (m_fvf & GFXFVF_DIFFUSE)
        {
            diffOff = off;
            off += 4;
        }
        // This field is stepped over and not read; it only moves the texture coordinates.
        if (m_fvf & 0x080)
            off += 4;
        if ((m_fvf >> 8) & 0xF)
            texOff = off;
    }
    *screenSpace = rhw;

    // The products are kept between draws. The normal matrix comes from the world matrix alone,
    // because lighting is worked out in world space.
    if (m_transformDirty)
    {
        m_wvp = m_world * m_view * m_projection;
        NormalMatrix(m_world, m_normalMatrix);
        m_transformDirty = false;
    }
    const GfxMatrix wvp = m_wvp; // a copy the stores below cannot alias
    const bool lighting = !toon && !rhw && m_rs[GFXRS_LIGHTING] != 0;
    const float(&nm)[3][3] = m_normalMatrix;
    struct ActiveLight
    {
        GfxLight l;
        Vec3 dir;
        float cosTheta, cosPhi;
    };
    std::vector<ActiveLight> lights;
    if (lighting)
        for (auto& kv : m_lights)
            if (kv.second.enabled && lights.size() < 8)
            {
                const GfxLight& l = kv.second.light;
                // The cone angles are full angles, so their halves are used, and as cosines, which
                // the loop can compare with a dot product directly.
                lights.push_back({l, Normalise({l.Direction.x, l.Direction.y, l.Direction.z}),
                                  std::cos(l.Theta * 0.5f), std::cos(l.Phi * 0.5f)});
            }
    float gAmb[3] = {0, 0, 0};
    if (lighting)
    {
        const uint32_t ambientRs = m_rs[GFXRS_AMBIENT];
        gAmb[0] = float((ambientRs >> 16) & 0xFF) / 255.0f;
        gAmb[1] = float((ambientRs >> 8) & 0xFF) / 255.0f;
        gAmb[2] = float(ambientRs & 0xFF) / 255.0f;
    }
    const bool colorVertex = m_rs[GFXRS_COLORVERTEX] != 0;

    ClipVertex* const verts = m_verts.data();
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* v = data + size_t(i) * stride;
        ClipVertex& o = verts[i];
        // Zeroing makes attributes the format lacks equal in all vertices, which the byte
        // comparison in Draw relies on to find shared corners.
        std::memset(&o, 0, sizeof(o));
        float x = ReadF(v + posOff), y = ReadF(v + posOff + 4), z = ReadF(v + posOff + 8);
        // Vertices without a colour count as opaque white.
        uint32_t diffuse = diffOff >= 0 ? ReadU(v + diffOff) : 0xFFFFFFFFu;
        if (texOff >= 0)
        {
            o.attr[RA_U] = ReadF(v + texOff);
            o.attr[RA_V] = ReadF(v + texOff + 4);
        }
        if (rhw)
        {
            // The position passes through untransformed. The vertex's own rhw is kept as an
            // attribute, since Project does not compute one for screen-space vertices.
            o.p[0] = x;
            o.p[1] = y;
            o.p[2] = z;
            o.p[3] = 1.0f;
            o.attr[RA_RHW] = ReadF(v + 12);
        }
        else if (toon)
        {
            // c0..c3 hold the transposed combined matrix, so each output is a dot with one register.
            for (int r = 0; r < 4; ++r)
                o.p[r] = x * m_vsConst[r][0] + y * m_vsConst[r][1] + z * m_vsConst[r][2] + m_vsConst[r][3];
            if (normOff >= 0)
            {
                Vec3 n{ReadF(v + normOff), ReadF(v + normOff + 4), ReadF(v + normOff + 8)};
                // The normal goes through the three registers c4 to c6 without a translation and
                // is brought to unit length.
                Vec3 t{Dot(n, {m_vsConst[4][0], m_vsConst[4][1], m_vsConst[4][2]}),
                       Dot(n, {m_vsConst[5][0], m_vsConst[5][1], m_vsConst[5][2]}),
                       Dot(n, {m_vsConst[6][0], m_vsConst[6][1], m_vsConst[6][2]})};
                t = Normalise(t);
                o.attr[RA_NX] = t.x;
                o.attr[RA_NY] = t.y;
                o.attr[RA_NZ] = t.z;
            }
        }
        else
        {
            // Row vector times matrix, so the translation is in the fourth row.
            for (int c = 0; c < 4; ++c)
                o.p[c] = x * wvp.m[0][c] + y * wvp.m[1][c] + z * wvp.m[2][c] + wvp.m[3][c];
        }

        // Colours are floats from 0 to 255 in the order r, g, b, a: a diffuse of 0x80FF4000
        // becomes 255, 64, 0, 128. The lit path below scales its result to the same range.
        float col[4];
#if defined(__SSE2__)
        {
            // The bytes b, g, r, a widened to words, then to floats, and put in the order r, g, b, a.
            const __m128i zero = _mm_setzero_si128();
            const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(diffuse)), zero);
            const __m128 bgra = _mm_cvtepi32_ps(_mm_unpacklo_epi16(bytes, zero));
            _mm_storeu_ps(col, _mm_shuffle_ps(bgra, bgra, _MM_SHUFFLE(3, 0, 1, 2)));
        }
#else
        col[0] = float((diffuse >> 16) & 0xFF);
        col[1] = float((diffuse >> 8) & 0xFF);
        col[2] = float(diffuse & 0xFF);
        col[3] = float(diffuse >> 24);
#endif
        if (lighting)
        {
            const GfxMaterial& M = m_material;
            auto pick = [&](uint32_t source, const GfxColorValue& mat)
            {
                // The vertex colour stands in for the material only if the state allows it and the
                // format carries one; any other source falls back to the material.
                if (colorVertex && source == GFXMCS_COLOR1 && diffOff >= 0)
                    return GfxColorValue{col[0] / 255.0f, col[1] / 255.0f, col[2] / 255.0f, col[3] / 255.0f};
                return mat;
            };
            GfxColorValue md = pick(m_rs[GFXRS_DIFFUSEMATERIALSOURCE], M.Diffuse);
            GfxColorValue ma = pick(m_rs[GFXRS_AMBIENTMATERIALSOURCE], M.Ambient);
            GfxColorValue me = pick(m_rs[GFXRS_EMISSIVEMATERIALSOURCE], M.Emissive);
            Vec3 P{x * m_world.m[0][0] + y * m_world.m[1][0] + z * m_world.m[2][0] + m_world.m[3][0],
                   x * m_world.m[0][1] + y * m_world.m[1][1] + z * m_world.m[2][1] + m_world.m[3][1],
                   x * m_world.m[0][2] + y * m_world.m[1][2] + z * m_world.m[2][2] + m_world.m[3][2]};
            Vec3 N{0, 0, 0};
            if (normOff >= 0)
            {
                Vec3 n{ReadF(v + normOff), ReadF(v + normOff + 4), ReadF(v + normOff + 8)};
                N = {n.x * nm[0][0] + n.y * nm[1][0] + n.z * nm[2][0],
                     n.x * nm[0][1] + n.y * nm[1][1] + n.z * nm[2][1],
                     n.x * nm[0][2] + n.y * nm[1][2] + n.z * nm[2][2]};
                // Left out, the length of the normal scales the diffuse light, so a scaled world
                // matrix changes the brightness.
                if (m_rs[GFXRS_NORMALIZENORMALS])
                    N = Normalise(N);
            }
            // Emission and the global ambient light are there even when no light is enabled.
            float acc[3] = {me.r + gAmb[0] * ma.r, me.g + gAmb[1] * ma.g, me.b + gAmb[2] * ma.b};
            for (const ActiveLight& L : lights)
            {
                Vec3 toLight;
                float atten = 1.0f, spot = 1.0f;
                if (L.l.Type == GFXLIGHT_DIRECTIONAL)
                    toLight = {-L.dir.x, -L.dir.y, -L.dir.z};
                else
                {
                    Vec3 d = Sub({L.l.Position.x, L.l.Position.y, L.l.Position.z}, P);
                    float dist = std::sqrt(Dot(d, d));
                    // A light out of range adds nothing, not even its ambient part.
                    if (dist > L.l.Range)
                        continue;
                    // A vertex exactly at the light has no direction to it; the zero vector gives
                    // no diffuse light but keeps the ambient part.
                    toLight = dist > 0 ? Vec3{d.x / dist, d.y / dist, d.z / dist} : Vec3{0, 0, 0};
                    // With attenuations 1, 0.5 and 0 at distance 2 the light is 1 / (1 + 1) = 0.5
                    // as strong. A sum that is not positive counts as no attenuation.
                    float den = L.l.Attenuation0 + L.l.Attenuation1 * dist + L.l.Attenuation2 * dist * dist;
                    atten = den > 0 ? 1.0f / den : 1.0f;
                    if (L.l.Type == GFXLIGHT_SPOT)
                    {
                        // The cosine of the angle between the spot's axis and the ray from the
                        // light to the vertex, so larger means nearer the axis.
                        float rho = -Dot(toLight, L.dir);
                        if (rho <= L.cosPhi)
                            spot = 0.0f;
                        else if (rho < L.cosTheta)
                        {
                            // Between the cones the light fades: with cosPhi 0.5, cosTheta 0.9 and
                            // rho 0.7, t is 0.5, and a falloff of 2 makes that 0.25. The lower
                            // limit on the divisor guards against cones that nearly coincide.
                            float t = (rho - L.cosPhi) / std::max(1e-6f, L.cosTheta - L.cosPhi);
                            spot = L.l.Falloff == 1.0f ? t : std::pow(t, L.l.Falloff);
                        }
                    }
                }
                float ndl = std::max(0.0f, Dot(N, toLight));
                float k = atten * spot;
                // Distance and cone weaken the ambient part of a light as well as the diffuse
                // part.
                acc[0] += k * (ma.r * L.l.Ambient.r + md.r * L.l.Diffuse.r * ndl);
                acc[1] += k * (ma.g * L.l.Ambient.g + md.g * L.l.Diffuse.g * ndl);
                acc[2] += k * (ma.b * L.l.Ambient.b + md.b * L.l.Diffuse.b * ndl);
            }
            for (int c = 0; c < 3; ++c)
                col[c] = std::min(std::max(acc[c], 0.0f), 1.0f) * 255.0f;
            // Lights leave alpha alone: it comes from the diffuse source.
            col[3] = std::min(std::max(md.a, 0.0f), 1.0f) * 255.0f;
        }
        o.attr[RA_R] = col[0];
        o.attr[RA_G] = col[1];
        o.attr[RA_B] = col[2];
        o.attr[RA_A] = col[3];
    }
    return true;
}

// ---- Clipping and projection --------------------------------------------------------------------

float SoftDevice::PlaneDistance(int plane, const ClipVertex& v) const
{
    const float x = v.p[0], y = v.p[1], z = v.p[2], w = v.p[3];
    // Zero or more is inside. Screen-space vertices are held to the four guard sides only; the
    // other planes answer 1, which cuts nothing.
    if (m_screenSpace)
    {
        switch (plane)
        {
        case CP_LEFT:
            return x + kGuardPixels;
        case CP_RIGHT:
            return kGuardPixels - x;
        case CP_TOP:
            return y + kGuardPixels;
        case CP_BOTTOM:
            return kGuardPixels - y;
        default:
            return 1.0f;
        }
    }
    switch (plane)
    {
    case CP_W:
        return w - kNearW;
    case CP_LEFT:
        return x - m_guard[0] * w;
    case CP_RIGHT:
        return m_guard[1] * w - x;
    case CP_TOP:
        return y - m_guard[2] * w;
    case CP_BOTTOM:
        return m_guard[3] * w - y;
    case CP_NEAR:
        // With frustum clipping off the near and far planes let every corner through, while the w
        // plane and the guard still apply.
        return m_clipFrustum ? z : 1.0f;
    default:
        return m_clipFrustum ? w - z : 1.0f;
    }
}

bool SoftDevice::InsideClipPlanes(const ClipVertex& v) const
{
    // PlaneDistance(plane, v) >= 0 for every plane, written out: sprites ask this of every corner.
    const float x = v.p[0], y = v.p[1], z = v.p[2], w = v.p[3];
#if defined(__SSE2__)
    // Finite is below infinity once the sign is cleared (what is no number compares false): the four at once.
    const __m128 magnitude = _mm_and_ps(_mm_loadu_ps(v.p), _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    if (_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::infinity()))) != 0xF)
        return false;
#else
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w))
        return false;
#endif
    if (m_screenSpace)
        return x + kGuardPixels >= 0 && kGuardPixels - x >= 0 && y + kGuardPixels >= 0 &&
               kGuardPixels - y >= 0;
    // Corners accepted here are projected without going through ClipPolygon, so these terms must
    // stay in step with PlaneDistance.
    return w - kNearW >= 0 && x - m_guard[0] * w >= 0 && m_guard[1] * w - x >= 0 && y - m_guard[2] * w >= 0 &&
           m_guard[3] * w - y >= 0 && (!m_clipFrustum || (z >= 0 && w - z >= 0));
}

int SoftDevice::ClipPolygon(ClipVertex* poly, int n, ClipVertex* scratch)
{
    ClipVertex* in = poly;
    ClipVertex* out = scratch;
    // Cuts the polygon by one plane after another, each working on what the last one left, with in
    // and out trading places after a cut.
    for (int plane = 0; plane < CP_COUNT && n > 0; ++plane)
    {
        bool anyOut = false;
        float d[kMaxPolygon];
        for (int i = 0; i < n; ++i)
        {
            d[i] = PlaneDistance(plane, in[i]);
            // Negated, so that a distance that is no number counts as outside.
            if (!(d[i] >= 0))
                anyOut = true;
        }
        if (!anyOut)
            continue;
        int m = 0;
        // One step can write two corners, the old one and a crossing. Entering with m at most 14
        // keeps the last write at index 15.
        for (int i = 0; i < n && m < kMaxPolygon - 1; ++i)
        {
            int j = (i + 1) % n;
            bool inI = d[i] >= 0, inJ = d[j] >= 0;
            if (inI)
                out[m++] = in[i];
            if (inI != inJ && std::isfinite(d[i]) && std::isfinite(d[j]))
            {
                // The distances differ in sign, so the divisor is not zero: 3 and -1 give t =
                // 0.75. Attributes are blended linearly with the position because this happens
                // before the division by w.
                float t = d[i] / (d[i] - d[j]);
                ClipVertex& c = out[m++];
                for (int k = 0; k < 4; ++k)
                    c.p[k] = in[i].p[k] + (in[j].p[k] - in[i].p[k]) * t;
                for (int k = 0; k < RA_COUNT; ++k)
                    c.attr[k] = in[i].attr[k] + (in[j].attr[k] - in[i].attr[k]) * t;
            }
        }
        n = m;
        std::swap(in, out);
    }
    // After an odd number of cuts the result lies in scratch, but callers expect it in poly.
    if (in != poly)
        std::copy(in, in + n, poly);
    return n;
}

void SoftDevice::Project(const ClipVertex& in, RasterVertex* out) const
{
    std::memcpy(out->attr, in.attr, sizeof(out->attr));
    if (m_screenSpace)
    {
        out->x = in.p[0];
        out->y = in.p[1];
        out->attr[RA_Z] = in.p[2];
        return;
    }
    // Callers pass corners that lie inside the w plane or were cut to it, so w is not zero here.
    float iw = 1.0f / in.p[3];
    // For a viewport at 0, 800 by 600, x / w = 0.5 lands at 1.5 * 400 = 600, and y / w = 0.5 at
    // 0.5 * 300 = 150, since y is turned over.
    out->x = float(m_viewport.X) + (in.p[0] * iw + 1.0f) * (float(m_viewport.Width) * 0.5f);
    out->y = float(m_viewport.Y) + (1.0f - in.p[1] * iw) * (float(m_viewport.Height) * 0.5f);
    out->attr[RA_Z] = m_viewport.MinZ + in.p[2] * iw * (m_viewport.MaxZ - m_viewport.MinZ);
    out->attr[RA_RHW] = iw;
}

void SoftDevice::EmitTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                              const ClipVertex& provoking)
{
    ClipVertex poly[kMaxPolygon], scratch[kMaxPolygon];
    // Copies, because flat shading and the clipper write to the corners and other triangles use
    // the same vertices.
    poly[0] = a;
    poly[1] = b;
    poly[2] = c;
    for (int i = 0; i < 3; ++i)
        for (float f : poly[i].p)
            if (!std::isfinite(f))
                return;
    {
        const ClipVertex* const corners[3] = {&poly[0], &poly[1], &poly[2]};
        if (OutsideViewport(corners, 3))
            return;
    }
    // Done before clipping, so that corners made by the clipper carry the flat colour too.
    if (m_flat)
        for (int i = 0; i < 3; ++i)
            std::memcpy(&poly[i].attr[RA_R], &provoking.attr[RA_R], 4 * sizeof(float));
    int n = ClipPolygon(poly, 3, scratch);
    if (n < 3)
        return;
    RasterVertex rv[kMaxPolygon];
    for (int i = 0; i < n; ++i)
        Project(poly[i], &rv[i]);
    if (Culled(rv, n))
        return;
    // A clipped polygon is filled as a fan from its first corner: five corners give (0, 1, 2), (0,
    // 2, 3) and (0, 3, 4). The other modes draw its outline or corners, including edges that
    // clipping made.
    if (m_fillMode == GFXFILL_SOLID)
        for (int i = 1; i + 1 < n; ++i)
            if (m_bands)
            {
                while (!m_bands->Triangle(m_bandsStamp, rv[0], rv[i], rv[i + 1]))
                    PushBandsState();
            }
            else
                m_raster.DrawTriangle(rv[0], rv[i], rv[i + 1]);
    else if (m_fillMode == GFXFILL_WIREFRAME)
        for (int i = 0; i < n; ++i)
            RasterLine(rv[i], rv[(i + 1) % n]);
    else
        for (int i = 0; i < n; ++i)
            RasterPoint(rv[i]);
}

bool SoftDevice::Culled(float x0, float y0, float x1, float y1, float x2, float y2) const
{
    if (m_cull != GFXCULL_CCW && m_cull != GFXCULL_CW)
        return false;
    // The polygon form's sum, term for term.
    double area = 0;
    area += double(x0) * y1 - double(x1) * y0;
    area += double(x1) * y2 - double(x2) * y1;
    area += double(x2) * y0 - double(x0) * y2;
    // A triangle with zero area is culled in neither mode.
    return (m_cull == GFXCULL_CCW && area < 0) || (m_cull == GFXCULL_CW && area > 0);
}

bool SoftDevice::Culled(const RasterVertex* rv, int n) const
{
    if (m_cull != GFXCULL_CCW && m_cull != GFXCULL_CW)
        return false;
    // Winding on the screen (y down): positive area is clockwise.
    double area = 0;
    // Twice the signed area: (0, 0), (10, 0), (0, 10) sums to 100, clockwise on the screen, so it
    // is dropped under GFXCULL_CW and kept under GFXCULL_CCW.
    for (int i = 0; i < n; ++i)
    {
        int j = (i + 1) % n;
        area += double(rv[i].x) * rv[j].y - double(rv[j].x) * rv[i].y;
    }
    return (m_cull == GFXCULL_CCW && area < 0) || (m_cull == GFXCULL_CW && area > 0);
}

uint32_t SoftDevice::OutCode(const ClipVertex& v) const
{
    const float x = v.p[0], y = v.p[1], z = v.p[2], w = v.p[3];
    if (m_screenSpace)
    {
        // Pixel centres at integers: one pixel of margin covers the snapping of the vertices.
        const GfxRect& r = m_raster.State().clip;
        return (x < float(r.left) - 1.0f ? 1u : 0u) | (x > float(r.right) + 1.0f ? 2u : 0u) |
               (y < float(r.top) - 1.0f ? 4u : 0u) | (y > float(r.bottom) + 1.0f ? 8u : 0u);
    }
    // One bit for each side of the view volume the corner is beyond. The guard band is wider than
    // the viewport, so a corner may have bits set here and still pass InsideClipPlanes.
    uint32_t code = (x < -w ? 1u : 0u) | (x > w ? 2u : 0u) | (y < -w ? 4u : 0u) | (y > w ? 8u : 0u);
    if (m_clipFrustum)
        code |= (z < 0 ? 16u : 0u) | (z > w ? 32u : 0u);
    return code;
}

bool SoftDevice::OutsideViewport(const ClipVertex* const* v, int n) const
{
    // All corners beyond one side of the viewport (in clip space: the half-space x > w and the like,
    // whatever the sign of w) means no pixel, so clipping and set-up are skipped.
    uint32_t all = 0x3F;
    for (int i = 0; i < n; ++i)
    {
        // Keeps only the sides that all corners so far are beyond: codes 1, 5 and 1 leave 1,
        // whereas codes 1 and 2 leave nothing, as a primitive between them may cross the viewport.
        all &= OutCode(*v[i]);
        if (!all)
            return false;
    }
    return all != 0;
}

void SoftDevice::PrepareCorners(uint32_t first, uint32_t count)
{
    // Grown, never shrunk; corners below first are never read.
    if (m_corners.size() < count)
        m_corners.resize(count);
    for (uint32_t i = first; i < count; ++i)
    {
        Corner& c = m_corners[i];
        const ClipVertex& v = m_verts[i];
        c.code = uint8_t(OutCode(v));
        c.inside = InsideClipPlanes(v);
        // For a corner that is not inside, rv keeps whatever an earlier draw left there, so inside
        // has to be tested before rv is read.
        if (c.inside)
            Project(v, &c.rv);
    }
}

void SoftDevice::EmitSharedTriangle(uint32_t a, uint32_t b, uint32_t c, uint32_t provoking)
{
    const Corner &ca = m_corners[a], &cb = m_corners[b], &cc = m_corners[c];
    // A corner to clip takes the whole triangle through the clipper.
    if (!(ca.inside && cb.inside && cc.inside))
    {
        EmitTriangle(m_verts[a], m_verts[b], m_verts[c], m_verts[provoking]);
        return;
    }
    // The shared form of OutsideViewport; EmitTriangle makes that test itself for the corners
    // handed to it above.
    if (ca.code & cb.code & cc.code)
        return;
    RasterVertex flat[3];
    const RasterVertex* rv[3] = {&ca.rv, &cb.rv, &cc.rv};
    if (m_flat)
        for (int i = 0; i < 3; ++i)
        {
            // The flat colour goes into copies, as the prepared corners still serve other
            // triangles.
            flat[i] = *rv[i];
            std::memcpy(&flat[i].attr[RA_R], &m_verts[provoking].attr[RA_R], 4 * sizeof(float));
            rv[i] = &flat[i];
        }
    if (Culled(rv[0]->x, rv[0]->y, rv[1]->x, rv[1]->y, rv[2]->x, rv[2]->y))
        return;
    if (m_bands)
    {
        while (!m_bands->Triangle(m_bandsStamp, *rv[0], *rv[1], *rv[2]))
            PushBandsState();
    }
    else
        m_raster.DrawTriangle(*rv[0], *rv[1], *rv[2]);
}

bool SoftDevice::EmitSharedRect(uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool alongBD)
{
    const Corner* const q[4] = {&m_corners[a], &m_corners[b], &m_corners[c], &m_corners[d]};
    // True tells the caller the pair is finished with; after false it draws the two triangles
    // instead.
    if (q[0]->code & q[1]->code & q[2]->code & q[3]->code)
        return true;
    for (const Corner* corner : q)
        if (!corner->inside)
            return false; // needs clipping: leave it to the triangle path
    if (!SoftRasterizer::IsAffineRect(q[0]->rv, q[1]->rv, q[2]->rv, q[3]->rv))
        return false; // only a true rectangle may be culled as a whole
    const RasterVertex rv[4] = {q[0]->rv, q[1]->rv, q[2]->rv, q[3]->rv};
    if (alongBD && !m_bands) // both triangles wind as the rectangle does: culled, neither is drawn
        return Culled(rv, 4) || m_raster.DrawRectOfItsTriangles(rv[0], rv[1], rv[2], rv[3]);
    // With bands the drawing comes later, so whether the rectangle gives what its two triangles
    // would is asked here, before it is queued.
    if (alongBD && !m_raster.RectIsItsTriangles(rv[0], rv[1], rv[2], rv[3]))
        return false;
    if (Culled(rv, 4))
        return true;
    if (!m_bands)
        return m_raster.DrawRect(rv[0], rv[1], rv[2], rv[3]);
    while (!m_bands->Rect(m_bandsStamp, rv[0], rv[1], rv[2], rv[3]))
        PushBandsState();
    return true;
}

bool SoftDevice::EmitRect(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& d,
                          bool alongBD)
{
    // The same steps as EmitSharedRect for vertices that have no prepared corners, so testing and
    // projecting happen here.
    const ClipVertex* const q[4] = {&a, &b, &c, &d};
    if (OutsideViewport(q, 4))
        return true;
    for (const ClipVertex* v : q)
        if (!InsideClipPlanes(*v))
            return false; // needs clipping: leave it to the triangle path
    RasterVertex rv[4];
    for (int i = 0; i < 4; ++i)
        Project(*q[i], &rv[i]);
    if (!SoftRasterizer::IsAffineRect(rv[0], rv[1], rv[2], rv[3]))
        return false; // only a true rectangle may be culled as a whole
    if (alongBD && !m_bands)
        return Culled(rv, 4) || m_raster.DrawRectOfItsTriangles(rv[0], rv[1], rv[2], rv[3]);
    if (alongBD && !m_raster.RectIsItsTriangles(rv[0], rv[1], rv[2], rv[3]))
        return false;
    if (Culled(rv, 4))
        return true;
    if (!m_bands)
        return m_raster.DrawRect(rv[0], rv[1], rv[2], rv[3]);
    while (!m_bands->Rect(m_bandsStamp, rv[0], rv[1], rv[2], rv[3])) // affine: the rasteriser takes it whole
        PushBandsState();
    return true;
}

void SoftDevice::EmitLine(const ClipVertex& a, const ClipVertex& b)
{
    RasterVertex r0, r1;
    // Both ends inside every plane (most lines, text's among them) leave nothing to clip.
    if (InsideClipPlanes(a) && InsideClipPlanes(b))
    {
        Project(a, &r0);
        Project(b, &r1);
        RasterLine(r0, r1);
        return;
    }
    ClipVertex seg[2] = {a, b};
    for (auto& v : seg)
        for (float f : v.p)
            if (!std::isfinite(f))
                return;
    for (int plane = 0; plane < CP_COUNT; ++plane)
    {
        float d0 = PlaneDistance(plane, seg[0]), d1 = PlaneDistance(plane, seg[1]);
        // Both ends beyond one plane leave nothing of the line.
        if (d0 < 0 && d1 < 0)
            return;
        if (d0 < 0 || d1 < 0)
        {
            // The end outside is replaced by the crossing, and later planes measure the shortened
            // line. Distances of -1 and 3 give t = 0.25, and seg[0] moves a quarter of the way to
            // seg[1].
            float t = d0 / (d0 - d1);
            ClipVertex c;
            for (int k = 0; k < 4; ++k)
                c.p[k] = seg[0].p[k] + (seg[1].p[k] - seg[0].p[k]) * t;
            for (int k = 0; k < RA_COUNT; ++k)
                c.attr[k] = seg[0].attr[k] + (seg[1].attr[k] - seg[0].attr[k]) * t;
            seg[d0 < 0 ? 0 : 1] = c;
        }
    }
    Project(seg[0], &r0);
    Project(seg[1], &r1);
    RasterLine(r0, r1);
}

void SoftDevice::EmitPoint(const ClipVertex& a)
{
    // A point cannot be cut, so one outside any plane is dropped whole.
    if (!InsideClipPlanes(a))
        return;
    RasterVertex r;
    Project(a, &r);
    RasterPoint(r);
}

void SoftDevice::RasterLine(const RasterVertex& a, const RasterVertex& b)
{
    if (m_bands)
    {
        while (!m_bands->Line(m_bandsStamp, a, b))
            PushBandsState();
    }
    else
        m_raster.DrawLine(a, b);
}

void SoftDevice::RasterPoint(const RasterVertex& a)
{
    if (m_bands)
    {
        while (!m_bands->Point(m_bandsStamp, a))
            PushBandsState();
    }
    else
        m_raster.DrawPoint(a);
}

std::vector<std::shared_ptr<const void>> SoftDevice::KeepAlive() const
{
    // The owners of what a state points at, handed over with it because the bands and the recorded
    // run take raw pointers in the state. The depth surface may be null.
    std::vector<std::shared_ptr<const void>> keep{m_renderTarget, m_depthStencil};
    for (const auto& t : m_textures)
        if (t)
            keep.push_back(t);
    return keep;
}

void SoftDevice::PushBandsState()
{
    // The stamp is passed along with later work for the bands and names the state that work
    // belongs to.
    m_bandsStamp = m_bands->SetState(m_raster.State(), KeepAlive());
}

bool SoftDevice::RecordNearFirst(uint32_t type, uint32_t primitiveCount, const uint16_t* indices,
                                 uint32_t minIndex, uint32_t vertexCount, bool* prepared)
{
    bool opaqueCorners = false;
    // Refusing here leaves prepared false, so Draw computes the corners itself if it needs them.
    if (type != GFXPT_TRIANGLELIST || m_fillMode != GFXFILL_SOLID || m_flat ||
        !m_raster.DrawsInAnyOrder(&opaqueCorners))
        return false;
    PrepareCorners(minIndex, vertexCount);
    *prepared = true;
    // Every triangle as EmitSharedTriangle takes it: those off the screen or facing away are dropped;
    // one to clip, or one drawn other than in perspective, leaves the whole draw to the usual path.
    m_picked.clear();
    // Triangles are gathered in m_picked first, so that a refusal partway through leaves the run
    // as it was and Draw can emit the whole draw itself.
    for (uint32_t p = 0; p < primitiveCount; ++p)
    {
        uint32_t v[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k)
        {
            v[k] = indices ? indices[3 * p + uint32_t(k)] : 3 * p + uint32_t(k) + minIndex;
            valid = valid && v[k] >= minIndex && v[k] < vertexCount;
        }
        // A bad index drops its own triangle, as in Draw, and not the whole draw.
        if (!valid)
            continue;
        const Corner &a = m_corners[v[0]], &b = m_corners[v[1]], &c = m_corners[v[2]];
        if (!(a.inside && b.inside && c.inside))
            return false;
        if ((a.code & b.code & c.code) || Culled(a.rv.x, a.rv.y, b.rv.x, b.rv.y, c.rv.x, c.rv.y))
            continue;
        const float w = a.rv.attr[RA_RHW];
        if (w == b.rv.attr[RA_RHW] && w == c.rv.attr[RA_RHW])
            return false;
        // The rasteriser asked for opaque corners under this state, so one corner with an alpha
        // below 255 refuses the draw.
        if (opaqueCorners &&
            !(a.rv.attr[RA_A] >= 255.0f && b.rv.attr[RA_A] >= 255.0f && c.rv.attr[RA_A] >= 255.0f))
            return false;
        m_picked.insert(m_picked.end(), v, v + 3);
    }
    // A run holds one pair of targets, so a draw on others sends the waiting run out before it
    // starts a new one.
    if (!m_nearFirst->SameTargets(m_raster.State()))
        m_nearFirst->Flush();
    m_nearFirst->Begin(m_raster.State(), KeepAlive(), m_depthStencil);
    // The run copies the corners, which it must, since the next draw's PrepareCorners overwrites
    // m_corners.
    for (size_t i = 0; i < m_picked.size(); i += 3)
        m_nearFirst->Triangle(m_corners[m_picked[i]].rv, m_corners[m_picked[i + 1]].rv,
                              m_corners[m_picked[i + 2]].rv);
    return true;
}

} // namespace TS50
