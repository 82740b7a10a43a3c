// clickart: draws the click feedback's pictures (the player's green check mark and the pet's paw print) as
// PNG files.
//
//   clickart [assets folder]   (default "assets")
//
// Both are drawn with their registration at the centre, where the clicked point lies.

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
    bool Write(const std::string& path) const
    {
        if (WritePngFile(path, pixels.data(), w, h))
            return true;
        std::fprintf(stderr, "clickart: cannot write %s\n", path.c_str());
        return false;
    }
    int w, h;
    std::vector<uint32_t> pixels;
};

// Distance from the point to the segment (a, b).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax, vy = by - ay;
    const double t = std::fmax(0.0, std::fmin(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)));
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

// A thick green tick with a dark outline.
TPicture CheckMark()
{
    TPicture p(32, 32);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
        {
            const double cx = x + 0.5, cy = y + 0.5;
            const double d =
                std::fmin(SegmentDistance(cx, cy, 6, 17, 13, 25), SegmentDistance(cx, cy, 13, 25, 27, 7));
            if (d < 3.0)
                p.Set(x, y, 0xFF3CB843u);
            else if (d < 4.5)
                p.Set(x, y, 0xFF1E5A22u);
        }
    return p;
}

// A brown pad with four toes.
TPicture PawPrint()
{
    TPicture p(32, 32);
    const double pads[5][3] = {{16, 21, 7}, {7, 12, 3.2}, {12.5, 7, 3.2}, {19.5, 7, 3.2}, {25, 12, 3.2}};
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            for (const auto& pad : pads)
            {
                const double dx = (x + 0.5 - pad[0]) / pad[2], dy = (y + 0.5 - pad[1]) / (pad[2] * 0.85);
                if (dx * dx + dy * dy < 1.0)
                    p.Set(x, y, 0xD06B4526u);
            }
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string assets = argc > 1 ? argv[1] : "assets";
    const bool ok =
        CheckMark().Write(assets + "/ui/checkmark.png") && PawPrint().Write(assets + "/fx/pawprint.png");
    return ok ? 0 : 1;
}
