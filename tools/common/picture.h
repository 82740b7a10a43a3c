// A small 32-bit picture the art tools draw their shapes into, its colours and their mixing, and its PNG
// writing.
#pragma once

#include "common/pngsheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace TS50
{
// Channels 0 to 255; values outside are clamped when packed.
struct TColour
{
    int r, g, b, a;
};

// The colour as 0xAARRGGBB.
inline uint32_t Pack(const TColour& c)
{
    auto clamp = [](int v) { return static_cast<uint32_t>(std::min(255, std::max(0, v))); };
    return (clamp(c.a) << 24) | (clamp(c.r) << 16) | (clamp(c.g) << 8) | clamp(c.b);
}

// a at t = 0, b at t = 1, channels rounded.
inline TColour Mix(const TColour& a, const TColour& b, double t)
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
    // A rounded rectangle with a vertical gradient and a one-pixel border; corners are cut, not blended,
    // so the picture keeps only clear and opaque pixels.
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
    // A filled triangle pointing down from its top edge (a speech bubble's tail).
    void Tail(int cx, int top, int halfWidth, int height, const TColour& fill, const TColour& border)
    {
        for (int y = 0; y < height; ++y)
        {
            const int half = halfWidth - (halfWidth * y) / height;
            for (int x = cx - half; x <= cx + half; ++x)
                Set(x, top + y, (x == cx - half || x == cx + half) ? border : fill);
        }
    }
    // Writes the picture and says so on the standard output.
    bool Write(const std::string& path) const
    {
        return WritePngFileReported(path, m_pixels.data(), m_w, m_h);
    }

private:
    int m_w, m_h;
    std::vector<uint32_t> m_pixels;
};
} // namespace TS50
