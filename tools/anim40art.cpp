// anim40art: draws the sheets of the sample engine-4.0 animations (a flickering lantern and a flapping
// bird) and writes the bird's definition in the binary ".anm" form; the lantern's is an XML file.
//
//   anim40art [output folder]      (default "assets/anims40")
//
// The pictures are drawn from a few shapes so they can be remade at any time with the same result.

#include "common/pngsheet.h"
#include "core/anim/animdefinition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
class TSheet
{
public:
    TSheet(int w, int h) : m_w(w), m_h(h), m_pixels(size_t(w) * h, 0) {}

    void Put(int x, int y, uint32_t argb)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_pixels[size_t(y) * m_w + x] = argb;
    }
    // Inside the ellipse with centre (cx, cy) and radii (rx, ry).
    void Ellipse(double cx, double cy, double rx, double ry, uint32_t argb)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
            {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0)
                    Put(x, y, argb);
            }
    }
    void Rect(int x0, int y0, int x1, int y1, uint32_t argb)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Put(x, y, argb);
    }
    // A wing: a thin triangle from the shoulder (x, y) to the tip at the angle (radians, 0 = right).
    void Wing(double x, double y, double length, double angle, uint32_t argb)
    {
        for (double t = 0; t <= 1.0; t += 0.02)
        {
            const double half = 3.5 * (1.0 - t);
            const double px = x + std::cos(angle) * length * t, py = y - std::sin(angle) * length * t;
            Ellipse(px, py, half + 0.6, half + 0.6, argb);
        }
    }
    bool Write(const std::string& path) const
    {
        TStdioStream out(path);
        if (!out.IsOpen())
        {
            std::fprintf(stderr, "anim40art: cannot write %s\n", path.c_str());
            return false;
        }
        return WritePngStream(out, m_pixels.data(), uint32_t(m_w), uint32_t(m_h), uint32_t(m_w) * 4) &&
               out.Close();
    }

private:
    int m_w, m_h;
    std::vector<uint32_t> m_pixels;
};

// Six frames of 32 x 48: an iron lantern whose flame grows, dims and leans.
TSheet Lantern()
{
    TSheet sheet(6 * 32, 48);
    const double heights[6] = {9, 11, 13, 12, 10, 8};
    const double leans[6] = {0, 0.6, 0.2, -0.5, -0.2, 0.3};
    for (int f = 0; f < 6; ++f)
    {
        const int x = f * 32;
        sheet.Rect(x + 14, 2, x + 18, 8, 0xFF3A3A44);  // hook
        sheet.Rect(x + 6, 8, x + 26, 12, 0xFF50505C);  // cap
        sheet.Rect(x + 8, 12, x + 24, 40, 0x60FFE8B0); // glass
        sheet.Rect(x + 6, 40, x + 26, 45, 0xFF50505C); // base
        sheet.Rect(x + 8, 12, x + 9, 40, 0xFF3A3A44);  // frame bars
        sheet.Rect(x + 23, 12, x + 24, 40, 0xFF3A3A44);
        const double h = heights[f], cx = x + 16 + leans[f];
        sheet.Ellipse(cx, 38 - h * 0.5, 4.5, h * 0.5 + 1, 0xFFFF9A20);
        sheet.Ellipse(cx, 38 - h * 0.45, 2.5, h * 0.35, 0xFFFFE070);
    }
    return sheet;
}

// Four frames of 48 x 32: a small blue bird, wings up, level, down and level again.
TSheet Bird()
{
    TSheet sheet(4 * 48, 32);
    const double angles[4] = {1.0, 0.15, -0.7, 0.15};
    for (int f = 0; f < 4; ++f)
    {
        const double x = f * 48;
        sheet.Wing(x + 22, 16, 18, 3.14159 - angles[f], 0xFF2F5FA8);
        sheet.Ellipse(x + 24, 17, 10, 6, 0xFF4A86D8);             // body
        sheet.Ellipse(x + 34, 13, 5, 5, 0xFF4A86D8);              // head
        sheet.Ellipse(x + 36, 12, 1.2, 1.2, 0xFF101018);          // eye
        sheet.Rect(int(x) + 39, 13, int(x) + 43, 15, 0xFFF0A030); // beak
        sheet.Wing(x + 26, 15, 18, 3.14159 - angles[f] * 0.8, 0xFF6FA4EE);
    }
    return sheet;
}

// The bird's definition: frames registered at the body's centre, played by its own script.
TAnimDefinition BirdDefinition()
{
    TAnimDefinition d;
    d.sequenceName = "bird";
    d.source = "anim40art";
    d.imageName = "bird.png";
    d.w = 4 * 48;
    d.h = 32;
    for (int f = 0; f < 4; ++f)
    {
        TAnimFrame frame;
        frame.name = f == 0 ? "up" : f == 2 ? "down" : "level";
        frame.x = f * 48;
        frame.w = 48;
        frame.h = 32;
        frame.regx = 24;
        frame.regy = 16 + (f == 2 ? 2 : 0); // the down stroke lifts the body a little
        frame.anchors.push_back(TAnimAnchor{"beak", 42, 14});
        d.frames.push_back(frame);
    }
    d.script = "function DoAnim() delay(90); while true do frames{1,2,3,4}; end end\n"
               "function Glide() delay(120); while true do loop(2, {1,2,3,4}); pause(600); end end\n";
    return d;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "assets/anims40";
    bool ok = Lantern().Write(folder + "/lantern.png");
    ok = Bird().Write(folder + "/bird.png") && ok;
    const std::string anm = WriteAnimationAnm(BirdDefinition(), 2);
    std::FILE* file = std::fopen((folder + "/bird.anm").c_str(), "wb");
    ok = file && std::fwrite(anm.data(), 1, anm.size(), file) == anm.size() && ok;
    if (file)
        ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "anim40art: writing into %s failed\n", folder.c_str());
    return ok ? 0 : 1;
}
