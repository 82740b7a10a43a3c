// Shows each presented frame in an SDL window.
#pragma once
// Shows each presented frame in an SDL window, scaled evenly to the window's size with black bars where
// the shapes differ. The window belongs to the window layer; the presenter only draws into it.
//
// Two ways to the screen, chosen at the first present and logged once:
// - accelerated: SDL's renderer on a real graphics device, the frame a streaming texture, each present
//   waiting for the display's refresh (vertical sync);
// - window surface: when the renderer SDL offers is not accelerated, or is a graphics library drawn by the
//   processor (such as Mesa's llvmpipe on a machine without a graphics device). Its texture upload,
//   scaling and swap would cost more processor time than the frame itself, so the frame is copied into
//   SDL's window surface instead, with SDL's own framebuffer acceleration off (it would go through the
//   same software library); the frame loop holds these presents to the display's refresh.

#include "core/render/gfxdevice.h"

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace TS50
{

class SdlPresenter : public IGfxPresenter
{
public:
    enum class TPath
    {
        Undecided, // nothing presented yet
        Accelerated,
        WindowSurface,
    };

    explicit SdlPresenter(SDL_Window* window);
    ~SdlPresenter() override;
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    bool Present(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchPixels) override;
    // True when each present waits for the display's refresh itself (a renderer with vertical sync).
    bool WaitsForRefresh() const { return m_path == TPath::Accelerated && m_vsync; }

    TPath GetPath() const { return m_path; }

    // Whether a renderer draws with the processor: SDL's own software renderer, one without the
    // accelerated flag, or a graphics library whose renderer string names a software rasteriser.
    static bool IsSoftwareRenderer(const std::string& rendererName, uint32_t rendererFlags,
                                   const std::string& glRenderer);

private:
    void ChoosePath();
    bool PresentAccelerated(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchPixels);
    bool PresentToSurface(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchPixels);

    SDL_Window* m_window;
    TPath m_path = TPath::Undecided;
    bool m_vsync = false;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    uint32_t m_width = 0, m_height = 0;
};

} // namespace TS50
