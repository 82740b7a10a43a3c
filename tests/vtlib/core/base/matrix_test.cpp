/*
 * Checks the 3x3 and 4x4 matrix types against results worked out by hand. They share one
 * convention: points are row vectors, the translation sits in the last row, and a product applies
 * its left operand first. Scale, Rotate and Translate change a matrix in place, and on the 4x4
 * type each acts after what the matrix already holds. Several tests rely on a default-constructed
 * matrix being the identity, and several pass an output that is also an input.
 */
#include "core/base/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TS50;

namespace
{
const float kPi = 3.14159265358979f;

// Compares element by element and names the one that differs. A tolerance of 0 asks for exact
// equality, for results that floats can hold exactly.
void ExpectNear(const TMat4& expected, const TMat4& actual, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected[r][c], actual[r][c], tolerance) << "element " << r << "," << c;
}

void ExpectEqual(const TMat3& expected, const TMat3& actual)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(expected[r][c], actual[r][c]) << "element " << r << "," << c;
}

// Translate works on the identity that the default constructor gives, so only row 3 differs from
// it.
TMat4 Translation(float x, float y, float z)
{
    TMat4 m;
    m.Translate(TVec3(x, y, z));
    return m;
}
} // namespace

TEST(Mat3Test, RotationTurnsRowVectorsCounterClockwise)
{
    // The rows are (cos, sin) and (-sin, cos), so a quarter turn takes (1, 0) to (0, 1).
    const TMat3 r = TMat3::Rotation(kPi / 2.0f);
    const TVec2 p = TMat3::TransformPoint(TVec2(1.0f, 0.0f), r);
    EXPECT_NEAR(0.0f, p.x, 1e-6f);
    EXPECT_NEAR(1.0f, p.y, 1e-6f);
    // The transpose of a rotation is its inverse, so the same point turns the other way, to (0,
    // -1).
    const TVec2 q = TMat3::TransformPointTransposed(TVec2(1.0f, 0.0f), r);
    EXPECT_NEAR(0.0f, q.x, 1e-6f);
    EXPECT_NEAR(-1.0f, q.y, 1e-6f);
}

TEST(Mat3Test, ProductAppliesLeftOperandFirst)
{
    // Scale by 2, then move by (10, 0): (1, 1) lands on (12, 2). The other order would give (22, 2).
    TMat3 scale;
    scale.Scale(2.0f);
    TMat3 move;
    // Row 2 holds the translation; its third element has to stay 1 for the product to carry the
    // move along.
    move[2] = TVec3(10.0f, 0.0f, 1.0f);
    TMat3 both;
    TMat3::Multiply(both, scale, move);
    EXPECT_EQ(TVec2(12.0f, 2.0f), TMat3::TransformPoint(TVec2(1.0f, 1.0f), both));
}

TEST(Mat3Test, MultiplyIntoOneOfItsOperands)
{
    const TMat3 a(1, 2, 0, 3, 4, 0, 5, 6, 1);
    const TMat3 b(0, 1, 0, -1, 0, 0, 7, 8, 1);
    TMat3 expected;
    TMat3::Multiply(expected, a, b);
    // The first row, for example: 1 * 0 + 2 * -1 = -2 and 1 * 1 + 2 * 0 = 1.
    ExpectEqual(TMat3(-2, 1, 0, -4, 3, 0, 1, 13, 1), expected);

    // The output may be the left operand, the right one or both. Elements written too early would
    // spoil the ones still to be computed.
    TMat3 left = a;
    TMat3::Multiply(left, left, b);
    ExpectEqual(expected, left);
    TMat3 right = b;
    TMat3::Multiply(right, a, right);
    ExpectEqual(expected, right);
    TMat3 square = a;
    TMat3::Multiply(square, square, square);
    TMat3 squareExpected;
    TMat3::Multiply(squareExpected, a, a);
    ExpectEqual(squareExpected, square);

    TMat3 linear = a;
    // Multiplies the upper 2x2 part only: the translation row stays (5, 6, 1), where the full
    // product has (1, 13, 1).
    TMat3::MultiplyLinear(linear, linear, b);
    ExpectEqual(TMat3(-2, 1, 0, -4, 3, 0, 5, 6, 1), linear);
}

TEST(Mat3Test, ScaleAndRotateLeaveTranslation)
{
    TMat3 m;
    m[2] = TVec3(10.0f, 20.0f, 1.0f);
    m.Scale(2.0f, 2.0f);
    // The scale does not touch the translation: 1 * 2 + 10 = 12 and 1 * 2 + 20 = 22.
    EXPECT_EQ(TVec2(12.0f, 22.0f), TMat3::TransformPoint(TVec2(1.0f, 1.0f), m));

    // Half a turn negates the scaled axes, so the point lands on (-2 + 10, -2 + 20) = (8, 18).
    m.Rotate(kPi);
    const TVec2 p = TMat3::TransformPoint(TVec2(1.0f, 1.0f), m);
    EXPECT_NEAR(8.0f, p.x, 1e-5f);
    EXPECT_NEAR(18.0f, p.y, 1e-5f);
    EXPECT_EQ(TVec3(10.0f, 20.0f, 1.0f), m[2]);

    TMat3 s;
    s.Scale(3.0f, 0.5f);
    ExpectEqual(TMat3(3, 0, 0, 0, 0.5f, 0, 0, 0, 1), s);
}

TEST(Mat4Test, ProductAndTransforms)
{
    const TMat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const TMat4 b = Translation(1.0f, 2.0f, 3.0f);
    TMat4 ab;
    TMat4::Multiply(ab, a, b);
    // a x translation adds w times the translation to each row.
    ExpectNear(TMat4(5, 10, 15, 4, 13, 22, 31, 8, 21, 34, 47, 12, 29, 46, 63, 16), ab, 0.0f);

    // As with the 3x3 type, the output may be either operand.
    TMat4 inPlace = a;
    TMat4::Multiply(inPlace, inPlace, b);
    ExpectNear(ab, inPlace, 0.0f);
    inPlace = b;
    TMat4::Multiply(inPlace, a, inPlace);
    ExpectNear(ab, inPlace, 0.0f);

    // The row vector meets the columns: 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13 = 90.
    EXPECT_EQ(TVec4(90, 100, 110, 120), TMat4::Transform(TVec4(1, 2, 3, 4), a));
    // Row vector with the translation in row 3...
    EXPECT_EQ(TVec3(2, 4, 6), TMat4::TransformCoord(TVec3(1, 2, 3), b));
    // ... and column vector with it in column 3, no division by w.
    EXPECT_EQ(TVec3(18, 46, 74), TMat4::TransformPoint(a, TVec3(1, 2, 3)));
    // Transposing moves the translation from row 3 to column 3, so both conventions give the same
    // point.
    EXPECT_EQ(TVec3(2, 4, 6), TMat4::TransformPoint(b.Transposed(), TVec3(1, 2, 3)));

    EXPECT_EQ(TVec4(4, 8, 12, 16), a.Transposed()[3]);
    TMat4 halved = a;
    halved /= 2.0f;
    EXPECT_EQ(TVec4(0.5f, 1.0f, 1.5f, 2.0f), halved[0]);
}

TEST(Mat4Test, DeterminantAndInverse)
{
    EXPECT_EQ(1.0f, TMat4().Determinant());
    TMat4 scaled;
    scaled.Scale(2.0f, 3.0f, 4.0f);
    // The determinant of a pure scale is the product of its factors, 2 * 3 * 4.
    EXPECT_EQ(24.0f, scaled.Determinant());

    TMat4 inverse;
    Translation(3.0f, 4.0f, 5.0f).Inverse(inverse);
    ExpectNear(Translation(-3.0f, -4.0f, -5.0f), inverse, 0.0f);

    // A general matrix: m x inverse is the identity.
    TMat4 m;
    m.RotateYawPitchRoll(0.3f, -0.7f, 1.1f);
    m.Scale(2.0f, 0.5f, 3.0f);
    m.Translate(TVec3(4.0f, -2.0f, 9.0f));
    m.Inverse(inverse);
    TMat4 product;
    TMat4::Multiply(product, m, inverse);
    // Rounding in the rotation and the inverse rules out an exact comparison here.
    ExpectNear(TMat4(), product);

    // Inverting into itself.
    TMat4 self = m;
    // The result may be written over its own source; the arithmetic is the same, so it must match
    // exactly.
    self.Inverse(self);
    ExpectNear(inverse, self, 0.0f);
}

TEST(Mat4Test, SingularMatrixInvertsToIdentity)
{
    // A row of zeros makes the determinant 0. The output starts as a copy of this matrix, so an
    // identity in it can only come from Inverse.
    TMat4 zeroRow(1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16);
    TMat4 out(zeroRow);
    zeroRow.Inverse(out);
    ExpectNear(TMat4(), out, 0.0f);

    const TMat4 zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    zero.Inverse(out);
    ExpectNear(TMat4(), out, 0.0f);
}

TEST(Mat4Test, CofactorRowsGiveTheDeterminant)
{
    const TMat4 m(2, 0, 1, 3, 1, 1, 0, 2, 0, 3, 1, 1, 1, 0, 2, 1);
    // The cofactors are not transposed, so row r belongs to row r of m. Row 0 is (11, 3, -2, -7),
    // and with (2, 0, 1, 3) that gives 22 - 2 - 21 = -1, the determinant.
    const TMat4 c = m.Cofactors();
    for (int r = 0; r < 4; ++r)
        EXPECT_FLOAT_EQ(m.Determinant(), Dot(c[r], m[r])) << "row " << r;
    // A row against another row's cofactors gives 0.
    EXPECT_FLOAT_EQ(0.0f, Dot(c[0], m[1]));
}

TEST(Mat4Test, RotationsFollowRowVectorConvention)
{
    TMat4 y;
    y.RotateY(kPi / 2.0f);
    const TVec3 p = TMat4::TransformCoord(TVec3(1.0f, 0.0f, 0.0f), y);
    // Left-handed: a quarter turn about y takes +x to -z.
    EXPECT_NEAR(0.0f, p.x, 1e-6f);
    EXPECT_NEAR(-1.0f, p.z, 1e-6f);

    // Yaw-pitch-roll with only yaw is the rotation about y; with only roll the one about z.
    TMat4 yaw;
    yaw.RotateYawPitchRoll(0.4f, 0.0f, 0.0f);
    TMat4 yOnly;
    yOnly.RotateY(0.4f);
    ExpectNear(yOnly, yaw);
    TMat4 roll;
    roll.RotateYawPitchRoll(0.0f, 0.0f, 0.4f);
    TMat4 zOnly;
    zOnly.RotateAxis(TVec3(0.0f, 0.0f, 1.0f), 0.4f);
    ExpectNear(zOnly, roll);

    // Roll acts first, then pitch, then yaw.
    TMat4 composed;
    // Each call multiplies on the right, so the order of the calls is the order in which the turns
    // act.
    composed.RotateAxis(TVec3(0, 0, 1), 0.5f);
    composed.RotateAxis(TVec3(1, 0, 0), -0.3f);
    composed.RotateAxis(TVec3(0, 1, 0), 1.2f);
    TMat4 ypr;
    ypr.RotateYawPitchRoll(1.2f, -0.3f, 0.5f);
    ExpectNear(composed, ypr);

    // The rotation multiplies on the right: an existing translation turns with it.
    TMat4 moved = Translation(1.0f, 0.0f, 0.0f);
    moved.RotateY(kPi / 2.0f);
    EXPECT_NEAR(-1.0f, moved[3].z, 1e-6f);

    // The axis is taken as given: a doubled axis is not the same rotation.
    TMat4 longAxis;
    longAxis.RotateAxis(TVec3(0.0f, 2.0f, 0.0f), 0.4f);
    // With a unit axis along y this element would be exactly 1, because the axis maps to itself.
    EXPECT_GT(FloatAbs(longAxis[1].y - 1.0f), 0.1f);
}

TEST(Mat4Test, ScaleAndTranslate)
{
    TMat4 m = Translation(1.0f, 2.0f, 3.0f);
    m.Scale(2.0f, 3.0f, 4.0f);
    // Scaling comes after the translation and so scales it too: (1, 2, 3) becomes (2, 6, 12).
    ExpectNear(TMat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1), m, 0.0f);
    m.Translate(TVec3(1.0f, 1.0f, 1.0f));
    // A later translation is added unscaled, giving (3, 7, 13).
    EXPECT_EQ(TVec4(3, 7, 13, 1), m[3]);
}

TEST(Mat4Test, Projections)
{
    // Near 1, far 101, a vertical angle of 90 degrees and an aspect of 2. The depth scale is 101 /
    // (101 - 1) = 1.01, the y scale is 1 / tan(45 degrees) = 1, and x is half of that for the
    // aspect.
    const TMat4 p = TMat4::PerspectiveFov(1.0f, 101.0f, kPi / 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(1.01f, p[2].z);
    EXPECT_FLOAT_EQ(-1.01f, p[3].z);
    // Copies z into w, which makes the later division by w shrink distant points.
    EXPECT_FLOAT_EQ(1.0f, p[2].w);
    EXPECT_NEAR(1.0f, p[1].y, 1e-6f);
    EXPECT_NEAR(0.5f, p[0].x, 1e-6f);
    EXPECT_EQ(0.0f, p[3].w);
    // Near maps to depth 0 and far to 1 after the division by w.
    const TVec4 nearPoint = TMat4::Transform(TVec4(0, 0, 1, 1), p);
    const TVec4 farPoint = TMat4::Transform(TVec4(0, 0, 101, 1), p);
    EXPECT_NEAR(0.0f, nearPoint.z / nearPoint.w, 1e-6f);
    EXPECT_NEAR(1.0f, farPoint.z / farPoint.w, 1e-6f);

    // The 2D screen projection: the top-left pixel corner to (-1, 1), the bottom-right to (1, -1).
    const TMat4 o = TMat4::OrthoOffCenter(0.0f, 800.0f, 600.0f, 0.0f, 0.0f, 1.0f);
    // The bottom is given as 600 and the top as 0, so y grows downwards on the screen and is
    // flipped here.
    EXPECT_EQ(TVec3(-1.0f, 1.0f, 0.0f), TMat4::TransformCoord(TVec3(0, 0, 0), o));
    const TVec3 corner = TMat4::TransformCoord(TVec3(800, 600, 1), o);
    EXPECT_NEAR(1.0f, corner.x, 1e-6f);
    EXPECT_NEAR(-1.0f, corner.y, 1e-6f);
    EXPECT_NEAR(1.0f, corner.z, 1e-6f);
    // w stays 1 for every point, so there is no perspective division to allow for.
    EXPECT_EQ(1.0f, o[3].w);
    EXPECT_EQ(0.0f, o[2].w);
}
