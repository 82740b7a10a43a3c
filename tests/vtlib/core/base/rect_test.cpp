/*
 * Checks the edge arithmetic of TRect with literal numbers: the right and bottom edges lie outside
 * the rectangle, and no operation swaps edges that have crossed.
 */
#include "core/base/rect.h"

#include <gtest/gtest.h>

using namespace TS50;

TEST(RectTest, ContainsIsHalfOpen)
{
    const TRect r(10, 20, 30, 40);
    EXPECT_TRUE(r.Contains(TPoint(10, 20)));
    EXPECT_TRUE(r.Contains(TPoint(29, 39)));
    EXPECT_FALSE(r.Contains(TPoint(30, 25)));
    EXPECT_FALSE(r.Contains(TPoint(15, 40)));
    EXPECT_FALSE(r.Contains(TPoint(9, 25)));
    EXPECT_FALSE(r.Contains(TPoint(15, 19)));
    EXPECT_FALSE(TRect().Contains(TPoint()));
    EXPECT_EQ(20, r.Width());
    EXPECT_EQ(20, r.Height());
}

TEST(RectTest, OffsetMovesAllEdges)
{
    TRect r(1, 2, 3, 4);
    r.Offset(10, -5);
    EXPECT_EQ(TRect(11, -3, 13, -1), r);
    EXPECT_EQ(2, r.Width());
}

TEST(RectTest, UnionAndIntersectAreNotNormalised)
{
    TRect u;
    // The zero-size operand is not ignored: its corner at 0 pulls the left and top down from 10.
    u.Union(TRect(0, 0, 0, 0), TRect(10, 10, 20, 20));
    EXPECT_EQ(TRect(0, 0, 20, 20), u);

    TRect i;
    // For disjoint inputs the larger left, 20, meets the smaller right, 10, so the width comes out
    // as 10 - 20 = -10.
    i.Intersect(TRect(0, 0, 10, 10), TRect(20, 20, 30, 30));
    EXPECT_EQ(TRect(20, 20, 10, 10), i);
    EXPECT_EQ(-10, i.Width());
    EXPECT_EQ(-10, i.Height());

    i.Intersect(TRect(0, 0, 10, 10), TRect(5, -5, 15, 5));
    EXPECT_EQ(TRect(5, 0, 10, 5), i);

    // The result may be one of the operands.
    TRect a(0, 0, 10, 10);
    a.Union(a, TRect(-5, 2, 3, 12));
    EXPECT_EQ(TRect(-5, 0, 10, 12), a);
}
