// The window and its message pump, as the engine sees them, and the choice of layer.
#pragma once

#include "platform/window/winmessages.h"

#include <cstdint>
#include <memory>
#include <string>

namespace TS50
{
class THostChannel;

// The window and its message pump, as the engine sees them: one game window (or none when headless),
// Win32-style messages in arrival order, the mouse capture and tracking, the cursor, the clipboard and the
// clock. The SDL implementation drives a real window; the headless one has no window and takes its input
// from tests.
class IWindowSystem
{
public:
    virtual ~IWindowSystem() = default;

    virtual bool IsHeadless() const = 0;

    // The window. Its client area is width x height pixels in the engine's coordinates, whatever size the
    // system really shows it at (a full-screen window is scaled to the display).
    virtual bool CreateGameWindow(const std::string& title, int width, int height, bool fullScreen) = 0;
    virtual void DestroyGameWindow() = 0;
    virtual bool HasWindow() const = 0;
    virtual bool SetWindowMode(int width, int height, bool fullScreen) = 0;
    virtual void GetClientSize(int* width, int* height) const = 0;
    virtual bool IsFullScreen() const = 0;
    // The desktop resolution of the display the window is on (or would be on).
    virtual void GetDesktopSize(int* width, int* height) const = 0;
    // The refresh rate presents follow, in Hz; 0 when there is no display to follow (headless).
    virtual int GetRefreshRate() const { return 0; }
    // The system's own window object (an SDL_Window* for the SDL layer), for the graphics device to present
    // into; null when headless.
    virtual void* GetNativeWindow() const = 0;

    // The message queue. PeekMessage first gathers what the system has sent (input, activation, close
    // requests) and the due hover notification, then takes the oldest message; it answers false when none
    // waits. WM_QUIT is handed out like any other message.
    virtual bool PeekMessage(Win::TMessage* out) = 0;
    virtual void PostMessage(uint32_t message, Win::WParam wParam, Win::LParam lParam) = 0;
    virtual void PostQuitMessage(int exitCode) = 0;
    // The hosting program's channel (not owned; null: none). Its host messages come out of PeekMessage as
    // WM_USER, like the system's own messages.
    virtual void SetHostChannel(THostChannel* channel) = 0;

    // Input state, as the last messages left it.
    virtual bool IsKeyDown(uint32_t virtualKey) const = 0;
    virtual void GetCursorPos(int* x, int* y) const = 0; // client coordinates
    virtual bool IsMouseInside() const = 0;

    // One hover (after hoverTimeMs, or the system default for HOVER_DEFAULT) and/or one leave
    // notification, as WM_MOUSEHOVER and WM_MOUSELEAVE; TME_CANCEL withdraws the flags given.
    virtual bool TrackMouseEvent(uint32_t flags, uint32_t hoverTimeMs = Win::HOVER_DEFAULT) = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    virtual void SetFocus() = 0;
    // Brings the window to the front of the others (restoring it when minimised); nothing without one.
    virtual void RaiseWindow() {}
    virtual void ShowSystemCursor(bool show) = 0;
    virtual void ClipCursor(bool clip) = 0;

    // Clipboard text in UTF-8.
    virtual bool SetClipboardText(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;

    // The clock every timer of the layer reads, in microseconds from an arbitrary start; monotonic.
    virtual uint64_t NowMicroseconds() const = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// Picks the implementation: the headless one when asked (the setting "gfxnull") or when the system offers
// no display; "reason" then says why, for the log.
std::unique_ptr<IWindowSystem> CreateWindowSystem(bool headless, std::string* reason);
} // namespace TS50
