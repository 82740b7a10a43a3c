// The alpha image that may sit beside a JPEG.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>

namespace TS50
{
// The alpha image that may sit beside a JPEG: the name up to its last ".jpg" followed by ".mask.png"
// ("trees/oak.jpg" -> "trees/oak.mask.png"); empty when the name has no ".jpg".
TSharedString JpegMaskName(const TSharedString& imageName);

// Sets every pixel's alpha byte to the mask pixel's red byte (both 32-bit blue, green, red, alpha, rows
// packed). When the sizes differ only the top-left rectangle both cover is merged, each image read at its own
// row length, and "ERROR: Attempting to merge two textures that don't have identical dimensions! [%s][%s]"
// is logged with the two names; answers whether the sizes matched.
bool MergeMaskAlpha(uint32_t* pixels, uint32_t width, uint32_t height, const uint32_t* mask,
                    uint32_t maskWidth, uint32_t maskHeight, const TSharedString& name,
                    const TSharedString& maskName);
} // namespace TS50
