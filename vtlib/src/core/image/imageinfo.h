// One image to place on an atlas page, before and after packing.
#pragma once

#include "core/base/rect.h"

namespace TS50
{
// One image to place on an atlas page. Before packing the rectangle is {0, 0, width, height}; afterwards it
// is the image's place on the page, with width and height exchanged when rotated is set (the image is then
// stored turned by a quarter turn).
class TImageInfo
{
public:
    virtual ~TImageInfo() = default;

    TRect rect;
    bool rotated = false;
};
} // namespace TS50
