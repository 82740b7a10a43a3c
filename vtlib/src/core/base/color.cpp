// Colours: four floats, and the packed 32-bit form.
#include "core/base/color.h"

#include <cmath>

namespace TS50
{
namespace
{
// The float-to-integer step of packing. The cut toward zero of an in-range value is the plain conversion;
// a NaN or a value beyond the 32-bit range, where the plain conversion is undefined, packs as 0 or as the
// nearest representable value, so a damaged colour never traps.
uint32_t ScaleComponent(float v)
{
    const float scaled = v * 255.0f;
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 2147483647.0f)
        return 0x7FFFFFFFu;
    if (scaled <= -2147483648.0f)
        return 0x80000000u;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

float HueChannel(float p, float q, float t)
{
    if (t < 1.0f / 6.0f)
        return p + (q - p) * 6.0f * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3.0f)
        return p + (q - p) * 6.0f * (2.0f / 3.0f - t);
    return p;
}

float WrapHue(float t)
{
    if (t < 0.0f)
        return t + 1.0f;
    if (t > 1.0f)
        return t - 1.0f;
    return t;
}
} // namespace

void TColor::SetBytes(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    r = static_cast<float>(red / 255.0);
    g = static_cast<float>(green / 255.0);
    b = static_cast<float>(blue / 255.0);
    a = static_cast<float>(alpha / 255.0);
}

TColor32 TColor::ToARGB() const
{
    TColor32 c;
    c.Set(ScaleComponent(a) << 24 | ScaleComponent(r) << 16 | ScaleComponent(g) << 8 | ScaleComponent(b));
    return c;
}

TColor& TColor::FromColor32(TColor32 packed)
{
    SetBytes(packed.GetRed(), packed.GetGreen(), packed.GetBlue(), packed.GetAlpha());
    return *this;
}

TColor& TColor::FromHSL(float hue, float saturation, float lightness, float alpha)
{
    const float q =
        lightness < 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    r = HueChannel(p, q, WrapHue(hue + 1.0f / 3.0f));
    g = HueChannel(p, q, WrapHue(hue));
    b = HueChannel(p, q, WrapHue(hue - 1.0f / 3.0f));
    a = alpha;
    return *this;
}
} // namespace TS50
