// Rotation quaternions.
#pragma once

#include "core/base/matrix.h"
#include "core/base/vector.h"

namespace TS50
{
// A rotation quaternion: x, y, z the vector part, w the scalar part. Its matrix follows the row-vector
// convention of TMat4.
struct TQuat : TVec4
{
    TQuat() = default;
    TQuat(float ax, float ay, float az, float aw) : TVec4(ax, ay, az, aw) {}
    TQuat(const TVec4& v) : TVec4(v) {}

    TQuat& operator+=(const TQuat& q)
    {
        TVec4::operator+=(q);
        return *this;
    }

    // The rotation of m's upper 3x3 block; the translation is ignored and a block that scales or shears is
    // made orthonormal first. Gives q or -q for the matrix of q.
    static TQuat FromMatrix(const TMat4& m);

    // The rotation matrix of a unit quaternion; the zero quaternion gives the identity.
    void ToMatrix(TMat4& out) const;

    // Spherical interpolation from `from` (t = 0) to `to` (t = 1) along the shorter arc; nearly equal
    // rotations are blended linearly and normalised. out may be from or to.
    static void Slerp(TQuat& out, const TQuat& from, const TQuat& to, float t);
};

inline TQuat operator*(const TQuat& q, float s)
{
    return TQuat(q.x * s, q.y * s, q.z * s, q.w * s);
}
} // namespace TS50
