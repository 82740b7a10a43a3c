// Shows each presented frame in an SDL window.
#pragma once
// Shows each presented frame in an SDL window, scaled to the window's size. The window belongs to
// the window layer; the presenter only draws into it.

#include "core/render/gfxdevice.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace TS50
{

class SdlPresenter : public IGfxPresenter
{
public:
    explicit SdlPresenter(SDL_Window* window);
    ~SdlPresenter() override;
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    bool Present(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchPixels) override;

private:
    SDL_Window* m_window;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    uint32_t m_width = 0, m_height = 0;
};

} // namespace TS50
