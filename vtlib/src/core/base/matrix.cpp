// Four-by-four matrices for row vectors.
#include "core/base/matrix.h"

namespace TS50
{
// Inverts 4x4 matrices, appends rotations to a transform and builds projections. Inverse takes its
// rows from Cofactors, where the sign alternates from row to row. Both rotations pass their matrix
// to Multiply as the right factor, so they act after the existing transform and turn its
// translation too.
TMat4 TMat4::Cofactors() const
{
    return TMat4(Cross(rows[1], rows[2], rows[3]), -Cross(rows[0], rows[2], rows[3]),
                 Cross(rows[0], rows[1], rows[3]), -Cross(rows[0], rows[1], rows[2]));
}

void TMat4::Inverse(TMat4& out) const
{
    // Work from a copy: out is reset to the identity first and may be this matrix.
    const TMat4 m(*this);
    out.SetIdentity();
    TMat4 c = m.Cofactors();
    const float d = Dot(c[0], m[0]);
    if (d != 0.0f)
    {
        // Each row of m dotted with its own cofactors gives d, so the transposed cofactors over d
        // are the inverse. A d of exactly zero keeps the identity set above.
        out = c.Transposed();
        out /= d;
    }
}

void TMat4::RotateAxis(const TVec3& axis, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    // A quarter turn about y has c = 0, s = 1, t = 1: row 0 becomes (0, 0, -1), so x turns to -z.
    const TMat4 r(c + x * x * t, x * y * t + z * s, x * z * t - y * s, 0.0f, //
                  x * y * t - z * s, c + y * y * t, y * z * t + x * s, 0.0f, //
                  x * z * t + y * s, y * z * t - x * s, c + z * z * t, 0.0f, //
                  0.0f, 0.0f, 0.0f, 1.0f);
    Multiply(*this, *this, r);
}

void TMat4::RotateYawPitchRoll(float yaw, float pitch, float roll)
{
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cr = std::cos(roll), sr = std::sin(roll);
    const TMat4 r(cy * cr + sy * sp * sr, sr * cp, cy * sp * sr - sy * cr, 0.0f, //
                  sy * sp * cr - cy * sr, cr * cp, sy * sr + cy * sp * cr, 0.0f, //
                  sy * cp, -sp, cy * cp, 0.0f,                                   //
                  0.0f, 0.0f, 0.0f, 1.0f);
    Multiply(*this, *this, r);
}

TMat4 TMat4::PerspectiveFov(float zNear, float zFar, float fovY, float aspect)
{
    const float k = std::cos(fovY / 2.0f) / std::sin(fovY / 2.0f);
    TMat4 m(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    m[0].x = k / aspect;
    m[1].y = k;
    m[2].z = zFar / (zFar - zNear);
    // Puts the view depth into w for the later division: with near 1 and far 101, z = 1 gives
    // depth 0 and z = 101 gives 101 / 101 = 1.
    m[2].w = 1.0f;
    m[3].z = -zNear * zFar / (zFar - zNear);
    return m;
}

TMat4 TMat4::OrthoOffCenter(float left, float right, float bottom, float top, float zNear, float zFar)
{
    TMat4 m(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    m[0].x = 2.0f / (right - left);
    m[1].y = 2.0f / (top - bottom);
    m[2].z = 1.0f / (zFar - zNear);
    // Left 0 and right 800 give scale 0.0025 and offset -1, so x = 800 lands on 1.
    m[3].x = (left + right) / (left - right);
    m[3].y = (top + bottom) / (bottom - top);
    m[3].z = zNear / (zNear - zFar);
    m[3].w = 1.0f;
    return m;
}
} // namespace TS50
