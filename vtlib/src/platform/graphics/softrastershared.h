// What the software rasteriser's source files share: the vertex grid, the length of a span's passes,
// whether the wide loops are taken, and what reads a texture.
#pragma once

#include "core/render/gfxdevice.h"

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
// Eight-pixel (and four-double) loops where the processor has 256-bit integer vectors.
#define TS50_WIDE_VECTORS 1
#endif

namespace TS50
{
namespace softraster
{

#if defined(TS50_WIDE_VECTORS)
// Whether those loops are taken (SoftRasterizer::SetWideVectors).
extern bool g_wideVectors;
#endif

// Whether a texture stage's operation reads its texture.
inline bool UsesTexture(uint32_t op, uint32_t a1, uint32_t a2)
{
    if (op == GFXTOP_DISABLE)
        return false;
    if (op == GFXTOP_SELECTARG1)
        return a1 == GFXTA_TEXTURE;
    if (op == GFXTOP_SELECTARG2)
        return a2 == GFXTA_TEXTURE;
    return a1 == GFXTA_TEXTURE || a2 == GFXTA_TEXTURE;
}

// Spans are shaded and blended this many pixels at a time.
constexpr int kChunk = 256;
constexpr int kSubBits = 8; // vertices snap to 1/256 pixel
constexpr int kSub = 1 << kSubBits;

} // namespace softraster
} // namespace TS50
