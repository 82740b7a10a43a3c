// Integer points.
#pragma once

#include <cstdint>

namespace TS50
{
// An integer point in pixels.
struct TPoint
{
    int32_t x, y;

    TPoint() : x(0), y(0) {}
    TPoint(int32_t ax, int32_t ay) : x(ax), y(ay) {}
};

inline bool operator==(const TPoint& a, const TPoint& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const TPoint& a, const TPoint& b)
{
    return !(a == b);
}
} // namespace TS50
