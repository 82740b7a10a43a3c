// artgen: draws the sample content's pictures of what stands on the ground (the town's shop and
// the portals both ways, the apple tree with its leaf crown, the lumps' mounds) and their shadows, and writes them as PNG files.
//
//   artgen [assets folder]   (default "assets"; pictures go to its "buildings", "trees" and
//                             "terrain/lumps" subfolders)
//
// Shapes are given in the picture's pixels and drawn with 4 x 4 samples a pixel, so the pictures can be
// remade at any time with the same result.

#include "common/pngsheet.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
struct TColour
{
    int r, g, b, a;
};

// A test of a point of the picture and the colour it paints (later shapes paint over earlier ones).
struct TShape
{
    std::function<bool(double, double)> inside;
    TColour colour;
};
using TDrawing = std::vector<TShape>;

TShape Box(double x0, double y0, double x1, double y1, TColour c)
{
    return {[=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, c};
}
TShape Ellipse(double cx, double cy, double rx, double ry, TColour c)
{
    return {[=](double x, double y) { return std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2) <= 1.0; }, c};
}
TShape Triangle(double x0, double y0, double x1, double y1, double x2, double y2, TColour c)
{
    return {[=](double x, double y) {
                const double d1 = (x - x1) * (y0 - y1) - (x0 - x1) * (y - y1);
                const double d2 = (x - x2) * (y1 - y2) - (x1 - x2) * (y - y2);
                const double d3 = (x - x0) * (y2 - y0) - (x2 - x0) * (y - y0);
                const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
                const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
                return !(negative && positive);
            },
            c};
}

bool Draw(const TDrawing& shapes, int w, int h, const std::string& path)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    constexpr int kSamples = 4;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
        {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                {
                    const double x = px + (sx + 0.5) / kSamples, y = py + (sy + 0.5) / kSamples;
                    const TColour* paint = nullptr;
                    for (const TShape& shape : shapes)
                        if (shape.inside(x, y))
                            paint = &shape.colour;
                    if (!paint)
                        continue;
                    const double alpha = paint->a / 255.0;
                    r += paint->r * alpha;
                    g += paint->g * alpha;
                    b += paint->b * alpha;
                    a += alpha;
                }
            if (a <= 0)
                continue;
            const int n = kSamples * kSamples;
            const auto channel = [a](double v) { return static_cast<uint32_t>(std::lround(v / a)) & 0xFFu; };
            const uint32_t alpha = static_cast<uint32_t>(std::lround(a / n * 255.0));
            pixels[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)] =
                (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    return TS50::WritePngFile(path, pixels.data(), w, h);
}

const TColour kShadow{20, 24, 16, 110};

// A soft oval shadow, wider than high.
TDrawing ShadowOval(int w, int h)
{
    return {Ellipse(w / 2.0, h / 2.0, w / 2.0 - 1, h / 2.0 - 1, kShadow)};
}

TDrawing Shop()
{
    const TColour wall{214, 190, 150, 255}, beam{110, 74, 44, 255}, roof{170, 60, 48, 255};
    const TColour glass{150, 200, 230, 255}, door{96, 60, 36, 255}, sign{240, 220, 120, 255};
    return {Box(20, 70, 180, 150, wall),     Triangle(8, 74, 100, 10, 192, 74, roof),
            Box(20, 70, 180, 76, beam),      Box(20, 144, 180, 150, beam),
            Box(84, 100, 116, 150, door),    Box(34, 92, 70, 124, glass),
            Box(130, 92, 166, 124, glass),   Box(70, 78, 130, 92, sign),
            Box(50, 106, 54, 124, beam),     Box(146, 106, 150, 124, beam)};
}

TDrawing Portal(bool on)
{
    const TColour stone{128, 124, 118, 255}, dark{86, 82, 78, 255};
    const TColour inner = on ? TColour{90, 200, 255, 230} : TColour{40, 40, 52, 255};
    TDrawing d = {Ellipse(60, 70, 50, 62, stone), Ellipse(60, 74, 36, 48, inner), Box(10, 112, 110, 130, dark),
                  Box(0, 124, 120, 132, stone)};
    if (on)
        d.push_back(Ellipse(60, 74, 18, 26, TColour{220, 250, 255, 200}));
    return d;
}

TDrawing AppleTrunk()
{
    const TColour bark{112, 78, 46, 255}, dark{80, 54, 30, 255};
    return {Box(52, 110, 68, 200, bark), Triangle(40, 200, 60, 170, 80, 200, bark), Box(58, 130, 62, 190, dark),
            Triangle(60, 130, 86, 100, 64, 140, bark), Triangle(60, 136, 34, 108, 56, 146, bark)};
}

TDrawing AppleLeaves()
{
    const TColour leaf{70, 150, 60, 255}, light{110, 186, 80, 255}, deep{46, 112, 44, 255};
    return {Ellipse(60, 70, 56, 50, deep), Ellipse(40, 56, 30, 28, leaf), Ellipse(82, 58, 30, 28, leaf),
            Ellipse(60, 40, 34, 30, light), Ellipse(60, 86, 44, 26, leaf)};
}

TDrawing Mound(double rx, double ry, int w, int h)
{
    const TColour earth{132, 96, 60, 255}, top{160, 122, 80, 255}, grass{96, 150, 70, 255};
    return {Ellipse(w / 2.0, h - ry, rx, ry, earth), Ellipse(w / 2.0 - rx / 5, h - ry * 1.3, rx * 0.5, ry * 0.45, top),
            Box(w / 2.0 - 2, h - ry * 2 - 4, w / 2.0 + 1, h - ry * 2 + 2, grass)};
}
} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path root = argc > 1 ? argv[1] : "assets";
    struct TPicture
    {
        const char* name;
        int w, h;
        TDrawing drawing;
    };
    const std::vector<TPicture> pictures = {
        {"buildings/shop_general", 200, 150, Shop()},
        {"buildings/shop_general_shadow", 120, 40, ShadowOval(120, 40)},
        {"buildings/portal_tropics_off", 120, 132, Portal(false)},
        {"buildings/portal_tropics_on", 120, 132, Portal(true)},
        {"buildings/portal_tropics_off_shadow", 80, 30, ShadowOval(80, 30)},
        {"buildings/portal_grass_off", 120, 132, Portal(false)},
        {"buildings/portal_grass_on", 120, 132, Portal(true)},
        {"buildings/portal_grass_off_shadow", 80, 30, ShadowOval(80, 30)},
        {"trees/appletree", 120, 200, AppleTrunk()},
        {"trees/appletree_leaves", 120, 130, AppleLeaves()},
        {"trees/appletree_shadow", 110, 36, ShadowOval(110, 36)},
        {"terrain/lumps/mound1", 40, 30, Mound(16, 9, 40, 30)},
        {"terrain/lumps/mound1_shadow", 40, 14, ShadowOval(40, 14)},
        {"terrain/lumps/mound2", 56, 40, Mound(24, 13, 56, 40)},
        {"terrain/lumps/mound2_shadow", 56, 18, ShadowOval(56, 18)},
    };
    int failures = 0;
    for (const TPicture& picture : pictures)
    {
        const std::filesystem::path path = root / (std::string(picture.name) + ".png");
        std::filesystem::create_directories(path.parent_path());
        if (!Draw(picture.drawing, picture.w, picture.h, path.string()))
        {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.string().c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
