// Four-by-four matrices for row vectors.
#pragma once

#include "core/base/vector.h"

namespace TS50
{
// Matrices are stored row by row and used with row vectors: a point p maps to p x M, the translation is
// the last row, and in a product A x B the transform A acts first.

// The 2D affine transform of sprites and windows: rows 0 and 1 hold the linear part in their first two
// columns, row 2 the translation (x, y, 1).
struct TMat3
{
    TVec3 rows[3];

    TMat3() { SetIdentity(); }
    TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
    {
        rows[0] = TVec3(m00, m01, m02);
        rows[1] = TVec3(m10, m11, m12);
        rows[2] = TVec3(m20, m21, m22);
    }

    TVec3& operator[](int row) { return rows[row]; }
    const TVec3& operator[](int row) const { return rows[row]; }

    void SetIdentity()
    {
        rows[0] = TVec3(1.0f, 0.0f, 0.0f);
        rows[1] = TVec3(0.0f, 1.0f, 0.0f);
        rows[2] = TVec3(0.0f, 0.0f, 1.0f);
    }

    // out = a x b. The product is formed before out is written, so out may be a or b.
    static void Multiply(TMat3& out, const TMat3& a, const TMat3& b)
    {
        TMat3 r(a[0].x * b[0].x + a[0].y * b[1].x + a[0].z * b[2].x,
                a[0].x * b[0].y + a[0].y * b[1].y + a[0].z * b[2].y,
                a[0].x * b[0].z + a[0].y * b[1].z + a[0].z * b[2].z,
                a[1].x * b[0].x + a[1].y * b[1].x + a[1].z * b[2].x,
                a[1].x * b[0].y + a[1].y * b[1].y + a[1].z * b[2].y,
                a[1].x * b[0].z + a[1].y * b[1].z + a[1].z * b[2].z,
                a[2].x * b[0].x + a[2].y * b[1].x + a[2].z * b[2].x,
                a[2].x * b[0].y + a[2].y * b[1].y + a[2].z * b[2].y,
                a[2].x * b[0].z + a[2].y * b[1].z + a[2].z * b[2].z);
        out = r;
    }

    // Only the 2x2 linear parts are multiplied; out keeps a's translation row and third column. out may be
    // a or b.
    static void MultiplyLinear(TMat3& out, const TMat3& a, const TMat3& b)
    {
        const float m00 = a[0].x * b[0].x + a[0].y * b[1].x;
        const float m01 = a[0].x * b[0].y + a[0].y * b[1].y;
        const float m10 = a[1].x * b[0].x + a[1].y * b[1].x;
        const float m11 = a[1].x * b[0].y + a[1].y * b[1].y;
        out = TMat3(m00, m01, a[0].z, m10, m11, a[1].z, a[2].x, a[2].y, a[2].z);
    }

    // The point as a row vector (x, y, 1) times the matrix.
    static TVec2 TransformPoint(const TVec2& p, const TMat3& m)
    {
        return TVec2(m[0].x * p.x + m[1].x * p.y + m[2].x, m[0].y * p.x + m[1].y * p.y + m[2].y);
    }

    // The same matrix read with column vectors.
    static TVec2 TransformPointTransposed(const TVec2& p, const TMat3& m)
    {
        return TVec2(m[0].x * p.x + m[0].y * p.y + m[0].z, m[1].x * p.x + m[1].y * p.y + m[1].z);
    }

    // Rotation by an angle in radians: (1, 0) turns towards (0, 1).
    static TMat3 Rotation(float radians)
    {
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        return TMat3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
    }

    // Rotate and Scale act on the linear part only, so a sprite turns and grows about its own position.
    void Rotate(float radians) { MultiplyLinear(*this, *this, Rotation(radians)); }

    void Scale(float sx, float sy)
    {
        rows[0].x *= sx;
        rows[0].y *= sy;
        rows[1].x *= sx;
        rows[1].y *= sy;
    }
    void Scale(float s) { Scale(s, s); }
};

// The 3D transform of cameras, models and skeletons; row 3 holds the translation.
struct TMat4
{
    TVec4 rows[4];

    TMat4() { SetIdentity(); }
    TMat4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
          float m21, float m22, float m23, float m30, float m31, float m32, float m33)
    {
        rows[0] = TVec4(m00, m01, m02, m03);
        rows[1] = TVec4(m10, m11, m12, m13);
        rows[2] = TVec4(m20, m21, m22, m23);
        rows[3] = TVec4(m30, m31, m32, m33);
    }
    TMat4(const TVec4& r0, const TVec4& r1, const TVec4& r2, const TVec4& r3)
    {
        rows[0] = r0;
        rows[1] = r1;
        rows[2] = r2;
        rows[3] = r3;
    }

    TVec4& operator[](int row) { return rows[row]; }
    const TVec4& operator[](int row) const { return rows[row]; }

    void SetIdentity()
    {
        rows[0] = TVec4(1.0f, 0.0f, 0.0f, 0.0f);
        rows[1] = TVec4(0.0f, 1.0f, 0.0f, 0.0f);
        rows[2] = TVec4(0.0f, 0.0f, 1.0f, 0.0f);
        rows[3] = TVec4(0.0f, 0.0f, 0.0f, 1.0f);
    }

    // The row vector v times m.
    static TVec4 Transform(const TVec4& v, const TMat4& m)
    {
        return m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3] * v.w;
    }

    // out = a x b, formed before out is written, so out may be a or b.
    static void Multiply(TMat4& out, const TMat4& a, const TMat4& b)
    {
        const TVec4 r0 = Transform(a[0], b);
        const TVec4 r1 = Transform(a[1], b);
        const TVec4 r2 = Transform(a[2], b);
        const TVec4 r3 = Transform(a[3], b);
        out.rows[0] = r0;
        out.rows[1] = r1;
        out.rows[2] = r2;
        out.rows[3] = r3;
    }

    // (p, 1) x m without the division by w.
    static TVec3 TransformCoord(const TVec3& p, const TMat4& m)
    {
        return TVec3(m[0].x * p.x + m[1].x * p.y + m[2].x * p.z + m[3].x,
                     m[0].y * p.x + m[1].y * p.y + m[2].y * p.z + m[3].y,
                     m[0].z * p.x + m[1].z * p.y + m[2].z * p.z + m[3].z);
    }

    // m x (p, 1) with column vectors, as model files keep their bone matrices.
    static TVec3 TransformPoint(const TMat4& m, const TVec3& p)
    {
        const TVec4 q(p, 1.0f);
        return TVec3(Dot(m[0], q), Dot(m[1], q), Dot(m[2], q));
    }

    TMat4 Transposed() const
    {
        return TMat4(rows[0].x, rows[1].x, rows[2].x, rows[3].x, rows[0].y, rows[1].y, rows[2].y, rows[3].y,
                     rows[0].z, rows[1].z, rows[2].z, rows[3].z, rows[0].w, rows[1].w, rows[2].w, rows[3].w);
    }

    TMat4& operator/=(float s)
    {
        for (TVec4& r : rows)
            r /= s;
        return *this;
    }

    float Determinant() const { return Dot(rows[0], Cross(rows[1], rows[2], rows[3])); }

    // Row i holds the cofactors of the elements of row i.
    TMat4 Cofactors() const;

    // The inverse by cofactors and determinant; a singular matrix gives the identity. out may be this matrix.
    void Inverse(TMat4& out) const;

    // Adds to the translation row; nothing is multiplied.
    void Translate(const TVec3& t)
    {
        rows[3].x += t.x;
        rows[3].y += t.y;
        rows[3].z += t.z;
    }

    // this = this x diag(sx, sy, sz, 1).
    void Scale(float sx, float sy, float sz)
    {
        for (TVec4& r : rows)
        {
            r.x *= sx;
            r.y *= sy;
            r.z *= sz;
        }
    }

    // this = this x R, the rotation about the axis as given (it is not normalised).
    void RotateAxis(const TVec3& axis, float radians);
    void RotateY(float radians) { RotateAxis(TVec3(0.0f, 1.0f, 0.0f), radians); }
    // this = this x R, where R turns a row vector by roll about z, then pitch about x, then yaw about y.
    void RotateYawPitchRoll(float yaw, float pitch, float roll);

    // Left-handed projections with depth from 0 to 1.
    static TMat4 PerspectiveFov(float zNear, float zFar, float fovY, float aspect);
    static TMat4 OrthoOffCenter(float left, float right, float bottom, float top, float zNear, float zFar);
};
// The renderer hands 4x4 matrices to the device as sixteen floats, row by row.
static_assert(sizeof(TMat3) == 36 && sizeof(TMat4) == 64, "matrices are packed rows");
} // namespace TS50
