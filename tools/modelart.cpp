// modelart: writes the shading ramp of the sample 3D models' toon shading as a PNG file.
//
//   modelart [models folder]      (default "assets/models")
//
// The toon path looks the ramp up by the two light terms: u = the first light's, v = the second's. The
// ramp is three flat bands along u, lifted a little where the second light (a rim light) is strong.

#include "core/image/imagestream.h"
#include "core/image/pngcodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// A plain file of the host system: the picture goes into the source tree, outside any engine folder.
class TStdioStream : public TImageStream
{
public:
    explicit TStdioStream(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}
    ~TStdioStream() override
    {
        if (m_file)
            std::fclose(m_file);
    }
    TStdioStream(const TStdioStream&) = delete;
    TStdioStream& operator=(const TStdioStream&) = delete;
    bool Close()
    {
        const bool ok = m_file && std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t count) override
    {
        return m_file ? std::fwrite(buffer, 1, count, m_file) : 0;
    }
    bool SeekTo(uint64_t position) override
    {
        return m_file && std::fseek(m_file, long(position), SEEK_SET) == 0;
    }
    uint64_t Tell() override { return m_file ? uint64_t(std::ftell(m_file)) : 0; }
    uint64_t Size() override { return Tell(); }

private:
    std::FILE* m_file;
};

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
    TStdioStream stream(path);
    const bool ok = WritePngStream(stream, pixels.data(), kSize, kSize, kSize * 4) && stream.Close();
    std::printf("%s %s (%d x %d)\n", ok ? "wrote" : "FAILED", path.c_str(), kSize, kSize);
    return ok ? 0 : 1;
}
