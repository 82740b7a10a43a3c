// The window layer on SDL2.
#include "platform/window/sdlwindowsystem.h"

#include "platform/window/posixservices.h"
#include "platform/window/sdlkeymap.h"

namespace TS50
{
std::unique_ptr<TSdlWindowSystem> TSdlWindowSystem::Create(std::string* error)
{
    // The window's close button is a request to the game, never a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that activates the window is also a click in it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<TSdlWindowSystem>(new TSdlWindowSystem());
}

TSdlWindowSystem::~TSdlWindowSystem()
{
    DestroyGameWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool TSdlWindowSystem::CreateGameWindow(const std::string& title, int width, int height, bool fullScreen)
{
    if (m_window)
        return SetWindowMode(width, height, fullScreen);
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_SHOWN);
    if (!m_window)
        return false;
    ResetInputState();
    m_width = width;
    m_height = height;
    m_fullScreen = false;
    SDL_StartTextInput();
    return fullScreen ? SetWindowMode(width, height, true) : true;
}

void TSdlWindowSystem::DestroyGameWindow()
{
    if (!m_window)
        return;
    SDL_StopTextInput();
    SDL_DestroyWindow(m_window);
    m_window = nullptr;
    ResetInputState();
}

bool TSdlWindowSystem::SetWindowMode(int width, int height, bool fullScreen)
{
    if (!m_window)
        return false;
    m_width = width;
    m_height = height;
    m_fullScreen = fullScreen;
    if (fullScreen)
    {
        // Full screen keeps the desktop's own mode; the client area is scaled onto it. A display without
        // a window manager never carries out the full-screen request, though SDL then believes the
        // window covers the display: the window is first made to cover it by hand, so what SDL believes
        // is what is shown and where the pointer's positions are measured from.
        SDL_Rect bounds;
        const int display = SDL_GetWindowDisplayIndex(m_window);
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0)
        {
            SDL_SetWindowSize(m_window, bounds.w, bounds.h);
            SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
            SDL_PumpEvents();
        }
        return SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }
    if (SDL_SetWindowFullscreen(m_window, 0) != 0)
        return false;
    SDL_SetWindowSize(m_window, width, height);
    SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return true;
}

void TSdlWindowSystem::GetClientSize(int* width, int* height) const
{
    *width = m_window ? m_width : 0;
    *height = m_window ? m_height : 0;
}

void TSdlWindowSystem::GetDesktopSize(int* width, int* height) const
{
    SDL_DisplayMode mode{};
    const int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0)
    {
        *width = m_width;
        *height = m_height;
        return;
    }
    *width = mode.w;
    *height = mode.h;
}

int TSdlWindowSystem::GetRefreshRate() const
{
    SDL_DisplayMode mode{};
    const int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    // A display that does not say (a virtual one) is taken as the common 60 Hz.
    return kDefaultRefreshRate;
}

TScreenMapping SdlScreenMapping(SDL_Window* window, int bufferWidth, int bufferHeight)
{
    int w = 0, h = 0;
    if (window)
        SDL_GetWindowSize(window, &w, &h);
    return TScreenMapping::Compute(w, h, bufferWidth, bufferHeight);
}

void TSdlWindowSystem::ToClient(int wx, int wy, int* x, int* y) const
{
    SdlScreenMapping(m_window, m_width, m_height).ToBuffer(wx, wy, x, y);
}

void TSdlWindowSystem::SetFocus()
{
    if (m_window)
        SDL_SetWindowInputFocus(m_window);
}

void TSdlWindowSystem::RaiseWindow()
{
    if (!m_window)
        return;
    if (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(m_window);
    SDL_RaiseWindow(m_window);
}

void TSdlWindowSystem::ShowSystemCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void TSdlWindowSystem::ClipCursor(bool clip)
{
    if (m_window)
        SDL_SetWindowGrab(m_window, clip ? SDL_TRUE : SDL_FALSE);
}

bool TSdlWindowSystem::SetClipboardText(const std::string& text)
{
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string TSdlWindowSystem::GetClipboardText()
{
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::string();
    std::string result(text);
    SDL_free(text);
    return result;
}

uint64_t TSdlWindowSystem::NowMicroseconds() const
{
    return MonotonicMicroseconds();
}

void TSdlWindowSystem::Sleep(uint32_t milliseconds)
{
    SleepMilliseconds(milliseconds);
}

void TSdlWindowSystem::OnCaptureChanged(bool captured)
{
    // Not every video driver can capture; the messages follow the request either way.
    SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

void TSdlWindowSystem::PumpSystemEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        HandleSdlEvent(event);
}

void TSdlWindowSystem::HandleSdlEvent(const SDL_Event& e)
{
    const Uint32 ourId = m_window ? SDL_GetWindowID(m_window) : 0;
    switch (e.type)
    {
    case SDL_QUIT:
        InputClose();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.windowID != ourId)
            break;
        switch (e.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            InputClose();
            break;
        case SDL_WINDOWEVENT_ENTER:
            InputMouseEnter();
            break;
        case SDL_WINDOWEVENT_LEAVE:
            InputMouseLeave();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            InputActivate(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            InputActivate(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            InputActivate(false, true);
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        bool extended = false;
        const uint32_t vk = SdlKeyToVirtualKey(e.key.keysym, &extended);
        if (vk != 0)
            InputKey(vk, e.type == SDL_KEYDOWN, e.key.repeat != 0, extended);
        break;
    }
    case SDL_TEXTINPUT:
        InputText(e.text.text);
        break;
    case SDL_MOUSEMOTION:
    {
        int x, y;
        ToClient(e.motion.x, e.motion.y, &x, &y);
        InputMouseMove(x, y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        // A button message carries its own position; SDL may not have sent a motion to it first.
        int x, y;
        ToClient(e.button.x, e.button.y, &x, &y);
        int cx, cy;
        GetCursorPos(&cx, &cy);
        if (x != cx || y != cy)
            InputMouseMove(x, y);
        InputMouseButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.clicks);
        break;
    }
    case SDL_MOUSEWHEEL:
    {
        const int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        InputWheel(e.wheel.y * flip, e.wheel.x * flip);
        break;
    }
    default:
        break;
    }
}
} // namespace TS50
