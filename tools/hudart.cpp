// hudart: draws the sample content's in-game HUD pictures (the meter's back and front, the pet's shorter
// meters, the progress bar's panel and the small pictures of the three progress medals) and writes them as
// PNG files.
//
//   hudart [interface folder]   (default "assets/ui"; the medals go to its "quest" subfolder)
//
// The pictures are drawn from a few shapes so they can be remade at any time with the same result.

#include "common/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using TS50::Pack;
using TS50::TColour;

namespace
{
class TPicture
{
public:
    TPicture(int w, int h) : m_w(w), m_h(h), m_pixels(static_cast<size_t>(w * h), 0u) {}
    void Set(int x, int y, const TColour& c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_pixels[static_cast<size_t>(y * m_w + x)] = Pack(c);
    }
    // A rounded bar with a border; the fill shades from top to bottom. The corners' radius is half the height
    // (round ends) unless a smaller one is given.
    void Bar(int inset, const TColour& top, const TColour& bottom, const TColour& border, bool bordered,
             double corner = -1.0)
    {
        const double radius = corner > 0.0 ? corner : (m_h - 2 * inset) / 2.0;
        for (int y = inset; y < m_h - inset; ++y)
            for (int x = inset; x < m_w - inset; ++x)
            {
                const double cx = std::clamp(x + 0.5, inset + radius, m_w - inset - radius);
                const double cy = std::clamp(y + 0.5, inset + radius, m_h - inset - radius);
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d > radius)
                    continue;
                const double t = double(y - inset) / std::max(1, m_h - 2 * inset - 1);
                TColour c = {int(top.r + (bottom.r - top.r) * t), int(top.g + (bottom.g - top.g) * t),
                             int(top.b + (bottom.b - top.b) * t), int(top.a + (bottom.a - top.a) * t)};
                if (bordered && d > radius - 1.5)
                    c = border;
                Set(x, y, c);
            }
    }
    // A round medal with a ribbon and a number of pips (1 to 3) in its middle.
    void Medal(const TColour& metal, const TColour& ribbon, int pips)
    {
        const double cx = m_w / 2.0, cy = m_h * 0.6, radius = m_w * 0.36;
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
            {
                const double px = x + 0.5, py = y + 0.5;
                if (py < cy && std::abs(px - cx) < m_w * 0.18 - py * 0.05)
                    Set(x, y, ribbon);
                const double d = std::hypot(px - cx, py - cy);
                if (d <= radius)
                {
                    const double shade = 1.0 - 0.35 * (py - (cy - radius)) / (2 * radius);
                    TColour c = {int(metal.r * shade), int(metal.g * shade), int(metal.b * shade), 255};
                    if (d > radius - 1.5)
                        c = {60, 45, 20, 255};
                    Set(x, y, c);
                }
            }
        for (int i = 0; i < pips; ++i)
        {
            const double px = cx + (i - (pips - 1) / 2.0) * radius * 0.55;
            for (int y = 0; y < m_h; ++y)
                for (int x = 0; x < m_w; ++x)
                    if (std::hypot(x + 0.5 - px, y + 0.5 - cy) <= radius * 0.2)
                        Set(x, y, {255, 250, 230, 255});
        }
    }
    bool Write(const std::string& path) const { return TS50::WritePngFile(path, m_pixels.data(), m_w, m_h); }

private:
    int m_w, m_h;
    std::vector<uint32_t> m_pixels;
};
} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "assets/ui";
    bool ok = true;

    // The meter: a dark rail, and a light front that the game tints from its gradient.
    TPicture back(160, 16), front(160, 16);
    back.Bar(0, {70, 60, 50, 230}, {40, 34, 28, 230}, {25, 20, 15, 255}, true);
    front.Bar(2, {255, 255, 255, 255}, {200, 200, 200, 255}, {0, 0, 0, 0}, false);
    ok = back.Write(folder + "/meter_back.png") && ok;
    ok = front.Write(folder + "/meter_front.png") && ok;
    // The pet's shorter meters, which leave room for their level labels beside them.
    TPicture petBack(104, 14), petFront(104, 14);
    petBack.Bar(0, {70, 60, 50, 230}, {40, 34, 28, 230}, {25, 20, 15, 255}, true);
    petFront.Bar(2, {255, 255, 255, 255}, {200, 200, 200, 255}, {0, 0, 0, 0}, false);
    ok = petBack.Write(folder + "/pet_meter_back.png") && ok;
    ok = petFront.Write(folder + "/pet_meter_front.png") && ok;

    // The HUD's panel behind the money, the progress bar and the menu buttons.
    TPicture panel(300, 44);
    panel.Bar(0, {250, 240, 215, 220}, {225, 205, 170, 220}, {120, 90, 50, 255}, true);
    ok = panel.Write(folder + "/hud_panel.png") && ok;
    // The pet's panel behind its three meters and its collar slots, of the size the HUD draws it.
    TPicture petPanel(240, 96);
    petPanel.Bar(0, {250, 240, 215, 220}, {225, 205, 170, 220}, {120, 90, 50, 255}, true, 14.0);
    ok = petPanel.Write(folder + "/pet_hud_panel.png") && ok;
    // A collar slot on that panel: a small sunk frame that the collar's picture sits in.
    TPicture collarSlot(28, 20);
    collarSlot.Bar(0, {215, 198, 165, 255}, {235, 222, 196, 255}, {120, 90, 50, 255}, true, 5.0);
    ok = collarSlot.Write(folder + "/collar_slot.png") && ok;

    // Bronze, silver and gold.
    const TColour metals[3] = {{205, 127, 50, 255}, {200, 205, 215, 255}, {245, 200, 60, 255}};
    const TColour ribbons[3] = {{60, 120, 200, 255}, {200, 60, 70, 255}, {70, 160, 80, 255}};
    for (int i = 0; i < 3; ++i)
    {
        TPicture medal(32, 32);
        medal.Medal(metals[i], ribbons[i], i + 1);
        ok = medal.Write(folder + "/quest/medal_" + std::to_string(i + 1) + "_small.png") && ok;
    }
    return ok ? 0 : 1;
}
