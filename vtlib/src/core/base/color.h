// Colours: four floats, and the packed 32-bit form.
#pragma once

#include <cstdint>

namespace TS50
{
// A colour packed in one word: alpha in bits 24 to 31, then red, green and blue. Texture pixels and vertex
// colours use this form, so it stays exactly one 32-bit word.
struct TColor32
{
    uint32_t argb;

    TColor32() : argb(0) {}
    // Only the low byte of each argument is used.
    TColor32(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
        : argb((a & 0xFFu) << 24 | (r & 0xFFu) << 16 | (g & 0xFFu) << 8 | (b & 0xFFu))
    {
    }

    void Set(uint32_t word) { argb = word; }

    uint32_t GetAlpha() const { return argb >> 24; }
    uint32_t GetRed() const { return (argb >> 16) & 0xFFu; }
    uint32_t GetGreen() const { return (argb >> 8) & 0xFFu; }
    uint32_t GetBlue() const { return argb & 0xFFu; }

    void SetAlpha(uint32_t a) { SetChannel(24, a); }
    void SetRed(uint32_t r) { SetChannel(16, r); }
    void SetGreen(uint32_t g) { SetChannel(8, g); }
    void SetBlue(uint32_t b) { SetChannel(0, b); }

private:
    void SetChannel(int shift, uint32_t value)
    {
        argb = (argb & ~(0xFFu << shift)) | (value & 0xFFu) << shift;
    }
};

static_assert(sizeof(TColor32) == 4, "TColor32 is one packed pixel word");

inline bool operator==(const TColor32& a, const TColor32& b)
{
    return a.argb == b.argb;
}
inline bool operator!=(const TColor32& a, const TColor32& b)
{
    return a.argb != b.argb;
}

// A colour of four floats, each meant to lie in 0 to 1.
struct TColor
{
    float r, g, b, a;

    TColor() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    TColor(float ar, float ag, float ab, float aa) : r(ar), g(ag), b(ab), a(aa) {}

    // Each byte value divided by 255.
    void SetBytes(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);

    // Each component times 255, cut toward zero. Components are not clamped: one outside 0 to 1 spills into
    // its neighbour's bits, so callers keep them in range.
    TColor32 ToARGB() const;

    // The channels of a packed word, each divided by 255. FromARGB is the same operation under the name the
    // model and file code use.
    TColor& FromColor32(TColor32 packed);
    TColor& FromARGB(TColor32 packed) { return FromColor32(packed); }

    // Hue, saturation and lightness in 0 to 1 to red, green and blue; alpha is copied.
    TColor& FromHSL(float hue, float saturation, float lightness, float alpha);
};

// Exact comparison of the four floats: a NaN component is never equal, 0 and -0 are.
inline bool operator==(const TColor& x, const TColor& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator!=(const TColor& x, const TColor& y)
{
    return !(x == y);
}
} // namespace TS50
