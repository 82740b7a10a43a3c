// peopleart: draws the walking people's sample pictures (the soft shadow under a character's feet, the
// player's mini-map mark and the speech bubble's top, stretched middle and tailed bottom) as PNG files.
//
//   peopleart [assets folder]   (default "assets")
//
// The bubble is 200 pixels wide; the bottom piece's tail ends in its bottom-left corner, which the game
// puts on the speaker's anchor (mirrored for a bubble that leans left).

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
constexpr int kBubbleWidth = 200;
constexpr uint32_t kFill = 0xFFFFFDF2u;
constexpr uint32_t kBorder = 0xFF4A3B2Au;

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
        std::fprintf(stderr, "peopleart: cannot write %s\n", path.c_str());
        return false;
    }
    int w, h;
    std::vector<uint32_t> pixels;
};

// A black ellipse whose alpha falls off toward its rim.
TPicture Shadow()
{
    TPicture p(64, 32);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
        {
            const double dx = (x + 0.5 - 32.0) / 30.0, dy = (y + 0.5 - 16.0) / 13.0;
            const double d = dx * dx + dy * dy;
            if (d < 1.0)
                p.Set(x, y, uint32_t(std::lround(110.0 * (1.0 - d))) << 24);
        }
    return p;
}

// A yellow disc with a dark rim.
TPicture MiniMapMark()
{
    TPicture p(12, 12);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
        {
            const double d = std::hypot(x + 0.5 - 6.0, y + 0.5 - 6.0);
            if (d < 4.5)
                p.Set(x, y, 0xFFFFD23Cu);
            else if (d < 5.8)
                p.Set(x, y, 0xFF3A2A10u);
        }
    return p;
}

// The bubble's outline: rounded corners of radius r at the top (top piece) or the bottom (bottom piece).
bool InsideRounded(int x, int y, int w, int h, int r, bool top)
{
    const int cy = top ? r : h - 1 - r;
    const bool inCornerRow = top ? y < r : y > h - 1 - r;
    if (!inCornerRow)
        return true;
    const int cx = x < r ? r : (x > w - 1 - r ? w - 1 - r : x);
    return std::hypot(x - cx, y - cy) <= r;
}

void FillWithBorder(TPicture& p, int height, bool top)
{
    const int r = 12;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < p.w; ++x)
        {
            if (!InsideRounded(x, y, p.w, height, r, top))
                continue;
            const bool edge = !InsideRounded(x - 2, y, p.w, height, r, top) ||
                              !InsideRounded(x + 2, y, p.w, height, r, top) || x < 2 || x > p.w - 3 ||
                              (top ? y < 2 || !InsideRounded(x, y - 2, p.w, height, r, top)
                                   : y > height - 3 || !InsideRounded(x, y + 2, p.w, height, r, top));
            p.Set(x, y, edge ? kBorder : kFill);
        }
}

TPicture BubbleTop()
{
    TPicture p(kBubbleWidth, 16);
    FillWithBorder(p, p.h, true);
    return p;
}

TPicture BubbleMiddle()
{
    TPicture p(kBubbleWidth, 8);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            p.Set(x, y, x < 2 || x > p.w - 3 ? kBorder : kFill);
    return p;
}

// The bubble's rounded bottom 16 pixels high, and below it the tail narrowing into the bottom-left corner.
TPicture BubbleBottom()
{
    TPicture p(kBubbleWidth, 30);
    const int body = 16;
    FillWithBorder(p, body, false);
    // The tail: a wedge from the body's underside (x 40 to 70) down to the corner (0, 29).
    for (int y = body - 4; y < p.h; ++y)
    {
        const double t = double(y - (body - 4)) / double(p.h - 1 - (body - 4));
        const double left = 40.0 * (1.0 - t), right = 70.0 * (1.0 - t) + 1.0 * t;
        for (int x = int(std::floor(left)); x <= int(std::ceil(right)); ++x)
        {
            const bool edge = x - left < 2.5 || right - x < 2.5 || y == p.h - 1;
            if (y < body - 2 && !edge)
                continue;
            p.Set(x, y, edge ? kBorder : kFill);
        }
    }
    // The wedge's inside joins the body's fill.
    for (int y = body - 4; y < body; ++y)
        for (int x = 44; x < 66; ++x)
            p.Set(x, y, kFill);
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string root = argc > 1 ? argv[1] : "assets";
    bool ok = Shadow().Write(root + "/3d/character_shadow.png");
    ok = MiniMapMark().Write(root + "/minimap/player.png") && ok;
    ok = BubbleTop().Write(root + "/ui/speechbubble_top.png") && ok;
    ok = BubbleMiddle().Write(root + "/ui/speechbubble_middle.png") && ok;
    ok = BubbleBottom().Write(root + "/ui/speechbubble_bottom.png") && ok;
    return ok ? 0 : 1;
}
