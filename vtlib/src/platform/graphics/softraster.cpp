// The software rasteriser: triangles, spans and their fused vector loops (the set-up is in
// softrastersetup.cpp, lines and points in softrasterlines.cpp).
#include "platform/graphics/softraster.h"
#include "platform/graphics/softrastershared.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace TS50
{

#if defined(TS50_WIDE_VECTORS)
bool softraster::g_wideVectors = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

namespace
{

#if defined(TS50_WIDE_VECTORS)
using softraster::g_wideVectors;
#endif
using softraster::UsesTexture;

using softraster::kChunk;
using softraster::kSub;
using softraster::kSubBits;
// Spans up to this long of a colour-only triangle in perspective are tested, shaded and blended pixel by
// pixel in one loop: the spans of small triangles are a few pixels, shorter than the passes' set-up.
constexpr int kFusedSpan = 16;

// The quotient truncates towards zero and the remainder takes the sign of a: one division gives both, and
// the remainder's sign says which way to step.
inline int64_t FloorDiv(int64_t a, int64_t b) // b > 0
{
    return a / b - (a % b < 0 ? 1 : 0);
}
inline int64_t CeilDiv(int64_t a, int64_t b) // b > 0
{
    return a / b + (a % b > 0 ? 1 : 0);
}

// std::lrint of a double: one conversion in the current (nearest) rounding mode, the same result
// for every value, out-of-range and NaN ones included, as the library call it stands for.
inline long RoundToLong(double v)
{
#if defined(__x86_64__) && defined(__SSE2__)
    return long(_mm_cvtsd_si64(_mm_set_sd(v)));
#else
    return std::lrint(v);
#endif
}

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
inline int Div255(int v) // rounded v / 255 for 0 <= v <= 255 * 255 * 2
{
    v += 128;
    return (v + (v >> 8)) >> 8;
}
inline int Mul8(int a, int b)
{
    return Div255(a * b);
}

// Texel index under an addressing mode; huge or invalid coordinates were clamped by the caller.
inline int Address(int64_t i, int n, uint32_t mode)
{
    // A size that is a power of two wraps by a mask, as two's complement has it: no division.
    const bool pow2 = (n & (n - 1)) == 0;
    if (mode == GFXTADDRESS_WRAP)
    {
        if (pow2)
            return int(i & int64_t(n - 1));
        int64_t m = i % n;
        return int(m < 0 ? m + n : m);
    }
    if (mode == GFXTADDRESS_MIRROR)
    {
        int64_t p = int64_t(n) * 2;
        int64_t m = pow2 ? (i & (p - 1)) : i % p;
        if (m < 0)
            m += p;
        return int(m < n ? m : p - 1 - m);
    }
    return int(i < 0 ? 0 : (i >= n ? n - 1 : i));
}

// Floor of a texel coordinate, safe for NaN and values beyond any texture.
inline int64_t SafeFloor(double v)
{
    if (!(v > -1e12))
        return v != v ? 0 : int64_t(-1e12);
    if (v > 1e12)
        return int64_t(1e12);
    return int64_t(std::floor(v));
}

inline uint32_t Lerp8(uint32_t a, uint32_t b, int f) // f in 0..256
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
    {
        int ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
        out |= uint32_t((ca * (256 - f) + cb * f) >> 8) << s;
    }
    return out;
}

uint32_t SampleLevel(const SoftImage& img, double u, double v, bool linear, uint32_t au, uint32_t av)
{
    const uint32_t* t = img.SampleTexels();
    uint32_t pitch = img.SamplePitch();
    int w = int(img.width), h = int(img.height);
    if (!linear)
    {
        int x = Address(SafeFloor(u * w), w, au), y = Address(SafeFloor(v * h), h, av);
        return t[size_t(y) * pitch + x] | img.alphaOr;
    }
    double fx = u * w - 0.5, fy = v * h - 0.5;
    int64_t ix = SafeFloor(fx), iy = SafeFloor(fy);
    int wu = int((fx - double(ix)) * 256.0), wv = int((fy - double(iy)) * 256.0);
    wu = std::min(std::max(wu, 0), 255);
    wv = std::min(std::max(wv, 0), 255);
    int x0 = Address(ix, w, au), x1 = Address(ix + 1, w, au);
    int y0 = Address(iy, h, av), y1 = Address(iy + 1, h, av);
    const uint32_t* r0 = t + size_t(y0) * pitch;
    const uint32_t* r1 = t + size_t(y1) * pitch;
    uint32_t top = Lerp8(r0[x0], r0[x1], wu), bot = Lerp8(r1[x0], r1[x1], wu);
    return Lerp8(top, bot, wv) | img.alphaOr;
}

uint32_t Sample(const RasterSampler& s, double u, double v, float lod)
{
    const SoftTexture& tex = *s.texture;
    bool linear = (lod > 0 ? s.minFilter : s.magFilter) == GFXTEXF_LINEAR;
    uint32_t levels = tex.MipCount();
    if (s.mipFilter == GFXTEXF_NONE || levels <= 1 || !(lod > 0))
        return SampleLevel(tex.Level(std::min(s.maxMipLevel, levels - 1)), u, v, linear, s.addressU,
                           s.addressV);
    float top = float(levels - 1);
    float l = std::min(std::max(lod + float(s.maxMipLevel), 0.0f), top);
    if (s.mipFilter == GFXTEXF_POINT)
        return SampleLevel(tex.Level(uint32_t(l + 0.5f)), u, v, linear, s.addressU, s.addressV);
    uint32_t l0 = uint32_t(l);
    uint32_t l1 = std::min(l0 + 1, levels - 1);
    int f = int((l - float(l0)) * 256.0f);
    uint32_t a = SampleLevel(tex.Level(l0), u, v, linear, s.addressU, s.addressV);
    if (f == 0 || l1 == l0)
        return a;
    return Lerp8(a, SampleLevel(tex.Level(l1), u, v, linear, s.addressU, s.addressV), f);
}

// Level of detail from texel-space derivatives.
float LodFrom(double dudx, double dvdx, double dudy, double dvdy)
{
    double rx = dudx * dudx + dvdx * dvdx, ry = dudy * dudy + dvdy * dvdy;
    double rho2 = std::max(rx, ry);
    if (!(rho2 > 0))
        return -100.0f;
    return float(0.5 * std::log2(rho2));
}

struct Rgba
{
    int c[4]; // b, g, r, a (memory order of a 32-bit pixel)
};
inline Rgba Unpack(uint32_t v)
{
    return {{int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)}};
}
inline uint32_t Pack(const Rgba& p)
{
    return uint32_t(p.c[0]) | uint32_t(p.c[1]) << 8 | uint32_t(p.c[2]) << 16 | uint32_t(p.c[3]) << 24;
}

int BlendFactor(uint32_t f, int ch, const Rgba& s, const Rgba& d)
{
    switch (f)
    {
    case GFXBLEND_ZERO:
        return 0;
    case GFXBLEND_ONE:
        return 255;
    case GFXBLEND_SRCCOLOR:
        return s.c[ch];
    case GFXBLEND_INVSRCCOLOR:
        return 255 - s.c[ch];
    case GFXBLEND_SRCALPHA:
        return s.c[3];
    case GFXBLEND_INVSRCALPHA:
        return 255 - s.c[3];
    case GFXBLEND_DESTALPHA:
        return d.c[3];
    case GFXBLEND_INVDESTALPHA:
        return 255 - d.c[3];
    case GFXBLEND_DESTCOLOR:
        return d.c[ch];
    case GFXBLEND_INVDESTCOLOR:
        return 255 - d.c[ch];
    case GFXBLEND_SRCALPHASAT:
        return ch == 3 ? 255 : std::min(s.c[3], 255 - d.c[3]);
    default:
        return 255;
    }
}

int BlendChannel(uint32_t op, int s, int fs, int d, int fd)
{
    switch (op)
    {
    case GFXBLENDOP_SUBTRACT:
        return Clamp255(Mul8(s, fs) - Mul8(d, fd));
    case GFXBLENDOP_REVSUBTRACT:
        return Clamp255(Mul8(d, fd) - Mul8(s, fs));
    case GFXBLENDOP_MIN:
        return std::min(s, d);
    case GFXBLENDOP_MAX:
        return std::max(s, d);
    default:
        return std::min(255, Mul8(s, fs) + Mul8(d, fd));
    }
}

int StageOp(uint32_t op, int a1, int a2)
{
    switch (op)
    {
    case GFXTOP_SELECTARG1:
        return a1;
    case GFXTOP_SELECTARG2:
        return a2;
    case GFXTOP_MODULATE2X:
        return std::min(255, 2 * Mul8(a1, a2));
    case GFXTOP_MODULATE4X:
        return std::min(255, 4 * Mul8(a1, a2));
    case GFXTOP_ADD:
        return std::min(255, a1 + a2);
    default:
        return Mul8(a1, a2);
    }
}

inline bool DepthCompare(uint32_t func, float z, float stored)
{
    switch (func)
    {
    case GFXCMP_NEVER:
        return false;
    case GFXCMP_LESS:
        return z < stored;
    case GFXCMP_EQUAL:
        return z == stored;
    case GFXCMP_GREATER:
        return z > stored;
    case GFXCMP_NOTEQUAL:
        return z != stored;
    case GFXCMP_GREATEREQUAL:
        return z >= stored;
    case GFXCMP_ALWAYS:
        return true;
    default:
        return z <= stored;
    }
}

inline double PlaneAt(const SoftRasterizer::Planes& p, int a, double x, double y)
{
    return p.base[a] + p.dx[a] * (x - p.x0) + p.dy[a] * (y - p.y0);
}

// The diffuse colour of a triangle in perspective at a pixel rx, ry from the planes' origin with w = 1 / rhw
// there: per channel (base + dx * rx + dy * ry) * w rounded to the nearest integer and clamped to a byte, as
// Clamp255(int(RoundToLong(v))), the four channels at once where the processor can. A row works out its
// y terms once.
class TPerspectiveColour
{
public:
    explicit TPerspectiveColour(const SoftRasterizer::Planes& p) : m_p(p)
    {
#if defined(__SSE2__)
        // Lanes (r, g) and (b, a), the order of the attributes.
        static_assert(RA_G == RA_R + 1 && RA_A == RA_B + 1, "colour attributes in pairs");
        m_baseRG = _mm_loadu_pd(p.base + RA_R);
        m_baseBA = _mm_loadu_pd(p.base + RA_B);
        m_dxRG = _mm_loadu_pd(p.dx + RA_R);
        m_dxBA = _mm_loadu_pd(p.dx + RA_B);
        m_dyRG = _mm_loadu_pd(p.dy + RA_R);
        m_dyBA = _mm_loadu_pd(p.dy + RA_B);
#endif
    }

    class TRow
    {
    public:
        TRow(const TPerspectiveColour& c, double ry) : m_c(c), m_ry(ry)
        {
#if defined(__SSE2__)
            const __m128d y = _mm_set1_pd(ry);
            m_dyRG = _mm_mul_pd(c.m_dyRG, y);
            m_dyBA = _mm_mul_pd(c.m_dyBA, y);
#endif
        }

        uint32_t At(double rx, double w) const
        {
#if defined(__SSE2__)
            const __m128d r = _mm_set1_pd(rx), wv = _mm_set1_pd(w);
            const __m128d rg =
                _mm_mul_pd(_mm_add_pd(_mm_add_pd(m_c.m_baseRG, _mm_mul_pd(m_c.m_dxRG, r)), m_dyRG), wv);
            const __m128d ba =
                _mm_mul_pd(_mm_add_pd(_mm_add_pd(m_c.m_baseBA, _mm_mul_pd(m_c.m_dxBA, r)), m_dyBA), wv);
            // (b, a, r, g) to the pixel's (b, g, r, a)
            const __m128i c =
                _mm_shuffle_epi32(_mm_unpacklo_epi64(_mm_cvtpd_epi32(ba), _mm_cvtpd_epi32(rg)), 0x6C);
            // The packed conversion answers INT32_MIN for values beyond 32 bits, which the 64-bit one keeps
            // the low bits of: such a pixel (or one truly at INT32_MIN, which clamps the same) takes the
            // scalar form.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(c, _mm_set1_epi32(INT32_MIN))) == 0)
            {
                // Saturating to 16 and then to 8 bits clamps to a byte.
                const __m128i s = _mm_packs_epi32(c, c);
                return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
            }
#endif
            static const int kAttr[4] = {RA_B, RA_G, RA_R, RA_A};
            const SoftRasterizer::Planes& p = m_c.m_p;
            uint32_t px = 0;
            for (int k = 0; k < 4; ++k)
            {
                const int a = kAttr[k];
                const double dy = p.dy[a] * m_ry;
                px |= uint32_t(Clamp255(int(RoundToLong((p.base[a] + p.dx[a] * rx + dy) * w)))) << (8 * k);
            }
            return px;
        }

    private:
        const TPerspectiveColour& m_c;
        const double m_ry;
#if defined(__SSE2__)
        __m128d m_dyRG, m_dyBA;
#endif
    };

private:
    const SoftRasterizer::Planes& m_p;
#if defined(__SSE2__)
    __m128d m_baseRG, m_baseBA, m_dxRG, m_dxBA, m_dyRG, m_dyBA;
#endif
};

} // namespace

// What the short spans of a colour-only triangle in perspective share, worked out once for the triangle.
struct SoftRasterizer::FusedColour
{
    FusedColour(const Planes& p, const RasterState& st, bool alphaOver)
        : colour(p), depth(st.depth), color(st.color), depthPitch(st.depthPitch), colorPitch(st.colorPitch),
          write(st.zWrite), d16(st.depth16), over(alphaOver), dstAlphaOr(st.targetHasAlpha ? 0 : 0xFF000000u)
    {
    }
    TPerspectiveColour colour;
    float* depth;
    uint32_t* color;
    uint32_t depthPitch, colorPitch;
    bool write, d16, over;
    uint32_t dstAlphaOr;
};

namespace
{

#if defined(__SSE2__)
inline __m128i Mul255x16(__m128i a, __m128i b)
{
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

#if defined(__SSE2__)
// SetupPlanes' vector form. A corner with an attribute that is no number drops the triangle: times zero,
// only those give anything but zero. The planes go two attributes at a time (four where the processor has
// 256-bit vectors), each lane the arithmetic of the scalar loop (multiplies and subtractions alone, rounded
// as it rounds them).
inline __attribute__((always_inline)) bool AttributesAreNumbers(const RasterVertex* const v[3])
{
    const __m128 zero = _mm_setzero_ps();
    __m128 probe = zero;
    for (int i = 0; i < 3; ++i)
    {
        const float* a = v[i]->attr;
        probe = _mm_add_ps(probe, _mm_mul_ps(_mm_loadu_ps(a), zero));
        probe = _mm_add_ps(probe, _mm_mul_ps(_mm_loadu_ps(a + 4), zero));
        probe = _mm_add_ps(probe, _mm_mul_ps(_mm_loadu_ps(a + RA_COUNT - 4), zero));
    }
    return _mm_movemask_ps(_mm_cmpunord_ps(probe, probe)) == 0;
}

// The planes of attributes [k, RA_COUNT), two at a time up to planeCount.
inline __attribute__((always_inline)) void PlanesFrom(int k, const RasterVertex* const v[3], double x10,
                                                      double y10, double x20, double y20, double invA,
                                                      int planeCount, SoftRasterizer::Planes& p)
{
    const __m128d X10 = _mm_set1_pd(x10), Y10 = _mm_set1_pd(y10), X20 = _mm_set1_pd(x20),
                  Y20 = _mm_set1_pd(y20), InvA = _mm_set1_pd(invA);
    for (; k + 1 < planeCount; k += 2)
    {
        __m128d f[3];
        for (int i = 0; i < 3; ++i)
        {
            const float* a = v[i]->attr;
            f[i] = _mm_set_pd(double(a[k + 1]), double(a[k]));
            if (p.perspective)
            {
                const double rhw = double(a[RA_RHW]);
                f[i] = _mm_mul_pd(f[i], _mm_set_pd(k + 1 >= RA_R ? rhw : 1.0, k >= RA_R ? rhw : 1.0));
            }
        }
        const __m128d d1 = _mm_sub_pd(f[1], f[0]), d2 = _mm_sub_pd(f[2], f[0]);
        _mm_storeu_pd(p.base + k, f[0]);
        _mm_storeu_pd(p.dx + k, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, Y20), _mm_mul_pd(d2, Y10)), InvA));
        _mm_storeu_pd(p.dy + k, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, X10), _mm_mul_pd(d1, X20)), InvA));
    }
    for (; k < RA_COUNT; ++k)
    {
        if (k >= planeCount)
        {
            p.base[k] = v[0]->attr[k];
            p.dx[k] = p.dy[k] = 0;
            continue;
        }
        double f[3];
        for (int i = 0; i < 3; ++i)
            f[i] = p.perspective && k >= RA_R ? double(v[i]->attr[k]) * v[i]->attr[RA_RHW] : v[i]->attr[k];
        p.base[k] = f[0];
        p.dx[k] = ((f[1] - f[0]) * y20 - (f[2] - f[0]) * y10) * invA;
        p.dy[k] = ((f[2] - f[0]) * x10 - (f[1] - f[0]) * x20) * invA;
    }
}

bool PlanesTwoAtATime(const RasterVertex* const v[3], double x10, double y10, double x20, double y20,
                      double invA, int planeCount, SoftRasterizer::Planes& p)
{
    if (!AttributesAreNumbers(v))
        return false;
    PlanesFrom(0, v, x10, y10, x20, y20, invA, planeCount, p);
    return true;
}
#if defined(TS50_WIDE_VECTORS)
__attribute__((target("avx2"))) bool PlanesFourAtATime(const RasterVertex* const v[3], double x10, double y10,
                                                       double x20, double y20, double invA, int planeCount,
                                                       SoftRasterizer::Planes& p)
{
    if (!AttributesAreNumbers(v))
        return false;
    const __m256d X10 = _mm256_set1_pd(x10), Y10 = _mm256_set1_pd(y10), X20 = _mm256_set1_pd(x20),
                  Y20 = _mm256_set1_pd(y20), InvA = _mm256_set1_pd(invA);
    if (planeCount == RA_U)
    {
        // Colour alone, the common mesh: depth, 1/w, r, g in one vector and b, a in another, the rest
        // constant.
        static_assert(RA_RHW == 1 && RA_R == 2 && RA_B == 4 && RA_U == 6, "attribute order");
        const __m256d one = _mm256_set1_pd(1.0);
        __m256d f[3];
        __m128d g[3];
        for (int i = 0; i < 3; ++i)
        {
            const float* a = v[i]->attr;
            f[i] = _mm256_cvtps_pd(_mm_loadu_ps(a));
            g[i] = _mm_set_pd(double(a[RA_A]), double(a[RA_B]));
            if (p.perspective)
            {
                const __m256d rhw = _mm256_set1_pd(double(a[RA_RHW]));
                f[i] = _mm256_mul_pd(f[i], _mm256_blend_pd(one, rhw, 0xC));
                g[i] = _mm_mul_pd(g[i], _mm256_castpd256_pd128(rhw));
            }
        }
        const __m256d d1 = _mm256_sub_pd(f[1], f[0]), d2 = _mm256_sub_pd(f[2], f[0]);
        _mm256_storeu_pd(p.base, f[0]);
        _mm256_storeu_pd(p.dx,
                         _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d1, Y20), _mm256_mul_pd(d2, Y10)), InvA));
        _mm256_storeu_pd(p.dy,
                         _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d2, X10), _mm256_mul_pd(d1, X20)), InvA));
        const __m128d e1 = _mm_sub_pd(g[1], g[0]), e2 = _mm_sub_pd(g[2], g[0]);
        const __m128d x10v = _mm256_castpd256_pd128(X10), y10v = _mm256_castpd256_pd128(Y10),
                      x20v = _mm256_castpd256_pd128(X20), y20v = _mm256_castpd256_pd128(Y20),
                      invAv = _mm256_castpd256_pd128(InvA);
        _mm_storeu_pd(p.base + RA_B, g[0]);
        _mm_storeu_pd(p.dx + RA_B, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(e1, y20v), _mm_mul_pd(e2, y10v)), invAv));
        _mm_storeu_pd(p.dy + RA_B, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(e2, x10v), _mm_mul_pd(e1, x20v)), invAv));
        const __m256d zero = _mm256_setzero_pd();
        _mm256_storeu_pd(p.base + RA_U, _mm256_cvtps_pd(_mm_loadu_ps(v[0]->attr + RA_U)));
        p.base[RA_COUNT - 1] = v[0]->attr[RA_COUNT - 1];
        _mm256_storeu_pd(p.dx + RA_U, zero);
        _mm256_storeu_pd(p.dy + RA_U, zero);
        p.dx[RA_COUNT - 1] = p.dy[RA_COUNT - 1] = 0;
        return true;
    }
    int k = 0;
    for (; k + 3 < planeCount; k += 4)
    {
        __m256d f[3];
        for (int i = 0; i < 3; ++i)
        {
            const float* a = v[i]->attr;
            f[i] = _mm256_cvtps_pd(_mm_loadu_ps(a + k));
            if (p.perspective)
            {
                const double rhw = double(a[RA_RHW]);
                f[i] =
                    _mm256_mul_pd(f[i], _mm256_setr_pd(k >= RA_R ? rhw : 1.0, k + 1 >= RA_R ? rhw : 1.0,
                                                       k + 2 >= RA_R ? rhw : 1.0, k + 3 >= RA_R ? rhw : 1.0));
            }
        }
        const __m256d d1 = _mm256_sub_pd(f[1], f[0]), d2 = _mm256_sub_pd(f[2], f[0]);
        _mm256_storeu_pd(p.base + k, f[0]);
        _mm256_storeu_pd(p.dx + k,
                         _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d1, Y20), _mm256_mul_pd(d2, Y10)), InvA));
        _mm256_storeu_pd(p.dy + k,
                         _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d2, X10), _mm256_mul_pd(d1, X20)), InvA));
    }
    PlanesFrom(k, v, x10, y10, x20, y20, invA, planeCount, p);
    return true;
}
#endif
#endif

#if defined(TS50_WIDE_VECTORS)
// SettleDepth16 eight depths at a time, as far as every one of them is a step (or a mark of one) a 16-bit
// buffer holds; answers how far it got.
__attribute__((target("avx2"))) size_t SettleDepth16Wide(float* row, size_t n)
{
    const __m256d scale = _mm256_set1_pd(65535.0), step = _mm256_set1_pd(1.0 / 65535.0),
                  top = _mm256_set1_pd(65535.0), zero = _mm256_setzero_pd();
    size_t x = 0;
    for (; x + 8 <= n; x += 8)
    {
        const __m256 v = _mm256_loadu_ps(row + x);
        // Depth16 on each half: the step rounded to the nearest (no minus zero), then the product.
        const __m256d k0 =
            _mm256_add_pd(_mm256_round_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), scale),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC),
                          zero);
        const __m256d k1 =
            _mm256_add_pd(_mm256_round_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)), scale),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC),
                          zero);
        const __m256d inside = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(k0, zero, _CMP_GE_OQ), _mm256_cmp_pd(k0, top, _CMP_LE_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(k1, zero, _CMP_GE_OQ), _mm256_cmp_pd(k1, top, _CMP_LE_OQ)));
        if (_mm256_movemask_pd(inside) != 0xF)
            break;
        const __m256 q = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(k1, step)),
                                         _mm256_cvtpd_ps(_mm256_mul_pd(k0, step)));
        _mm256_storeu_ps(row + x, q);
    }
    return x;
}
#endif

} // namespace

// A 16-bit depth marked: one step of the float below it (zero: the least number below zero). Less than
// any depth of a 16-bit buffer exactly where the depth is less or equal; SettleDepth16 takes it back.
float SoftRasterizer::MarkDepth16(float z)
{
    uint32_t u;
    std::memcpy(&u, &z, sizeof(u));
    u = z == 0.0f ? 0x80000001u : z > 0.0f ? u - 1 : u + 1;
    std::memcpy(&z, &u, sizeof(u));
    return z;
}

void SoftRasterizer::SettleDepth16(float* row, size_t n)
{
    size_t x = 0;
#if defined(TS50_WIDE_VECTORS)
    if (g_wideVectors)
        x = SettleDepth16Wide(row, n);
#endif
    for (; x < n; ++x)
        row[x] = Depth16(row[x]);
}

// For every k a 16-bit buffer holds, the product by the reciprocal in double rounds to the very float the
// division gives, without the division's latency; anything else keeps the division.
float SoftRasterizer::Depth16(float z)
{
    const long k = RoundToLong(double(z) * 65535.0);
    if (uint64_t(k) <= 65535u)
        return float(double(k) * (1.0 / 65535.0));
    return float(k) / 65535.0f;
}

namespace
{
// What ShadePerspectiveTextured samples and how, for its wide loop.
struct TPerspectiveTexels
{
    const uint32_t* texels;
    uint32_t pitch;
    int w, h;
    uint32_t au, av, alphaOr;
    bool linear;
    int alphaMode, tfAlpha;
};
// The texture and target of FusedTexturedSpanWide.
struct TFusedTexels
{
    TPerspectiveTexels texels;
    float* depth;
    uint32_t depthPitch;
    uint32_t* color;
    uint32_t colorPitch;
    bool d16, write, over;
    uint32_t dstAlphaOr;
    bool nearer; // depths stored marked, a pixel passing when its mark is less (a run drawn last to first)
    // The diffuse colour is 255 in every channel at every corner, and 1/w far from zero: every pixel's
    // colour is then 255 (the divided planes miss 255 by far less than the rounding's half), and the
    // modulation leaves the texel as it is.
    bool white;
};

// Up to four rows of a triangle: their y, first x and length, each in a lane.
struct TLaneRows
{
    alignas(16) int y[4];
    alignas(16) int x[4];
    alignas(16) int len[4];
};
// Rows of a triangle this long or shorter go four at a time to FusedTexturedRowsWide.
constexpr int kLaneRow = 64;

#if defined(TS50_WIDE_VECTORS)
void FusedTexturedRow(const TFusedTexels& f, const SoftRasterizer::Planes& p, int y, int x0, int x1);
void FusedTexturedRowsWide(const TFusedTexels& f, const SoftRasterizer::Planes& p, TLaneRows& rows,
                           int count);
#endif
} // namespace

// ---- Triangles ----------------------------------------------------------------------------------

bool SoftRasterizer::SnapCorners(const RasterVertex* const v[3], int64_t X[3], int64_t Y[3])
{
    for (int i = 0; i < 3; ++i)
    {
        // The pipeline keeps coordinates inside the guard band; anything else is dropped here.
        if (!(std::fabs(v[i]->x) < 32768.0f) || !(std::fabs(v[i]->y) < 32768.0f))
            return false;
        X[i] = RoundToLong(double(v[i]->x) * kSub);
        Y[i] = RoundToLong(double(v[i]->y) * kSub);
    }
    const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    return area != 0;
}

bool SoftRasterizer::SetupPlanes(const RasterVertex* const v[3], const int64_t X[3], const int64_t Y[3],
                                 Planes* out)
{
    Planes& p = *out;
    double x10 = double(X[1] - X[0]) / kSub, y10 = double(Y[1] - Y[0]) / kSub;
    double x20 = double(X[2] - X[0]) / kSub, y20 = double(Y[2] - Y[0]) / kSub;
    const double invA = 1.0 / (x10 * y20 - x20 * y10);
    p.x0 = double(X[0]) / kSub;
    p.y0 = double(Y[0]) / kSub;
    float w0 = v[0]->attr[RA_RHW];
    p.perspective = !(w0 == v[1]->attr[RA_RHW] && w0 == v[2]->attr[RA_RHW]);
#if defined(__SSE2__)
    if (!m_state.plainLoops)
    {
#if defined(TS50_WIDE_VECTORS)
        const bool made = g_wideVectors ? PlanesFourAtATime(v, x10, y10, x20, y20, invA, m_planeCount, p)
                                        : PlanesTwoAtATime(v, x10, y10, x20, y20, invA, m_planeCount, p);
#else
        const bool made = PlanesTwoAtATime(v, x10, y10, x20, y20, invA, m_planeCount, p);
#endif
        if (!made)
            return false;
        FinishPlanes(p);
        return true;
    }
#endif
    for (int k = 0; k < m_planeCount; ++k)
    {
        double f[3];
        for (int i = 0; i < 3; ++i)
        {
            f[i] = v[i]->attr[k];
            if (!std::isfinite(f[i]))
                return false;
            if (p.perspective && k >= RA_R)
                f[i] *= v[i]->attr[RA_RHW];
        }
        p.base[k] = f[0];
        p.dx[k] = ((f[1] - f[0]) * y20 - (f[2] - f[0]) * y10) * invA;
        p.dy[k] = ((f[2] - f[0]) * x10 - (f[1] - f[0]) * x20) * invA;
    }
    // The rest are not read, but a corner they make no number of still drops the triangle.
    for (int k = m_planeCount; k < RA_COUNT; ++k)
    {
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(v[i]->attr[k]))
                return false;
        p.base[k] = v[0]->attr[k];
        p.dx[k] = p.dy[k] = 0;
    }
    FinishPlanes(p);
    return true;
}

void SoftRasterizer::FinishPlanes(Planes& p)
{
    // Spans in perspective work their level of detail out where they lie.
    for (int s = 0; s < 2; ++s)
    {
        const SoftTexture* t = m_state.stages[s == 0 ? 0 : 3].sampler.texture;
        p.lod[s] = t && !p.perspective
                       ? LodFrom(p.dx[RA_U] * t->Level(0).width, p.dx[RA_V] * t->Level(0).height,
                                 p.dy[RA_U] * t->Level(0).width, p.dy[RA_V] * t->Level(0).height)
                       : 0.0f;
    }
    PrepareTriangle(p);
}

namespace
{
// x = ceil(N / D) of an edge at successive pixel rows, stepped without dividing: N = q * D - r.
struct EdgeWalk
{
    int64_t q = 0, r = 0, D = 1, sq = 0, sr = 0;
    void Start(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t Yf)
    {
        int64_t d = yb - ya;
        D = d * kSub;
        int64_t N = xa * d + (Yf - ya) * (xb - xa);
        q = CeilDiv(N, D);
        r = q * D - N;
        int64_t S = int64_t(kSub) * (xb - xa); // N grows by this each row
        sq = CeilDiv(S, D);
        sr = sq * D - S;
    }
    void Step()
    {
        q += sq;
        r += sr;
        if (r >= D)
        {
            q -= 1;
            r -= D;
        }
    }
};
} // namespace

void SoftRasterizer::DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    if (m_noColorWrite && !(m_depthPass && m_state.zWrite))
        return;
    const RasterVertex* const v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    Planes p;
    if (!SnapCorners(v, X, Y))
        return;
    // The planes wait for the first row with pixels: a triangle the clip (or the band) leaves no pixel
    // of costs its edges alone. The plain loops work them out first.
    bool planes = false;
    if (m_state.plainLoops)
    {
        if (!SetupPlanes(v, X, Y, &p))
            return;
        planes = true;
    }

    // Sort by y and walk the rows whose centres lie in [top, bottom).
    int i0 = 0, i1 = 1, i2 = 2;
    if (Y[i1] < Y[i0])
        std::swap(i0, i1);
    if (Y[i2] < Y[i0])
        std::swap(i0, i2);
    if (Y[i2] < Y[i1])
        std::swap(i1, i2);
    int64_t sx0 = X[i0], sy0 = Y[i0], sx1 = X[i1], sy1 = Y[i1], sx2 = X[i2], sy2 = Y[i2];
    bool shortLeft = (sx2 - sx0) * (sy1 - sy0) - (sx1 - sx0) * (sy2 - sy0) > 0;

    const GfxRect& clip = m_state.clip;
    int64_t yStart = std::max<int64_t>(CeilDiv(sy0, kSub), clip.top);
    int64_t yEnd = std::min<int64_t>(CeilDiv(sy2, kSub), clip.bottom);
    if (yStart >= yEnd)
        return;
    if (m_fusedColor && yEnd - yStart <= 8)
    {
        // The target rows of a small triangle were mostly last touched by another thread (bands change
        // hands while a frame is recorded): ask for their lines while the edges and planes are worked out.
        const int64_t xLo = std::max<int64_t>(FloorDiv(std::min({sx0, sx1, sx2}), kSub), clip.left);
        const int64_t xHi =
            std::min<int64_t>(CeilDiv(std::max({sx0, sx1, sx2}), kSub), int64_t(clip.right) - 1);
        if (xLo <= xHi && xHi - xLo < 16)
            for (int64_t py = yStart; py < yEnd; ++py)
            {
                const uint32_t* row = m_state.color + size_t(py) * m_state.colorPitch;
                __builtin_prefetch(row + xLo, 1);
                __builtin_prefetch(row + xHi, 1);
            }
    }
    EdgeWalk longEdge, shortEdge;
    // Short spans of a colour-only triangle in perspective go to FusedColorSpan from here, sharing what
    // it works out once for the triangle.
    // Storage left uninitialised: most triangles are a few rows, and clearing it cost more than the rows.
    static_assert(std::is_trivially_destructible<FusedColour>::value, "nothing to undo");
    alignas(FusedColour) unsigned char fusedStore[sizeof(FusedColour)];
    const FusedColour* fused = nullptr;
#if defined(TS50_WIDE_VECTORS)
    // Rows of a textured triangle in perspective go to FusedTexturedRow, sharing its texture and target.
    static_assert(std::is_trivially_destructible<TFusedTexels>::value, "nothing to undo");
    alignas(TFusedTexels) unsigned char texturingStore[sizeof(TFusedTexels)];
    const TFusedTexels* texturing = nullptr;
    // Its short rows, gathered four at a time.
    TLaneRows laneRows;
    int laneCount = 0;
#endif
    longEdge.Start(sx0, sy0, sx2, sy2, yStart * kSub);
    bool upper = yStart * kSub < sy1;
    if (upper)
        shortEdge.Start(sx0, sy0, sx1, sy1, yStart * kSub);
    else
        shortEdge.Start(sx1, sy1, sx2, sy2, yStart * kSub);
    for (int64_t py = yStart; py < yEnd; ++py)
    {
        int64_t Yf = py * kSub;
        if (upper && Yf >= sy1)
        {
            upper = false;
            shortEdge.Start(sx1, sy1, sx2, sy2, Yf);
        }
        int64_t xl = longEdge.q, xs = shortEdge.q;
        if (shortLeft)
            std::swap(xl, xs);
        int64_t left = std::max<int64_t>(xl, clip.left), right = std::min<int64_t>(xs, clip.right);
        if (left < right)
        {
            if (!planes)
            {
                if (!SetupPlanes(v, X, Y, &p))
                    return;
                planes = true;
                if (m_fusedColor && p.perspective)
                    fused = new (fusedStore) FusedColour(p, m_state, m_blend == BlendPath::AlphaOver);
#if defined(TS50_WIDE_VECTORS)
                if (m_fusedTextured && g_wideVectors && p.perspective)
                {
                    const RasterSampler& s = m_state.stages[0].sampler;
                    const SoftImage& img = *m_persp.image;
                    bool white = true;
                    for (const RasterVertex* corner : v)
                        white = white && corner->attr[RA_R] == 255.0f && corner->attr[RA_G] == 255.0f &&
                                corner->attr[RA_B] == 255.0f && corner->attr[RA_A] == 255.0f &&
                                corner->attr[RA_RHW] >= 1e-19f;
                    // Alpha over a source whose alpha is 255 everywhere is a copy.
                    const bool opaqueSource = SourceAlphaOpaque(img, white);
                    texturing = new (texturingStore)
                        TFusedTexels{{img.SampleTexels(), img.SamplePitch(), int(img.width), int(img.height),
                                      s.addressU, s.addressV, img.alphaOr, m_persp.linear, m_fastAlphaMode,
                                      int(m_state.textureFactor >> 24)},
                                     m_state.depth,
                                     m_state.depthPitch,
                                     m_state.color,
                                     m_state.colorPitch,
                                     m_state.depth16,
                                     m_state.zWrite,
                                     m_blend == BlendPath::AlphaOver && !opaqueSource,
                                     m_state.targetHasAlpha ? 0u : 0xFF000000u,
                                     m_nearerOnly,
                                     white};
                }
#endif
            }
            if (fused && right - left <= kFusedSpan)
                FusedColorSpan(p, *fused, int(py), int(left), int(right - left));
#if defined(TS50_WIDE_VECTORS)
            else if (texturing && right - left <= kLaneRow)
            {
                laneRows.y[laneCount] = int(py);
                laneRows.x[laneCount] = int(left);
                laneRows.len[laneCount++] = int(right - left);
                if (laneCount == 4)
                {
                    FusedTexturedRowsWide(*texturing, p, laneRows, laneCount);
                    laneCount = 0;
                }
            }
            else if (texturing)
                FusedTexturedRow(*texturing, p, int(py), int(left), int(right));
#endif
            else
                Row(p, int(py), int(left), int(right));
        }
        longEdge.Step();
        shortEdge.Step();
    }
#if defined(TS50_WIDE_VECTORS)
    if (laneCount)
        FusedTexturedRowsWide(*texturing, p, laneRows, laneCount);
#endif
}

bool SoftRasterizer::IsAffineRect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                                  const RasterVertex& d)
{
    bool horizontalFirst = a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x;
    bool verticalFirst = a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y;
    if (!horizontalFirst && !verticalFirst)
        return false;
    // In perspective the products attr x rhw would have to form the parallelogram too: leave those
    // to the triangles.
    if (a.attr[RA_RHW] != b.attr[RA_RHW] || a.attr[RA_RHW] != c.attr[RA_RHW] ||
        a.attr[RA_RHW] != d.attr[RA_RHW])
        return false;
    for (int k = 0; k < RA_COUNT; ++k)
        if (c.attr[k] != b.attr[k] + d.attr[k] - a.attr[k])
            return false;
    return true;
}

bool SoftRasterizer::TrianglesAreOneRect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                                         const RasterVertex& d, Planes* first, int64_t X[3], int64_t Y[3])
{
    // The textured fast spans read the planes only through the triangle's fixed-point texel planes and
    // its colour; a colour the same at every corner has flat planes, its value the same for both.
    if (m_state.plainLoops || m_depthPass || m_noColorWrite || m_shade != ShadePath::Textured)
        return false;
    for (int k = RA_R; k <= RA_A; ++k)
        if (!(b.attr[k] == a.attr[k] && c.attr[k] == a.attr[k] && d.attr[k] == a.attr[k]))
            return false;
    const RasterVertex* const v1[3] = {&a, &b, &d};
    const RasterVertex* const v2[3] = {&b, &c, &d};
    if (!SnapCorners(v1, X, Y) || !SetupPlanes(v1, X, Y, first) || !m_tri.valid || !m_tri.fixedRows)
        return false;
    const TriangleTexture t = m_tri;
    int64_t X2[3], Y2[3];
    Planes second;
    if (!SnapCorners(v2, X2, Y2) || !SetupPlanes(v2, X2, Y2, &second) || !m_tri.valid || !m_tri.fixedRows)
        return false;
    const TriangleTexture u = m_tri;
    m_tri = t; // the first triangle's, which the rectangle is filled with
    // A span's texel coordinates are rounded where it starts and stepped from there: where the step
    // along a row is the plane's own, every pixel's coordinates are the same wherever its span starts
    // (at the rectangle's left edge, or at the diagonal for the second triangle).
    return t.linear == u.linear && t.texels == u.texels && t.du == u.du && t.dv == u.dv && t.u00 == u.u00 &&
           t.v00 == u.v00 && t.ux == u.ux && t.uy == u.uy && t.vx == u.vx && t.vy == u.vy &&
           t.ux == t.du * 65536 && t.vx == t.dv * 65536;
}

bool SoftRasterizer::RectIsItsTriangles(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                                        const RasterVertex& d)
{
    Planes p;
    int64_t X[3], Y[3];
    return TrianglesAreOneRect(a, b, c, d, &p, X, Y);
}

bool SoftRasterizer::DrawRectOfItsTriangles(const RasterVertex& a, const RasterVertex& b,
                                            const RasterVertex& c, const RasterVertex& d)
{
    Planes p;
    int64_t X[3], Y[3];
    if (!TrianglesAreOneRect(a, b, c, d, &p, X, Y))
        return false;
    FillAffineRect(p, X, Y);
    return true;
}

bool SoftRasterizer::DrawRect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                              const RasterVertex& d)
{
    // An axis-aligned rectangle whose attributes form a parallelogram covers exactly the pixels of its
    // two triangles, so it is filled row by row with one set of planes.
    if (!IsAffineRect(a, b, c, d))
        return false;
    DrawAffineRect(a, b, d);
    return true;
}

void SoftRasterizer::DrawAffineRect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& d)
{
    if (m_noColorWrite && !(m_depthPass && m_state.zWrite))
        return;
    const RasterVertex* const v[3] = {&a, &b, &d};
    int64_t X[3], Y[3];
    Planes p;
    if (!SnapCorners(v, X, Y) || !SetupPlanes(v, X, Y, &p))
        return; // degenerate: nothing to draw either way
    FillAffineRect(p, X, Y);
}

void SoftRasterizer::FillAffineRect(const Planes& p, const int64_t X[3], const int64_t Y[3])
{
    int64_t xMin = std::min(X[0], std::min(X[1], X[2])), xMax = std::max(X[0], std::max(X[1], X[2]));
    int64_t yMin = std::min(Y[0], std::min(Y[1], Y[2])), yMax = std::max(Y[0], std::max(Y[1], Y[2]));
    const GfxRect& clip = m_state.clip;
    int64_t left = std::max<int64_t>(CeilDiv(xMin, kSub), clip.left);
    int64_t right = std::min<int64_t>(CeilDiv(xMax, kSub), clip.right);
    int64_t top = std::max<int64_t>(CeilDiv(yMin, kSub), clip.top);
    int64_t bottom = std::min<int64_t>(CeilDiv(yMax, kSub), clip.bottom);
    if (m_blend != BlendPath::Copy && left < right)
        for (int64_t py = top; py < std::min(bottom, top + 2); ++py) // the rows Blend's look-ahead misses
            for (int64_t off = 0; off < (right - left) * 4 + 64; off += 64)
                __builtin_prefetch(
                    reinterpret_cast<const char*>(m_state.color + size_t(py) * m_state.colorPitch + left) +
                        off,
                    1);
    if (left < right && top < bottom && SpriteRows(p, int(left), int(right), int(top), int(bottom)))
        return;
    for (int64_t py = top; py < bottom; ++py)
        if (left < right)
            Row(p, int(py), int(left), int(right));
}

#if defined(TS50_WIDE_VECTORS)
namespace
{
// The less-or-equal depth pass four pixels at a time: z stepped in lanes that each add the step as often
// as the per-pixel loop does, clamped, narrowed and put on 16-bit steps as it does it. Answers how many
// leading pixels it did (a multiple of four, none when a depth is no number); *z is then the depth of
// the next, and *covered counts the passes.
__attribute__((target("avx2"))) int DepthLessEqualWide(float* row, int n, double* z, double dz, bool d16,
                                                       bool write, uint8_t* mask, int* covered)
{
    if (n < 4)
        return 0;
    const double z1 = *z + dz, z2 = z1 + dz, z3 = z2 + dz;
    __m256d Z = _mm256_setr_pd(*z, z1, z2, z3);
    const __m256d D = _mm256_set1_pd(dz), zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d k65535 = _mm256_set1_pd(65535.0), step = _mm256_set1_pd(1.0 / 65535.0);
    int i = 0, passes = 0;
    for (; i + 4 <= n; i += 4)
    {
        // min(max(z, 0), 1) as std::min and std::max take them, a depth that is no number kept as it is.
        const __m256d c = _mm256_min_pd(one, _mm256_max_pd(zero, Z));
        if (_mm256_movemask_pd(_mm256_cmp_pd(c, c, _CMP_UNORD_Q)) != 0)
            break;
        __m128 zf = _mm256_cvtpd_ps(c);
        if (d16)
        {
            // Depth16: every k of [0, 1] is a 16-bit step, so the product by the reciprocal serves.
            // (Adding zero makes a step of -0 the integer's +0.)
            const __m256d k = _mm256_add_pd(_mm256_round_pd(_mm256_mul_pd(_mm256_cvtps_pd(zf), k65535),
                                                            _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC),
                                            zero);
            zf = _mm256_cvtpd_ps(_mm256_mul_pd(k, step));
        }
        const __m128 stored = _mm_loadu_ps(row + i);
        const __m128 pass = _mm_cmp_ps(zf, stored, _CMP_LE_OQ);
        const int bits = _mm_movemask_ps(pass);
        for (int k = 0; k < 4; ++k)
            mask[i + k] = uint8_t((bits >> k) & 1);
        passes += __builtin_popcount(unsigned(bits));
        if (write && bits)
            _mm_storeu_ps(row + i, _mm_blendv_ps(stored, zf, pass));
        for (int s = 0; s < 4; ++s)
            Z = _mm256_add_pd(Z, D);
    }
    *z = _mm256_cvtsd_f64(Z);
    *covered += passes;
    return i;
}
} // namespace
#endif

// ---- Spans --------------------------------------------------------------------------------------

void SoftRasterizer::Row(const Planes& p, int y, int x0, int x1)
{
    if (m_fusedColor && p.perspective && x1 - x0 <= kFusedSpan)
    {
        FusedColorSpan(p, y, x0, x1 - x0); // what Span makes of it, without the way there
        return;
    }
    // Opaque spans without depth go straight to the target whole; the others through fixed buffers.
    if (!m_depthPass && m_blend == BlendPath::Copy && !m_noColorWrite)
    {
        uint32_t* dst = m_state.color + size_t(y) * m_state.colorPitch + x0;
        if (m_shade == ShadePath::Color && !p.perspective)
            ShadeFastColor(p, y, x0, x1 - x0, dst);
        else if (m_shade == ShadePath::Textured && m_tri.valid)
            ShadeFastTextured(p, y, x0, x1 - x0, dst);
        else
            for (int x = x0; x < x1; x += kChunk)
                Span(p, y, x, std::min(x1, x + kChunk));
        return;
    }
    for (int x = x0; x < x1; x += kChunk)
        Span(p, y, x, std::min(x1, x + kChunk));
}

void SoftRasterizer::Span(const Planes& p, int y, int x0, int x1)
{
    int n = x1 - x0;
    if (m_fusedColor && p.perspective && n <= kFusedSpan)
    {
        FusedColorSpan(p, y, x0, n);
        return;
    }
    uint8_t maskBuf[kChunk];
    uint8_t* mask = nullptr;
    if (m_depthPass)
    {
        if (DepthPass(p, y, x0, n, maskBuf) == 0)
            return;
        mask = maskBuf;
    }
    if (m_noColorWrite)
        return;
    alignas(16) uint32_t buffer[kChunk];
    // An opaque span with nothing masked is shaded straight into the target.
    bool direct = m_blend == BlendPath::Copy && !mask;
    uint32_t* src = direct ? m_state.color + size_t(y) * m_state.colorPitch + x0 : buffer;
    if (!p.perspective && m_shade == ShadePath::Color)
        ShadeFastColor(p, y, x0, n, src);
    else if (m_shade == ShadePath::Color && !m_state.plainLoops)
        ShadePerspectiveColor(p, y, x0, n, src, mask);
    else if (m_shade == ShadePath::Textured && m_tri.valid)
        ShadeFastTextured(p, y, x0, n, src);
    else if (m_shade == ShadePath::Textured && p.perspective)
        ShadePerspectiveTextured(p, y, x0, n, src, mask);
    else
        ShadeGeneric(p, y, x0, n, src, mask);
    if (!direct)
        Blend(y, x0, n, src, mask);
}

int SoftRasterizer::DepthPass(const Planes& p, int y, int x0, int n, uint8_t* mask)
{
    float* row = m_state.depth + size_t(y) * m_state.depthPitch + x0;
    double z = PlaneAt(p, RA_Z, x0, y), dz = p.dx[RA_Z];
    int covered = 0;
    if (m_depthLessEqual)
    {
        const bool write = m_state.zWrite, d16 = m_state.depth16;
        int i = 0;
#if defined(TS50_WIDE_VECTORS)
        if (g_wideVectors)
            i = DepthLessEqualWide(row, n, &z, dz, d16, write, mask, &covered);
#endif
        for (; i < n; ++i, z += dz)
        {
            float zf = float(std::min(std::max(z, 0.0), 1.0));
            if (d16)
                zf = Depth16(zf);
            const bool pass = zf <= row[i];
            mask[i] = pass ? 1 : 0;
            covered += pass;
            if (pass && write)
                row[i] = zf;
        }
        return covered;
    }
    for (int i = 0; i < n; ++i, z += dz)
    {
        float zf = float(std::min(std::max(z, 0.0), 1.0));
        if (m_state.depth16)
            zf = float(std::lrint(double(zf) * 65535.0)) / 65535.0f;
        bool pass = DepthCompare(m_state.zFunc, zf, row[i]);
        mask[i] = pass ? 1 : 0;
        covered += pass;
        if (pass && m_state.zWrite)
            row[i] = zf;
    }
    return covered;
}

void SoftRasterizer::ShadeFastColor(const Planes& p, int y, int x0, int n, uint32_t* out)
{
    int32_t c[4], dc[4];
    const int attr[4] = {RA_B, RA_G, RA_R, RA_A};
    for (int k = 0; k < 4; ++k)
    {
        c[k] = int32_t(std::lrint(PlaneAt(p, attr[k], x0, y) * 65536.0 + 32768.0));
        dc[k] = int32_t(std::lrint(p.dx[attr[k]] * 65536.0));
    }
    if (dc[0] == 0 && dc[1] == 0 && dc[2] == 0 && dc[3] == 0)
    {
        uint32_t v = uint32_t(Clamp255(c[0] >> 16)) | uint32_t(Clamp255(c[1] >> 16)) << 8 |
                     uint32_t(Clamp255(c[2] >> 16)) << 16 | uint32_t(Clamp255(c[3] >> 16)) << 24;
        GfxFillPixels(out, size_t(n), v);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        out[i] = uint32_t(Clamp255(c[0] >> 16)) | uint32_t(Clamp255(c[1] >> 16)) << 8 |
                 uint32_t(Clamp255(c[2] >> 16)) << 16 | uint32_t(Clamp255(c[3] >> 16)) << 24;
        for (int k = 0; k < 4; ++k)
            c[k] += dc[k];
    }
}

namespace
{

// The span indices i in [0, n) for which lo <= start + step * i <= hi.
void RangeWithin(int64_t start, int64_t step, int64_t lo, int64_t hi, int n, int* first, int* end)
{
    int64_t a = 0, b = n;
    if (step == 0)
    {
        if (start < lo || start > hi)
            b = 0;
    }
    else if (step == 65536) // one texel a pixel, the sprite case: shifts instead of divisions
    {
        a = -((start - lo) >> 16);
        b = ((hi - start) >> 16) + 1;
    }
    else if (step > 0)
    {
        a = CeilDiv(lo - start, step);
        b = FloorDiv(hi - start, step) + 1;
    }
    else
    {
        a = CeilDiv(start - hi, -step);
        b = FloorDiv(start - lo, -step) + 1;
    }
    a = std::max<int64_t>(a, *first);
    b = std::min<int64_t>(b, *end);
    *first = int(std::min<int64_t>(a, n));
    *end = int(std::max<int64_t>(b, *first));
}

struct TexSpan
{
    const uint32_t* texels;
    uint32_t pitch;
    int w, h;
    uint32_t alphaOr;
    uint32_t au, av;
    int64_t u, v, du, dv; // 16.16 texel coordinates at span index 0 (minus half a texel when linear)
};

#if defined(__SSE2__)
inline __m128i Bilinear4(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, int fu, int fv)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i top =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(t00)), _mm_cvtsi32_si128(int(t10))), zero);
    __m128i bot =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(t01)), _mm_cvtsi32_si128(int(t11))), zero);
    __m128i vert = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(256 - fv))),
                                                _mm_mullo_epi16(bot, _mm_set1_epi16(short(fv)))),
                                  8);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(vert, _mm_set1_epi16(short(256 - fu))),
                                        _mm_mullo_epi16(_mm_srli_si128(vert, 8), _mm_set1_epi16(short(fu)))),
                          8);
}
inline uint32_t Pack4(__m128i v)
{
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}
#endif

inline uint32_t BilinearScalar(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, int fu, int fv)
{
#if defined(__SSE2__)
    return Pack4(Bilinear4(t00, t10, t01, t11, fu, fv));
#else
    return Lerp8(Lerp8(t00, t01, fv), Lerp8(t10, t11, fv), fu); // vertical first, as the SIMD form
#endif
}

// Raw texels (alpha forced for formats without it) for span indices [i0, i1).
template <bool kLinear, bool kEdge> void SampleRange(const TexSpan& t, int i0, int i1, uint32_t* out)
{
    int64_t u = t.u + t.du * i0, v = t.v + t.dv * i0;
    if (!kEdge && t.dv == 0 && t.du == 65536)
    {
        // One texel a pixel along the row: constant weights, consecutive texels.
        int iu = int(u >> 16), iv = int(v >> 16);
        const uint32_t* r0 = t.texels + size_t(iv) * t.pitch + iu;
        if (!kLinear)
        {
            if (t.alphaOr == 0)
            {
                std::memcpy(out + i0, r0, size_t(i1 - i0) * 4);
                return;
            }
            int i = i0;
#if defined(__SSE2__)
            const __m128i aor = _mm_set1_epi32(int(t.alphaOr));
            for (; i + 4 <= i1; i += 4)
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(out + i),
                    _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + (i - i0))), aor));
#endif
            for (; i < i1; ++i)
                out[i] = r0[i - i0] | t.alphaOr;
            return;
        }
        const uint32_t* r1 = t.texels + size_t(iv + (iv < t.h - 1)) * t.pitch + iu;
        const int fu = int((u >> 8) & 0xFF), fv = int((v >> 8) & 0xFF);
        int i = i0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i wu = _mm_set1_epi16(short(fu)), iwu = _mm_set1_epi16(short(256 - fu));
        const __m128i wv = _mm_set1_epi16(short(fv)), iwv = _mm_set1_epi16(short(256 - fv));
        const __m128i aor = _mm_set1_epi32(int(t.alphaOr));
        // Two pixels at once while texel x + 2 is still inside the row.
        const int pairEnd = i0 + std::max(0, std::min(i1 - i0, t.w - iu - 2));
        for (; i + 2 <= pairEnd; i += 2)
        {
            int k = i - i0;
            __m128i a0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + k)), zero);
            __m128i b0 =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + k + 1)), zero);
            __m128i a1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + k)), zero);
            __m128i b1 =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + k + 1)), zero);
            __m128i h0 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a0, iwu), _mm_mullo_epi16(b0, wu)), 8);
            __m128i h1 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a1, iwu), _mm_mullo_epi16(b1, wu)), 8);
            __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(h0, iwv), _mm_mullo_epi16(h1, wv)), 8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(r, r), aor));
        }
#endif
        for (; i < i1; ++i)
        {
            int k = i - i0;
            int x1 = (iu + k < t.w - 1) ? k + 1 : k;
            out[i] = BilinearScalar(r0[k], r0[x1], r1[k], r1[x1], fu, fv) | t.alphaOr;
        }
        return;
    }
    for (int i = i0; i < i1; ++i, u += t.du, v += t.dv)
    {
        if (!kLinear)
        {
            int x = kEdge ? Address(u >> 16, t.w, t.au) : int(u >> 16);
            int y = kEdge ? Address(v >> 16, t.h, t.av) : int(v >> 16);
            out[i] = t.texels[size_t(y) * t.pitch + x] | t.alphaOr;
            continue;
        }
        int xa, xb, ya, yb;
        int64_t iu = u >> 16, iv = v >> 16;
        if (kEdge)
        {
            xa = Address(iu, t.w, t.au);
            xb = Address(iu + 1, t.w, t.au);
            ya = Address(iv, t.h, t.av);
            yb = Address(iv + 1, t.h, t.av);
        }
        else
        {
            xa = int(iu);
            xb = xa + (xa < t.w - 1);
            ya = int(iv);
            yb = ya + (ya < t.h - 1);
        }
        const uint32_t* r0 = t.texels + size_t(ya) * t.pitch;
        const uint32_t* r1 = t.texels + size_t(yb) * t.pitch;
        out[i] = BilinearScalar(r0[xa], r0[xb], r1[xa], r1[xb], int((u >> 8) & 0xFF), int((v >> 8) & 0xFF)) |
                 t.alphaOr;
    }
}

// Bilinear samples of a span that stays on one texel row pair (dv == 0, every axis-aligned quad): the two
// rows are blended vertically once per texel column the span touches, then each pixel blends two
// neighbouring columns. The arithmetic is the per-pixel loop's (vertical first, weights from the 16.16
// coordinates, addressing per column), so the bytes are the same. False when the span steps more than
// two texels a pixel (then the per-pixel loop is cheaper).
// ---- Eight pixels at a time on processors with 256-bit integer vectors ---------------------------
// The same arithmetic as the four-wide loops (every step stays within 128-bit halves, so pixel order is
// kept); each answers how many leading pixels it did, a multiple of eight.
#if defined(__x86_64__) && defined(__GNUC__)

__attribute__((target("avx2"))) inline __m256i Lerp16x16(__m256i x, __m256i y, __m256i wx, __m256i wy)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, wx), _mm256_mullo_epi16(y, wy)), 8);
}

// out[j] = Lerp8(a[j], b[j], f)
__attribute__((target("avx2"))) int LerpRowsWide(const uint32_t* a, const uint32_t* b, int f, uint32_t* out,
                                                 int n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wb = _mm256_set1_epi16(short(f)), wa = _mm256_set1_epi16(short(256 - f));
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + j));
        __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j));
        __m256i lo = Lerp16x16(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero), wa, wb);
        __m256i hi = Lerp16x16(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(y, zero), wa, wb);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_packus_epi16(lo, hi));
    }
    return j;
}

// out[i] = Lerp8(vert[i], vert[i + 1], f) | alphaOr
__attribute__((target("avx2"))) int LerpNeighboursWide(const uint32_t* vert, int f, uint32_t alphaOr,
                                                       uint32_t* out, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wb = _mm256_set1_epi16(short(f)), wa = _mm256_set1_epi16(short(256 - f));
    const __m256i aor = _mm256_set1_epi32(int(alphaOr));
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vert + i));
        __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vert + i + 1));
        __m256i lo = Lerp16x16(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero), wa, wb);
        __m256i hi = Lerp16x16(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(y, zero), wa, wb);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_or_si256(_mm256_packus_epi16(lo, hi), aor));
    }
    return i;
}

// Eight source pixels alpha over eight destination pixels: a group wholly clear or opaque is taken as
// it is; otherwise each channel pair (source, destination) is weighted (alpha, 255 - alpha) by one
// multiply-add, and the rounded division by 255 is one multiply.
__attribute__((target("avx2"))) inline void Over8(uint32_t* dst, __m256i s, __m256i dOr)
{
    const __m256i zero = _mm256_setzero_si256(), alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    __m256i d = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)), dOr);
    __m256i sa = _mm256_and_si256(s, alphaBits);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero)) == -1)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), d);
        return;
    }
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alphaBits)) == -1)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), s);
        return;
    }
    // Weights (a, 255 - a) of each pixel as one 32-bit word.
    __m256i a = _mm256_srli_epi32(s, 24);
    __m256i w = _mm256_or_si256(a, _mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(255), a), 16));
    __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
    __m256i dl = _mm256_unpacklo_epi8(d, zero), dh = _mm256_unpackhi_epi8(d, zero);
    __m256i m0 = _mm256_madd_epi16(_mm256_unpacklo_epi16(sl, dl), _mm256_shuffle_epi32(w, 0x00));
    __m256i m1 = _mm256_madd_epi16(_mm256_unpackhi_epi16(sl, dl), _mm256_shuffle_epi32(w, 0x55));
    __m256i m2 = _mm256_madd_epi16(_mm256_unpacklo_epi16(sh, dh), _mm256_shuffle_epi32(w, 0xAA));
    __m256i m3 = _mm256_madd_epi16(_mm256_unpackhi_epi16(sh, dh), _mm256_shuffle_epi32(w, 0xFF));
    // (t + 128) / 255 rounded, as (t + 128) * 257 >> 16.
    const __m256i round = _mm256_set1_epi16(128), k257 = _mm256_set1_epi16(257);
    __m256i tl = _mm256_add_epi16(_mm256_packus_epi32(m0, m1), round);
    __m256i th = _mm256_add_epi16(_mm256_packus_epi32(m2, m3), round);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                        _mm256_packus_epi16(_mm256_mulhi_epu16(tl, k257), _mm256_mulhi_epu16(th, k257)));
}

// Eight pixels modulated by a colour (mod: its b, g, r, a as four 16-bit words): Mul8 per channel.
__attribute__((target("avx2"))) inline __m256i Modulate8(__m256i px, __m256i mod)
{
    const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi16(128);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(px, zero), mod), round);
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(px, zero), mod), round);
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
    return _mm256_packus_epi16(lo, hi);
}

// Eight pixels as 16-bit channels in two vectors, pixels 0, 1, 4, 5 and 2, 3, 6, 7: the order the byte
// unpacks leave them in, which the pack at the end undoes.
struct TWords8
{
    __m256i lo, hi;
};

__attribute__((target("avx2"))) inline TWords8 Words8(__m256i px)
{
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(px, zero), _mm256_unpackhi_epi8(px, zero)};
}

// Eight texel columns of two rows blended vertically (Lerp8 against the weights wa, wb).
__attribute__((target("avx2"))) inline TWords8 Vertical8(__m256i top, __m256i bottom, __m256i wa, __m256i wb)
{
    const TWords8 t = Words8(top), b = Words8(bottom);
    return {Lerp16x16(t.lo, b.lo, wa, wb), Lerp16x16(t.hi, b.hi, wa, wb)};
}

// Eight source pixels as words alpha over eight destination pixels, Over8's arithmetic on words: each
// channel s * a + d * (255 - a) (at most 255 * 255, so 16-bit products lose nothing), rounded by the
// same multiply. With kWhole, a group wholly clear leaves the destination as it is and one wholly
// opaque is the source, without the arithmetic (which gives the same bytes for them).
template <bool kWhole = true>
__attribute__((target("avx2"))) inline void OverWords8(uint32_t* dst, const TWords8& s, __m256i dOr,
                                                       bool forceAlpha)
{
    if (kWhole)
    {
        const __m256i alphaWords = _mm256_set1_epi64x(int64_t(0x00FF000000000000ull));
        if (_mm256_testz_si256(_mm256_or_si256(s.lo, s.hi), alphaWords))
        {
            if (forceAlpha)
                _mm256_storeu_si256(
                    reinterpret_cast<__m256i*>(dst),
                    _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)), dOr));
            return;
        }
        if (_mm256_testc_si256(_mm256_and_si256(s.lo, s.hi), alphaWords))
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(s.lo, s.hi));
            return;
        }
    }
    // Each pixel's alpha word copied to its four channels.
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6,
                                            7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i k255 = _mm256_set1_epi16(255), round = _mm256_set1_epi16(128),
                  k257 = _mm256_set1_epi16(257);
    const TWords8 d = Words8(_mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)), dOr));
    const __m256i al = _mm256_shuffle_epi8(s.lo, spread), ah = _mm256_shuffle_epi8(s.hi, spread);
    __m256i tl =
        _mm256_add_epi16(_mm256_mullo_epi16(s.lo, al), _mm256_mullo_epi16(d.lo, _mm256_sub_epi16(k255, al)));
    __m256i th =
        _mm256_add_epi16(_mm256_mullo_epi16(s.hi, ah), _mm256_mullo_epi16(d.hi, _mm256_sub_epi16(k255, ah)));
    tl = _mm256_mulhi_epu16(_mm256_add_epi16(tl, round), k257);
    th = _mm256_mulhi_epu16(_mm256_add_epi16(th, round), k257);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(tl, th));
}

// Modulate8 on words.
__attribute__((target("avx2"))) inline __m256i ModulateWords(__m256i w, __m256i mod)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(w, mod), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// Source alpha over the destination, eight pixels at a time; the source modulated first when mod is set.
__attribute__((target("avx2"))) int AlphaOverWide(uint32_t* dst, const uint32_t* src, int n,
                                                  uint32_t dstAlphaOr, uint64_t mod = 0)
{
    const __m256i dOr = _mm256_set1_epi32(int(dstAlphaOr)), modv = _mm256_set1_epi64x(int64_t(mod));
    int i = 0;
    if (!mod)
    {
        // Unmodulated texels are told wholly clear or wholly opaque as they are, before any unpacking:
        // the common groups of sprite edges and tiles cost a test and a store.
        const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
        for (; i + 8 <= n; i += 8)
        {
            const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            __m256i* out = reinterpret_cast<__m256i*>(dst + i);
            if (_mm256_testz_si256(px, alphaBits))
            {
                if (dstAlphaOr)
                    _mm256_storeu_si256(out, _mm256_or_si256(_mm256_loadu_si256(out), dOr));
            }
            else if (_mm256_testc_si256(px, alphaBits))
                _mm256_storeu_si256(out, px);
            else
                OverWords8<false>(dst + i, Words8(px), dOr, dstAlphaOr != 0);
        }
        return i;
    }
    for (; i + 8 <= n; i += 8)
    {
        TWords8 px = Words8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
        px = {ModulateWords(px.lo, modv), ModulateWords(px.hi, modv)};
        OverWords8(dst + i, px, dOr, dstAlphaOr != 0);
    }
    return i;
}

// dst[i] = src[i] | alphaOr, eight at a time.
__attribute__((target("avx2"))) int CopyOrWide(uint32_t* dst, const uint32_t* src, int n, uint32_t alphaOr)
{
    const __m256i aor = _mm256_set1_epi32(int(alphaOr));
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(dst + i),
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), aor));
    return i;
}

// Bilinear samples of pixels [0, m) from vertically blended texel columns, u (16.16, relative to
// column 0) starting at ur and stepping by du in (0, 1] texel: the eight pixels of a round need at most
// nine consecutive columns, so two loads and two permutes give each pixel its pair. The arithmetic is
// the four-wide loop's. Samples go alpha over `over` when it is set, else to out.
__attribute__((target("avx2"))) int LinearOverWide(const uint32_t* vert, int32_t ur, int32_t du, int m,
                                                   uint32_t alphaOr, uint32_t* over, uint32_t* out,
                                                   uint32_t dstAlphaOr, uint64_t mod = 0)
{
    const __m256i modv = _mm256_set1_epi64x(int64_t(mod));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i aor = _mm256_set1_epi32(int(alphaOr)), dOr = _mm256_set1_epi32(int(dstAlphaOr));
    const __m256i mask = _mm256_set1_epi32(0xFF), w256 = _mm256_set1_epi32(256);
    int i = 0;
    for (; i + 8 <= m; i += 8)
    {
        const int32_t ui = ur + i * du;
        const int32_t k0 = ui >> 16;
        // u of each pixel relative to column k0
        const __m256i uv = _mm256_add_epi32(_mm256_set1_epi32(ui - k0 * 65536),
                                            _mm256_mullo_epi32(lane, _mm256_set1_epi32(du)));
        const __m256i d = _mm256_srli_epi32(uv, 16);
        const __m256i a =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(vert + k0)), d);
        const __m256i b = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vert + k0 + 1)), d);
        const __m256i fu = _mm256_and_si256(_mm256_srli_epi32(uv, 8), mask);
        // Per-pixel weights as 16-bit words, laid out as the byte unpacks lay out the pixels.
        const __m256i wb = _mm256_or_si256(fu, _mm256_slli_epi32(fu, 16));
        const __m256i wa0 = _mm256_sub_epi32(w256, fu);
        const __m256i wa = _mm256_or_si256(wa0, _mm256_slli_epi32(wa0, 16));
        const __m256i wbl = _mm256_unpacklo_epi32(wb, wb), wbh = _mm256_unpackhi_epi32(wb, wb);
        const __m256i wal = _mm256_unpacklo_epi32(wa, wa), wah = _mm256_unpackhi_epi32(wa, wa);
        const __m256i lo =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), wal),
                                               _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wbl)),
                              8);
        const __m256i hi =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), wah),
                                               _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wbh)),
                              8);
        const __m256i px = _mm256_or_si256(_mm256_packus_epi16(lo, hi), aor);
        if (over)
            Over8(over + i, mod ? Modulate8(px, modv) : px, dOr);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), px);
    }
    return i;
}
#endif

// ---- Sixteen pixels at a time on processors with 512-bit integer vectors -------------------------
#if defined(__x86_64__) && defined(__GNUC__)
// The eight-pixel loops' arithmetic again (every step within 128-bit quarters, so pixel order is kept).
#define TS50_WIDEST_VECTORS 1
// GCC 12's 512-bit intrinsics start from an undefined vector it then reports as uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
bool g_widestVectors =
    (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"));

__attribute__((target("avx512f,avx512bw"))) inline __m512i OverValue16(__m512i s, __m512i d)
{
    const __m512i zero = _mm512_setzero_si512();
    __m512i a = _mm512_srli_epi32(s, 24);
    __m512i w = _mm512_or_si512(a, _mm512_slli_epi32(_mm512_sub_epi32(_mm512_set1_epi32(255), a), 16));
    __m512i sl = _mm512_unpacklo_epi8(s, zero), sh = _mm512_unpackhi_epi8(s, zero);
    __m512i dl = _mm512_unpacklo_epi8(d, zero), dh = _mm512_unpackhi_epi8(d, zero);
    __m512i m0 =
        _mm512_madd_epi16(_mm512_unpacklo_epi16(sl, dl), _mm512_shuffle_epi32(w, _MM_PERM_ENUM(0x00)));
    __m512i m1 =
        _mm512_madd_epi16(_mm512_unpackhi_epi16(sl, dl), _mm512_shuffle_epi32(w, _MM_PERM_ENUM(0x55)));
    __m512i m2 =
        _mm512_madd_epi16(_mm512_unpacklo_epi16(sh, dh), _mm512_shuffle_epi32(w, _MM_PERM_ENUM(0xAA)));
    __m512i m3 =
        _mm512_madd_epi16(_mm512_unpackhi_epi16(sh, dh), _mm512_shuffle_epi32(w, _MM_PERM_ENUM(0xFF)));
    const __m512i round = _mm512_set1_epi16(128), k257 = _mm512_set1_epi16(257);
    __m512i tl = _mm512_add_epi16(_mm512_packus_epi32(m0, m1), round);
    __m512i th = _mm512_add_epi16(_mm512_packus_epi32(m2, m3), round);
    return _mm512_packus_epi16(_mm512_mulhi_epu16(tl, k257), _mm512_mulhi_epu16(th, k257));
}

__attribute__((target("avx512f,avx512bw"))) inline void Over16(uint32_t* dst, __m512i s, __m512i dOr)
{
    const __m512i zero = _mm512_setzero_si512(), alphaBits = _mm512_set1_epi32(int(0xFF000000u));
    __m512i d = _mm512_or_si512(_mm512_loadu_si512(dst), dOr);
    __m512i sa = _mm512_and_si512(s, alphaBits);
    if (_mm512_cmpeq_epi32_mask(sa, zero) == 0xFFFF)
    {
        _mm512_storeu_si512(dst, d);
        return;
    }
    if (_mm512_cmpeq_epi32_mask(sa, alphaBits) == 0xFFFF)
    {
        _mm512_storeu_si512(dst, s);
        return;
    }
    _mm512_storeu_si512(dst, OverValue16(s, d));
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i Modulate16(__m512i px, __m512i mod)
{
    const __m512i zero = _mm512_setzero_si512(), round = _mm512_set1_epi16(128);
    __m512i lo = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(px, zero), mod), round);
    __m512i hi = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(px, zero), mod), round);
    lo = _mm512_srli_epi16(_mm512_add_epi16(lo, _mm512_srli_epi16(lo, 8)), 8);
    hi = _mm512_srli_epi16(_mm512_add_epi16(hi, _mm512_srli_epi16(hi, 8)), 8);
    return _mm512_packus_epi16(lo, hi);
}

__attribute__((target("avx512f,avx512bw"))) int AlphaOver16(uint32_t* dst, const uint32_t* src, int n,
                                                            uint32_t dstAlphaOr, uint64_t mod = 0)
{
    const __m512i dOr = _mm512_set1_epi32(int(dstAlphaOr)), modv = _mm512_set1_epi64(int64_t(mod));
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        __m512i px = _mm512_loadu_si512(src + i);
        Over16(dst + i, mod ? Modulate16(px, modv) : px, dOr);
    }
    return i;
}

// dst[i] = src[i] | alphaOr, sixteen at a time.
__attribute__((target("avx512f,avx512bw"))) int CopyOr16(uint32_t* dst, const uint32_t* src, int n,
                                                         uint32_t alphaOr)
{
    const __m512i aor = _mm512_set1_epi32(int(alphaOr));
    int i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_si512(dst + i, _mm512_or_si512(_mm512_loadu_si512(src + i), aor));
    return i;
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i Lerp16x32(__m512i x, __m512i y, __m512i wx,
                                                                     __m512i wy)
{
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(x, wx), _mm512_mullo_epi16(y, wy)), 8);
}

// out[j] = Lerp8(a[j], b[j], f), sixteen at a time
__attribute__((target("avx512f,avx512bw"))) int LerpRows16(const uint32_t* a, const uint32_t* b, int f,
                                                           uint32_t* out, int n)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i wb = _mm512_set1_epi16(short(f)), wa = _mm512_set1_epi16(short(256 - f));
    int j = 0;
    for (; j + 16 <= n; j += 16)
    {
        __m512i x = _mm512_loadu_si512(a + j), y = _mm512_loadu_si512(b + j);
        __m512i lo = Lerp16x32(_mm512_unpacklo_epi8(x, zero), _mm512_unpacklo_epi8(y, zero), wa, wb);
        __m512i hi = Lerp16x32(_mm512_unpackhi_epi8(x, zero), _mm512_unpackhi_epi8(y, zero), wa, wb);
        _mm512_storeu_si512(out + j, _mm512_packus_epi16(lo, hi));
    }
    return j;
}

// LinearOverWide sixteen pixels a round: seventeen columns at most, two loads and two permutes.
__attribute__((target("avx512f,avx512bw"))) int LinearOver16(const uint32_t* vert, int32_t ur, int32_t du,
                                                             int m, uint32_t alphaOr, uint32_t* over,
                                                             uint32_t* out, uint32_t dstAlphaOr,
                                                             uint64_t mod = 0)
{
    const __m512i modv = _mm512_set1_epi64(int64_t(mod));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i steps = _mm512_mullo_epi32(lane, _mm512_set1_epi32(du));
    const __m512i aor = _mm512_set1_epi32(int(alphaOr)), dOr = _mm512_set1_epi32(int(dstAlphaOr));
    const __m512i mask = _mm512_set1_epi32(0xFF), w256 = _mm512_set1_epi32(256);
    int i = 0;
    for (; i + 16 <= m; i += 16)
    {
        const int32_t ui = ur + i * du;
        const int32_t k0 = ui >> 16;
        const __m512i uv = _mm512_add_epi32(_mm512_set1_epi32(ui - k0 * 65536), steps);
        const __m512i d = _mm512_srli_epi32(uv, 16);
        const __m512i a = _mm512_permutexvar_epi32(d, _mm512_loadu_si512(vert + k0));
        const __m512i b = _mm512_permutexvar_epi32(d, _mm512_loadu_si512(vert + k0 + 1));
        const __m512i fu = _mm512_and_si512(_mm512_srli_epi32(uv, 8), mask);
        const __m512i wb = _mm512_or_si512(fu, _mm512_slli_epi32(fu, 16));
        const __m512i wa0 = _mm512_sub_epi32(w256, fu);
        const __m512i wa = _mm512_or_si512(wa0, _mm512_slli_epi32(wa0, 16));
        const __m512i lo = Lerp16x32(_mm512_unpacklo_epi8(a, zero), _mm512_unpacklo_epi8(b, zero),
                                     _mm512_unpacklo_epi32(wa, wa), _mm512_unpacklo_epi32(wb, wb));
        const __m512i hi = Lerp16x32(_mm512_unpackhi_epi8(a, zero), _mm512_unpackhi_epi8(b, zero),
                                     _mm512_unpackhi_epi32(wa, wa), _mm512_unpackhi_epi32(wb, wb));
        const __m512i px = _mm512_or_si512(_mm512_packus_epi16(lo, hi), aor);
        if (over)
            Over16(over + i, mod ? Modulate16(px, modv) : px, dOr);
        else
            _mm512_storeu_si512(out + i, px);
    }
    return i;
}
#pragma GCC diagnostic pop
#endif

#if defined(__SSE2__)
inline uint32_t AlphaOverPixel(uint32_t src, uint32_t dst) // dst already holds its forced alpha
{
    const __m128i zero = _mm_setzero_si128();
    __m128i s = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(src)), zero);
    __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(dst)), zero);
    __m128i a = _mm_shufflelo_epi16(s, 0xFF);
    __m128i t = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a))),
        _mm_set1_epi16(128));
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(t, t)));
}
#else
inline uint32_t AlphaOverPixel(uint32_t src, uint32_t dst)
{
    const uint32_t a = src >> 24;
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8)
    {
        uint32_t t = ((src >> c) & 0xFF) * a + ((dst >> c) & 0xFF) * (255 - a) + 128;
        out |= ((t + (t >> 8)) >> 8) << c;
    }
    return out;
}
#endif

#if defined(__SSE2__)
// Four source pixels alpha over four destination pixels, the fast form: a group wholly clear or opaque
// is taken as it is, and the rounded division by 255 is one multiply. dOr is the target's forced alpha
// (for formats without alpha), ORed into the destination first.
inline void Over4(uint32_t* dst, __m128i s4, __m128i dOr)
{
    const __m128i zero = _mm_setzero_si128(), alphaBits = _mm_set1_epi32(int(0xFF000000u));
    __m128i d4 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)), dOr);
    __m128i sa = _mm_and_si128(s4, alphaBits);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), d4);
        return;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaBits)) == 0xFFFF)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s4);
        return;
    }
    // One multiply-add per channel pair (source, destination) against (a, 255 - a).
    __m128i a = _mm_srli_epi32(s4, 24);
    __m128i w = _mm_or_si128(a, _mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(255), a), 16));
    __m128i sl = _mm_unpacklo_epi8(s4, zero), sh = _mm_unpackhi_epi8(s4, zero);
    __m128i dl = _mm_unpacklo_epi8(d4, zero), dh = _mm_unpackhi_epi8(d4, zero);
    __m128i m0 = _mm_madd_epi16(_mm_unpacklo_epi16(sl, dl), _mm_shuffle_epi32(w, 0x00));
    __m128i m1 = _mm_madd_epi16(_mm_unpackhi_epi16(sl, dl), _mm_shuffle_epi32(w, 0x55));
    __m128i m2 = _mm_madd_epi16(_mm_unpacklo_epi16(sh, dh), _mm_shuffle_epi32(w, 0xAA));
    __m128i m3 = _mm_madd_epi16(_mm_unpackhi_epi16(sh, dh), _mm_shuffle_epi32(w, 0xFF));
    // The sums (at most 255 * 255) pass the signed pack to 16 bits biased by -32768; the bias comes
    // back with the rounding term, modulo 2^16.
    const __m128i bias = _mm_set1_epi32(32768), unbias = _mm_set1_epi16(short(-32768 + 128));
    __m128i tl = _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(m0, bias), _mm_sub_epi32(m1, bias)), unbias);
    __m128i th = _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(m2, bias), _mm_sub_epi32(m3, bias)), unbias);
    const __m128i k257 = _mm_set1_epi16(257);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_packus_epi16(_mm_mulhi_epu16(tl, k257), _mm_mulhi_epu16(th, k257)));
}
#endif

// A pixel modulated by a colour (mod as for Modulate8).
inline uint32_t ModulatePixel(uint32_t px, uint64_t mod)
{
    if (!mod)
        return px;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= uint32_t(Mul8(int((px >> (8 * c)) & 0xFF), int((mod >> (16 * c)) & 0xFF))) << (8 * c);
    return out;
}

#if defined(__SSE2__)
inline __m128i Modulate4(__m128i px, __m128i mod)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(Mul255x16(_mm_unpacklo_epi8(px, zero), mod),
                            Mul255x16(_mm_unpackhi_epi8(px, zero), mod));
}
#endif

// Source alpha over n destination pixels, the fast forms (see Over4); the source modulated first by a
// colour when mod is set (its b, g, r, a as four 16-bit words).
void AlphaOverRun(uint32_t* dst, const uint32_t* src, int n, uint32_t dstAlphaOr, uint64_t mod = 0)
{
    int i = 0;
#if defined(TS50_WIDEST_VECTORS)
    if (g_widestVectors)
        i = AlphaOver16(dst, src, n, dstAlphaOr, mod);
#endif
#if defined(TS50_WIDE_VECTORS)
    if (g_wideVectors)
        i += AlphaOverWide(dst + i, src + i, n - i, dstAlphaOr, mod);
#endif
#if defined(__SSE2__)
    const __m128i dOr = _mm_set1_epi32(int(dstAlphaOr)), modv = _mm_set1_epi64x(int64_t(mod));
    for (; i + 4 <= n; i += 4)
    {
        __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        Over4(dst + i, mod ? Modulate4(px, modv) : px, dOr);
    }
#endif
    for (; i < n; ++i)
        dst[i] = AlphaOverPixel(ModulatePixel(src[i], mod), dst[i] | dstAlphaOr);
}

// Source times its alpha added to n destination pixels, saturating (the blend of glows and particles):
// per channel min(255, Mul8(s, sa) + d), d times one being d itself.
void AdditiveRun(uint32_t* dst, const uint32_t* src, int n, uint32_t dstAlphaOr)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
    const __m128i dOr = _mm_set1_epi32(int(dstAlphaOr));
    auto times = [&](__m128i s)
    {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(s, a), round);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; i + 4 <= n; i += 4)
    {
        const __m128i s4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d4 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)), dOr);
        const __m128i x =
            _mm_packus_epi16(times(_mm_unpacklo_epi8(s4, zero)), times(_mm_unpackhi_epi8(s4, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(x, d4));
    }
#endif
    for (; i < n; ++i)
    {
        const Rgba sp = Unpack(src[i]), dp = Unpack(dst[i] | dstAlphaOr);
        Rgba o;
        for (int ch = 0; ch < 4; ++ch)
            o.c[ch] = std::min(255, Mul8(sp.c[ch], sp.c[3]) + dp.c[ch]);
        dst[i] = Pack(o);
    }
}

// Texels of one row, |alphaOr, to n pixels.
void CopyTexels(uint32_t* dst, const uint32_t* src, int n, uint32_t alphaOr)
{
    if (alphaOr == 0)
    {
        std::memcpy(dst, src, size_t(n) * 4);
        return;
    }
    int i = 0;
#if defined(TS50_WIDEST_VECTORS)
    if (g_widestVectors)
        i = CopyOr16(dst, src, n, alphaOr);
#endif
#if defined(TS50_WIDE_VECTORS)
    if (g_wideVectors)
        i += CopyOrWide(dst + i, src + i, n - i, alphaOr);
#endif
#if defined(__SSE2__)
    const __m128i aor = _mm_set1_epi32(int(alphaOr));
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), aor));
#endif
    for (; i < n; ++i)
        dst[i] = src[i] | alphaOr;
}

inline uint32_t LerpTexel(uint32_t a, uint32_t b, int f) // Lerp8 in one go
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i x = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(a)), zero);
    __m128i y = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(b)), zero);
    __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, _mm_set1_epi16(short(256 - f))),
                                             _mm_mullo_epi16(y, _mm_set1_epi16(short(f)))),
                               8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
#else
    return Lerp8(a, b, f);
#endif
}

constexpr int kRowPixels = 256;
constexpr int kRowColumns = 2 * kRowPixels + 2;

// With over set, the samples go alpha over those n target pixels instead (out still serves as
// scratch): the sampling and the blend in one loop.
bool SampleRowLinear(const TexSpan& t, int n, uint32_t* out, uint32_t* over = nullptr,
                     uint32_t dstAlphaOr = 0, uint64_t mod = 0)
{
    if (t.dv != 0 || t.du > 2 * 65536 || t.du < -2 * 65536)
        return false;
    const int64_t iv = t.v >> 16;
    const int fv = int((t.v >> 8) & 0xFF);
    const uint32_t* r0 = t.texels + size_t(Address(iv, t.h, t.av)) * t.pitch;
    const uint32_t* r1 = t.texels + size_t(Address(iv + 1, t.h, t.av)) * t.pitch;
    alignas(16) uint32_t vert[kRowColumns + 8];
    for (int start = 0; start < n; start += kRowPixels)
    {
        const int m = std::min(kRowPixels, n - start);
        const int64_t u0 = t.u + t.du * start, uLast = u0 + t.du * (m - 1);
        const int64_t c0 = std::min(u0, uLast) >> 16;
        const int cols = int((std::max(u0, uLast) >> 16) - c0) + 2;
        // Columns outside the texture are addressed one by one; the ones inside are blended four at a time.
        const int inLo = int(std::min<int64_t>(cols, std::max<int64_t>(0, -c0)));
        const int inHi = int(std::max<int64_t>(inLo, std::min<int64_t>(cols, int64_t(t.w) - c0)));
        auto edgeColumn = [&](int j)
        {
            int x = Address(c0 + j, t.w, t.au);
            vert[j] = LerpTexel(r0[x], r1[x], fv);
        };
        for (int j = 0; j < inLo; ++j)
            edgeColumn(j);
        for (int j = inHi; j < cols; ++j)
            edgeColumn(j);
        const int inN = inHi - inLo;
        const uint32_t* a = inN > 0 ? r0 + (c0 + inLo) : r0;
        const uint32_t* b = inN > 0 ? r1 + (c0 + inLo) : r1;
        uint32_t* vo = vert + inLo;
        int j = 0;
#if defined(TS50_WIDEST_VECTORS)
        if (g_widestVectors)
            j = LerpRows16(a, b, fv, vo, inN);
#endif
#if defined(TS50_WIDE_VECTORS)
        if (g_wideVectors)
            j += LerpRowsWide(a + j, b + j, fv, vo + j, inN - j);
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i wv = _mm_set1_epi16(short(fv)), iwv = _mm_set1_epi16(short(256 - fv));
        for (; j + 4 <= inN; j += 4)
        {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j));
            __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
            __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), iwv),
                                                      _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), wv)),
                                        8);
            __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), iwv),
                                                      _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), wv)),
                                        8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(vo + j), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; j < inN; ++j)
            vo[j] = LerpTexel(a[j], b[j], fv);
        for (j = cols; j < cols + 8; ++j)
            vert[j] = 0; // read by the wide loads past the end, never used

        uint32_t* o = out + start;
        int i = 0;
        if (t.du == 65536)
        {
            // One texel a pixel: the same weight everywhere, four pixels at a time.
            const int fu = int((u0 >> 8) & 0xFF);
#if defined(TS50_WIDE_VECTORS)
            if (g_wideVectors)
                i = LerpNeighboursWide(vert, fu, t.alphaOr, o, m);
#endif
#if defined(__SSE2__)
            const __m128i wu = _mm_set1_epi16(short(fu)), iwu = _mm_set1_epi16(short(256 - fu));
            const __m128i aor = _mm_set1_epi32(int(t.alphaOr));
            for (; i + 4 <= m; i += 4)
            {
                __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(vert + i));
                __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vert + i + 1));
                __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), iwu),
                                                          _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), wu)),
                                            8);
                __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), iwu),
                                                          _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), wu)),
                                            8);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i),
                                 _mm_or_si128(_mm_packus_epi16(lo, hi), aor));
            }
#endif
            for (; i < m; ++i)
                o[i] = LerpTexel(vert[i], vert[i + 1], fu) | t.alphaOr;
            if (over)
                AlphaOverRun(over + start, o, m, dstAlphaOr, mod);
            continue;
        }
        int64_t u = u0;
#if defined(TS50_WIDEST_VECTORS)
        if (g_widestVectors && t.du > 0 && t.du <= 65536)
            i = LinearOver16(vert, int32_t(u0 - c0 * 65536), int32_t(t.du), m, t.alphaOr,
                             over ? over + start : nullptr, o, dstAlphaOr, mod);
#endif
#if defined(TS50_WIDE_VECTORS)
        if (g_wideVectors && t.du > 0 && t.du <= 65536)
            i += LinearOverWide(vert, int32_t(u0 - c0 * 65536) + i * int32_t(t.du), int32_t(t.du), m - i,
                                t.alphaOr, over ? over + start + i : nullptr, o + i, dstAlphaOr, mod);
#endif
#if defined(__SSE2__)
        {
            // Four pixels a round: their weights (256 - fu, fu) side by side, u relative to column c0.
            const int32_t du = int32_t(t.du), ur = int32_t(u0 - c0 * 65536) + i * du;
            __m128i uv = _mm_setr_epi32(ur, ur + du, ur + 2 * du, ur + 3 * du);
            const __m128i step = _mm_set1_epi32(4 * du), mask = _mm_set1_epi32(0xFF),
                          w256 = _mm_set1_epi32(256);
            const __m128i aor = _mm_set1_epi32(int(t.alphaOr)), dOr = _mm_set1_epi32(int(dstAlphaOr));
            int32_t ui = ur;
            auto pair = [&](int32_t uj)
            {
                __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vert + (uj >> 16)));
                return _mm_unpacklo_epi8(_mm_unpacklo_epi8(p, _mm_srli_si128(p, 4)), zero);
            };
            for (; i + 4 <= m; i += 4, ui += 4 * du, uv = _mm_add_epi32(uv, step))
            {
                __m128i fu = _mm_and_si128(_mm_srli_epi32(uv, 8), mask);
                __m128i w = _mm_or_si128(_mm_slli_epi32(fu, 16), _mm_sub_epi32(w256, fu));
                __m128i r0 = _mm_madd_epi16(pair(ui), _mm_shuffle_epi32(w, 0x00));
                __m128i r1 = _mm_madd_epi16(pair(ui + du), _mm_shuffle_epi32(w, 0x55));
                __m128i r2 = _mm_madd_epi16(pair(ui + 2 * du), _mm_shuffle_epi32(w, 0xAA));
                __m128i r3 = _mm_madd_epi16(pair(ui + 3 * du), _mm_shuffle_epi32(w, 0xFF));
                __m128i lo = _mm_packs_epi32(_mm_srli_epi32(r0, 8), _mm_srli_epi32(r1, 8));
                __m128i hi = _mm_packs_epi32(_mm_srli_epi32(r2, 8), _mm_srli_epi32(r3, 8));
                const __m128i px = _mm_or_si128(_mm_packus_epi16(lo, hi), aor);
                if (over)
                    Over4(over + start + i, mod ? Modulate4(px, _mm_set1_epi64x(int64_t(mod))) : px, dOr);
                else
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), px);
            }
            u = u0 + int64_t(t.du) * i;
        }
        for (; i < m; ++i, u += t.du)
        {
            const int k = int((u >> 16) - c0), fu = int((u >> 8) & 0xFF);
            // Texels k and k + 1 interleaved by channel, against the weights (256 - fu, fu).
            __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vert + k));
            p = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p, _mm_srli_si128(p, 4)), zero);
            __m128i r = _mm_srli_epi32(_mm_madd_epi16(p, _mm_set1_epi32(fu << 16 | (256 - fu))), 8);
            r = _mm_packs_epi32(r, r);
            o[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, r))) | t.alphaOr;
            if (over)
                over[start + i] = AlphaOverPixel(ModulatePixel(o[i], mod), over[start + i] | dstAlphaOr);
        }
#else
        for (; i < m; ++i, u += t.du)
        {
            const int k = int((u >> 16) - c0);
            o[i] = Lerp8(vert[k], vert[k + 1], int((u >> 8) & 0xFF)) | t.alphaOr;
            if (over)
                over[start + i] = AlphaOverPixel(ModulatePixel(o[i], mod), over[start + i] | dstAlphaOr);
        }
#endif
    }
    return true;
}

#if defined(TS50_WIDE_VECTORS)
// Lerp8 of eight pixel pairs against the weights (wa, wb).
__attribute__((target("avx2"))) inline __m256i Lerp8x8(__m256i x, __m256i y, __m256i wa, __m256i wb)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Lerp16x16(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero), wa, wb);
    const __m256i hi = Lerp16x16(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(y, zero), wa, wb);
    return _mm256_packus_epi16(lo, hi);
}

__attribute__((target("avx2"))) inline __m256i Load8(const uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// What the rows of a sprite at one u share: the texel column of the first pixel, the weights, and how
// the columns are read.
struct TSpriteRowPlan
{
    int64_t c0;
    int fu, fv, n;
    int rounds;       // of eight pixels with their columns read from the texture
    int firstX, endX; // through the addressing modes: column -1 when c0 is -1, and the one after the rounds
    bool firstBefore; // c0 is -1
    __m256i wua, wub, wva, wvb, dOr, modv;
    TWords8 aor;
    bool forceAlpha;
};

__attribute__((target("avx2"), always_inline)) inline void
PlanSpriteRow(TSpriteRowPlan& p, const TexSpan& t, int n, uint32_t dstAlphaOr, uint64_t mod)
{
    p.c0 = t.u >> 16;
    p.fv = int((t.v >> 8) & 0xFF);
    p.fu = int((t.u >> 8) & 0xFF);
    p.n = n;
    // Whole rounds read their columns from the texture: the row's columns but its last (which the last
    // round takes on its own) lie inside it, the first of them possibly one before it.
    p.rounds = (p.c0 >= -1 && std::max<int64_t>(p.c0, 0) + (n & ~7) <= int64_t(t.w)) ? n / 8 : 0;
    p.firstBefore = p.c0 == -1;
    p.firstX = Address(-1, t.w, t.au);
    p.endX = Address(p.c0 + 8 * p.rounds, t.w, t.au);
    p.wvb = _mm256_set1_epi16(short(p.fv));
    p.wva = _mm256_set1_epi16(short(256 - p.fv));
    p.wub = _mm256_set1_epi16(short(p.fu));
    p.wua = _mm256_set1_epi16(short(256 - p.fu));
    p.aor = Words8(_mm256_set1_epi32(int(t.alphaOr)));
    p.dOr = _mm256_set1_epi32(int(dstAlphaOr));
    p.modv = _mm256_set1_epi64x(int64_t(mod));
    p.forceAlpha = dstAlphaOr != 0;
}

// SampleRowLinear of a row of one texel a pixel going alpha over the target (texel rows r0 and r1,
// the plan's columns), eight pixels a round without its column buffer and without packing between the
// steps: each round blends vertically the eight texel columns under its pixels (straight from the
// texture, the first one of the row through the addressing modes when it lies before the left edge),
// takes their right-hand neighbours from them and the next round's first column by moving words
// across, blends horizontally and goes over the target, all on 16-bit channels. The arithmetic is
// SampleRowLinear's (each blend truncated as it truncates), so the bytes are the same. A group of
// wholly clear or opaque pixels is not told apart: the arithmetic gives their bytes too, and the
// branch costs more than it saves where sprite edges make it unpredictable. n is at most kRowPixels.
__attribute__((target("avx2"), always_inline)) inline void
SpriteRowLinearWide(const TSpriteRowPlan& p, const TexSpan& t, const uint32_t* r0, const uint32_t* r1,
                    uint32_t* over, uint32_t dstAlphaOr, uint64_t mod)
{
    const int64_t c0 = p.c0;
    const int n = p.n, fu = p.fu, fv = p.fv;
    // The rows blended at column j of the row (texel column c0 + j).
    auto column = [&](int64_t j)
    {
        const int x = Address(c0 + j, t.w, t.au);
        return LerpTexel(r0[x], r1[x], fv);
    };
    int i = 0;
    if (p.rounds > 0)
    {
        const __m256i wva = p.wva, wvb = p.wvb, wua = p.wua, wub = p.wub;
        TWords8 v;
        if (p.firstBefore)
        {
            // Column -1 through the addressing mode, the other seven moved on by one.
            const __m256i up = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
            const __m256i a = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(Load8(r0), up),
                                                 _mm256_set1_epi32(int(r0[p.firstX])), 0x01);
            const __m256i b = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(Load8(r1), up),
                                                 _mm256_set1_epi32(int(r1[p.firstX])), 0x01);
            v = Vertical8(a, b, wva, wvb);
        }
        else
            v = Vertical8(Load8(r0 + c0), Load8(r1 + c0), wva, wvb);
        const uint32_t* a0 = r0 + c0 + 8;
        const uint32_t* a1 = r1 + c0 + 8;
        for (int k = 1;; ++k, i += 8)
        {
            // The next round's columns, or the one column after the last round.
            const bool last = k == p.rounds;
            const TWords8 next = last ? Vertical8(_mm256_set1_epi32(int(r0[p.endX])),
                                                  _mm256_set1_epi32(int(r1[p.endX])), wva, wvb)
                                      : Vertical8(Load8(a0 + i), Load8(a1 + i), wva, wvb);
            // Columns 1 to 8 of the round: pixels 1, 2, 5, 6 and 3, 4, 7, 8.
            const TWords8 right = {
                _mm256_alignr_epi8(v.hi, v.lo, 8),
                _mm256_alignr_epi8(_mm256_permute2x128_si256(v.lo, next.lo, 0x21), v.hi, 8)};
            TWords8 px = {_mm256_or_si256(Lerp16x16(v.lo, right.lo, wua, wub), p.aor.lo),
                          _mm256_or_si256(Lerp16x16(v.hi, right.hi, wua, wub), p.aor.hi)};
            if (mod)
                px = {ModulateWords(px.lo, p.modv), ModulateWords(px.hi, p.modv)};
            OverWords8<false>(over + i, px, p.dOr, p.forceAlpha);
            if (last)
            {
                i += 8;
                break;
            }
            v = next;
        }
    }
    for (; i + 8 <= n; i += 8)
    {
        // Rows reaching past the texture on both sides: the columns one by one.
        alignas(32) uint32_t cols[9];
        for (int k = 0; k < 9; ++k)
            cols[k] = column(i + k);
        const __m256i px = _mm256_or_si256(Lerp8x8(Load8(cols), Load8(cols + 1), p.wua, p.wub),
                                           _mm256_set1_epi32(int(t.alphaOr)));
        Over8(over + i, mod ? Modulate8(px, p.modv) : px, p.dOr);
    }
    if (i == n)
        return;
    // The last few pixels one by one, as AlphaOverRun takes them.
    uint32_t left = column(i);
    for (; i < n; ++i)
    {
        const uint32_t right = column(i + 1);
        const uint32_t px = LerpTexel(left, right, fu) | t.alphaOr;
        over[i] = AlphaOverPixel(ModulatePixel(px, mod), over[i] | dstAlphaOr);
        left = right;
    }
}

// The texel rows a span at t blends.
inline const uint32_t* TexelRow(const TexSpan& t, int64_t iv)
{
    return t.texels + size_t(Address(iv, t.h, t.av)) * t.pitch;
}

// SpriteRowLinearWide on its own, for a span of a longer row.
__attribute__((target("avx2"))) void SpriteSpanLinearWide(const TexSpan& t, int n, uint32_t* over,
                                                          uint32_t dstAlphaOr, uint64_t mod)
{
    TSpriteRowPlan p;
    PlanSpriteRow(p, t, n, dstAlphaOr, mod);
    SpriteRowLinearWide(p, t, TexelRow(t, t.v >> 16), TexelRow(t, (t.v >> 16) + 1), over, dstAlphaOr, mod);
}

// SpriteRowLinearWide down `rows` rows of n pixels from `over`, a row `pitch` pixels apart, their span
// starts as SpanStart makes them: 32.32 at the first row with its rounding added, stepped by du, dv a
// row. Answers the rows done: it stops before a row whose sample points sit on texel centres, which
// the point path takes.
__attribute__((target("avx2"))) int SpriteRowsLinearWide(TexSpan t, int n, int rows, uint32_t* over,
                                                         size_t pitch, int64_t u, int64_t v, int64_t du,
                                                         int64_t dv, uint32_t dstAlphaOr, uint64_t mod)
{
    // Rows one texel row apart at the same u (a sprite drawn at its size) share the plan of the first.
    const bool shared = du == 0 && dv == int64_t(1) << 32;
    TSpriteRowPlan p{};
    for (int r = 0; r < rows; ++r, u += du, v += dv, over += pitch)
    {
        // The target rows a sprite covers lie far apart in memory: ask for the one two rows on now (the
        // first two were asked for with the rectangle), so that it is there when its turn comes.
        if (r + 2 < rows)
        {
            const char* ahead = reinterpret_cast<const char*>(over + 2 * pitch);
            for (int off = 0; off < n * 4; off += 64)
                _mm_prefetch(ahead + off, _MM_HINT_T0);
            _mm_prefetch(ahead + n * 4 - 1, _MM_HINT_T0);
        }
        t.u = u >> 16;
        t.v = v >> 16;
        if (r == 0 || !shared)
        {
            if ((t.u & 0xFF00) == 0 && (t.v & 0xFF00) == 0)
                return r;
            PlanSpriteRow(p, t, n, dstAlphaOr, mod);
        }
        const int64_t iv = t.v >> 16;
        const uint32_t* r0 = TexelRow(t, iv);
        const uint32_t* r1 = iv >= 0 && iv + 1 < t.h ? r0 + t.pitch : TexelRow(t, iv + 1);
        SpriteRowLinearWide(p, t, r0, r1, over, dstAlphaOr, mod);
    }
    return rows;
}
#endif

template <bool kLinear> void SampleSpan(const TexSpan& t, int n, uint32_t* out, bool plain)
{
    if (plain)
    {
        SampleRange<kLinear, true>(t, 0, n, out); // every texel addressed on its own
        return;
    }
    if (kLinear && SampleRowLinear(t, n, out))
        return;
    // Split the span where the sample point leaves the texture, so the middle needs no addressing.
    int64_t maxU = kLinear ? int64_t(t.w - 1) << 16 : (int64_t(t.w) << 16) - 1;
    int64_t maxV = kLinear ? int64_t(t.h - 1) << 16 : (int64_t(t.h) << 16) - 1;
    int lo = 0, hi = n;
    RangeWithin(t.u, t.du, 0, maxU, n, &lo, &hi);
    RangeWithin(t.v, t.dv, 0, maxV, n, &lo, &hi);
    if (lo >= hi)
    {
        SampleRange<kLinear, true>(t, 0, n, out);
        return;
    }
    SampleRange<kLinear, true>(t, 0, lo, out);
    SampleRange<kLinear, false>(t, lo, hi, out);
    SampleRange<kLinear, true>(t, hi, n, out);
}

#if defined(TS50_WIDE_VECTORS)
// SafeFloor of four coordinates: NaN to 0, clamped to +-1e12, then the floor.
__attribute__((target("avx2"))) inline __m256d SafeFloor4(__m256d v)
{
    const __m256d ordered = _mm256_cmp_pd(v, v, _CMP_ORD_Q);
    const __m256d clamped = _mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-1e12)), _mm256_set1_pd(1e12));
    return _mm256_floor_pd(_mm256_and_pd(clamped, ordered));
}

// The bilinear weights of four coordinates with their floors: int((v - floor) * 256) within 0..255.
__attribute__((target("avx2"))) inline __m128i Weight4(__m256d v, __m256d floor)
{
    const __m128i w = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(v, floor), _mm256_set1_pd(256.0)));
    return _mm_min_epi32(_mm_max_epi32(w, _mm_setzero_si128()), _mm_set1_epi32(255));
}

// Whether none of four pixels is to be drawn.
inline bool NoneOfFour(const uint8_t* mask, int i)
{
    uint32_t m;
    std::memcpy(&m, mask + i, 4);
    return m == 0;
}

// Mul255x16 of four pixels, the texel's alpha replaced when it comes from the texture factor, and the
// bytes of the four pixels stored.
__attribute__((target("avx2"))) inline void ModulateFour(const TPerspectiveTexels& t, __m256i tx,
                                                         const uint32_t* col, uint32_t* out)
{
    const __m256i c = _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(col)));
    const __m256i m = _mm256_add_epi16(_mm256_mullo_epi16(tx, c), _mm256_set1_epi16(128));
    __m256i r = _mm256_srli_epi16(_mm256_add_epi16(m, _mm256_srli_epi16(m, 8)), 8);
    if (t.alphaMode == 2)
        r = _mm256_or_si256(_mm256_and_si256(r, _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll)),
                            _mm256_set1_epi64x(int64_t(uint64_t(uint32_t(t.tfAlpha)) << 48)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1)));
}

// The texel each of the first `whole` pixels samples (a multiple of four), modulated.
__attribute__((target("avx2"))) void PerspectivePointFours(const TPerspectiveTexels& t, const int64_t* iu,
                                                           const int64_t* iv, const uint32_t* col, int whole,
                                                           uint32_t* out, const uint8_t* mask, uint64_t uFree,
                                                           uint64_t vFree)
{
    const __m128i alphaOr = _mm_set1_epi32(int(t.alphaOr));
    for (int i = 0; i < whole; i += 4)
    {
        if (mask && NoneOfFour(mask, i))
            continue;
        alignas(16) uint32_t texel[4];
        for (int k = 0; k < 4; ++k)
        {
            const int64_t x = iu[i + k], y = iv[i + k];
            texel[k] =
                uint64_t(x) < uFree && uint64_t(y) < vFree
                    ? t.texels[size_t(y) * t.pitch + size_t(x)]
                    : t.texels[size_t(Address(y, t.h, t.av)) * t.pitch + size_t(Address(x, t.w, t.au))];
        }
        const __m128i four = _mm_or_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(texel)), alphaOr);
        // A masked pixel's result lands in the span's buffer, which the blend passes over.
        ModulateFour(t, _mm256_cvtepu8_epi16(four), col + i, out + i);
    }
}

// Four pixels' weights, each over its pixel's four 16-bit channels.
__attribute__((target("avx2"))) inline __m256i SpreadWeights(const int32_t* w, __m256i twice)
{
    const __m256i d = _mm256_permutevar8x32_epi32(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(w))), twice);
    return _mm256_or_si256(d, _mm256_slli_epi32(d, 16));
}

// The four texels about each of the first `whole` pixels (a multiple of four), filtered and modulated.
__attribute__((target("avx2"))) void PerspectiveLinearFours(const TPerspectiveTexels& t, const int64_t* iu,
                                                            const int64_t* iv, const int32_t* wu,
                                                            const int32_t* wv, const uint32_t* col, int whole,
                                                            uint32_t* out, const uint8_t* mask,
                                                            uint64_t uFree, uint64_t vFree)
{
    const __m256i k256 = _mm256_set1_epi16(256);
    const __m256i twice = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i alphaOr =
        t.alphaOr ? _mm256_set1_epi64x(int64_t(0x00FF000000000000ll)) : _mm256_setzero_si256();
    for (int i = 0; i < whole; i += 4)
    {
        if (mask && NoneOfFour(mask, i))
            continue;
        // Each pixel's top pair (t00, t10) and bottom pair (t01, t11).
        alignas(16) uint64_t top[4], bottom[4];
        for (int k = 0; k < 4; ++k)
        {
            const int64_t x = iu[i + k], y = iv[i + k];
            if (uint64_t(x) < uFree && uint64_t(y) < vFree)
            {
                const uint32_t* r0 = t.texels + size_t(y) * t.pitch + size_t(x);
                std::memcpy(&top[k], r0, 8);
                std::memcpy(&bottom[k], r0 + t.pitch, 8);
            }
            else
            {
                const uint32_t* r0 = t.texels + size_t(Address(y, t.h, t.av)) * t.pitch;
                const uint32_t* r1 = t.texels + size_t(Address(y + 1, t.h, t.av)) * t.pitch;
                const size_t xa = size_t(Address(x, t.w, t.au)), xb = size_t(Address(x + 1, t.w, t.au));
                top[k] = uint64_t(r0[xa]) | uint64_t(r0[xb]) << 32;
                bottom[k] = uint64_t(r1[xa]) | uint64_t(r1[xb]) << 32;
            }
        }
        const __m128 top01 = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(top)));
        const __m128 top23 = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(top + 2)));
        const __m128 bot01 = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(bottom)));
        const __m128 bot23 = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(bottom + 2)));
        // The four pixels' t00, t10, t01 and t11, each in a register of 16-bit channels.
        const __m256i t00 = _mm256_cvtepu8_epi16(_mm_castps_si128(_mm_shuffle_ps(top01, top23, 0x88)));
        const __m256i t10 = _mm256_cvtepu8_epi16(_mm_castps_si128(_mm_shuffle_ps(top01, top23, 0xDD)));
        const __m256i t01 = _mm256_cvtepu8_epi16(_mm_castps_si128(_mm_shuffle_ps(bot01, bot23, 0x88)));
        const __m256i t11 = _mm256_cvtepu8_epi16(_mm_castps_si128(_mm_shuffle_ps(bot01, bot23, 0xDD)));
        const __m256i fv = SpreadWeights(wv + i, twice), fu = SpreadWeights(wu + i, twice);
        const __m256i gv = _mm256_sub_epi16(k256, fv), gu = _mm256_sub_epi16(k256, fu);
        const __m256i left =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t00, gv), _mm256_mullo_epi16(t01, fv)), 8);
        const __m256i right =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t10, gv), _mm256_mullo_epi16(t11, fv)), 8);
        const __m256i tx = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(left, gu), _mm256_mullo_epi16(right, fu)), 8);
        ModulateFour(t, _mm256_or_si256(tx, alphaOr), col + i, out + i);
    }
}

// ShadePerspectiveTextured's per-pixel loop four pixels at a time: the attributes stepped in lanes that
// each add the step as often, and in the same order, as the loop does; one vector division for four
// pixels' 1/w; the texel coordinates, weights and colour worked out in doubles as the loop works them
// out (no fused multiply-adds), and each pixel then sampled and modulated with its four channels at once.
// The bytes are the loop's.
// kStepped: the attributes the pixels read (alpha only when it comes from the diffuse colour); the others
// are not stepped.
template <int kStepped>
__attribute__((target("avx2"))) void PerspectiveTexturedWide(const TPerspectiveTexels& t, const double a[7],
                                                             const double d[7], int n, uint32_t* out,
                                                             const uint8_t* mask)
{
    alignas(32) int64_t iu[kChunk + 4], iv[kChunk + 4];
    alignas(16) int32_t wu[kChunk + 4], wv[kChunk + 4];
    alignas(16) uint32_t col[kChunk + 4];
    __m256d A[kStepped], D[kStepped];
    for (int k = 0; k < kStepped; ++k)
    {
        const double l1 = a[k] + d[k], l2 = l1 + d[k], l3 = l2 + d[k];
        A[k] = _mm256_setr_pd(a[k], l1, l2, l3);
        D[k] = _mm256_set1_pd(d[k]);
    }
    const __m256d one = _mm256_set1_pd(1.0), tiny = _mm256_set1_pd(1e-20);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d W = _mm256_set1_pd(double(t.w)), H = _mm256_set1_pd(double(t.h));
    const __m256d half = _mm256_set1_pd(t.linear ? 0.5 : 0.0), roundHalf = _mm256_set1_pd(0.5);
    // Adding 2^52 + 2^51 leaves a whole number of at most 2^51 in the low bits of the sum.
    const __m256d magic = _mm256_set1_pd(6755399441055744.0);
    const __m256i magicBits = _mm256_castpd_si256(magic);
    const __m128i zero = _mm_setzero_si128(), alpha255 = _mm_set1_epi32(255);
    // Bytes b0..b3 g0..g3 r0..r3 a0..a3 to four pixels.
    const __m128i toPixels = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    for (int i = 0; i < n; i += 4)
    {
        const __m256d q = A[0];
        const __m256d away = _mm256_cmp_pd(_mm256_andnot_pd(sign, q), tiny, _CMP_GT_OQ);
        const __m256d wq = _mm256_and_pd(_mm256_div_pd(one, q), away);
        const __m256d fu = _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(A[1], wq), W), half);
        const __m256d fv = _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(A[2], wq), H), half);
        const __m256d flu = SafeFloor4(fu), flv = SafeFloor4(fv);
        _mm256_store_si256(reinterpret_cast<__m256i*>(iu + i),
                           _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(flu, magic)), magicBits));
        _mm256_store_si256(reinterpret_cast<__m256i*>(iv + i),
                           _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(flv, magic)), magicBits));
        if (t.linear)
        {
            _mm_store_si128(reinterpret_cast<__m128i*>(wu + i), Weight4(fu, flu));
            _mm_store_si128(reinterpret_cast<__m128i*>(wv + i), Weight4(fv, flv));
        }
        __m128i c[4];
        for (int k = 0; k < 3; ++k)
            c[k] = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(A[3 + k], wq), roundHalf));
        if constexpr (kStepped == 7)
            c[3] = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(A[6], wq), roundHalf));
        else
            c[3] = alpha255; // modulating by 255 leaves the texel's alpha
        // Saturating to 16 and then to 8 bits clamps to a byte.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(c[0], c[1]), _mm_packs_epi32(c[2], c[3]));
        _mm_store_si128(reinterpret_cast<__m128i*>(col + i), _mm_shuffle_epi8(bytes, toPixels));
        for (int k = 0; k < kStepped; ++k)
            for (int s = 0; s < 4; ++s)
                A[k] = _mm256_add_pd(A[k], D[k]);
    }

    // Then four pixels at a time: each pixel's texels fetched on their own, the filter, the modulation and
    // the alpha of all four together in 16-bit lanes (the arithmetic of Bilinear4 and Mul255x16 lane for
    // lane); the pixels past the last whole four one by one.
    const uint64_t uFree = uint64_t(t.w - (t.linear ? 1 : 0)), vFree = uint64_t(t.h - (t.linear ? 1 : 0));
    const int whole = n & ~3;
    if (t.linear)
        PerspectiveLinearFours(t, iu, iv, wu, wv, col, whole, out, mask, uFree, vFree);
    else
        PerspectivePointFours(t, iu, iv, col, whole, out, mask, uFree, vFree);
    const __m128i alphaOr16 = t.alphaOr ? _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 0) : zero;
    const __m128i alphaKeep = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i alphaSet = _mm_setr_epi16(0, 0, 0, short(t.tfAlpha), 0, 0, 0, short(t.tfAlpha));
    for (int i = whole; i < n; ++i)
    {
        if (mask && !mask[i])
            continue;
        const int64_t x = iu[i], y = iv[i];
        // Inside the texture (both texels of a pair, when linear) every addressing mode is the identity.
        const bool inside = uint64_t(x) < uFree && uint64_t(y) < vFree;
        __m128i tx;
        if (!t.linear)
        {
            const uint32_t texel =
                inside ? t.texels[size_t(y) * t.pitch + size_t(x)]
                       : t.texels[size_t(Address(y, t.h, t.av)) * t.pitch + size_t(Address(x, t.w, t.au))];
            tx = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(texel | t.alphaOr)), zero);
        }
        else
        {
            const uint32_t *r0, *r1;
            size_t xa, xb;
            if (inside)
            {
                r0 = t.texels + size_t(y) * t.pitch;
                r1 = r0 + t.pitch;
                xa = size_t(x);
                xb = xa + 1;
            }
            else
            {
                r0 = t.texels + size_t(Address(y, t.h, t.av)) * t.pitch;
                r1 = t.texels + size_t(Address(y + 1, t.h, t.av)) * t.pitch;
                xa = size_t(Address(x, t.w, t.au));
                xb = size_t(Address(x + 1, t.w, t.au));
            }
            tx = _mm_or_si128(Bilinear4(r0[xa], r0[xb], r1[xa], r1[xb], wu[i], wv[i]), alphaOr16);
        }
        __m128i r = Mul255x16(tx, _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(col[i])), zero));
        if (t.alphaMode == 2)
            r = _mm_or_si128(_mm_and_si128(r, alphaKeep), alphaSet);
        out[i] = Pack4(r);
    }
}

// The four pixels of a group alpha over their destination in 16-bit lanes (s and d each four pixels of
// b, g, r, a): AlphaOverPixel lane for lane.
__attribute__((target("avx2"))) inline __m256i AlphaOverFour(__m256i s, __m256i d)
{
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    __m256i t =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, a),
                                          _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a))),
                         _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// Four pixels' bilinear filter of their texels t00, t10 (the top pair) and t01, t11 in 16-bit lanes, by the
// weights wu, wv (four 32-bit lanes), the texture's forced alpha set: Bilinear4 lane for lane.
__attribute__((target("avx2"))) inline __m256i FilterFour(const TPerspectiveTexels& t, __m128i t00,
                                                          __m128i t10, __m128i t01, __m128i t11, __m128i wu,
                                                          __m128i wv)
{
    const __m256i twice = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i dv = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(wv), twice);
    const __m256i du = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(wu), twice);
    const __m256i fv = _mm256_or_si256(dv, _mm256_slli_epi32(dv, 16)),
                  fu = _mm256_or_si256(du, _mm256_slli_epi32(du, 16));
    const __m256i k256 = _mm256_set1_epi16(256);
    const __m256i gv = _mm256_sub_epi16(k256, fv), gu = _mm256_sub_epi16(k256, fu);
    const __m256i left =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(t00), gv),
                                           _mm256_mullo_epi16(_mm256_cvtepu8_epi16(t01), fv)),
                          8);
    const __m256i right =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(t10), gv),
                                           _mm256_mullo_epi16(_mm256_cvtepu8_epi16(t11), fv)),
                          8);
    const __m256i tx =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(left, gu), _mm256_mullo_epi16(right, fu)), 8);
    return t.alphaOr ? _mm256_or_si256(tx, _mm256_set1_epi64x(int64_t(0x00FF000000000000ll))) : tx;
}

// The texels about four pixels' sample points (whole texel coordinates iu, iv), each addressed as
// PerspectiveLinearFours addresses it, filtered.
__attribute__((target("avx2"))) inline __m256i LinearTexelsFour(const TPerspectiveTexels& t,
                                                                const int64_t* iu, const int64_t* iv,
                                                                __m128i wu, __m128i wv, uint64_t uFree,
                                                                uint64_t vFree)
{
    // Each pixel's top pair (t00, t10) and bottom pair (t01, t11), put together in registers.
    __m128i top[4], bottom[4];
    for (int k = 0; k < 4; ++k)
    {
        const int64_t x = iu[k], y = iv[k];
        if (uint64_t(x) < uFree && uint64_t(y) < vFree)
        {
            const uint32_t* r0 = t.texels + size_t(y) * t.pitch + size_t(x);
            top[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0));
            bottom[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + t.pitch));
        }
        else
        {
            const uint32_t* r0 = t.texels + size_t(Address(y, t.h, t.av)) * t.pitch;
            const uint32_t* r1 = t.texels + size_t(Address(y + 1, t.h, t.av)) * t.pitch;
            const size_t xa = size_t(Address(x, t.w, t.au)), xb = size_t(Address(x + 1, t.w, t.au));
            top[k] = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(r0[xa])), _mm_cvtsi32_si128(int(r0[xb])));
            bottom[k] = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(r1[xa])), _mm_cvtsi32_si128(int(r1[xb])));
        }
    }
    const __m128 top01 = _mm_castsi128_ps(_mm_unpacklo_epi64(top[0], top[1]));
    const __m128 top23 = _mm_castsi128_ps(_mm_unpacklo_epi64(top[2], top[3]));
    const __m128 bot01 = _mm_castsi128_ps(_mm_unpacklo_epi64(bottom[0], bottom[1]));
    const __m128 bot23 = _mm_castsi128_ps(_mm_unpacklo_epi64(bottom[2], bottom[3]));
    return FilterFour(t, _mm_castps_si128(_mm_shuffle_ps(top01, top23, 0x88)),
                      _mm_castps_si128(_mm_shuffle_ps(top01, top23, 0xDD)),
                      _mm_castps_si128(_mm_shuffle_ps(bot01, bot23, 0x88)),
                      _mm_castps_si128(_mm_shuffle_ps(bot01, bot23, 0xDD)), wu, wv);
}

// Four pixels' texels at their sample points, the texture's forced alpha set, in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i PointTexelsFour(const TPerspectiveTexels& t, const int64_t* iu,
                                                               const int64_t* iv, uint64_t uFree,
                                                               uint64_t vFree)
{
    alignas(16) uint32_t texel[4];
    for (int k = 0; k < 4; ++k)
    {
        const int64_t x = iu[k], y = iv[k];
        texel[k] = uint64_t(x) < uFree && uint64_t(y) < vFree
                       ? t.texels[size_t(y) * t.pitch + size_t(x)]
                       : t.texels[size_t(Address(y, t.h, t.av)) * t.pitch + size_t(Address(x, t.w, t.au))];
    }
    return _mm256_cvtepu8_epi16(_mm_or_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(texel)),
                                             _mm_set1_epi32(int(t.alphaOr))));
}

// What the fused textured loops work out once a call from the texture and target, in the lanes they use.
struct TFusedConstants
{
    __m256d W, H, half;
    __m256i dOr;
    __m128i wMask, hMask, pitch;
    uint64_t uFree, vFree;
    bool linear, wrapMasks, alphaStepped;

    __attribute__((target("avx2"))) explicit TFusedConstants(const TFusedTexels& f)
    {
        const TPerspectiveTexels& t = f.texels;
        W = _mm256_set1_pd(double(t.w));
        H = _mm256_set1_pd(double(t.h));
        half = _mm256_set1_pd(t.linear ? 0.5 : 0.0);
        dOr = _mm256_set1_epi64x(f.dstAlphaOr ? int64_t(0x00FF000000000000ll) : 0);
        wMask = _mm_set1_epi32(t.w - 1);
        hMask = _mm_set1_epi32(t.h - 1);
        pitch = _mm_set1_epi32(int(t.pitch));
        uFree = uint64_t(t.w - (t.linear ? 1 : 0));
        vFree = uint64_t(t.h - (t.linear ? 1 : 0));
        linear = t.linear;
        // Wrapping a size that is a power of two keeps the low bits of the whole coordinate: the texels'
        // indices then fit 32 bits and need no division.
        wrapMasks = t.au == GFXTADDRESS_WRAP && t.av == GFXTADDRESS_WRAP && (t.w & (t.w - 1)) == 0 &&
                    (t.h & (t.h - 1)) == 0 && uint64_t(t.h) * t.pitch <= uint64_t(INT32_MAX);
        alphaStepped = t.alphaMode == 0;
    }
};

// Where four pixels sample their texture and the colour they modulate it by.
struct TFusedSample
{
    __m256d floorU, floorV;
    __m128i weightU, weightV, colour;
};

// The attributes of four pixels, a pixel a lane.
struct TFusedAttributes
{
    __m256d Z, Q, R, G, B, A, U, V;

    // Every attribute's step a pixel in each lane.
    __attribute__((target("avx2"))) static TFusedAttributes Steps(const SoftRasterizer::Planes& p)
    {
        return {_mm256_set1_pd(p.dx[RA_Z]), _mm256_set1_pd(p.dx[RA_RHW]), _mm256_set1_pd(p.dx[RA_R]),
                _mm256_set1_pd(p.dx[RA_G]), _mm256_set1_pd(p.dx[RA_B]),   _mm256_set1_pd(p.dx[RA_A]),
                _mm256_set1_pd(p.dx[RA_U]), _mm256_set1_pd(p.dx[RA_V])};
    }
    // One pixel on, as the passes step their attributes: alpha only when it is stepped, the colour not when
    // it goes unread (white).
    __attribute__((target("avx2"), always_inline)) void Step(const TFusedAttributes& d, bool alpha,
                                                             bool white = false)
    {
        Z = _mm256_add_pd(Z, d.Z);
        Q = _mm256_add_pd(Q, d.Q);
        U = _mm256_add_pd(U, d.U);
        V = _mm256_add_pd(V, d.V);
        if (white)
            return;
        R = _mm256_add_pd(R, d.R);
        G = _mm256_add_pd(G, d.G);
        B = _mm256_add_pd(B, d.B);
        if (alpha)
            A = _mm256_add_pd(A, d.A);
    }
};

// DepthPass's less-or-equal test of four pixels at depths Z against their stored depths, for the lanes in
// live; a depth that is no number takes its per-pixel test. Returns the lanes that pass, *zf the depths
// they store. When nearer (16-bit depth only) the depths are marked first (SoftRasterizer::MarkDepth16) and
// pass when less.
__attribute__((target("avx2"), always_inline)) inline int DepthTestFour(__m256d Z, __m128 stored, int live,
                                                                        bool d16, bool nearer, __m128* zf)
{
    const __m256d c = _mm256_min_pd(_mm256_set1_pd(1.0), _mm256_max_pd(_mm256_setzero_pd(), Z));
    if (_mm256_movemask_pd(_mm256_cmp_pd(c, c, _CMP_UNORD_Q)) == 0)
    {
        __m128 z = _mm256_cvtpd_ps(c);
        if (d16)
        {
            const __m256d k =
                _mm256_add_pd(_mm256_round_pd(_mm256_mul_pd(_mm256_cvtps_pd(z), _mm256_set1_pd(65535.0)),
                                              _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC),
                              _mm256_setzero_pd());
            z = _mm256_cvtpd_ps(_mm256_mul_pd(k, _mm256_set1_pd(1.0 / 65535.0)));
        }
        if (nearer)
        {
            // One step of the float down, and zero to the least number below it.
            const __m128 down = _mm_castsi128_ps(_mm_sub_epi32(_mm_castps_si128(z), _mm_set1_epi32(1)));
            z = _mm_blendv_ps(down, _mm_castsi128_ps(_mm_set1_epi32(int(0x80000001u))),
                              _mm_cmp_ps(z, _mm_setzero_ps(), _CMP_EQ_OQ));
            *zf = z;
            return _mm_movemask_ps(_mm_cmp_ps(z, stored, _CMP_LT_OQ)) & live;
        }
        *zf = z;
        return _mm_movemask_ps(_mm_cmp_ps(z, stored, _CMP_LE_OQ)) & live;
    }
    alignas(32) double zl[4];
    alignas(16) float zs[4] = {0, 0, 0, 0}, old[4];
    _mm256_store_pd(zl, Z);
    _mm_store_ps(old, stored);
    int bits = 0;
    for (int k = 0; k < 4; ++k)
        if (live & (1 << k))
        {
            zs[k] = float(std::min(std::max(zl[k], 0.0), 1.0));
            if (d16)
                zs[k] = SoftRasterizer::Depth16(zs[k]);
            if (nearer)
                zs[k] = SoftRasterizer::MarkDepth16(zs[k]);
            bits |= (nearer ? zs[k] < old[k] : zs[k] <= old[k]) ? 1 << k : 0;
        }
    *zf = _mm_load_ps(zs);
    return bits;
}

// The texel coordinates, weights and colour of four pixels from their attributes, as
// PerspectiveTexturedWide works them out.
__attribute__((target("avx2"), always_inline)) inline void
SampleFour(const TFusedConstants& k, const TFusedAttributes& a, TFusedSample* out, bool white)
{
    const __m256d one = _mm256_set1_pd(1.0), roundHalf = _mm256_set1_pd(0.5);
    const __m256d away =
        _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.Q), _mm256_set1_pd(1e-20), _CMP_GT_OQ);
    const __m256d wq = _mm256_and_pd(_mm256_div_pd(one, a.Q), away);
    const __m256d fu = _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(a.U, wq), k.W), k.half);
    const __m256d fv = _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(a.V, wq), k.H), k.half);
    const __m256d flu = SafeFloor4(fu), flv = SafeFloor4(fv);
    if (white)
        out->colour = _mm_set1_epi32(-1);
    else
    {
        const __m128i cb = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(a.B, wq), roundHalf));
        const __m128i cg = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(a.G, wq), roundHalf));
        const __m128i cr = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(a.R, wq), roundHalf));
        const __m128i ca = k.alphaStepped
                               ? _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(a.A, wq), roundHalf))
                               : _mm_set1_epi32(255);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(cb, cg), _mm_packs_epi32(cr, ca));
        out->colour =
            _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    }
    out->floorU = flu;
    out->floorV = flv;
    // Point sampling has no weights.
    out->weightU = k.linear ? Weight4(fu, flu) : _mm_setzero_si128();
    out->weightV = k.linear ? Weight4(fv, flv) : _mm_setzero_si128();
}

// Four pixels' texels at their sample points modulated by their colour, and copied or blended alpha over
// their target's pixels old: the packed pixels to store where they passed.
__attribute__((target("avx2"), always_inline)) inline __m128i
ShadeFour(const TFusedTexels& f, const TFusedConstants& k, const TFusedSample& sample, __m128i old,
          bool white, bool figure = false)
{
    const TPerspectiveTexels& t = f.texels;
    const __m256d magic = _mm256_set1_pd(6755399441055744.0);
    const __m256d flu = sample.floorU, flv = sample.floorV;
    __m256i tx;
    // A figure's rows (see FusedTexturedRowsWide) wrap a texture of sizes that are powers of two, filtered.
    if (figure || k.wrapMasks)
    {
        // The low 32 bits of each whole coordinate plus the magic number hold its low bits: four texels in
        // one gather.
        const __m256i low32 = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
        const __m128i oneI = _mm_set1_epi32(1);
        const __m128i xi = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(_mm256_add_pd(flu, magic)), low32));
        const __m128i yi = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(_mm256_add_pd(flv, magic)), low32));
        const __m128i xa = _mm_and_si128(xi, k.wMask);
        const __m128i r0 = _mm_mullo_epi32(_mm_and_si128(yi, k.hMask), k.pitch);
        const int* texels = reinterpret_cast<const int*>(t.texels);
        if (figure || t.linear)
        {
            const __m128i r1 = _mm_mullo_epi32(_mm_and_si128(_mm_add_epi32(yi, oneI), k.hMask), k.pitch);
            if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(xa, k.wMask))) == 0)
            {
                // No sample point on the last column: each pixel's left and right texels are neighbours
                // in memory, one 64-bit element of a gather.
                const auto* pairs = reinterpret_cast<const long long*>(t.texels);
                const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
                const __m256i top = _mm256_permutevar8x32_epi32(
                    _mm256_i32gather_epi64(pairs, _mm_add_epi32(r0, xa), 4), split);
                const __m256i bottom = _mm256_permutevar8x32_epi32(
                    _mm256_i32gather_epi64(pairs, _mm_add_epi32(r1, xa), 4), split);
                tx = FilterFour(t, _mm256_castsi256_si128(top), _mm256_extracti128_si256(top, 1),
                                _mm256_castsi256_si128(bottom), _mm256_extracti128_si256(bottom, 1),
                                sample.weightU, sample.weightV);
            }
            else
            {
                const __m128i xb = _mm_and_si128(_mm_add_epi32(xi, oneI), k.wMask);
                tx = FilterFour(t, _mm_i32gather_epi32(texels, _mm_add_epi32(r0, xa), 4),
                                _mm_i32gather_epi32(texels, _mm_add_epi32(r0, xb), 4),
                                _mm_i32gather_epi32(texels, _mm_add_epi32(r1, xa), 4),
                                _mm_i32gather_epi32(texels, _mm_add_epi32(r1, xb), 4), sample.weightU,
                                sample.weightV);
            }
        }
        else
            tx = _mm256_cvtepu8_epi16(_mm_or_si128(_mm_i32gather_epi32(texels, _mm_add_epi32(r0, xa), 4),
                                                   _mm_set1_epi32(int(t.alphaOr))));
    }
    else
    {
        const __m256i magicBits = _mm256_castpd_si256(magic);
        alignas(32) int64_t iu[4], iv[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(iu),
                           _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(flu, magic)), magicBits));
        _mm256_store_si256(reinterpret_cast<__m256i*>(iv),
                           _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(flv, magic)), magicBits));
        tx = t.linear ? LinearTexelsFour(t, iu, iv, sample.weightU, sample.weightV, k.uFree, k.vFree)
                      : PointTexelsFour(t, iu, iv, k.uFree, k.vFree);
    }
    // ModulateFour, kept in its lanes: by 255 it gives the texel itself.
    __m256i s = tx;
    if (!white)
    {
        const __m256i mm = _mm256_add_epi16(_mm256_mullo_epi16(tx, _mm256_cvtepu8_epi16(sample.colour)),
                                            _mm256_set1_epi16(128));
        s = _mm256_srli_epi16(_mm256_add_epi16(mm, _mm256_srli_epi16(mm, 8)), 8);
    }
    if (!figure && t.alphaMode == 2)
        s = _mm256_or_si256(_mm256_and_si256(s, _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll)),
                            _mm256_set1_epi64x(int64_t(uint64_t(uint32_t(t.tfAlpha)) << 48)));
    // Alpha over at an alpha of 255 gives the source itself: opaque groups skip the blend.
    if (!figure && f.over)
    {
        const __m256i opaque = _mm256_cmpeq_epi16(s, _mm256_set1_epi64x(int64_t(0x00FF000000000000ll)));
        if ((uint32_t(_mm256_movemask_epi8(opaque)) & 0xC0C0C0C0u) != 0xC0C0C0C0u)
            s = AlphaOverFour(s, _mm256_or_si256(_mm256_cvtepu8_epi16(old), k.dOr));
    }
    return _mm_packus_epi16(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
}

// The lanes of a four-bit mask as 32-bit lanes all ones or all zeros.
__attribute__((target("avx2"), always_inline)) inline __m128i LaneMask(int bits)
{
    const __m128i laneBits = _mm_setr_epi32(1, 2, 4, 8);
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), laneBits), laneBits);
}

// Four pixels of a row from one on, or a copy of the fewer than four left at the row's end, which WriteBack
// puts back: the wide loads and stores of a group never reach past the row.
template <class T> struct TGroupOfFour
{
    T* const row;
    const int m;
    alignas(16) T copy[4] = {};
    T* at;

    TGroupOfFour(T* from, int left) : row(from), m(std::min(4, left)), at(from)
    {
        if (m < 4)
        {
            std::memcpy(copy, row, size_t(m) * sizeof(T));
            at = copy;
        }
    }
    void WriteBack() const
    {
        if (m < 4)
            std::memcpy(row, copy, size_t(m) * sizeof(T));
    }
};

// A span of a textured triangle in perspective tested (less or equal), shaded and copied or blended alpha
// over four pixels at a time, each group in registers from its depth to its target: what DepthPass,
// ShadePerspectiveTextured (through PerspectiveTexturedWide) and Blend make of the span, byte for byte.
// The attributes start where those passes start them and step in lanes as they step them. n <= kChunk.
__attribute__((target("avx2"))) void
FusedTexturedSpanWide(const TFusedTexels& f, const SoftRasterizer::Planes& p, int y, int x0, int n)
{
    float* const depthRow = f.depth + size_t(y) * f.depthPitch + x0;
    uint32_t* const dstRow = f.color + size_t(y) * f.colorPitch + x0;
    // The target's pixels are read only after every group's depth and coordinates: asking for their
    // lines now lets the arithmetic below hide the wait for them.
    for (int i = 0; i < n; i += 16)
        _mm_prefetch(reinterpret_cast<const char*>(dstRow + i), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(dstRow + n - 1), _MM_HINT_T0);
    // PlaneAt at the first pixel, term for term, for z, 1/w, r, g (lo) and b, a, u, v (hi).
    static_assert(RA_Z == 0 && RA_RHW == 1 && RA_R == 2 && RA_G == 3 && RA_B == 4 && RA_A == 5 && RA_U == 6 &&
                      RA_V == 7,
                  "attribute order");
    const __m256d RX = _mm256_set1_pd(double(x0) - p.x0), RY = _mm256_set1_pd(double(y) - p.y0);
    const __m256d dxLo = _mm256_loadu_pd(p.dx), dxHi = _mm256_loadu_pd(p.dx + 4);
    const __m256d lo = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(p.base), _mm256_mul_pd(dxLo, RX)),
                                     _mm256_mul_pd(_mm256_loadu_pd(p.dy), RY));
    const __m256d hi = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(p.base + 4), _mm256_mul_pd(dxHi, RX)),
                                     _mm256_mul_pd(_mm256_loadu_pd(p.dy + 4), RY));
    // The first four pixels' values, each attribute stepped once a pixel, then turned to one vector an
    // attribute, its pixels in the lanes.
    __m256d L[8];
    {
        const __m256d a0 = lo, a1 = _mm256_add_pd(a0, dxLo), a2 = _mm256_add_pd(a1, dxLo),
                      a3 = _mm256_add_pd(a2, dxLo);
        const __m256d b0 = hi, b1 = _mm256_add_pd(b0, dxHi), b2 = _mm256_add_pd(b1, dxHi),
                      b3 = _mm256_add_pd(b2, dxHi);
        const __m256d s0 = _mm256_unpacklo_pd(a0, a1), s1 = _mm256_unpackhi_pd(a0, a1),
                      s2 = _mm256_unpacklo_pd(a2, a3), s3 = _mm256_unpackhi_pd(a2, a3);
        L[0] = _mm256_permute2f128_pd(s0, s2, 0x20);
        L[1] = _mm256_permute2f128_pd(s1, s3, 0x20);
        L[2] = _mm256_permute2f128_pd(s0, s2, 0x31);
        L[3] = _mm256_permute2f128_pd(s1, s3, 0x31);
        const __m256d u0 = _mm256_unpacklo_pd(b0, b1), u1 = _mm256_unpackhi_pd(b0, b1),
                      u2 = _mm256_unpacklo_pd(b2, b3), u3 = _mm256_unpackhi_pd(b2, b3);
        L[4] = _mm256_permute2f128_pd(u0, u2, 0x20);
        L[5] = _mm256_permute2f128_pd(u1, u3, 0x20);
        L[6] = _mm256_permute2f128_pd(u0, u2, 0x31);
        L[7] = _mm256_permute2f128_pd(u1, u3, 0x31);
    }
    TFusedAttributes a{L[RA_Z], L[RA_RHW], L[RA_R], L[RA_G], L[RA_B], L[RA_A], L[RA_U], L[RA_V]};
    const TFusedAttributes d = TFusedAttributes::Steps(p);
    const TFusedConstants k(f);

    // First the depth test, the texel coordinates, weights and colour of every group, one group's arithmetic
    // independent of the next; then the texels, modulation and blend of the groups any pixel of which
    // passed.
    constexpr int kGroups = kChunk / 4;
    TFusedSample samples[kGroups];
    int passes[kGroups];
    for (int i = 0, g = 0; i < n; i += 4, ++g)
    {
        TGroupOfFour<float> z(depthRow + i, n - i);
        __m128 zf;
        const __m128 stored = _mm_loadu_ps(z.at);
        const int bits = DepthTestFour(a.Z, stored, (1 << z.m) - 1, f.d16, f.nearer, &zf);
        passes[g] = bits;
        if (bits)
        {
            if (f.write)
            {
                _mm_storeu_ps(z.at, _mm_blendv_ps(stored, zf, _mm_castsi128_ps(LaneMask(bits))));
                z.WriteBack();
            }
            SampleFour(k, a, &samples[g], f.white);
        }
        for (int s = 0; s < 4; ++s)
            a.Step(d, k.alphaStepped);
    }
    for (int i = 0, g = 0; i < n; i += 4, ++g)
    {
        const int bits = passes[g];
        if (!bits)
            continue;
        TGroupOfFour<uint32_t> c(dstRow + i, n - i);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.at));
        const __m128i px = ShadeFour(f, k, samples[g], old, f.white);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c.at), _mm_blendv_epi8(old, px, LaneMask(bits)));
        c.WriteBack();
    }
}

// A row of FusedTexturedSpanWide in the pieces Row cuts, each starting its attributes afresh.
void FusedTexturedRow(const TFusedTexels& f, const SoftRasterizer::Planes& p, int y, int x0, int x1)
{
    for (int x = x0; x < x1; x += kChunk)
        FusedTexturedSpanWide(f, p, y, x, std::min(x1, x + kChunk) - x);
}

// One to four rows of one triangle (each 1 to kLaneRow pixels long), a row a lane: each lane starts its
// attributes where FusedTexturedSpanWide starts its row's and steps them a pixel at a time, so every
// pixel is worked out as that row's span works it out, with one set-up for the rows and no group cut
// short at a row's end. The rows' pixels are distinct, so the order in which the lanes reach them does
// not matter.
__attribute__((target("avx2"))) void
FusedTexturedRowsWide(const TFusedTexels& f, const SoftRasterizer::Planes& p, TLaneRows& rows, int count)
{
    // A lane past its row's end goes on reading and writing back its row's last pixel, its pixels masked
    // out; a lane with no row takes the first row's start and a scratch pixel of its own.
    alignas(16) float depthScratch[4] = {0, 0, 0, 0};
    alignas(16) uint32_t colorScratch[4] = {0, 0, 0, 0};
    float* depthRow[4];
    uint32_t* dstRow[4];
    for (int r = 0; r < 4; ++r)
        if (r < count)
        {
            depthRow[r] = f.depth + size_t(rows.y[r]) * f.depthPitch + rows.x[r];
            dstRow[r] = f.color + size_t(rows.y[r]) * f.colorPitch + rows.x[r];
            _mm_prefetch(reinterpret_cast<const char*>(dstRow[r]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(dstRow[r] + rows.len[r] - 1), _MM_HINT_T0);
        }
        else
        {
            rows.y[r] = rows.y[0];
            rows.x[r] = rows.x[0];
            rows.len[r] = 0;
            depthRow[r] = depthScratch + r;
            dstRow[r] = colorScratch + r;
        }
    const __m128i lenV = _mm_load_si128(reinterpret_cast<const __m128i*>(rows.len));
    alignas(16) int last[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(last),
                    _mm_max_epi32(_mm_sub_epi32(lenV, _mm_set1_epi32(1)), _mm_setzero_si128()));
    __m128i most = _mm_max_epi32(lenV, _mm_shuffle_epi32(lenV, 0x4E)),
            least = _mm_min_epi32(lenV, _mm_shuffle_epi32(lenV, 0x4E));
    most = _mm_max_epi32(most, _mm_shuffle_epi32(most, 0xB1));
    least = _mm_min_epi32(least, _mm_shuffle_epi32(least, 0xB1));
    const int steps = _mm_cvtsi128_si32(most), allLive = _mm_cvtsi128_si32(least);
    // PlaneAt at each row's first pixel, term for term.
    const __m256d RX = _mm256_sub_pd(
                      _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(rows.x))),
                      _mm256_set1_pd(p.x0)),
                  RY = _mm256_sub_pd(
                      _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(rows.y))),
                      _mm256_set1_pd(p.y0));
    auto start = [&](int a) __attribute__((target("avx2"), always_inline))
    {
        return _mm256_add_pd(
            _mm256_add_pd(_mm256_set1_pd(p.base[a]), _mm256_mul_pd(_mm256_set1_pd(p.dx[a]), RX)),
            _mm256_mul_pd(_mm256_set1_pd(p.dy[a]), RY));
    };
    TFusedAttributes a{start(RA_Z), start(RA_RHW), start(RA_R), start(RA_G),
                       start(RA_B), start(RA_A),   start(RA_U), start(RA_V)};
    const TFusedAttributes d = TFusedAttributes::Steps(p);
    const TFusedConstants k(f);
    // A step at a time from depth to target: with four rows' lines asked for at the start, a step's
    // target pixels are seldom waited for.
    // every: all four lanes live; pastEnds: lanes past their row's end go on along their row, masked out
    // (reading and writing back what is there); otherwise they stay on their row's last pixel.
    // Each loop three times over: for a figure's rows (white, wrapping a texture of sizes that are powers
    // of two, filtered, copied, testing and writing marked 16-bit depths: the run drawn last to first), for
    // other white rows (whose colour planes go unread) and for the rest.
    auto step = [&](int i, auto every, auto pastEnds, auto white, auto figure)
        __attribute__((target("avx2"), always_inline))
    {
        float *z0, *z1, *z2, *z3;
        uint32_t *c0, *c1, *c2, *c3;
        int live = 15;
        if (every || pastEnds)
        {
            if (!every)
                live = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(lenV, _mm_set1_epi32(i))));
            z0 = depthRow[0] + i, z1 = depthRow[1] + i, z2 = depthRow[2] + i, z3 = depthRow[3] + i;
            c0 = dstRow[0] + i, c1 = dstRow[1] + i, c2 = dstRow[2] + i, c3 = dstRow[3] + i;
        }
        else
        {
            live = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(lenV, _mm_set1_epi32(i))));
            const int i0 = std::min(i, last[0]), i1 = std::min(i, last[1]), i2 = std::min(i, last[2]),
                      i3 = std::min(i, last[3]);
            z0 = depthRow[0] + i0, z1 = depthRow[1] + i1, z2 = depthRow[2] + i2, z3 = depthRow[3] + i3;
            c0 = dstRow[0] + i0, c1 = dstRow[1] + i1, c2 = dstRow[2] + i2, c3 = dstRow[3] + i3;
        }
        const __m128 stored = _mm_setr_ps(*z0, *z1, *z2, *z3);
        __m128 zf;
        const int bits = DepthTestFour(a.Z, stored, live, figure || f.d16, figure || f.nearer, &zf);
        if (bits)
        {
            const __m128i pass = LaneMask(bits);
            if (figure || f.write)
            {
                const __m128 z = _mm_blendv_ps(stored, zf, _mm_castsi128_ps(pass));
                const int z1Bits = _mm_extract_ps(z, 1), z2Bits = _mm_extract_ps(z, 2),
                          z3Bits = _mm_extract_ps(z, 3);
                _mm_store_ss(z0, z);
                std::memcpy(z1, &z1Bits, 4);
                std::memcpy(z2, &z2Bits, 4);
                std::memcpy(z3, &z3Bits, 4);
            }
            TFusedSample sample;
            SampleFour(k, a, &sample, white);
            const __m128i old = _mm_setr_epi32(int(*c0), int(*c1), int(*c2), int(*c3));
            const __m128i px = _mm_blendv_epi8(old, ShadeFour(f, k, sample, old, white, figure), pass);
            *c0 = uint32_t(_mm_cvtsi128_si32(px));
            *c1 = uint32_t(_mm_extract_epi32(px, 1));
            *c2 = uint32_t(_mm_extract_epi32(px, 2));
            *c3 = uint32_t(_mm_extract_epi32(px, 3));
        }
        a.Step(d, k.alphaStepped, white);
    };
    // Four rows whose steps all stay inside their target rows (which no other thread draws meanwhile).
    bool inside = count == 4;
    for (int r = 0; r < count && inside; ++r)
        inside = uint32_t(rows.x[r] + steps) <= std::min(f.colorPitch, f.depthPitch);
    auto loops = [&](auto white, auto figure) __attribute__((target("avx2"), always_inline))
    {
        int i = 0;
        for (; i < allLive; ++i)
            step(i, std::true_type(), std::false_type(), white, figure);
        if (inside)
            for (; i < steps; ++i)
                step(i, std::false_type(), std::true_type(), white, figure);
        for (; i < steps; ++i)
            step(i, std::false_type(), std::false_type(), white, figure);
    };
    const TPerspectiveTexels& t = f.texels;
    if (f.white && f.d16 && f.nearer && f.write && k.wrapMasks && t.linear && !f.over && t.alphaMode != 2)
        loops(std::true_type(), std::true_type());
    else if (f.white)
        loops(std::true_type(), std::false_type());
    else
        loops(std::false_type(), std::false_type());
}
#endif

} // namespace

// Defined here, after the wide loops and their switch.
bool SoftRasterizer::SetWideVectors(bool on)
{
#if defined(TS50_WIDE_VECTORS)
    bool was = g_wideVectors;
    g_wideVectors = on && __builtin_cpu_supports("avx2");
    SetWidestVectors(on);
    return was;
#else
    (void)on;
    return false;
#endif
}

bool SoftRasterizer::SetWidestVectors(bool on)
{
#if defined(TS50_WIDEST_VECTORS)
    bool was = g_widestVectors;
    g_widestVectors = on && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return was;
#else
    (void)on;
    return false;
#endif
}

void SoftRasterizer::PrepareTriangle(const Planes& p)
{
    m_tri.valid = false;
    if (m_shade != ShadePath::Textured)
        return;
    const RasterSampler& s = m_state.stages[0].sampler;
    const SoftTexture& tex = *s.texture;
    if (p.perspective)
    {
        // The plain loops work the level of detail out at every span, as the fast ones otherwise would.
        const uint32_t levels = tex.MipCount();
        const bool oneFilter = (s.minFilter == GFXTEXF_LINEAR) == (s.magFilter == GFXTEXF_LINEAR);
        m_persp.fixed = !m_state.plainLoops && oneFilter &&
                        (levels <= 1 || (s.mipFilter != GFXTEXF_POINT && s.mipFilter != GFXTEXF_LINEAR));
        m_persp.linear = s.magFilter == GFXTEXF_LINEAR;
        m_persp.image = &tex.Level(std::min(s.maxMipLevel, levels - 1));
        return;
    }
    float lod = p.lod[0];
    m_tri.linear = (lod > 0 ? s.minFilter : s.magFilter) == GFXTEXF_LINEAR;
    uint32_t levels = tex.MipCount();
    uint32_t level = std::min(s.maxMipLevel, levels - 1);
    if (s.mipFilter == GFXTEXF_POINT && levels > 1 && lod > 0)
        level = uint32_t(std::min(std::max(lod + float(s.maxMipLevel), 0.0f), float(levels - 1)) + 0.5f);
    const SoftImage& img = tex.Level(level);
    m_tri.texels = img.SampleTexels();
    m_tri.pitch = img.SamplePitch();
    m_tri.w = int(img.width);
    m_tri.h = int(img.height);
    m_tri.alphaOr = img.alphaOr;
    auto fixed = [](double v) { return int64_t(std::lrint(std::min(std::max(v, -1e9), 1e9) * 65536.0)); };
    m_tri.du = fixed(p.dx[RA_U] * m_tri.w);
    m_tri.dv = fixed(p.dx[RA_V] * m_tri.h);
    // The texel coordinates where rows and spans start, as planes over the target in 32.32 fixed point
    // from its origin: every span start is then two multiply-adds, the same whichever band or chunk
    // it falls in. Planes too steep or too far out for the fixed range keep the double form.
    const double half = m_tri.linear ? 0.5 : 0.0;
    const double k32 = 4294967296.0;
    const double u00 = PlaneAt(p, RA_U, 0, 0) * m_tri.w - half, v00 = PlaneAt(p, RA_V, 0, 0) * m_tri.h - half;
    const double ux = p.dx[RA_U] * m_tri.w, uy = p.dy[RA_U] * m_tri.w;
    const double vx = p.dx[RA_V] * m_tri.h, vy = p.dy[RA_V] * m_tri.h;
    m_tri.fixedRows = std::fabs(u00) < 1048576.0 && std::fabs(v00) < 1048576.0 && std::fabs(ux) < 8192.0 &&
                      std::fabs(uy) < 8192.0 && std::fabs(vx) < 8192.0 && std::fabs(vy) < 8192.0;
    if (m_tri.fixedRows)
    {
        m_tri.u00 = int64_t(std::llrint(u00 * k32));
        m_tri.v00 = int64_t(std::llrint(v00 * k32));
        m_tri.ux = int64_t(std::llrint(ux * k32));
        m_tri.uy = int64_t(std::llrint(uy * k32));
        m_tri.vx = int64_t(std::llrint(vx * k32));
        m_tri.vy = int64_t(std::llrint(vy * k32));
    }
    const int attr[4] = {RA_B, RA_G, RA_R, RA_A};
    m_tri.constant = true;
    for (int k = 0; k < 4; ++k)
    {
        m_tri.dc[k] = int32_t(std::lrint(p.dx[attr[k]] * 65536.0));
        m_tri.constant = m_tri.constant && m_tri.dc[k] == 0 && p.dy[attr[k]] == 0;
    }
    m_tri.white = m_tri.constant;
    for (int k = 0; k < 4; ++k)
        m_tri.white =
            m_tri.white && Clamp255(int(std::lrint(p.base[attr[k]] * 65536.0 + 32768.0)) >> 16) == 255;
    m_tri.valid = true;
}

void SoftRasterizer::SpanStart(const Planes& p, int x, int y, int64_t* u, int64_t* v) const
{
    if (m_tri.fixedRows)
    {
        // 32.32 to 16.16, rounded
        *u = (m_tri.u00 + m_tri.ux * x + m_tri.uy * y + 32768) >> 16;
        *v = (m_tri.v00 + m_tri.vx * x + m_tri.vy * y + 32768) >> 16;
        return;
    }
    const double half = m_tri.linear ? 0.5 : 0.0;
    auto fixed = [](double d) { return int64_t(std::lrint(std::min(std::max(d, -1e9), 1e9) * 65536.0)); };
    *u = fixed(PlaneAt(p, RA_U, x, y) * m_tri.w - half);
    *v = fixed(PlaneAt(p, RA_V, x, y) * m_tri.h - half);
}

bool SoftRasterizer::SpriteRows(const Planes& p, int left, int right, int top, int bottom)
{
    // The common sprite and layer (one diffuse colour, copied or alpha over, no depth): each row is
    // what Row, Span and ShadeFastTextured make of it, with their per-row decisions taken once for the
    // rectangle, and sampling, modulation and blending in one loop. Rows of one texel a pixel whose
    // sample points sit on texel centres (bilinear weights all zero, the point result exactly) go
    // straight from the texture row to the target.
    if (m_state.plainLoops || m_depthPass || m_noColorWrite || m_shade != ShadePath::Textured ||
        !m_tri.valid || !m_tri.constant || m_fastAlphaMode == 2 ||
        (m_blend != BlendPath::AlphaOver && (m_blend != BlendPath::Copy || !m_tri.white)))
        return false;
    // The colour as four 16-bit multipliers b, g, r, a (alpha 255 when it comes from the texture
    // alone); none when white.
    uint64_t mod = 0;
    if (!m_tri.white)
    {
        const int attr[4] = {RA_B, RA_G, RA_R, RA_A};
        for (int k = 0; k < 4; ++k)
        {
            int c = Clamp255(int(std::lrint(p.base[attr[k]] * 65536.0 + 32768.0)) >> 16);
            if (k == 3 && m_fastAlphaMode != 0)
                c = 255;
            mod |= uint64_t(c) << (16 * k);
        }
    }
    const bool unitStep = m_tri.du == 65536 && m_tri.dv == 0;
    const bool rowLinear = m_tri.linear && m_blend == BlendPath::AlphaOver && m_tri.dv == 0 &&
                           m_tri.du <= 2 * 65536 && m_tri.du >= -2 * 65536;
    if (!unitStep && !rowLinear)
        return false;
    const RasterSampler& s = m_state.stages[0].sampler;
    TexSpan t;
    t.texels = m_tri.texels;
    t.pitch = m_tri.pitch;
    t.w = m_tri.w;
    t.h = m_tri.h;
    t.alphaOr = m_tri.alphaOr;
    t.au = s.addressU;
    t.av = s.addressV;
    t.du = m_tri.du;
    t.dv = 0;
    const uint32_t dstAlphaOr = m_state.targetHasAlpha ? 0 : 0xFF000000u;
    const bool over = m_blend == BlendPath::AlphaOver;
    const int n = right - left;
    alignas(16) uint32_t buffer[kChunk];
#if defined(TS50_WIDE_VECTORS)
    // Rows of one texel a pixel sampled between texel centres, the sprite at a fractional position: the
    // rows one after another in one call, their starts stepped.
    const bool wideRows =
        g_wideVectors && rowLinear && m_tri.du == 65536 && n <= kRowPixels && m_tri.fixedRows;
#endif
    // A sprite at its size (a texel a pixel, a texel row a row): every row starts at the same texel column
    // and fraction, so whether its sample points sit on texel centres, and which of its pixels lie across
    // the texture, is worked out once for all its rows.
    const bool sameColumns = unitStep && m_tri.fixedRows && m_tri.uy == 0 && m_tri.vy == int64_t(1) << 32;
    bool allPoint = false;
    int columnsLo = 0, columnsHi = n;
    int64_t firstU = 0, firstV = 0; // SpanStart of the top row; a row down is a texel down, exactly
    if (sameColumns)
    {
        SpanStart(p, left, top, &firstU, &firstV);
        allPoint = !m_tri.linear || ((firstU & 0xFF00) == 0 && (firstV & 0xFF00) == 0);
        RangeWithin(firstU, 65536, 0, (int64_t(t.w) << 16) - 1, n, &columnsLo, &columnsHi);
    }
    const bool wholeRows =
        sameColumns && allPoint && unitStep && over && t.alphaOr == 0 && columnsLo == 0 && columnsHi == n;
    for (int y = top; y < bottom; ++y)
    {
#if defined(TS50_WIDE_VECTORS)
        if (wideRows && !allPoint)
        {
            y += SpriteRowsLinearWide(t, n, bottom - y, m_state.color + size_t(y) * m_state.colorPitch + left,
                                      m_state.colorPitch, m_tri.u00 + m_tri.ux * left + m_tri.uy * y + 32768,
                                      m_tri.v00 + m_tri.vx * left + m_tri.vy * y + 32768, m_tri.uy, m_tri.vy,
                                      dstAlphaOr, mod);
            if (y == bottom)
                break;
        }
#endif
        if (m_blend != BlendPath::Copy && y + 2 < bottom) // as SpriteRowsLinearWide asks for rows ahead
        {
            const char* ahead =
                reinterpret_cast<const char*>(m_state.color + size_t(y + 2) * m_state.colorPitch + left);
            for (int off = 0; off < n * 4; off += 64)
                __builtin_prefetch(ahead + off, 1);
            __builtin_prefetch(ahead + n * 4 - 1, 1);
        }
        int64_t u0, v0;
        if (sameColumns)
        {
            u0 = firstU, v0 = firstV + int64_t(y - top) * 65536;
            // A row of a tile or panel wholly inside its texture, texels with alpha going over: the texel row
            // itself over the target row, what the point path below makes of it.
            if (wholeRows && v0 >= 0 && v0 < int64_t(t.h) << 16)
            {
                AlphaOverRun(m_state.color + size_t(y) * m_state.colorPitch + left,
                             t.texels + size_t(v0 >> 16) * t.pitch + size_t(u0 >> 16), n, dstAlphaOr, mod);
                continue;
            }
        }
        else
            SpanStart(p, left, y, &u0, &v0);
        const bool point = allPoint || !m_tri.linear || ((u0 & 0xFF00) == 0 && (v0 & 0xFF00) == 0);
        if (unitStep && point)
        {
            uint32_t* dst = m_state.color + size_t(y) * m_state.colorPitch + left;
            t.u = u0;
            t.v = v0;
            // The pixels whose texels lie inside the texture; the others are addressed (wrapped,
            // mirrored or clamped) one by one.
            int lo = 0, hi = n;
            if (v0 < 0 || v0 >= int64_t(t.h) << 16)
                hi = 0;
            else if (sameColumns)
                lo = columnsLo, hi = columnsHi;
            else
                RangeWithin(t.u, 65536, 0, (int64_t(t.w) << 16) - 1, n, &lo, &hi);
            auto edge = [&](int i0, int i1)
            {
                for (int x = i0; x < i1; x += kChunk)
                {
                    const int m = std::min(kChunk, i1 - x);
                    SampleRange<false, true>(t, x, x + m, buffer - x);
                    if (over)
                        AlphaOverRun(dst + x, buffer, m, dstAlphaOr, mod);
                    else
                        std::memcpy(dst + x, buffer, size_t(m) * 4);
                }
            };
            if (lo >= hi)
            {
                edge(0, n);
                continue;
            }
            if (lo > 0)
                edge(0, lo);
            const uint32_t* row = t.texels + size_t(t.v >> 16) * t.pitch + size_t((t.u >> 16) + lo);
            if (over && t.alphaOr == 0)
                AlphaOverRun(dst + lo, row, hi - lo, dstAlphaOr, mod);
            else if (mod == 0)
                CopyTexels(dst + lo, row, hi - lo, t.alphaOr); // opaque texels over anything are themselves
            else
                edge(lo, hi); // forced alpha, then the colour: through the buffer
            if (hi < n)
                edge(hi, n);
            continue;
        }
        if (!rowLinear)
        {
            Row(p, y, left, right);
            continue;
        }
        for (int x = left; x < right; x += kChunk) // the spans Row would cut
        {
            const int m = std::min(kChunk, right - x);
            if (x == left)
            {
                t.u = u0;
                t.v = v0;
            }
            else
                SpanStart(p, x, y, &t.u, &t.v);
            uint32_t* target = m_state.color + size_t(y) * m_state.colorPitch + x;
#if defined(TS50_WIDE_VECTORS)
            if (g_wideVectors && t.du == 65536 && m <= kRowPixels)
            {
                SpriteSpanLinearWide(t, m, target, dstAlphaOr, mod);
                continue;
            }
#endif
            SampleRowLinear(t, m, buffer, target, dstAlphaOr, mod);
        }
    }
    return true;
}

void SoftRasterizer::ShadeFastTextured(const Planes& p, int y, int x0, int n, uint32_t* out)
{
    const RasterSampler& s = m_state.stages[0].sampler;
    TexSpan t;
    t.texels = m_tri.texels;
    t.pitch = m_tri.pitch;
    t.w = m_tri.w;
    t.h = m_tri.h;
    t.alphaOr = m_tri.alphaOr;
    t.au = s.addressU;
    t.av = s.addressV;
    t.du = m_tri.du;
    t.dv = m_tri.dv;
    SpanStart(p, x0, y, &t.u, &t.v);
    if (m_tri.linear)
        SampleSpan<true>(t, n, out, m_state.plainLoops);
    else
        SampleSpan<false>(t, n, out, m_state.plainLoops);

    const int alphaMode = m_fastAlphaMode;
    if (m_tri.white && alphaMode != 2)
        return; // texel unchanged: modulating by 255 is exact
    int32_t c[4], dc[4];
    const int attr[4] = {RA_B, RA_G, RA_R, RA_A};
    const bool constant = m_tri.constant;
    for (int k = 0; k < 4; ++k)
    {
        c[k] = int32_t(std::lrint(PlaneAt(p, attr[k], x0, y) * 65536.0 + 32768.0));
        dc[k] = m_tri.dc[k];
    }
    const uint32_t tfAlpha = m_state.textureFactor >> 24;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo255 = _mm_set1_epi16(255);
    const __m128i alphaKeep = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i alphaSet =
        alphaMode == 2 ? _mm_setr_epi16(0, 0, 0, short(tfAlpha), 0, 0, 0, short(tfAlpha)) : zero;
    auto colourAt = [&](int i)
    {
        __m128i cv = _mm_setr_epi32(c[0] + dc[0] * i, c[1] + dc[1] * i, c[2] + dc[2] * i, c[3] + dc[3] * i);
        __m128i col = _mm_srai_epi32(cv, 16);
        col = _mm_packs_epi32(col, col);
        col = _mm_min_epi16(_mm_max_epi16(col, zero), lo255);
        if (alphaMode != 0) // the colour's alpha plays no part: multiply alpha by 255
            col = _mm_or_si128(_mm_and_si128(col, alphaKeep), _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255));
        return col; // the same colour in both halves
    };
    const __m128i constCol = colourAt(0);
    const __m128i dcv = _mm_setr_epi32(dc[0] * 2, dc[1] * 2, dc[2] * 2, dc[3] * 2);
    __m128i cv0 = _mm_setr_epi32(c[0], c[1], c[2], c[3]);
    __m128i cv1 = _mm_setr_epi32(c[0] + dc[0], c[1] + dc[1], c[2] + dc[2], c[3] + dc[3]);
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        __m128i col = constCol;
        if (!constant)
        {
            __m128i a = _mm_srai_epi32(cv0, 16), b = _mm_srai_epi32(cv1, 16);
            col = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a, b), zero), lo255);
            if (alphaMode != 0)
                col = _mm_or_si128(_mm_and_si128(col, alphaKeep), _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255));
            cv0 = _mm_add_epi32(cv0, dcv);
            cv1 = _mm_add_epi32(cv1, dcv);
        }
        __m128i texel = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + i)), zero);
        __m128i r = Mul255x16(texel, col);
        if (alphaMode == 2)
            r = _mm_or_si128(_mm_and_si128(r, alphaKeep), alphaSet);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(r, r));
    }
    for (; i < n; ++i)
    {
        __m128i texel = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(out[i])), zero);
        __m128i r = Mul255x16(texel, constant ? constCol : colourAt(i));
        if (alphaMode == 2)
            r = _mm_or_si128(_mm_and_si128(r, alphaKeep), alphaSet);
        out[i] = Pack4(r);
    }
#else
    for (int i = 0; i < n; ++i)
    {
        Rgba tx = Unpack(out[i]);
        Rgba o;
        for (int k = 0; k < 3; ++k)
            o.c[k] = Mul8(tx.c[k], Clamp255((c[k] + dc[k] * i) >> 16));
        o.c[3] = alphaMode == 0 ? Mul8(tx.c[3], Clamp255((c[3] + dc[3] * i) >> 16))
                 : alphaMode == 1 ? tx.c[3]
                                  : int(tfAlpha);
        out[i] = Pack(o);
    }
#endif
}

void SoftRasterizer::ShadePerspectiveTextured(const Planes& p, int y, int x0, int n, uint32_t* out,
                                              const uint8_t* mask)
{
    // Texture times diffuse with per-pixel division, for meshes in perspective.
    const RasterSampler& s = m_state.stages[0].sampler;
    bool linear = m_persp.linear;
    const SoftImage* image = m_persp.image;
    if (!m_persp.fixed)
    {
        const SoftTexture& tex = *s.texture;
        const uint32_t levels = tex.MipCount();
        double W0 = tex.Level(0).width, H0 = tex.Level(0).height;
        double xm = x0 + (n - 1) * 0.5;
        float lod = -100.0f;
        double qm = PlaneAt(p, RA_RHW, xm, y);
        if (std::fabs(qm) > 1e-20)
        {
            double U = PlaneAt(p, RA_U, xm, y), V = PlaneAt(p, RA_V, xm, y), q2 = qm * qm;
            lod = LodFrom((p.dx[RA_U] * qm - U * p.dx[RA_RHW]) / q2 * W0,
                          (p.dx[RA_V] * qm - V * p.dx[RA_RHW]) / q2 * H0,
                          (p.dy[RA_U] * qm - U * p.dy[RA_RHW]) / q2 * W0,
                          (p.dy[RA_V] * qm - V * p.dy[RA_RHW]) / q2 * H0);
        }
        linear = (lod > 0 ? s.minFilter : s.magFilter) == GFXTEXF_LINEAR;
        uint32_t level = std::min(s.maxMipLevel, levels - 1);
        if (s.mipFilter == GFXTEXF_POINT && levels > 1 && lod > 0)
            level = uint32_t(std::min(std::max(lod + float(s.maxMipLevel), 0.0f), float(levels - 1)) + 0.5f);
        if (s.mipFilter == GFXTEXF_LINEAR && levels > 1)
        {
            ShadeGeneric(p, y, x0, n, out, mask);
            return;
        }
        image = &tex.Level(level);
    }
    const SoftImage& img = *image;
    const uint32_t* texels = img.SampleTexels();
    const uint32_t pitch = img.SamplePitch();
    const int w = int(img.width), h = int(img.height);
    const double half = linear ? 0.5 : 0.0;
    const int attr[6] = {RA_RHW, RA_U, RA_V, RA_B, RA_G, RA_R};
    double a[7], d[7];
    for (int k = 0; k < 6; ++k)
    {
        a[k] = PlaneAt(p, attr[k], x0, y);
        d[k] = p.dx[attr[k]];
    }
    a[6] = PlaneAt(p, RA_A, x0, y);
    d[6] = p.dx[RA_A];
    const int alphaMode = m_fastAlphaMode;
    const int tfAlpha = int(m_state.textureFactor >> 24);
#if defined(TS50_WIDE_VECTORS)
    if (g_wideVectors && !m_state.plainLoops && n <= kChunk)
    {
        const TPerspectiveTexels t{texels,     pitch,       w,      h,         s.addressU,
                                   s.addressV, img.alphaOr, linear, alphaMode, tfAlpha};
        if (alphaMode == 0)
            PerspectiveTexturedWide<7>(t, a, d, n, out, mask);
        else
            PerspectiveTexturedWide<6>(t, a, d, n, out, mask);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
    {
        if (!mask || mask[i])
        {
            double q = a[0];
            double wq = std::fabs(q) > 1e-20 ? 1.0 / q : 0.0;
            double fu = a[1] * wq * w - half, fv = a[2] * wq * h - half;
            int64_t iu = SafeFloor(fu), iv = SafeFloor(fv);
            uint32_t t;
            if (!linear)
                t = texels[size_t(Address(iv, h, s.addressV)) * pitch + Address(iu, w, s.addressU)];
            else
            {
                int wu = std::min(255, std::max(0, int((fu - double(iu)) * 256.0)));
                int wv = std::min(255, std::max(0, int((fv - double(iv)) * 256.0)));
                int xa = Address(iu, w, s.addressU), xb = Address(iu + 1, w, s.addressU);
                const uint32_t* r0 = texels + size_t(Address(iv, h, s.addressV)) * pitch;
                const uint32_t* r1 = texels + size_t(Address(iv + 1, h, s.addressV)) * pitch;
                t = BilinearScalar(r0[xa], r0[xb], r1[xa], r1[xb], wu, wv);
            }
            Rgba tx = Unpack(t | img.alphaOr);
            Rgba o;
            for (int k = 0; k < 3; ++k)
                o.c[k] = Mul8(tx.c[k], Clamp255(int(a[3 + k] * wq + 0.5)));
            int da = Clamp255(int(a[6] * wq + 0.5));
            o.c[3] = alphaMode == 0 ? Mul8(tx.c[3], da) : alphaMode == 1 ? tx.c[3] : tfAlpha;
            out[i] = Pack(o);
        }
        for (int k = 0; k < 7; ++k)
            a[k] += d[k];
    }
}

void SoftRasterizer::ShadePerspectiveColor(const Planes& p, int y, int x0, int n, uint32_t* out,
                                           const uint8_t* mask)
{
    // The general loop's diffuse colour (what a colour-only state draws), its arithmetic term for term,
    // without the attributes and stages it does not need.
    const double ry = double(y) - p.y0;
    const double qy = p.dy[RA_RHW] * ry;
    const TPerspectiveColour colour(p);
    const TPerspectiveColour::TRow row(colour, ry);
    // x - x0 is a whole number of 1/256 pixels well inside a double's precision: stepping it is exact.
    double rx = double(x0) - p.x0;
    for (int i = 0; i < n; ++i, rx += 1.0)
    {
        if (mask && !mask[i])
            continue;
        const double q = p.base[RA_RHW] + p.dx[RA_RHW] * rx + qy;
        const double w = std::fabs(q) > 1e-20 ? 1.0 / q : 0.0;
        out[i] = row.At(rx, w);
    }
}

void SoftRasterizer::FusedColorSpan(const Planes& p, int y, int x0, int n)
{
    FusedColorSpan(p, FusedColour(p, m_state, m_blend == BlendPath::AlphaOver), y, x0, n);
}

void SoftRasterizer::FusedColorSpan(const Planes& p, const FusedColour& f, int y, int x0, int n)
{
    // DepthPass, ShadePerspectiveColor and Blend of one pixel after another: their arithmetic, and the
    // per-pixel blend the runs of the pass give the bytes of.
    float* depth = f.depth + size_t(y) * f.depthPitch + x0;
    uint32_t* dst = f.color + size_t(y) * f.colorPitch + x0;
    double rx = double(x0) - p.x0; // stepped exactly, as in ShadePerspectiveColor
    const double ry = double(y) - p.y0;
    double z = p.base[RA_Z] + p.dx[RA_Z] * rx + p.dy[RA_Z] * ry; // PlaneAt, term for term
    const double dz = p.dx[RA_Z];
    const double qy = p.dy[RA_RHW] * ry;
    const TPerspectiveColour::TRow row(f.colour, ry);
    for (int i = 0; i < n; ++i, z += dz, rx += 1.0)
    {
        float zf = float(std::min(std::max(z, 0.0), 1.0));
        if (f.d16)
            zf = Depth16(zf);
        if (!(zf <= depth[i]))
            continue;
        if (f.write)
            depth[i] = zf;
        const double q = p.base[RA_RHW] + p.dx[RA_RHW] * rx + qy;
        const double w = std::fabs(q) > 1e-20 ? 1.0 / q : 0.0;
        const uint32_t px = row.At(rx, w);
        dst[i] = f.over ? AlphaOverPixel(px, dst[i] | f.dstAlphaOr) : px;
    }
}

void SoftRasterizer::ShadeGeneric(const Planes& p, int y, int x0, int n, uint32_t* out, const uint8_t* mask)
{
    const RasterState& st = m_state;
    // Level of detail once per span, at its middle, for the stages that sample.
    float lod[GFX_MAX_TEXTURE_STAGES];
    double xm = x0 + (n - 1) * 0.5;
    for (uint32_t s = 0; s < GFX_MAX_TEXTURE_STAGES; ++s)
    {
        const SoftTexture* t = st.stages[s].sampler.texture;
        lod[s] = 0;
        if (!t)
            continue;
        double W = t->Level(0).width, H = t->Level(0).height;
        if (!p.perspective)
        {
            lod[s] = (s == 3)
                         ? p.lod[1]
                         : (s == 0 ? p.lod[0]
                                   : LodFrom(p.dx[RA_U] * W, p.dx[RA_V] * H, p.dy[RA_U] * W, p.dy[RA_V] * H));
            continue;
        }
        double q = PlaneAt(p, RA_RHW, xm, y);
        if (!(std::fabs(q) > 1e-20))
            continue;
        double U = PlaneAt(p, RA_U, xm, y), V = PlaneAt(p, RA_V, xm, y);
        double dudx = (p.dx[RA_U] * q - U * p.dx[RA_RHW]) / (q * q),
               dvdx = (p.dx[RA_V] * q - V * p.dx[RA_RHW]) / (q * q);
        double dudy = (p.dy[RA_U] * q - U * p.dy[RA_RHW]) / (q * q),
               dvdy = (p.dy[RA_V] * q - V * p.dy[RA_RHW]) / (q * q);
        lod[s] = LodFrom(dudx * W, dvdx * H, dudy * W, dvdy * H);
    }
    const Rgba tf = Unpack(st.textureFactor);
    for (int i = 0; i < n; ++i)
    {
        if (mask && !mask[i])
            continue;
        double px = x0 + i;
        double a[RA_COUNT];
        double w = 1.0;
        if (p.perspective)
        {
            double q = PlaneAt(p, RA_RHW, px, y);
            w = std::fabs(q) > 1e-20 ? 1.0 / q : 0.0;
        }
        for (int k = RA_R; k < RA_COUNT; ++k)
            a[k] = PlaneAt(p, k, px, y) * w;
        Rgba diffuse{{Clamp255(int(std::lrint(a[RA_B]))), Clamp255(int(std::lrint(a[RA_G]))),
                      Clamp255(int(std::lrint(a[RA_R]))), Clamp255(int(std::lrint(a[RA_A])))}};
        if (st.toon)
        {
            double nx = a[RA_NX], ny = a[RA_NY], nz = a[RA_NZ];
            double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (len > 0)
            {
                nx /= len;
                ny /= len;
                nz /= len;
            }
            auto sat = [](double d) { return d < 0 ? 0.0 : (d > 1 ? 1.0 : d); };
            double d1 = sat(st.toonL1[0] * nx + st.toonL1[1] * ny + st.toonL1[2] * nz);
            double d2 = sat(st.toonL2[0] * nx + st.toonL2[1] * ny + st.toonL2[2] * nz);
            Rgba ramp{{255, 255, 255, 255}}, mesh{{255, 255, 255, 255}};
            if (st.stages[2].sampler.texture)
                ramp = Unpack(Sample(st.stages[2].sampler, d1, d2, -100.0f));
            if (st.stages[3].sampler.texture)
                mesh = Unpack(Sample(st.stages[3].sampler, a[RA_U], a[RA_V], lod[3]));
            const int chan[3] = {2, 1, 0}; // constants are r, g, b; pixels b, g, r
            Rgba o;
            for (int k = 0; k < 3; ++k)
            {
                double v = double(st.toonLight[chan[k]]) * st.toonMaterial[chan[k]] * (mesh.c[k] / 255.0) *
                           (ramp.c[k] / 255.0);
                o.c[k] = Clamp255(int(std::lrint(v * 255.0)));
            }
            o.c[3] = 255;
            out[i] = Pack(o);
            continue;
        }
        Rgba cur = diffuse;
        for (uint32_t s = 0; s < GFX_MAX_TEXTURE_STAGES; ++s)
        {
            const RasterStage& sg = st.stages[s];
            if (sg.colorOp == GFXTOP_DISABLE)
                break;
            bool needsTex = UsesTexture(sg.colorOp, sg.colorArg1, sg.colorArg2) ||
                            UsesTexture(sg.alphaOp, sg.alphaArg1, sg.alphaArg2);
            if (needsTex && !sg.sampler.texture)
                continue; // a stage reading an unbound texture is skipped: current colour and alpha pass
            Rgba tex{{255, 255, 255, 255}};
            if (needsTex)
                tex = Unpack(Sample(sg.sampler, a[RA_U], a[RA_V], lod[s]));
            auto arg = [&](uint32_t which, int ch)
            {
                switch (which & 0xF)
                {
                case GFXTA_DIFFUSE:
                    return diffuse.c[ch];
                case GFXTA_TEXTURE:
                    return tex.c[ch];
                case GFXTA_TFACTOR:
                    return tf.c[ch];
                default:
                    return cur.c[ch];
                }
            };
            Rgba next = cur;
            for (int ch = 0; ch < 3; ++ch)
                next.c[ch] = StageOp(sg.colorOp, arg(sg.colorArg1, ch), arg(sg.colorArg2, ch));
            if (sg.alphaOp != GFXTOP_DISABLE)
                next.c[3] = StageOp(sg.alphaOp, arg(sg.alphaArg1, 3), arg(sg.alphaArg2, 3));
            cur = next;
        }
        out[i] = Pack(cur);
    }
}

namespace
{
// Channel values (0..255) as ShadeFastColor packs constant planes: each rounded to 16.16, the integer
// part clamped to a byte. Values no colour has (beyond the 32-bit range the rounding is exact in) take
// the library's rounding one by one.
uint32_t PackedColour(float r, float g, float b, float a)
{
    const auto one = [](float c)
    { return uint32_t(Clamp255(int32_t(std::lrint(double(c) * 65536.0 + 32768.0)) >> 16)); };
#if defined(__SSE2__)
    const float m = std::max(std::max(std::fabs(r), std::fabs(g)), std::max(std::fabs(b), std::fabs(a)));
    if (m < 30000.0f)
    {
        // Nearest rounding, as lrint rounds in the default mode; b, g, r, a in the lanes' order.
        const __m128d k = _mm_set1_pd(65536.0), half = _mm_set1_pd(32768.0);
        const __m128i bg = _mm_cvtpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_setr_pd(b, g), k), half));
        const __m128i ra = _mm_cvtpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_setr_pd(r, a), k), half));
        __m128i c = _mm_srai_epi32(_mm_unpacklo_epi64(bg, ra), 16);
        c = _mm_packs_epi32(c, c);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(c, c)));
    }
#endif
    return one(b) | one(g) << 8 | one(r) << 16 | one(a) << 24;
}
} // namespace

bool SoftRasterizer::FillsLevelSpans() const
{
    return m_shade == ShadePath::Color && !m_depthPass && !m_noColorWrite && !m_state.plainLoops &&
           (m_blend == BlendPath::Copy || m_blend == BlendPath::AlphaOver);
}

uint32_t SoftRasterizer::LevelSpanColour(float r, float g, float b, float a)
{
    return PackedColour(r, g, b, a);
}

bool SoftRasterizer::LevelColourSpan(const RasterVertex& a, int py, int from, int to)
{
    if (!FillsLevelSpans())
        return false;
    // What ShadeFastColor makes of the constant planes (each channel's base is its attribute exactly),
    // worked out again only when the colour changes: a text's spans share a few colours.
    if (!m_levelColour.valid ||
        std::memcmp(m_levelColour.attr, &a.attr[RA_R], sizeof(m_levelColour.attr)) != 0)
    {
        std::memcpy(m_levelColour.attr, &a.attr[RA_R], sizeof(m_levelColour.attr));
        m_levelColour.value = PackedColour(a.attr[RA_R], a.attr[RA_G], a.attr[RA_B], a.attr[RA_A]);
        m_levelColour.valid = true;
    }
    FillLevelSpan(py, from, to, m_levelColour.value);
    return true;
}

void SoftRasterizer::FillLevelSpan(int py, int from, int to, uint32_t v)
{
    const GfxRect& c = m_state.clip;
    from = std::max(from, int(c.left));
    to = std::min(to, int(c.right));
    if (py < c.top || py >= c.bottom || from >= to)
        return;
    uint32_t* dst = m_state.color + size_t(py) * m_state.colorPitch + from;
    const int n = to - from;
    // Opaque over anything is the colour itself, and clear leaves the pixel (its alpha forced for a target
    // without alpha): AlphaOverRun's bytes for them.
    if (m_blend == BlendPath::Copy || (v >> 24) == 255)
    {
        GfxFillPixels(dst, size_t(n), v);
        return;
    }
    const uint32_t dstAlphaOr = m_state.targetHasAlpha ? 0 : 0xFF000000u;
    if ((v >> 24) == 0)
    {
        if (dstAlphaOr)
            for (int i = 0; i < n; ++i)
                dst[i] |= dstAlphaOr;
        return;
    }
    alignas(16) uint32_t buffer[kChunk];
    GfxFillPixels(buffer, size_t(std::min(n, kChunk)), v);
    for (int x = 0; x < n; x += kChunk)
        AlphaOverRun(dst + x, buffer, std::min(kChunk, n - x), dstAlphaOr);
}

void SoftRasterizer::Blend(int y, int x0, int n, const uint32_t* src, const uint8_t* mask)
{
    const RasterState& st = m_state;
    uint32_t* dst = st.color + size_t(y) * st.colorPitch + x0;
    if (m_blend == BlendPath::Copy)
    {
        if (!mask)
            std::memcpy(dst, src, size_t(n) * 4);
        else
            for (int i = 0; i < n; ++i)
                if (mask[i])
                    dst[i] = src[i];
        return;
    }
    const uint32_t dstAlphaOr = st.targetHasAlpha ? 0 : 0xFF000000u;
    if (m_blend == BlendPath::CopyColor)
    {
        for (int i = 0; i < n; ++i)
            if (!mask || mask[i])
                dst[i] = (src[i] & 0x00FFFFFFu) | ((dst[i] | dstAlphaOr) & 0xFF000000u);
        return;
    }
    // Rows are drawn top to bottom: ask for the destination two rows down while this one blends.
    if (uint32_t(y + 2) < st.colorImage->height)
    {
        const char* next = reinterpret_cast<const char*>(dst + 2 * size_t(st.colorPitch));
        for (int off = 0; off < n * 4 + 64; off += 64)
            __builtin_prefetch(next + off, 1);
    }
    if (m_blend == BlendPath::AlphaOver)
    {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i v255 = _mm_set1_epi16(255);
        const __m128i dOr = _mm_set1_epi32(int(dstAlphaOr));
        auto blend2 = [&](__m128i s8, __m128i d8)
        {
            __m128i s = _mm_unpacklo_epi8(s8, zero), d = _mm_unpacklo_epi8(_mm_or_si128(d8, dOr), zero);
            __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
            __m128i t = _mm_add_epi16(
                _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(v255, a))),
                _mm_set1_epi16(128));
            t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
            return _mm_packus_epi16(t, t);
        };
        int i = 0;
        if (!mask && !st.plainLoops)
        {
            AlphaOverRun(dst, src, n, dstAlphaOr);
            return;
        }
        if (!st.plainLoops)
        {
            // The runs of pixels the depth test passed, each blended whole.
            while (i < n)
            {
                while (i < n && !mask[i])
                    ++i;
                int end = i;
                while (end < n && mask[end])
                    ++end;
                if (end > i)
                    AlphaOverRun(dst + i, src + i, end - i, dstAlphaOr);
                i = end;
            }
            return;
        }
        if (!mask)
        {
            // The plain form: every group blended, the division by 255 with shifts.
            const __m128i round = _mm_set1_epi16(128);
            for (; i + 4 <= n; i += 4)
            {
                __m128i s4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
                __m128i d4 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)), dOr);
                __m128i sl = _mm_unpacklo_epi8(s4, zero), sh = _mm_unpackhi_epi8(s4, zero);
                __m128i dl = _mm_unpacklo_epi8(d4, zero), dh = _mm_unpackhi_epi8(d4, zero);
                __m128i al = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sl, 0xFF), 0xFF);
                __m128i ah = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sh, 0xFF), 0xFF);
                __m128i tl = _mm_add_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(sl, al), _mm_mullo_epi16(dl, _mm_sub_epi16(v255, al))),
                    round);
                __m128i th = _mm_add_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(sh, ah), _mm_mullo_epi16(dh, _mm_sub_epi16(v255, ah))),
                    round);
                tl = _mm_srli_epi16(_mm_add_epi16(tl, _mm_srli_epi16(tl, 8)), 8);
                th = _mm_srli_epi16(_mm_add_epi16(th, _mm_srli_epi16(th, 8)), 8);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(tl, th));
            }
        }
        for (; i < n; ++i)
            if (!mask || mask[i])
                dst[i] = uint32_t(_mm_cvtsi128_si32(
                    blend2(_mm_cvtsi32_si128(int(src[i])), _mm_cvtsi32_si128(int(dst[i])))));
        return;
#endif
    }
    if (m_blend == BlendPath::Additive && !mask && !st.plainLoops)
    {
        AdditiveRun(dst, src, n, dstAlphaOr);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        if (mask && !mask[i])
            continue;
        Rgba s = Unpack(src[i]);
        Rgba d = Unpack(dst[i] | dstAlphaOr);
        Rgba o = d;
        if (!st.blendEnable)
            o = s;
        else
        {
            for (int ch = 0; ch < 3; ++ch)
                o.c[ch] = BlendChannel(st.blendOp, s.c[ch], BlendFactor(st.srcBlend, ch, s, d), d.c[ch],
                                       BlendFactor(st.dstBlend, ch, s, d));
            uint32_t sa = st.separateAlpha ? st.srcBlendAlpha : st.srcBlend;
            uint32_t da = st.separateAlpha ? st.dstBlendAlpha : st.dstBlend;
            uint32_t op = st.separateAlpha ? st.blendOpAlpha : st.blendOp;
            o.c[3] = BlendChannel(op, s.c[3], BlendFactor(sa, 3, s, d), d.c[3], BlendFactor(da, 3, s, d));
        }
        Rgba old = Unpack(dst[i]);
        for (int ch = 0; ch < 4; ++ch)
        {
            // Write-mask bits are red 1, green 2, blue 4, alpha 8; pixel channels are b, g, r, a.
            static const uint32_t bit[4] = {GFXCOLORWRITE_BLUE, GFXCOLORWRITE_GREEN, GFXCOLORWRITE_RED,
                                            GFXCOLORWRITE_ALPHA};
            if (!(st.writeMask & bit[ch]))
                o.c[ch] = old.c[ch];
        }
        dst[i] = Pack(o);
    }
}

} // namespace TS50
