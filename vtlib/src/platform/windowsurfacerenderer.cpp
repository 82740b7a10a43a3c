#include "platform/windowsurfacerenderer.h"

#include "platform/window/windowsystem.h"

#include <SDL.h>

namespace TS50
{
TWindowSurfaceRenderer::TWindowSurfaceRenderer(IWindowSystem* windows, TOffsetFn offset)
    : TNullRenderer(windows, offset), windows_(windows), offset_(std::move(offset))
{
}

void TWindowSurfaceRenderer::Fill(int left, int top, int right, int bottom, uint32_t argb)
{
    auto* window = windows_ ? static_cast<SDL_Window*>(windows_->GetNativeWindow()) : nullptr;
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || right <= left || bottom <= top)
        return;
    const SDL_Rect rect = {left, top, right - left, bottom - top};
    SDL_FillRect(surface, &rect,
                 SDL_MapRGB(surface->format, uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)));
}

void TWindowSurfaceRenderer::Clear(uint32_t argb, float depth)
{
    TNullRenderer::Clear(argb, depth);
    Fill(0, 0, 1 << 15, 1 << 15, argb);
}

void TWindowSurfaceRenderer::FillRect(int left, int top, int right, int bottom, uint32_t argb)
{
    TNullRenderer::FillRect(left, top, right, bottom, argb);
    int ox = 0, oy = 0;
    if (offset_)
        offset_(&ox, &oy);
    Fill(left + ox, top + oy, right + ox, bottom + oy, argb);
}

void TWindowSurfaceRenderer::PresentFrame()
{
    auto* window = windows_ ? static_cast<SDL_Window*>(windows_->GetNativeWindow()) : nullptr;
    if (window)
        SDL_UpdateWindowSurface(window);
}
} // namespace TS50
