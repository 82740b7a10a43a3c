// modelart: writes the shading ramp of the sample 3D models' toon shading as a PNG file.
//
//   modelart [models folder]      (default "assets/models")
//
// The toon path looks the ramp up by the two light terms: u = the first light's, v = the second's. The
// ramp is three flat bands along u, lifted a little where the second light (a rim light) is strong.

#include "common/pngsheet.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
constexpr int kSize = 32;

uint32_t RampTexel(int x, int y)
{
    const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
    const double band = u < 0.3 ? 0.45 : (u < 0.7 ? 0.75 : 1.0);
    const double lit = std::min(1.0, band + (v > 0.75 ? 0.2 : 0.0));
    const uint32_t g = uint32_t(lit * 255.0 + 0.5);
    return 0xFF000000u | (g << 16) | (g << 8) | g;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "assets/models";
    std::vector<uint32_t> pixels(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            pixels[size_t(y) * kSize + x] = RampTexel(x, y);
    const std::string path = folder + "/ramp.png";
    return WritePngFileReported(path, pixels.data(), kSize, kSize) ? 0 : 1;
}
