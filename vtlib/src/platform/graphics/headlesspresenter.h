// A presenter with no window: the last frame stays in memory.
#pragma once
// A presenter with no window: the last presented frame stays in memory, to read or save as PNG.

#include "core/render/gfxdevice.h"

#include <string>
#include <vector>

namespace TS50
{

class HeadlessPresenter : public IGfxPresenter
{
public:
    bool Present(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchPixels) override;

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t FrameCount() const { return m_frames; }
    // 0xAARRGGBB of a pixel of the last frame (alpha as the back buffer held it); 0 outside.
    uint32_t Pixel(uint32_t x, uint32_t y) const;
    const std::vector<uint32_t>& Frame() const { return m_pixels; }
    // Writes the last frame as an 8-bit RGB PNG; false when nothing was presented or the write failed.
    bool SavePng(const std::string& path) const;

private:
    std::vector<uint32_t> m_pixels;
    uint32_t m_width = 0, m_height = 0, m_frames = 0;
};

// Writes 32-bit pixels (0xAARRGGBB) as a PNG, with or without the alpha channel.
bool GfxWritePng(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height,
                 uint32_t pitchPixels, bool withAlpha);

} // namespace TS50
