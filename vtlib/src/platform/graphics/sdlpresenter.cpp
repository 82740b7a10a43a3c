// Shows each presented frame in an SDL window.
#include "platform/graphics/sdlpresenter.h"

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
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
    return true;
}

} // namespace TS50
