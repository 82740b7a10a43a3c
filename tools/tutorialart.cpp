// tutorialart: draws the tutorial tip bubble's pictures (its top, stretched middle and pointed bottom) as PNG
// files.
//
//   tutorialart [assets folder]   (default "assets")
//
// The bubble is 220 pixels wide, pale yellow with a green rim; the bottom piece ends in a point at its
// bottom centre, which the game puts on the tip's text position.

#include "common/pngsheet.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
constexpr int kWidth = 220;
constexpr int kRadius = 14;
constexpr uint32_t kFill = 0xF8FFF6C8u;
constexpr uint32_t kRim = 0xFF3E7A3Au;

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
        std::fprintf(stderr, "tutorialart: cannot write %s\n", path.c_str());
        return false;
    }
    int w, h;
    std::vector<uint32_t> pixels;
};

// Inside the body whose rounded corners lie at the top (top piece) or the bottom (bottom piece).
bool Inside(int x, int y, int h, bool top)
{
    const bool cornerRow = top ? y < kRadius : y > h - 1 - kRadius;
    if (!cornerRow)
        return x >= 0 && x < kWidth && y >= 0 && y < h;
    const int cy = top ? kRadius : h - 1 - kRadius;
    const int cx = x < kRadius ? kRadius : (x > kWidth - 1 - kRadius ? kWidth - 1 - kRadius : x);
    return std::hypot(x - cx, y - cy) <= kRadius;
}

void FillBody(TPicture& p, int height, bool top)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            if (!Inside(x, y, height, top))
                continue;
            const bool rim = !Inside(x - 3, y, height, top) || !Inside(x + 3, y, height, top) ||
                             !Inside(x, top ? y - 3 : y + 3, height, top);
            p.Set(x, y, rim ? kRim : kFill);
        }
}

TPicture Top()
{
    TPicture p(kWidth, 18);
    FillBody(p, p.h, true);
    return p;
}

TPicture Middle()
{
    TPicture p(kWidth, 8);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            p.Set(x, y, x < 3 || x > p.w - 4 ? kRim : kFill);
    return p;
}

// The rounded underside 18 pixels high and a point below it narrowing to the bottom centre.
TPicture Bottom()
{
    TPicture p(kWidth, 34);
    const int body = 18;
    FillBody(p, body, false);
    const double centre = kWidth / 2.0;
    for (int y = body - 5; y < p.h; ++y)
    {
        const double t = double(y - (body - 5)) / double(p.h - 1 - (body - 5));
        const double half = 16.0 * (1.0 - t) + 0.5;
        for (int x = int(std::floor(centre - half)); x <= int(std::ceil(centre + half)); ++x)
        {
            const double d = std::fabs(x + 0.5 - centre);
            const bool rim = half - d < 3.0 || y == p.h - 1;
            if (y < body - 3 && !rim)
                continue;
            p.Set(x, y, rim ? kRim : kFill);
        }
    }
    for (int y = body - 5; y < body; ++y)
        for (int x = int(centre) - 12; x < int(centre) + 12; ++x)
            p.Set(x, y, kFill);
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string root = argc > 1 ? argv[1] : "assets";
    bool ok = Top().Write(root + "/ui/tutorial_top.png");
    ok = Middle().Write(root + "/ui/tutorial_middle.png") && ok;
    ok = Bottom().Write(root + "/ui/tutorial_bottom.png") && ok;
    return ok ? 0 : 1;
}
