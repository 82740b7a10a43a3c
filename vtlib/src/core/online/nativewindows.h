// The game's window as the web-page, movie and portal hosts see it, and the mouse of windows laid over it.
#pragma once

namespace TS50
{
// What the hosts of native windows (the web page, the movie) and the portal bridge ask of the game's
// window and its platform. The application installs one while it lives; without it the hosts open
// nothing.
class IGameWindow
{
public:
    virtual ~IGameWindow() = default;

    // The engine cursor's kept shown state, and showing or hiding it.
    virtual bool IsEngineCursorShown() const = 0;
    virtual void ShowEngineCursor(bool show) = 0;
    // The system arrow becomes the cursor the game's window shows.
    virtual void ShowSystemArrow() = 0;
    // The application's kept cursor image and hot spot are set again.
    virtual void RestoreKeptCursor() = 0;
    virtual void ReleaseMouseCapture() = 0;
    virtual void FocusGameWindow() = 0;
    virtual void GetClientSize(int* width, int* height) const = 0;
    // While set the framework renders no frames (frame moves still run).
    virtual void SetFrameworkDialogFlag(bool on) = 0;
    // The device's dialog-box mode together with the framework's flag; false when refused.
    virtual bool SetDialogBoxMode(bool on) = 0;
    virtual void GetLetterboxOffset(int* x, int* y) const = 0;
    virtual void GetRequestedSize(int* width, int* height) const = 0;
    virtual bool IsFullScreen() const = 0;
    // Running inside another program's window.
    virtual bool IsHosted() const = 0;
    virtual bool IsActive() const = 0;
    virtual void MoveGameWindow(int x, int y, int width, int height) = 0;
    // The average character width and line height of the font native controls use.
    virtual void GetDefaultFontMetrics(int* averageWidth, int* lineHeight) const = 0;
    virtual bool IsPortalQueryMode() const = 0;
    // The system's own window object of the game's window (what the window layer hands the graphics
    // device), for a native window to lie over it; null when there is none.
    virtual void* GetNativeWindow() const = 0;
};

// The "dxbroken" setting: the device cannot share the screen with a native window, so none opens.
bool IsDxBroken();
// The first half of opening a native window over the game: an exclusive one takes the mouse capture,
// the engine cursor's shown state is kept in savedCursorShown and the cursor hidden (the system arrow
// shown for an exclusive one). False, with the cursor as it was, when the device refuses native windows.
bool PrepareNativeOverlay(IGameWindow& window, bool exclusive, bool& savedCursorShown);

// The installed game window, or null; not owned.
IGameWindow* GetGameWindow();
void SetGameWindow(IGameWindow* window);

// The mouse buttons of the game's window, as the native windows over it see them.
enum class TNativeMouse
{
    LeftDown,
    LeftUp,
    OtherButton, // any other press or release, and the wheel
};

// A native window laid over the game's window: it sees the game window's mouse buttons before the game
// does, even while the game's mouse is blocked.
class INativeMouseTarget
{
public:
    virtual ~INativeMouseTarget() = default;
    // True when the window took the button (the game must not see it). x and y are client coordinates.
    virtual bool OnNativeMouse(TNativeMouse button, int x, int y) = 0;
};

void AddNativeMouseTarget(INativeMouseTarget* target);
void RemoveNativeMouseTarget(INativeMouseTarget* target);
// Offers the button to the native windows, the last added first; true when one took it.
bool RouteNativeMouse(TNativeMouse button, int x, int y);
} // namespace TS50
