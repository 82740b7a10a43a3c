// Which pixels of a decoration image block the tiles under them.
#pragma once

#include "core/base/rect.h"

// The opaque pixels of the bottom part of the image (a fraction of its height) count, and so does the whole
// block rectangle (image pixels, right and bottom exclusive) when it has a width.
struct TOverlayRule
{
    float height = 1.0f;
    TS50::TRect block;
};
