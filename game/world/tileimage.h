// One ground image of the tile display: its opaque rectangle and where it lies in an atlas page.
#pragma once

#include "core/base/rect.h"
#include "core/render/texture.h"

#include <cstdint>

// Sizes and offsets are those of the image's opaque rectangle within its source picture.
struct TTileImage
{
    TS50::TTexturePtr page;
    float width = 0, height = 0;
    float offsetX = 0, offsetY = 0;
    float texLeft = 0, texTop = 0, texRight = 0, texBottom = 0;
    int32_t atlasX = 0, atlasY = 0;
    TS50::TRect opaque;
};
