// What the software rasteriser's source files share: the vertex grid and the length of a span's passes.
#pragma once

namespace TS50
{
namespace softraster
{

// Spans are shaded and blended this many pixels at a time.
constexpr int kChunk = 256;
constexpr int kSubBits = 8; // vertices snap to 1/256 pixel
constexpr int kSub = 1 << kSubBits;

} // namespace softraster
} // namespace TS50
