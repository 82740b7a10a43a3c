// The model code's quaternion toolkit: products, the transposed matrix, the inverse conversion and slerp.
#include "world/model/modelquat.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TS50;

namespace
{
TVec4 Normalized(TVec4 q)
{
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return TVec4(q.x / n, q.y / n, q.z / n, q.w / n);
}

void ExpectNear(const TVec4& a, const TVec4& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}
} // namespace

TEST(ModelQuatTest, QuatToMatrixWritesTheTransposeOfTheColumnVectorRotation)
{
    // A quarter turn about z: as a column-vector rotation it takes x to y; the transpose takes x to -y.
    const TVec4 q(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
    TMat4 m;
    m[0][3] = 7.0f;
    QuatToMatrix(q, m);
    const TVec3 p = TMat4::TransformPoint(m, TVec3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, -1.0f, 1e-6f);
    EXPECT_EQ(m[0][3], 0.0f);
    EXPECT_EQ(m[3][3], 1.0f);

    // The zero quaternion of a joint without a matrix gives the identity rotation.
    QuatToMatrix(TVec4(), m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m[r][c], r == c ? 1.0f : 0.0f);
}

TEST(ModelQuatTest, MatrixToQuatInvertsQuatToMatrixOnEveryBranch)
{
    const TVec4 cases[] = {Normalized(TVec4(0.1f, 0.2f, 0.3f, 0.9f)),
                           Normalized(TVec4(0.9f, 0.1f, 0.2f, 0.05f)),
                           Normalized(TVec4(0.1f, 0.9f, 0.2f, 0.05f)),
                           Normalized(TVec4(0.1f, 0.2f, 0.9f, 0.05f)), TVec4(1.0f, 0.0f, 0.0f, 0.0f)};
    for (const TVec4& q : cases)
    {
        TMat4 m;
        QuatToMatrix(q, m);
        TVec4 back;
        MatrixToQuat(m, back);
        // q and -q are the same rotation.
        const float sign = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w < 0.0f ? -1.0f : 1.0f;
        ExpectNear(TVec4(back.x * sign, back.y * sign, back.z * sign, back.w * sign), q);
        if (q.w > 0.5f)
            ExpectNear(back, q);
    }
}

TEST(ModelQuatTest, MultiplyIsTheHamiltonProduct)
{
    TVec4 out;
    QuatMultiply(out, TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0));
    ExpectNear(out, TVec4(0, 0, 1, 0)); // i j = k
    QuatMultiply(out, TVec4(0, 1, 0, 0), TVec4(1, 0, 0, 0));
    ExpectNear(out, TVec4(0, 0, -1, 0)); // j i = -k
    TVec4 a(0.5f, 0.5f, 0.5f, 0.5f);
    QuatMultiply(a, a, TVec4(0, 0, 0, 1));
    ExpectNear(a, TVec4(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(ModelQuatTest, SlerpFollowsTheShorterArcAndKeepsQAgainstMinusQ)
{
    const TVec4 q = Normalized(TVec4(0.2f, 0.4f, 0.1f, 0.8f));
    const TVec4 minus(-q.x, -q.y, -q.z, -q.w);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        TVec4 out;
        QuatSlerp(out, q, minus, t);
        ExpectNear(out, q);
    }
    const TVec4 identity(0, 0, 0, 1);
    const TVec4 half(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    TVec4 out;
    QuatSlerp(out, identity, half, 0.5f);
    ExpectNear(out, TVec4(0, 0, std::sin(0.3926991f), std::cos(0.3926991f)));
    // The negated end is reached the short way as well.
    QuatSlerp(out, identity, TVec4(0, 0, -half.z, -half.w), 0.5f);
    ExpectNear(out, TVec4(0, 0, std::sin(0.3926991f), std::cos(0.3926991f)));
}
