// Shows each presented frame in an SDL window.
#include "platform/graphics/sdlpresenter.h"

#include "platform/window/sdlwindowsystem.h"

#include <SDL.h>

namespace TS50
{

SdlPresenter::SdlPresenter(SDL_Window* window) : m_window(window) {}

SdlPresenter::~SdlPresenter()
{
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
}

bool SdlPresenter::Present(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchPixels)
{
    if (!m_window || !pixels || width == 0 || height == 0)
        return false;
    if (!m_renderer)
    {
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
        if (!m_renderer)
            return false;
    }
    if (!m_texture || m_width != width || m_height != height)
    {
        if (m_texture)
            SDL_DestroyTexture(m_texture);
        // The frame's bytes are blue, green, red, x: SDL's 32-bit ARGB on a little-endian machine.
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      int(width), int(height));
        if (!m_texture)
            return false;
        SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
        m_width = width;
        m_height = height;
    }
    if (SDL_UpdateTexture(m_texture, nullptr, pixels, int(pitchPixels * 4)) != 0)
        return false;
    // The same mapping takes the mouse back to the frame's pixels; the renderer's output may be counted
    // in finer pixels than the window's own coordinates.
    const TScreenMapping map = SdlScreenMapping(m_window, int(width), int(height));
    int windowW = 0, windowH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(m_window, &windowW, &windowH);
    SDL_Rect dest{map.x, map.y, map.width, map.height};
    if (SDL_GetRendererOutputSize(m_renderer, &outW, &outH) == 0 && windowW > 0 && windowH > 0 &&
        (outW != windowW || outH != windowH))
        dest = SDL_Rect{map.x * outW / windowW, map.y * outH / windowH, map.width * outW / windowW,
                        map.height * outH / windowH};
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, &dest);
    SDL_RenderPresent(m_renderer);
    return true;
}

} // namespace TS50
