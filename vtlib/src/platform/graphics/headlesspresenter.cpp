// A presenter with no window: the last frame stays in memory.
#include "platform/graphics/headlesspresenter.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace TS50
{

// Keeps a tightly packed copy of the last accepted frame, so the caller's buffer is free again
// once presenting returns. Pixel reads and PNG saving both work from that copy, and saving goes
// through a writer that also takes pixels from elsewhere. A rejected frame changes neither the
// stored picture nor the count.
bool HeadlessPresenter::Present(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchPixels)
{
    if (!pixels || width == 0 || height == 0 || pitchPixels < width)
        return false;
    m_pixels.resize(size_t(width) * height);
    // Row by row, to drop the padding: with width 3 and pitch 4, row 1 is read from pixel 4 and
    // stored at 3.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&m_pixels[size_t(y) * width], pixels + size_t(y) * pitchPixels, size_t(width) * 4);
    m_width = width;
    m_height = height;
    ++m_frames;
    return true;
}

uint32_t HeadlessPresenter::Pixel(uint32_t x, uint32_t y) const
{
    if (x >= m_width || y >= m_height)
        return 0;
    return m_pixels[size_t(y) * m_width + x];
}

bool HeadlessPresenter::SavePng(const std::string& path) const
{
    if (m_pixels.empty())
        return false;
    return GfxWritePng(path, m_pixels.data(), m_width, m_height, m_width, false);
}

bool GfxWritePng(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height,
                 uint32_t pitchPixels, bool withAlpha)
{
    if (!pixels || width == 0 || height == 0 || pitchPixels < width)
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    const uint32_t channels = withAlpha ? 4 : 3;
    // Made before setjmp, so a jump back from libpng skips no destructor.
    std::vector<png_byte> row(size_t(width) * channels);
    bool ok = false;
    // With no error handlers given, libpng jumps back here on failure; ok is then still false and
    // the clean-up below runs either way.
    if (setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, f);
        png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < height; ++y)
        {
            const uint32_t* src = pixels + size_t(y) * pitchPixels;
            for (uint32_t x = 0; x < width; ++x)
            {
                uint32_t p = src[x];
                png_byte* d = &row[size_t(x) * channels];
                // Shifts give PNG's byte order on any machine: 0x80FF4020 becomes FF 40 20, then
                // 80 with alpha.
                d[0] = png_byte(p >> 16);
                d[1] = png_byte(p >> 8);
                d[2] = png_byte(p);
                if (withAlpha)
                    d[3] = png_byte(p >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // Closing comes first in the test, so it happens even after a failure, and a failed final
    // flush counts as one.
    return std::fclose(f) == 0 && ok;
}

} // namespace TS50
