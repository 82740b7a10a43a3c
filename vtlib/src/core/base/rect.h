// Integer rectangles with exclusive right and bottom edges.
#pragma once

#include "core/base/point.h"

#include <algorithm>
#include <cstdint>

namespace TS50
{
// An integer rectangle whose right and bottom edges are exclusive. Nothing keeps right >= left or
// bottom >= top: the intersection of disjoint rectangles keeps its negative width or height, which callers
// read as "nothing in common".
struct TRect
{
    int32_t left, top, right, bottom;

    TRect() : left(0), top(0), right(0), bottom(0) {}
    TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    bool Contains(const TPoint& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }

    void Offset(int32_t dx, int32_t dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }

    // The first two edges (left, top) and the last two (right, bottom) seen as points: writing through
    // them moves that corner.
    TPoint& TopLeft() { return *reinterpret_cast<TPoint*>(&left); }
    const TPoint& TopLeft() const { return *reinterpret_cast<const TPoint*>(&left); }
    TPoint& BottomRight() { return *reinterpret_cast<TPoint*>(&right); }
    const TPoint& BottomRight() const { return *reinterpret_cast<const TPoint*>(&right); }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }

    // An empty rectangle is not skipped: its corner still counts.
    void Union(const TRect& a, const TRect& b)
    {
        *this = TRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom));
    }

    void Intersect(const TRect& a, const TRect& b)
    {
        *this = TRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom));
    }
};

static_assert(sizeof(TPoint) == 2 * sizeof(int32_t), "a rectangle's corners are its edge pairs");

inline bool operator==(const TRect& a, const TRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const TRect& a, const TRect& b)
{
    return !(a == b);
}
} // namespace TS50
