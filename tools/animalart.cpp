// animalart: draws the animals' world pictures (the pet's and wild animals' meters, the target ring, the
// befriended heart) as PNG files.
//
//   animalart [assets folder]   (default "assets")
//
// The meter bars are white so that the game tints them by the happiness band; the bar is scaled from its
// left edge, so it is drawn from its top-left corner.

#include "common/pngsheet.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
struct TPicture
{
    TPicture(int width, int height) : w(width), h(height), pixels(size_t(width) * size_t(height), 0u) {}
    void Set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            pixels[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    void Fill(int x0, int y0, int x1, int y1, uint32_t c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, c);
    }
    bool Write(const std::string& path) const
    {
        if (WritePngFile(path, pixels.data(), w, h))
            return true;
        std::fprintf(stderr, "animalart: cannot write %s\n", path.c_str());
        return false;
    }
    int w, h;
    std::vector<uint32_t> pixels;
};

constexpr uint32_t kFrame = 0xFF3A2A1Cu;
constexpr uint32_t kBack = 0xC0201810u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A dark rounded frame with a sunken slot: the bar sits at (8, 3) and the lines at (27, 6) for the pet's
// meter, at (3, 7) and (2, 6) for the wild one.
TPicture MeterBase(int w, int h)
{
    TPicture p(w, h);
    p.Fill(1, 0, w - 1, h, kFrame);
    p.Fill(0, 1, w, h - 1, kFrame);
    p.Fill(2, 2, w - 2, h - 2, kBack);
    return p;
}

TPicture Bar(int w, int h)
{
    TPicture p(w, h);
    p.Fill(0, 0, w, h, kWhite);
    for (int x = 0; x < w; ++x)
        p.Set(x, 0, 0xFFE8F4E8u);
    return p;
}

// Thin notches every fifth of the bar.
TPicture Lines(int w, int h)
{
    TPicture p(w, h);
    for (int i = 1; i < 5; ++i)
        for (int y = 0; y < h; ++y)
            p.Set(i * w / 5, y, 0x80000000u);
    return p;
}

// A yellow ring on the ground, seen from above at a slant.
TPicture Target()
{
    TPicture p(64, 32);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
        {
            const double dx = (x + 0.5 - 32.0) / 30.0, dy = (y + 0.5 - 16.0) / 14.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r > 0.78 && r < 1.0)
                p.Set(x, y, 0xE0F8D030u);
            else if (r > 0.72 && r <= 0.78)
                p.Set(x, y, 0xA0805010u);
        }
    return p;
}

// A pink heart with a dark edge.
TPicture Heart()
{
    TPicture p(24, 22);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
        {
            const double u = (x + 0.5 - 12.0) / 10.0, v = -(y + 0.5 - 10.0) / 10.0;
            const double f = std::pow(u * u + v * v - 1.0, 3.0) - u * u * v * v * v;
            if (f < -0.02)
                p.Set(x, y, 0xFFF06090u);
            else if (f < 0.04)
                p.Set(x, y, 0xFF702038u);
        }
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string assets = argc > 1 ? argv[1] : "assets";
    const std::string ui = assets + "/ui/";
    const bool ok = MeterBase(64, 12).Write(ui + "pet_meter_base.png") &&
                    MeterBase(40, 14).Write(ui + "wildpet_meter_base.png") &&
                    Bar(34, 6).Write(ui + "wildpet_meter_bar.png") &&
                    Lines(36, 8).Write(ui + "wildpet_meter_lines.png") && Target().Write(ui + "target.png") &&
                    Heart().Write(ui + "befriended.png");
    return ok ? 0 : 1;
}
