// Vectors and scalar helpers in single precision.
#pragma once

#include <cmath>

namespace TS50
{
// Scalar helpers in single precision, so that math code never widens to double by accident.
inline float FloatAbs(float v)
{
    // The std overload for float is picked here, so the argument and the result stay in single
    // precision.
    return std::fabs(v);
}
inline float SinF(float radians)
{
    return std::sin(radians);
}

// Plain float vectors. They stay trivially copyable: arrays of them are vertex and key-frame data.
struct TVec2
{
    float x, y;

    // Every default-made vector starts at zero, so a fresh array of them holds zeros rather than
    // leftover memory.
    TVec2() : x(0.0f), y(0.0f) {}
    TVec2(float ax, float ay) : x(ax), y(ay) {}

    void Set(float ax, float ay)
    {
        x = ax;
        y = ay;
    }

    // There is no range check: 0 gives x and every other index, negative ones included, gives y.
    // The reference lets callers write through the index.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    TVec2& operator+=(const TVec2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    TVec2& operator-=(const TVec2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    TVec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // Divides each component; a reciprocal would round differently.
    TVec2& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    TVec2 operator-() const { return TVec2(-x, -y); }

    // Comparing squared lengths orders vectors as their lengths would, without the square root.
    float LengthSquared() const { return x * x + y * y; }
    float Length() const { return std::sqrt(LengthSquared()); }
    // A zero vector has no direction and is left as it is.
    void Normalize()
    {
        // The test is for an exact zero, which also catches a vector so short that its squares
        // underflow: components of 1e-23 square to 0 and stay unchanged. For (3, 4) the length is
        // 5 and the result (0.6, 0.8).
        const float len = Length();
        if (len != 0.0f)
            *this /= len;
    }
};

// Declared ahead because TVec3 has a constructor taking a TVec4, while TVec4 in turn is built from
// a TVec3.
struct TVec4;

struct TVec3
{
    float x, y, z;

    TVec3() : x(0.0f), y(0.0f), z(0.0f) {}
    TVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    TVec3(const TVec2& v, float az) : x(v.x), y(v.y), z(az) {}
    // Drops w.
    explicit TVec3(const TVec4& v);

    // Index 0 is x, 1 is y, and anything else falls through to z unchecked.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    TVec3& operator+=(const TVec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    TVec3& operator-=(const TVec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    TVec3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // The divisor comes by value, so v /= v.x divides all three components by the old x even
    // though x is overwritten first.
    TVec3& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // A zero component becomes negative zero, which still compares equal to zero.
    TVec3 operator-() const { return TVec3(-x, -y, -z); }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSquared()); }
    void Normalize()
    {
        // A NaN component makes the length NaN, which passes the test below and spreads to all
        // three components.
        const float len = Length();
        if (len != 0.0f)
            *this /= len;
    }
};

struct TVec4
{
    float x, y, z, w;

    TVec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    TVec4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    TVec4(const TVec3& v, float aw) : x(v.x), y(v.y), z(v.z), w(aw) {}

    // Indexes 0 to 2 are x, y and z; every other value reaches w.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    TVec4& operator+=(const TVec4& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    TVec4& operator-=(const TVec4& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    TVec4& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    TVec4& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
    TVec4 operator-() const { return TVec4(-x, -y, -z, -w); }

    // Here w counts like the other components, so Normalize scales it too and does not bring w to
    // 1.
    float LengthSquared() const { return x * x + y * y + z * z + w * w; }
    float Length() const { return std::sqrt(LengthSquared()); }
    void Normalize()
    {
        const float len = Length();
        if (len != 0.0f)
            *this /= len;
    }
};

// Vertex formats and key-frame files rely on these being packed floats.
static_assert(sizeof(TVec2) == 8 && sizeof(TVec3) == 12 && sizeof(TVec4) == 16, "vectors are packed floats");

// Defined only here because reading v's members needs the complete TVec4; inline lets many source
// files include the definition.
inline TVec3::TVec3(const TVec4& v) : x(v.x), y(v.y), z(v.z) {}

inline TVec2 operator+(const TVec2& a, const TVec2& b)
{
    return TVec2(a.x + b.x, a.y + b.y);
}
inline TVec2 operator-(const TVec2& a, const TVec2& b)
{
    return TVec2(a.x - b.x, a.y - b.y);
}
inline TVec2 operator*(const TVec2& v, float s)
{
    return TVec2(v.x * s, v.y * s);
}
inline TVec2 operator*(float s, const TVec2& v)
{
    return TVec2(v.x * s, v.y * s);
}
inline TVec2 operator/(const TVec2& v, float s)
{
    return TVec2(v.x / s, v.y / s);
}
inline bool operator==(const TVec2& a, const TVec2& b)
{
    // Exact comparison with no tolerance: values that differ only by rounding are unequal, 0
    // equals -0, and a vector holding NaN does not equal even itself.
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const TVec2& a, const TVec2& b)
{
    return !(a == b);
}
inline float Dot(const TVec2& a, const TVec2& b)
{
    return a.x * b.x + a.y * b.y;
}

inline TVec3 operator+(const TVec3& a, const TVec3& b)
{
    return TVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline TVec3 operator-(const TVec3& a, const TVec3& b)
{
    return TVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline TVec3 operator*(const TVec3& v, float s)
{
    return TVec3(v.x * s, v.y * s, v.z * s);
}
inline TVec3 operator*(float s, const TVec3& v)
{
    return TVec3(v.x * s, v.y * s, v.z * s);
}
inline TVec3 operator/(const TVec3& v, float s)
{
    // Divides each component as the member operator does, so both forms round alike.
    return TVec3(v.x / s, v.y / s, v.z / s);
}
inline bool operator==(const TVec3& a, const TVec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const TVec3& a, const TVec3& b)
{
    return !(a == b);
}
inline float Dot(const TVec3& a, const TVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline TVec3 Cross(const TVec3& a, const TVec3& b)
{
    // The result is orthogonal to both inputs: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1). Swapping
    // the arguments flips the sign, and parallel or zero inputs give zero.
    return TVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline TVec4 operator+(const TVec4& a, const TVec4& b)
{
    return TVec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline TVec4 operator-(const TVec4& a, const TVec4& b)
{
    return TVec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline TVec4 operator*(const TVec4& v, float s)
{
    return TVec4(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline TVec4 operator*(float s, const TVec4& v)
{
    return TVec4(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline TVec4 operator/(const TVec4& v, float s)
{
    return TVec4(v.x / s, v.y / s, v.z / s, v.w / s);
}
inline bool operator==(const TVec4& a, const TVec4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const TVec4& a, const TVec4& b)
{
    return !(a == b);
}
inline float Dot(const TVec4& a, const TVec4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// The four-dimensional cross product: the vector orthogonal to a, b and c, whose dot product with a fourth
// row is the 4x4 determinant. Each 3x3 determinant is taken over three columns of the rows a, b, c.
inline TVec4 Cross(const TVec4& a, const TVec4& b, const TVec4& c)
{
    // Each column gathers one component from all three rows. Working on columns is valid because a
    // determinant is unchanged by transposing.
    const TVec3 colX(a.x, b.x, c.x);
    const TVec3 colY(a.y, b.y, c.y);
    const TVec3 colZ(a.z, b.z, c.z);
    const TVec3 colW(a.w, b.w, c.w);
    // A dot product with a cross product is the 3x3 determinant of the three vectors. Each name
    // lists the columns kept; the missing letter is the result component it feeds.
    const float yzw = Dot(colY, Cross(colZ, colW));
    const float xzw = Dot(colX, Cross(colZ, colW));
    const float xyw = Dot(colX, Cross(colY, colW));
    const float xyz = Dot(colX, Cross(colY, colZ));
    // The signs alternate as in an expansion along a top row, so the fourth row belongs above a, b
    // and c; placed below them, the determinant has the opposite sign. With the x, y and z unit
    // vectors as input, only xyz is 1 and the result is (0, 0, 0, -1). Linearly dependent inputs
    // give zero, apart from rounding.
    return TVec4(yzw, -xzw, xyw, -xyz);
}
} // namespace TS50
