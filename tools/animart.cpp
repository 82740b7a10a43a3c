// animart: draws the sample content's animation sheets (a waving flag and a twinkling sparkle) and writes
// them as PNG files beside their definitions.
//
//   animart [output folder]      (default "assets/anims")
//
// The frames are computed from a few curves, so the sheets can be remade at any time with the same result.

#include "common/pngsheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
struct TColour
{
    double r, g, b, a;
};

class TSheet
{
public:
    TSheet(int w, int h) : m_w(w), m_h(h), m_pixels(size_t(w) * size_t(h), 0) {}

    // Paints c over what is there with coverage (0 to 1) times its alpha.
    void Blend(int x, int y, const TColour& c, double coverage)
    {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h || coverage <= 0.0)
            return;
        uint32_t& p = m_pixels[size_t(y) * size_t(m_w) + size_t(x)];
        const double a = std::min(1.0, coverage) * c.a;
        const double da = double(p >> 24) / 255.0;
        const double oa = a + da * (1.0 - a);
        auto channel = [&](int shift, double value)
        {
            const double d = double((p >> shift) & 0xFF) / 255.0;
            return oa > 0.0 ? (value * a + d * da * (1.0 - a)) / oa : 0.0;
        };
        const double r = channel(16, c.r), g = channel(8, c.g), b = channel(0, c.b);
        auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        p = byte(oa) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
    }
    bool Write(const std::string& path) const
    {
        return WritePngFileReported(path, m_pixels.data(), m_w, m_h);
    }

private:
    int m_w, m_h;
    std::vector<uint32_t> m_pixels;
};

// Eight frames of 48 x 40 in a 4 x 2 grid: a pole on the left, a green banner with a purple thistle head
// rippling in the wind. The pole's foot (2, 39) is each frame's registration point.
void DrawFlag(TSheet& sheet)
{
    const TColour pole{0.45, 0.32, 0.2, 1.0}, cloth{0.3, 0.62, 0.3, 1.0}, thistle{0.55, 0.3, 0.65, 1.0};
    for (int f = 0; f < 8; ++f)
    {
        const int ox = (f % 4) * 48, oy = (f / 4) * 40;
        for (int y = 0; y < 40; ++y)
            for (int x = 1; x < 4; ++x)
                sheet.Blend(ox + x, oy + y, pole, 1.0);
        const double phase = f * 2.0 * M_PI / 8.0;
        for (int x = 4; x < 46; ++x)
        {
            const double along = double(x - 4) / 42.0;
            const double lift = std::sin(along * 2.5 * M_PI - phase) * 3.5 * along;
            const double top = 3.0 + lift, bottom = 23.0 + lift;
            const double shade = 0.85 + 0.15 * std::cos(along * 2.5 * M_PI - phase);
            const TColour lit{cloth.r * shade, cloth.g * shade, cloth.b * shade, 1.0};
            for (int y = 0; y < 30; ++y)
            {
                const double cover = std::min(y + 1.0 - top, bottom - y);
                sheet.Blend(ox + x, oy + y, lit, std::clamp(cover, 0.0, 1.0));
                // The thistle: a disc two thirds along, riding the ripple.
                const double dx = x - 27.0, dy = y - (13.0 + lift);
                sheet.Blend(ox + x, oy + y, thistle, std::clamp(4.5 - std::hypot(dx, dy), 0.0, 1.0));
            }
        }
    }
}

// Six frames of 24 x 24 in a row: a four-pointed star that swells and fades; registration at its centre.
void DrawSparkle(TSheet& sheet)
{
    for (int f = 0; f < 6; ++f)
    {
        const double t = std::sin((f + 0.5) * M_PI / 6.0);
        const double radius = 4.0 + 7.0 * t;
        const TColour gold{1.0, 0.9, 0.45, 0.5 + 0.5 * t};
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
            {
                const double dx = std::fabs(x + 0.5 - 12.0), dy = std::fabs(y + 0.5 - 12.0);
                // A star: |dx|^0.5 + |dy|^0.5 below the radius's root.
                const double star = std::sqrt(radius) - (std::sqrt(dx) + std::sqrt(dy));
                sheet.Blend(f * 24 + x, y, gold, star * 1.5);
                const double glow = 1.0 - std::hypot(dx, dy) / (radius * 0.6);
                sheet.Blend(f * 24 + x, y, TColour{1.0, 1.0, 0.9, 0.6 * t}, glow);
            }
    }
}
} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "assets/anims";
    TSheet flag(192, 80), sparkle(144, 24);
    DrawFlag(flag);
    DrawSparkle(sparkle);
    const bool ok = flag.Write(folder + "/flag.png") && sparkle.Write(folder + "/sparkle.png");
    return ok ? 0 : 1;
}
