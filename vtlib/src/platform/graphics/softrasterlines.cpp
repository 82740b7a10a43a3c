// The software rasteriser's lines and points: a level line of one colour as one span, others walked
// pixel by pixel on constant planes.
#include "platform/graphics/softraster.h"
#include "platform/graphics/softrastershared.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TS50
{

using softraster::kChunk;
using softraster::kSub;

namespace
{
SoftRasterizer::Planes ConstantPlanes(const RasterVertex& a, const RasterVertex& b, float t, int px, int py)
{
    SoftRasterizer::Planes p; // every field set below
    p.x0 = px;
    p.y0 = py;
    p.perspective = false;
    for (int k = 0; k < RA_COUNT; ++k)
    {
        p.base[k] = double(a.attr[k]) + (double(b.attr[k]) - double(a.attr[k])) * t;
        p.dx[k] = p.dy[k] = 0;
    }
    p.lod[0] = p.lod[1] = -100.0f;
    return p;
}

// Equal attributes at both ends of a line give every pixel of it the same planes. Finite and without a
// sign bit is, on the bits, below those of infinity; every attribute is tested, without a branch each.
bool SameFiniteAttributes(const RasterVertex& a, const RasterVertex& b)
{
#if defined(__SSE2__)
    static_assert(RA_COUNT == 11, "three groups of four cover the attributes");
    // Attributes 0-3, 4-7 and 7-10; the bits as signed words are at least 0 and below infinity's.
    const __m128i inf = _mm_set1_epi32(0x7F800000), minusOne = _mm_set1_epi32(-1);
    __m128i ok = minusOne;
    for (int k : {0, 4, 7})
    {
        const __m128 x = _mm_loadu_ps(a.attr + k), y = _mm_loadu_ps(b.attr + k);
        const __m128i bits = _mm_castps_si128(x);
        ok = _mm_and_si128(ok, _mm_castps_si128(_mm_cmpeq_ps(x, y)));
        ok = _mm_and_si128(ok, _mm_and_si128(_mm_cmpgt_epi32(inf, bits), _mm_cmpgt_epi32(bits, minusOne)));
    }
    return _mm_movemask_epi8(ok) == 0xFFFF;
#else
    for (int k = 0; k < RA_COUNT; ++k)
        if (!(a.attr[k] == b.attr[k]) || !std::isfinite(a.attr[k]) || std::signbit(a.attr[k]))
            return false;
    return true;
#endif
}
} // namespace

void SoftRasterizer::DrawPoint(const RasterVertex& a)
{
    if (!(std::fabs(a.x) < 32768.0f) || !(std::fabs(a.y) < 32768.0f))
        return;
    int px = int(std::floor(a.x + 0.5f)), py = int(std::floor(a.y + 0.5f));
    const GfxRect& c = m_state.clip;
    if (px < c.left || px >= c.right || py < c.top || py >= c.bottom)
        return;
    Planes cp = ConstantPlanes(a, a, 0, px, py);
    PrepareTriangle(cp);
    Span(cp, py, px, px + 1);
}

void SoftRasterizer::DrawLine(const RasterVertex& a, const RasterVertex& b)
{
    for (const RasterVertex* v : {&a, &b})
        if (!(std::fabs(v->x) < 32768.0f) || !(std::fabs(v->y) < 32768.0f))
            return;
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    double len = xMajor ? dx : dy;
    if (std::fabs(len) < 1.0 / kSub)
        return;
    // Pixels whose centre on the major axis lies in [start, end): the last pixel is left for the next line.
    double start = xMajor ? a.x : a.y, end = xMajor ? b.x : b.y;
    int64_t i0 = int64_t(std::floor(std::min(start, end) + 0.5)),
            i1 = int64_t(std::floor(std::max(start, end) + 0.5));
    const GfxRect& c = m_state.clip;
    // A level line of one colour (the spans text is drawn as): every pixel takes the same constant
    // planes, and the pixels of one row blend independently, so the run is one span.
    if (a.y == b.y && SameFiniteAttributes(a, b))
    {
        const int py = int(std::floor(double(a.y) + 0.5));
        const int from = int(std::max<int64_t>(i0, c.left)), to = int(std::min<int64_t>(i1, c.right));
        if (py < c.top || py >= c.bottom || from >= to)
            return;
        if (LevelColourSpan(a, py, from, to))
            return;
        Planes cp = ConstantPlanes(a, b, 0.0f, from, py);
        PrepareTriangle(cp);
        // In pieces no longer than the span buffers.
        for (int x = from; x < to; x += kChunk)
            Span(cp, py, x, std::min(to, x + kChunk));
        return;
    }
    // One colour along the line: the planes of its first pixel serve them all but for where they start.
    const bool oneColour = SameFiniteAttributes(a, b);
    Planes cp;
    if (oneColour)
    {
        cp = ConstantPlanes(a, b, 0.0f, 0, 0);
        PrepareTriangle(cp);
    }
    for (int64_t i = i0; i < i1; ++i)
    {
        int64_t k = len > 0 ? i : i1 - 1 - (i - i0); // walk from a to b
        double t = (double(k) - start) / len;
        t = std::min(std::max(t, 0.0), 1.0);
        double minor = xMajor ? a.y + dy * t : a.x + dx * t;
        int px = int(xMajor ? k : int64_t(std::floor(minor + 0.5)));
        int py = int(xMajor ? int64_t(std::floor(minor + 0.5)) : k);
        if (px < c.left || px >= c.right || py < c.top || py >= c.bottom)
            continue;
        if (oneColour)
        {
            cp.x0 = px;
            cp.y0 = py;
        }
        else
        {
            cp = ConstantPlanes(a, b, float(t), px, py);
            PrepareTriangle(cp);
        }
        Span(cp, py, px, px + 1);
    }
}

} // namespace TS50
