// Rotation quaternions.
#include "core/base/quaternion.h"

#include <algorithm>
#include <cmath>

namespace TS50
{
// Converts between rotation matrices and quaternions and interpolates between two rotations.
// FromMatrix works on a copy, repairs its axes when the determinant is off, and then solves for
// the largest component first; ToMatrix is its counterpart with the same sign convention. Slerp
// works on the four components directly and needs no matrix.
TQuat TQuat::FromMatrix(const TMat4& source)
{
    TMat4 m(source);
    // With these cleared, the translation row drops out of the determinant below.
    m[0].w = 0.0f;
    m[1].w = 0.0f;
    m[2].w = 0.0f;

    if (FloatAbs(m.Determinant() - 1.0f) > 0.01f)
    {
        TVec3 x(m[0]);
        x.Normalize();
        // Row 0 keeps its direction, row 1 is straightened against it, and row 2 is replaced by
        // their cross product.
        TVec3 z = Cross(x, TVec3(m[1]));
        z.Normalize();
        const TVec3 y = Cross(z, x);
        m[0] = TVec4(x, 0.0f);
        m[1] = TVec4(y, 0.0f);
        m[2] = TVec4(z, 0.0f);
    }

    const float m00 = m[0].x, m01 = m[0].y, m02 = m[0].z;
    const float m10 = m[1].x, m11 = m[1].y, m12 = m[1].z;
    const float m20 = m[2].x, m21 = m[2].y, m22 = m[2].z;
    const float trace = m00 + m11 + m22;
    TQuat q;
    // Each branch divides by four times the component it finds first, so choosing a large one
    // keeps s away from zero. A half turn about x, diagonal (1, -1, -1), has trace -1 and takes
    // the next branch with s = 4, x = 1.
    if (trace > 0.0f)
    {
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        q.w = s / 4.0f;
        q.x = (m12 - m21) / s;
        q.y = (m20 - m02) / s;
        q.z = (m01 - m10) / s;
    }
    else if (m00 > m11 && m00 > m22)
    {
        const float s = 2.0f * std::sqrt(m00 + 1.0f - m11 - m22);
        q.x = s / 4.0f;
        q.w = (m12 - m21) / s;
        q.y = (m10 + m01) / s;
        q.z = (m20 + m02) / s;
    }
    else if (m11 > m22)
    {
        const float s = 2.0f * std::sqrt(m11 + 1.0f - m00 - m22);
        q.y = s / 4.0f;
        q.w = (m20 - m02) / s;
        q.x = (m10 + m01) / s;
        q.z = (m21 + m12) / s;
    }
    else
    {
        const float s = 2.0f * std::sqrt(m22 + 1.0f - m00 - m11);
        q.z = s / 4.0f;
        q.w = (m01 - m10) / s;
        q.x = (m20 + m02) / s;
        q.y = (m21 + m12) / s;
    }
    return q;
}

void TQuat::ToMatrix(TMat4& out) const
{
    out = TMat4(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * w * z, 2.0f * x * z - 2.0f * w * y,
                0.0f, 2.0f * x * y - 2.0f * w * z, 1.0f - 2.0f * x * x - 2.0f * z * z,
                2.0f * y * z + 2.0f * w * x, 0.0f, 2.0f * x * z + 2.0f * w * y, 2.0f * y * z - 2.0f * w * x,
                1.0f - 2.0f * x * x - 2.0f * y * y, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void TQuat::Slerp(TQuat& out, const TQuat& from, const TQuat& to, float t)
{
    const float c = std::min(1.0f, std::max(-1.0f, Dot(from, to)));
    // Negating a quaternion leaves its rotation unchanged, so a negative dot product flips `to`
    // and the shorter arc is taken.
    const float sign = c < 0.0f ? -1.0f : 1.0f;
    const float m = FloatAbs(c);
    // Close to 1 the sine of the angle nears zero and the division would lose precision. For c =
    // -0.5 and t = 0.5, theta is 60 degrees, k0 about 0.577 and k1 about -0.577.
    if (m < 0.99f)
    {
        const float theta = std::acos(m);
        const float sinTheta = SinF(theta);
        const float k0 = SinF((1.0f - t) * theta) / sinTheta;
        const float k1 = sign * SinF(t * theta) / sinTheta;
        out = TQuat(from * k0 + to * k1);
    }
    else
    {
        TVec4 blend = from * (1.0f - t) + to * (t * sign);
        blend.Normalize();
        out = TQuat(blend);
    }
}
} // namespace TS50
