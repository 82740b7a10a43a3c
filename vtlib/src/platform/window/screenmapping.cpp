// Where the game's picture lies in the window the system shows, and the way back for the mouse.
#include "platform/window/screenmapping.h"

#include <cstdint>

namespace TS50
{
namespace
{
// Floor division, so points left of or above the picture map to negative coordinates.
int FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return int(q);
}
} // namespace

TScreenMapping TScreenMapping::Compute(int outputWidth, int outputHeight, int bufferWidth, int bufferHeight)
{
    TScreenMapping m;
    m.bufferWidth = bufferWidth;
    m.bufferHeight = bufferHeight;
    if (outputWidth <= 0 || outputHeight <= 0 || bufferWidth <= 0 || bufferHeight <= 0)
    {
        m.width = bufferWidth;
        m.height = bufferHeight;
        return m;
    }
    // The larger even scale that fits: compare the two ratios without rounding.
    if (int64_t(outputWidth) * bufferHeight <= int64_t(outputHeight) * bufferWidth)
    {
        m.width = outputWidth;
        m.height = int(int64_t(bufferHeight) * outputWidth / bufferWidth);
    }
    else
    {
        m.height = outputHeight;
        m.width = int(int64_t(bufferWidth) * outputHeight / bufferHeight);
    }
    m.x = (outputWidth - m.width) / 2;
    m.y = (outputHeight - m.height) / 2;
    return m;
}

void TScreenMapping::ToBuffer(int outX, int outY, int* bufX, int* bufY) const
{
    if (width <= 0 || height <= 0)
    {
        *bufX = outX;
        *bufY = outY;
        return;
    }
    // The pointer's pixel is taken at its centre, as the picture's pixels are.
    *bufX = FloorDiv((2 * int64_t(outX - x) + 1) * bufferWidth, 2 * int64_t(width));
    *bufY = FloorDiv((2 * int64_t(outY - y) + 1) * bufferHeight, 2 * int64_t(height));
}

void TScreenMapping::ToOutput(int bufX, int bufY, int* outX, int* outY) const
{
    if (bufferWidth <= 0 || bufferHeight <= 0)
    {
        *outX = bufX;
        *outY = bufY;
        return;
    }
    *outX = x + FloorDiv((2 * int64_t(bufX) + 1) * width, 2 * int64_t(bufferWidth));
    *outY = y + FloorDiv((2 * int64_t(bufY) + 1) * height, 2 * int64_t(bufferHeight));
}
} // namespace TS50
