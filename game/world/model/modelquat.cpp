// The quaternion toolkit of the game's model code.
#include "world/model/modelquat.h"

#include <algorithm>
#include <cmath>

using namespace TS50;

// Multiplies, converts and blends rotations for the bones. QuatToMatrix and MatrixToQuat share one
// transposed layout, so their signs must change together. The product and the blend are gathered
// in a local before being stored, which lets the output alias an input.
TVec4& QuatMultiply(TVec4& out, const TVec4& a, const TVec4& b)
{
    const TVec4 r(
        a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
        a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
    out = r;
    return out;
}

void QuatToMatrix(const TVec4& q, TMat4& m)
{
    const float xx = 2.0f * q.x * q.x, yy = 2.0f * q.y * q.y, zz = 2.0f * q.z * q.z;
    const float xy = 2.0f * q.x * q.y, xz = 2.0f * q.x * q.z, yz = 2.0f * q.y * q.z;
    const float wx = 2.0f * q.w * q.x, wy = 2.0f * q.w * q.y, wz = 2.0f * q.w * q.z;
    // A quarter turn about z, (0, 0, 0.7071, 0.7071), gives zz = wz = 1, hence row 0 = (0, 1, 0,
    // 0) and row 1 = (-1, 0, 0, 0).
    m[0] = TVec4(1.0f - yy - zz, xy + wz, xz - wy, 0.0f);
    m[1] = TVec4(xy - wz, 1.0f - xx - zz, yz + wx, 0.0f);
    m[2] = TVec4(xz + wy, yz - wx, 1.0f - xx - yy, 0.0f);
    m[3] = TVec4(0.0f, 0.0f, 0.0f, 1.0f);
}

void MatrixToQuat(const TMat4& m, TVec4& q)
{
    // For a rotation the trace is 4 * w * w - 1. When it is not positive, the largest diagonal
    // element picks the component to solve first, which keeps the divisor away from zero: a half
    // turn about x has the diagonal (1, -1, -1) and yields x = 1, w = 0.
    const float t = m[0][0] + m[1][1] + m[2][2];
    if (t > 0.0f)
    {
        const float s = std::sqrt(t + 1.0f);
        q.w = s / 2.0f;
        const float f = 1.0f / (4.0f * q.w);
        q.x = (m[1][2] - m[2][1]) * f;
        q.y = (m[2][0] - m[0][2]) * f;
        q.z = (m[0][1] - m[1][0]) * f;
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        const float s = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f);
        q.x = s / 2.0f;
        const float f = 1.0f / (4.0f * q.x);
        q.w = (m[1][2] - m[2][1]) * f;
        q.y = (m[1][0] + m[0][1]) * f;
        q.z = (m[2][0] + m[0][2]) * f;
    }
    else if (m[1][1] > m[2][2])
    {
        const float s = std::sqrt(m[1][1] - m[0][0] - m[2][2] + 1.0f);
        q.y = s / 2.0f;
        const float f = 1.0f / (4.0f * q.y);
        q.w = (m[2][0] - m[0][2]) * f;
        q.x = (m[1][0] + m[0][1]) * f;
        q.z = (m[2][1] + m[1][2]) * f;
    }
    else
    {
        const float s = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f);
        q.z = s / 2.0f;
        const float f = 1.0f / (4.0f * q.z);
        q.w = (m[0][1] - m[1][0]) * f;
        q.x = (m[2][0] + m[0][2]) * f;
        q.y = (m[2][1] + m[1][2]) * f;
    }
}

TVec4& QuatSlerp(TVec4& out, const TVec4& a, const TVec4& b, float t)
{
    // Rounding can push the dot product just past 1, where acos has no result.
    const float d = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w, -1.0f, 1.0f);
    const float c = std::fabs(d);
    float k0 = 1.0f - t, k1 = t;
    // At c = 1 sin(theta) is zero, so the linear weights stand.
    if (c < 1.0f)
    {
        const float theta = std::acos(c);
        const float s = std::sin(theta);
        k0 = std::sin((1.0f - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    }
    // b and -b are the same rotation; negating the weight takes the shorter arc, so t = 1 may give
    // -b.
    if (d < 0.0f)
        k1 = -k1;
    const TVec4 r(k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w);
    out = r;
    return out;
}
