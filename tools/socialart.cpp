// socialart: draws the backdrop of the social pages and of the player's picture for the social network
// ("facebook_background", 400 x 300: a sky over rolling green hills, a sun and a few thistle heads) and
// writes it as a PNG file.
//
//   socialart [output folder]   (default "assets/facebook/game")
//
// The picture is drawn from a few shapes so it can be remade at any time with the same result.

#include "common/pngsheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
struct TColour
{
    float r, g, b;
};

TColour Mix(const TColour& a, const TColour& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint32_t Pack(const TColour& c)
{
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    return 0xFF000000u | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

// The height of a hill line at x: a sum of two slow waves.
float Hill(float x, float base, float a, float f, float phase)
{
    return base + a * std::sin(x * f + phase) + a * 0.4f * std::sin(x * f * 2.7f + phase * 1.3f);
}
} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "assets/facebook/game";
    const int w = 400, h = 300;
    std::vector<uint32_t> pixels(size_t(w * h));
    const TColour skyTop{120, 170, 220}, skyLow{235, 225, 190};
    const TColour farHill{120, 160, 90}, nearHill{80, 130, 60}, sun{255, 236, 160};
    const TColour thistle{170, 90, 170}, stem{60, 100, 50};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float fx = float(x), fy = float(y);
            TColour c = Mix(skyTop, skyLow, fy / 200.0f);
            const float sunDistance = std::hypot(fx - 310.0f, fy - 70.0f);
            if (sunDistance < 30.0f)
                c = Mix(sun, c, std::max(0.0f, sunDistance - 28.0f) / 2.0f);
            else if (sunDistance < 60.0f)
                c = Mix(c, sun, (60.0f - sunDistance) / 90.0f);
            if (fy > Hill(fx, 190.0f, 14.0f, 0.018f, 0.5f))
                c = Mix(farHill, nearHill, (fy - 180.0f) / 160.0f);
            if (fy > Hill(fx, 235.0f, 10.0f, 0.025f, 2.0f))
                c = Mix(nearHill, TColour{60, 100, 45}, (fy - 230.0f) / 70.0f);
            pixels[size_t(y * w + x)] = Pack(c);
        }
    // Thistles along the front hill: a stem and a round purple head.
    for (int i = 0; i < 7; ++i)
    {
        const int x0 = 30 + i * 55 + (i % 2) * 12;
        const int top = 228 - (i % 3) * 10;
        for (int y = top; y < h; ++y)
            for (int x = x0 - 1; x <= x0 + 1; ++x)
                pixels[size_t(y * w + x)] = Pack(stem);
        for (int y = top - 8; y <= top + 8; ++y)
            for (int x = x0 - 8; x <= x0 + 8; ++x)
                if (std::hypot(float(x - x0), float(y - top)) <= 7.5f && x >= 0 && x < w && y >= 0)
                    pixels[size_t(y * w + x)] =
                        Pack(Mix(thistle, TColour{220, 150, 220}, float(top - y + 8) / 24.0f));
    }
    return TS50::WritePngFile(folder + "/facebook_background.png", pixels.data(), w, h) ? 0 : 1;
}
