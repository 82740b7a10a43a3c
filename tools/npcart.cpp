// npcart: draws the villagers' pictures of the sample content: the friendship meter's back and bar, the quest
// marker's speech bubble and the mini map's three villager marks, and writes them as PNG files.
//
//   npcart [interface folder] [mini map folder]   (defaults "assets/ui" and "assets/minimap")
//
// The pictures are drawn from a few shapes so they can be remade at any time with the same result.

#include "common/pngsheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
struct TColour
{
    int r, g, b, a;
};

uint32_t Pack(const TColour& c)
{
    auto clamp = [](int v) { return static_cast<uint32_t>(std::min(255, std::max(0, v))); };
    return (clamp(c.a) << 24) | (clamp(c.r) << 16) | (clamp(c.g) << 8) | clamp(c.b);
}

TColour Mix(const TColour& a, const TColour& b, double t)
{
    auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

class TPicture
{
public:
    TPicture(int w, int h) : m_w(w), m_h(h), m_pixels(static_cast<size_t>(w) * h, 0) {}

    void Set(int x, int y, const TColour& c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_pixels[static_cast<size_t>(y) * m_w + x] = Pack(c);
    }
    // A rounded rectangle with a vertical gradient and a one-pixel border.
    void RoundRect(int x0, int y0, int x1, int y1, int radius, const TColour& top, const TColour& bottom,
                   const TColour& border)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const int cx = x < x0 + radius ? x0 + radius : (x >= x1 - radius ? x1 - radius - 1 : x);
                const int cy = y < y0 + radius ? y0 + radius : (y >= y1 - radius ? y1 - radius - 1 : y);
                const double d = std::hypot(x - cx, y - cy);
                if (d > radius)
                    continue;
                const bool edge = d > radius - 1.0 || x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1;
                Set(x, y, edge ? border : Mix(top, bottom, double(y - y0) / std::max(1, y1 - y0 - 1)));
            }
    }
    void Disc(double cx, double cy, double radius, const TColour& fill, const TColour& border)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
            {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= radius)
                    Set(x, y, d > radius - 1.5 ? border : fill);
            }
    }
    // A filled triangle pointing down from its top edge (the bubble's tail).
    void Tail(int cx, int top, int halfWidth, int height, const TColour& fill, const TColour& border)
    {
        for (int y = 0; y < height; ++y)
        {
            const int half = halfWidth - (halfWidth * y) / height;
            for (int x = cx - half; x <= cx + half; ++x)
                Set(x, top + y, (x == cx - half || x == cx + half) ? border : fill);
        }
    }
    bool Write(const std::string& path) const
    {
        const bool ok = WritePngFile(path, m_pixels.data(), m_w, m_h);
        std::printf("%s %s (%d x %d)\n", ok ? "wrote" : "FAILED", path.c_str(), m_w, m_h);
        return ok;
    }

private:
    int m_w, m_h;
    std::vector<uint32_t> m_pixels;
};

const TColour kBorder{60, 44, 28, 255};

// The meter's frame: a dark rounded slot the bar is drawn into, 7 pixels in from the left and 3 from the top.
TPicture MeterBack()
{
    TPicture p(140, 22);
    p.RoundRect(0, 0, 140, 22, 6, {120, 92, 60, 255}, {80, 58, 36, 255}, kBorder);
    p.RoundRect(6, 2, 134, 20, 4, {40, 30, 22, 255}, {60, 46, 32, 255}, kBorder);
    return p;
}

// The bar, as wide as the slot's inside; its x scale shows the friendship fraction.
TPicture MeterFront()
{
    TPicture p(126, 16);
    p.RoundRect(0, 0, 126, 16, 4, {255, 150, 170, 255}, {210, 70, 100, 255}, {150, 40, 70, 255});
    for (int x = 3; x < 123; ++x)
        p.Set(x, 3, {255, 210, 220, 255});
    return p;
}

// The marker's bubble: a round white cloud with its tail at the bottom centre, where it stands.
TPicture Bubble()
{
    TPicture p(44, 52);
    p.Tail(22, 34, 8, 18, {255, 255, 250, 255}, kBorder);
    p.Disc(22, 21, 20, {255, 255, 250, 255}, kBorder);
    return p;
}

TPicture MapMark(const TColour& fill)
{
    TPicture p(14, 14);
    p.Disc(7, 7, 6.5, fill, {40, 30, 20, 255});
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string ui = argc > 1 ? argv[1] : "assets/ui";
    const std::string map = argc > 2 ? argv[2] : "assets/minimap";
    bool ok = MeterBack().Write(ui + "/npc_meter_back.png");
    ok = MeterFront().Write(ui + "/npc_meter_front.png") && ok;
    ok = Bubble().Write(ui + "/npc_bubble.png") && ok;
    ok = MapMark({255, 210, 40, 255}).Write(map + "/npc_havequest.png") && ok;
    ok = MapMark({230, 80, 60, 255}).Write(map + "/npc_needitems.png") && ok;
    ok = MapMark({90, 200, 90, 255}).Write(map + "/npc_haveitems.png") && ok;
    return ok ? 0 : 1;
}
