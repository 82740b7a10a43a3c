#include "core/base/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TS50;

namespace
{
void ExpectNear(const TVec4& expected, const TVec4& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// The same rotation: q or -q.
void ExpectSameRotation(const TQuat& expected, const TQuat& actual)
{
    const float sign = Dot(expected, actual) < 0.0f ? -1.0f : 1.0f;
    ExpectNear(expected, actual * sign);
}

TQuat AxisAngle(TVec3 axis, float angle)
{
    axis.Normalize();
    const float s = std::sin(angle / 2.0f);
    return TQuat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2.0f));
}
} // namespace

TEST(QuatTest, MatrixMatchesAxisRotationOfTheMatrixType)
{
    const TVec3 axis(1.0f, 2.0f, -0.5f);
    TVec3 unit = axis;
    unit.Normalize();
    TMat4 fromQuat;
    AxisAngle(axis, 0.8f).ToMatrix(fromQuat);
    TMat4 rotation;
    rotation.RotateAxis(unit, 0.8f);
    for (int r = 0; r < 4; ++r)
        ExpectNear(rotation[r], fromQuat[r]);

    TMat4 identity(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    TQuat().ToMatrix(identity);
    for (int r = 0; r < 4; ++r)
        ExpectNear(TMat4()[r], identity[r], 0.0f);
}

TEST(QuatTest, FromMatrixRoundTripsThroughEveryBranch)
{
    // Rotations whose largest term is w, x, y and z in turn, so each branch of the conversion runs.
    const TQuat cases[] = {
        AxisAngle(TVec3(1, 1, 1), 0.5f),        AxisAngle(TVec3(1, 0.1f, 0.2f), 3.0f),
        AxisAngle(TVec3(0.1f, 1, -0.2f), 3.0f), AxisAngle(TVec3(-0.2f, 0.1f, 1), 3.0f),
        AxisAngle(TVec3(0, 0, 1), 3.14159265f), AxisAngle(TVec3(0, 1, 0), 0.0f),
    };
    for (const TQuat& q : cases)
    {
        TMat4 m;
        q.ToMatrix(m);
        m.Translate(TVec3(5.0f, 6.0f, 7.0f));
        ExpectSameRotation(q, TQuat::FromMatrix(m));
    }
}

TEST(QuatTest, FromMatrixIgnoresScaleAndFourthColumn)
{
    const TQuat q = AxisAngle(TVec3(0.3f, -1.0f, 0.4f), 1.3f);
    TMat4 m;
    q.ToMatrix(m);
    const TQuat plain = TQuat::FromMatrix(m);

    TMat4 scaled = m;
    scaled.Scale(2.0f, 2.0f, 2.0f);
    ExpectNear(plain, TQuat::FromMatrix(scaled));

    TMat4 uneven = m;
    for (int r = 0; r < 3; ++r)
        uneven[r] *= 3.0f;
    ExpectSameRotation(plain, TQuat::FromMatrix(uneven));

    TMat4 column = m;
    column[0].w = 9.0f;
    column[1].w = -4.0f;
    column[2].w = 2.0f;
    ExpectNear(plain, TQuat::FromMatrix(column));
}

TEST(QuatTest, SlerpEndsAndShorterArc)
{
    const TQuat from = AxisAngle(TVec3(0, 1, 0), 0.2f);
    const TQuat to = AxisAngle(TVec3(1, 0, 0), 1.4f);
    TQuat out;
    TQuat::Slerp(out, from, to, 0.0f);
    ExpectNear(from, out);
    TQuat::Slerp(out, from, to, 1.0f);
    ExpectNear(to, out);

    // Halfway is a unit quaternion at equal angles from both ends.
    TQuat::Slerp(out, from, to, 0.5f);
    EXPECT_NEAR(1.0f, out.Length(), 1e-5f);
    EXPECT_NEAR(Dot(out, from), Dot(out, to), 1e-5f);

    // -to is the same rotation: the result ends at -to's negation, taking the short way.
    const TQuat flipped = to * -1.0f;
    TQuat::Slerp(out, from, flipped, 1.0f);
    ExpectNear(to, out);
    TQuat::Slerp(out, from, flipped, 0.5f);
    EXPECT_GT(Dot(out, from), 0.0f);

    // Output aliasing an input.
    TQuat aliased = from;
    TQuat::Slerp(aliased, aliased, to, 1.0f);
    ExpectNear(to, aliased);
}

TEST(QuatTest, NearlyEqualRotationsBlendLinearly)
{
    // Dot product 0.995: below the spherical range, so (1 - t) from + t to, normalised.
    const float c = 0.995f;
    const TQuat from(0.0f, 0.0f, 0.0f, 1.0f);
    const TQuat to(std::sqrt(1.0f - c * c), 0.0f, 0.0f, c);
    TQuat out;
    TQuat::Slerp(out, from, to, 0.25f);
    TVec4 expected = from * 0.75f + to * 0.25f;
    expected.Normalize();
    ExpectNear(expected, out, 1e-7f);

    // With q and -q the blend stays q for every t.
    TQuat::Slerp(out, to, to * -1.0f, 0.6f);
    ExpectNear(to, out);
}

TEST(QuatTest, AddAndScale)
{
    TQuat q(1.0f, 2.0f, 3.0f, 4.0f);
    q += TQuat(1.0f, 1.0f, 1.0f, 1.0f);
    ExpectNear(TQuat(4.0f, 6.0f, 8.0f, 10.0f), q * 2.0f, 0.0f);
}
