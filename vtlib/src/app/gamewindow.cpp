// The game window the web-page, movie and portal hosts use, on the application and its platform object.
#include "core/app/engineapp.h"
#include "core/online/nativewindows.h"
#include "core/text/vectorfont.h"
#include "platform/platformdata.h"
#include "platform/platformmain.h"

#include <algorithm>
#include <cmath>

namespace TS50
{
namespace
{
// The line height native controls are laid out with, in pixels.
constexpr int kControlLineHeight = 16;

// Turns each request of a host into a call on the application, its platform object or its window
// system. Nothing is kept between calls: Platform() and Windows() follow the chain from
// TEngineApp::Get() anew each time, so the single static instance can outlive an application
// object. Without one, these requests do nothing or answer false, zero or null.
// InstallAppGameWindow puts the instance in place when the application is constructed and takes it
// out when it is destroyed. The font metrics need no application at all.
class TAppGameWindow final : public IGameWindow
{
public:
    bool IsEngineCursorShown() const override { return Platform() && Platform()->IsCursorShown(); }
    void ShowEngineCursor(bool show) override
    {
        if (TEngineApp* app = TEngineApp::Get())
            app->ShowCursor(show);
    }
    void ShowSystemArrow() override
    {
        if (IWindowSystem* windows = Windows())
            windows->ShowSystemCursor(true);
    }
    // Sends the stored texture and hot spot through SetCursor again, which also hides the system
    // arrow that ShowSystemArrow brought up.
    void RestoreKeptCursor() override
    {
        TEngineApp* app = TEngineApp::Get();
        if (!app)
            return;
        TPlatformData* platform = app->GetPlatform();
        app->SetCursor(platform->GetCurrentCursorTexture(), platform->GetCursorHotSpotX(),
                       platform->GetCursorHotSpotY());
    }
    void ReleaseMouseCapture() override
    {
        // Capture is released only if the window system reports holding it.
        if (IWindowSystem* windows = Windows())
            if (windows->HasCapture())
                windows->ReleaseCapture();
    }
    void FocusGameWindow() override
    {
        if (IWindowSystem* windows = Windows())
            windows->SetFocus();
    }
    void GetClientSize(int* width, int* height) const override
    {
        *width = *height = 0;
        if (IWindowSystem* windows = Windows())
            windows->GetClientSize(width, height);
        // One unusable side replaces both: a client area of 0x600 gives the full requested size,
        // so the two values always belong together.
        if ((*width <= 0 || *height <= 0) && Platform())
        {
            *width = Platform()->GetRequestedWidth();
            *height = Platform()->GetRequestedHeight();
        }
    }
    // Sets the framework's flag alone, whereas SetDialogBoxMode also switches the device.
    void SetFrameworkDialogFlag(bool on) override
    {
        if (Platform() && Platform()->GetFramework())
            Platform()->GetFramework()->SetDialogMode(on);
    }
    bool SetDialogBoxMode(bool on) override
    {
        TEngineApp* app = TEngineApp::Get();
        return app && app->SetDialogBoxMode(on);
    }
    void GetLetterboxOffset(int* x, int* y) const override
    {
        *x = *y = 0;
        if (Platform())
            Platform()->GetLetterboxOffset(x, y);
    }
    void GetRequestedSize(int* width, int* height) const override
    {
        *width = Platform() ? Platform()->GetRequestedWidth() : 0;
        *height = Platform() ? Platform()->GetRequestedHeight() : 0;
    }
    bool IsFullScreen() const override
    {
        TEngineApp* app = TEngineApp::Get();
        return app && app->IsFullScreen();
    }
    bool IsHosted() const override { return Platform() && Platform()->IsHosted(); }
    bool IsActive() const override { return Platform() && Platform()->IsActive(); }
    void MoveGameWindow(int, int, int width, int height) override
    {
        // The window layer places the window itself; only its size follows.
        if (IWindowSystem* windows = Windows())
            windows->SetWindowMode(width, height, windows->IsFullScreen());
    }
    void GetDefaultFontMetrics(int* averageWidth, int* lineHeight) const override
    {
        // The engine's built-in face at the control line height; the width of "x" stands for the average,
        // as it does in the desktop system's font metrics.
        *lineHeight = kControlLineHeight;
        *averageWidth = kControlLineHeight / 2;
        const TVectorFont* font = TFontCache::Get().GetFont(TFontCache::kBuiltinFace);
        // Without the built-in face the answer stays at the values set above, 16 high and 8 wide.
        if (!font)
            return;
        // The full line height in the font's own units, margins included; dividing by it scales
        // the advance to the control line.
        const float body =
            font->GetAscent() + font->GetDescent() + font->GetMargin(true) + font->GetMargin(false);
        const int glyph = font->FindGlyph('x');
        // An advance of 500 with a body of 1000 gives 500 * 16 / 1000 = 8 pixels. The body check
        // prevents a division by zero, and the width never drops below 1.
        if (body > 0.0f && glyph >= 0)
            *averageWidth =
                std::max(1, int(std::lround(font->GetAdvance(glyph) * kControlLineHeight / body)));
    }
    // The namespace has to be named here: the bare name would find this method itself and recurse
    // without end.
    bool IsPortalQueryMode() const override { return TS50::IsPortalQueryMode(); }
    void* GetNativeWindow() const override
    {
        IWindowSystem* windows = Windows();
        return windows ? windows->GetNativeWindow() : nullptr;
    }

private:
    static TPlatformData* Platform()
    {
        TEngineApp* app = TEngineApp::Get();
        return app ? app->GetPlatform() : nullptr;
    }
    static IWindowSystem* Windows()
    {
        TPlatformData* platform = Platform();
        return platform ? platform->GetWindowSystem() : nullptr;
    }
};

// Has static storage, so whoever holds the pointer must not delete it.
TAppGameWindow g_gameWindow;
} // namespace

// Removal touches the setting only while it still points to this instance, so a game window
// installed by someone else stays.
void InstallAppGameWindow(bool install)
{
    if (install)
        SetGameWindow(&g_gameWindow);
    else if (GetGameWindow() == &g_gameWindow)
        SetGameWindow(nullptr);
}
} // namespace TS50
