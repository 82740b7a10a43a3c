/*
 * Checks the two-, three- and four-component float vectors against results worked out by hand.
 * Exact equality is used where the arithmetic gives the same float each time, and a float
 * tolerance where rounding may enter.
 */
#include "core/base/vector.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TS50;

TEST(VectorTest, NormalizeDividesByLengthAndLeavesZeroAlone)
{
    TVec2 v2(3.0f, 4.0f);
    v2.Normalize();
    EXPECT_EQ(TVec2(0.6f, 0.8f), v2);

    TVec3 v3(0.0f, 0.0f, -2.0f);
    v3.Normalize();
    EXPECT_EQ(TVec3(0.0f, 0.0f, -1.0f), v3);

    TVec4 v4(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(2.0f, v4.Length());
    v4.Normalize();
    EXPECT_FLOAT_EQ(0.5f, v4.w);

    // Length zero would mean 0/0, which is NaN; Normalize has to leave such a vector unchanged.
    TVec2 z2;
    TVec3 z3;
    TVec4 z4;
    z2.Normalize();
    z3.Normalize();
    z4.Normalize();
    EXPECT_EQ(TVec2(), z2);
    EXPECT_EQ(TVec3(), z3);
    EXPECT_EQ(TVec4(), z4);
    EXPECT_FALSE(std::isnan(z3.x));
}

TEST(VectorTest, ComponentAccessAndConversions)
{
    TVec3 v(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(1.0f, v[0]);
    EXPECT_EQ(3.0f, v[2]);
    v[1] = 7.0f;
    EXPECT_EQ(7.0f, v.y);

    EXPECT_EQ(TVec3(1.0f, 2.0f, 5.0f), TVec3(TVec2(1.0f, 2.0f), 5.0f));
    // The fourth component is dropped, not divided by: (1, 2, 3, 4) becomes (1, 2, 3).
    EXPECT_EQ(TVec3(1.0f, 2.0f, 3.0f), TVec3(TVec4(1.0f, 2.0f, 3.0f, 4.0f)));
    EXPECT_EQ(4.0f, TVec4(v, 4.0f).w);
}

TEST(VectorTest, ArithmeticAndProducts)
{
    EXPECT_EQ(TVec2(4.0f, 6.0f), TVec2(1.0f, 2.0f) + TVec2(3.0f, 4.0f));
    EXPECT_EQ(TVec2(1.0f, 1.5f), TVec2(2.0f, 3.0f) / 2.0f);
    EXPECT_EQ(TVec3(-2.0f, -4.0f, -6.0f), -(2.0f * TVec3(1.0f, 2.0f, 3.0f)));
    EXPECT_NE(TVec3(1.0f, 2.0f, 3.0f), TVec3(1.0f, 2.0f, 3.5f));
    // Division divides: a reciprocal would not give 1/3 exactly here.
    TVec3 third(1.0f, 1.0f, 1.0f);
    third /= 3.0f;
    EXPECT_EQ(1.0f / 3.0f, third.x);

    EXPECT_EQ(32.0f, Dot(TVec3(1.0f, 2.0f, 3.0f), TVec3(4.0f, 5.0f, 6.0f)));
    EXPECT_EQ(TVec3(0.0f, 0.0f, 1.0f), Cross(TVec3(1.0f, 0.0f, 0.0f), TVec3(0.0f, 1.0f, 0.0f)));
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    EXPECT_EQ(TVec3(-3.0f, 6.0f, -3.0f), Cross(TVec3(1.0f, 2.0f, 3.0f), TVec3(4.0f, 5.0f, 6.0f)));

    // The 4D cross product is orthogonal to its three inputs.
    const TVec4 a(1.0f, 2.0f, 0.0f, 1.0f), b(0.0f, 1.0f, 3.0f, -1.0f), c(2.0f, 0.0f, 1.0f, 1.0f);
    const TVec4 n = Cross(a, b, c);
    EXPECT_FLOAT_EQ(0.0f, Dot(n, a));
    EXPECT_FLOAT_EQ(0.0f, Dot(n, b));
    EXPECT_FLOAT_EQ(0.0f, Dot(n, c));
    // A zero vector would pass the three orthogonality checks too, so it is ruled out here.
    EXPECT_NE(TVec4(), n);
}
