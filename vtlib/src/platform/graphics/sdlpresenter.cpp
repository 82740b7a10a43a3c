// Shows each presented frame in an SDL window.
#include "platform/graphics/sdlpresenter.h"

#include "core/base/log.h"
#include "platform/window/sdlwindowsystem.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace TS50
{
namespace
{
// What SDL's renderer would be for a window of this display.
struct TRendererProbe
{
    bool made = false;
    std::string name;
    uint32_t flags = 0;
    std::string glRenderer; // a graphics library's renderer string, when the renderer is one
};

TRendererProbe ProbeRenderer()
{
    TRendererProbe probe;
    // A hidden window of its own: SDL makes a window anew for a graphics library's renderer, and the
    // game's window stays as it is when that renderer is not taken.
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    if (!window)
        return probe;
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED))
    {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) == 0)
        {
            probe.made = true;
            probe.name = info.name ? info.name : "";
            probe.flags = info.flags;
        }
        // The renderer leaves its context current.
        if (probe.name.rfind("opengl", 0) == 0 && SDL_GL_GetCurrentContext())
        {
            using TGetString = const unsigned char* (*)(unsigned);
            constexpr unsigned kGlRenderer = 0x1F01;
            const auto getString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
            if (const unsigned char* text = getString ? getString(kGlRenderer) : nullptr)
                probe.glRenderer = reinterpret_cast<const char*>(text);
        }
        SDL_DestroyRenderer(renderer);
    }
    SDL_DestroyWindow(window);
    return probe;
}

// Whether the machine shows any graphics device a renderer could draw on: a render node of the kernel's
// graphics layer, or the device files of a vendor's own driver. Without one, every renderer SDL can make
// is drawn by the processor, and asking one (loading a graphics library, which starts its rasterising
// threads and keeps them to the end) is not needed to know it. A renderer named in SDL's settings is
// always asked.
bool MayHaveGraphicsDevice()
{
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER))
        return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return fs::exists("/dev/nvidiactl", ec);
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The name and, for a graphics library, its renderer string, for the log.
std::string Describe(const TRendererProbe& probe)
{
    return probe.glRenderer.empty() ? probe.name : probe.name + ", " + probe.glRenderer;
}
} // namespace

SdlPresenter::SdlPresenter(SDL_Window* window) : m_window(window) {}

SdlPresenter::~SdlPresenter()
{
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
}

bool SdlPresenter::IsSoftwareRenderer(const std::string& rendererName, uint32_t rendererFlags,
                                      const std::string& glRenderer)
{
    if (rendererName == "software" || (rendererFlags & SDL_RENDERER_SOFTWARE) ||
        !(rendererFlags & SDL_RENDERER_ACCELERATED))
        return true;
    const std::string gl = Lower(glRenderer);
    for (const char* rasteriser : {"llvmpipe", "softpipe", "swrast", "software"})
        if (gl.find(rasteriser) != std::string::npos)
            return true;
    return false;
}

void SdlPresenter::ChoosePath()
{
    const bool device = MayHaveGraphicsDevice();
    const TRendererProbe probe = device ? ProbeRenderer() : TRendererProbe();
    std::string why;
    if (!device)
        why = "the machine has no graphics device";
    else if (!probe.made)
        why = "SDL offers no accelerated renderer";
    else if (IsSoftwareRenderer(probe.name, probe.flags, probe.glRenderer))
        why = "SDL's renderer draws with the processor (" + Describe(probe) + ")";
    else
    {
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        SDL_RendererInfo info{};
        if (m_renderer && SDL_GetRendererInfo(m_renderer, &info) == 0)
        {
            m_path = TPath::Accelerated;
            m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            LogMessage("Presenting through SDL's accelerated renderer (%s)%s.", Describe(probe).c_str(),
                       m_vsync ? ", at the display's refresh" : "");
            return;
        }
        if (m_renderer)
            SDL_DestroyRenderer(m_renderer);
        m_renderer = nullptr;
        why = "SDL's accelerated renderer cannot draw in the game's window";
    }
    // Set before the window's surface is first made: SDL would otherwise make it a texture of its default
    // renderer, the very one passed over.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(m_window))
    {
        m_path = TPath::WindowSurface;
        LogMessage("Presenting through the window surface: %s.", why.c_str());
        return;
    }
    // Without a surface, whatever renderer SDL can make in the window shows the frames.
    const std::string surfaceError = SDL_GetError();
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (m_renderer)
    {
        m_path = TPath::Accelerated;
        LogMessage("Presenting through SDL's renderer: the window has no surface (%s).",
                   surfaceError.c_str());
    }
}

bool SdlPresenter::Present(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchPixels)
{
    if (!m_window || !pixels || width == 0 || height == 0)
        return false;
    if (m_path == TPath::Undecided)
        ChoosePath();
    if (m_path == TPath::WindowSurface)
        return PresentToSurface(pixels, width, height, pitchPixels);
    if (m_path == TPath::Accelerated)
        return PresentAccelerated(pixels, width, height, pitchPixels);
    return false;
}

bool SdlPresenter::PresentAccelerated(const uint32_t* pixels, uint32_t width, uint32_t height,
                                      uint32_t pitchPixels)
{
    if (!m_renderer)
        return false;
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

bool SdlPresenter::PresentToSurface(const uint32_t* pixels, uint32_t width, uint32_t height,
                                    uint32_t pitchPixels)
{
    // SDL makes the surface anew after the window changed size.
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface)
        return false;
    const TScreenMapping map = SdlScreenMapping(m_window, int(width), int(height));
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(m_window, &windowW, &windowH);
    SDL_Rect dest{map.x, map.y, map.width, map.height};
    if (windowW > 0 && windowH > 0 && (surface->w != windowW || surface->h != windowH))
        dest = SDL_Rect{map.x * surface->w / windowW, map.y * surface->h / windowH,
                        map.width * surface->w / windowW, map.height * surface->h / windowH};

    // A surface of the frame's own layout is a copy; any other is converted by SDL.
    const uint32_t format = surface->format->format;
    const bool sameLayout = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(pixels), int(width), int(height), 32, int(pitchPixels * 4),
        sameLayout ? format : uint32_t(SDL_PIXELFORMAT_ARGB8888));
    if (!frame)
        return false;
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);

    // The bars beside and above the picture are black.
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const int right = dest.x + dest.w, bottom = dest.y + dest.h;
    const SDL_Rect bars[4] = {{0, 0, surface->w, dest.y},
                              {0, bottom, surface->w, surface->h - bottom},
                              {0, dest.y, dest.x, dest.h},
                              {right, dest.y, surface->w - right, dest.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0)
            SDL_FillRect(surface, &bar, black);

    const bool scaled = dest.w != int(width) || dest.h != int(height);
    const int blitted = scaled ? SDL_BlitScaled(frame, nullptr, surface, &dest)
                               : SDL_BlitSurface(frame, nullptr, surface, &dest);
    SDL_FreeSurface(frame);
    return blitted == 0 && SDL_UpdateWindowSurface(m_window) == 0;
}

} // namespace TS50
