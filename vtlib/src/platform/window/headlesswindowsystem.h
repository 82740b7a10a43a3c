// The window layer without a display.
#pragma once

#include "platform/window/windowsystembase.h"

namespace TS50
{
// The window layer without a display: the "window" is only its size and mode, input comes from the Input*
// calls (tests, or nothing at all), the clipboard lives in the process. Its clock is either the real
// monotonic clock, or a manual one that only AdvanceTime and Sleep move, so tests decide what time it is.
class THeadlessWindowSystem : public TWindowSystemBase
{
public:
    enum TClockMode
    {
        kRealClock,
        kManualClock,
    };

    explicit THeadlessWindowSystem(TClockMode clock = kManualClock);

    void AdvanceTime(uint64_t microseconds) { manualNowUs_ += microseconds; }
    uint64_t GetTotalSleptMs() const { return sleptMs_; }
    uint32_t GetSleepCount() const { return sleepCount_; }
    void SetDesktopSize(int width, int height);
    // When set, window creation fails (for the paths that must survive it).
    void SetFailWindowCreation(bool fail) { failCreation_ = fail; }
    bool IsCursorShown() const { return cursorShown_; }
    bool IsCursorClipped() const { return cursorClipped_; }
    bool HasFocus() const { return focused_; }

    bool IsHeadless() const override { return true; }
    bool CreateGameWindow(const std::string& title, int width, int height, bool fullScreen) override;
    void DestroyGameWindow() override;
    bool HasWindow() const override { return hasWindow_; }
    bool SetWindowMode(int width, int height, bool fullScreen) override;
    void GetClientSize(int* width, int* height) const override;
    bool IsFullScreen() const override { return fullScreen_; }
    void GetDesktopSize(int* width, int* height) const override;
    void* GetNativeWindow() const override { return nullptr; }
    void SetFocus() override { focused_ = hasWindow_; }
    void ShowSystemCursor(bool show) override { cursorShown_ = show; }
    void ClipCursor(bool clip) override { cursorClipped_ = clip; }
    uint64_t NowMicroseconds() const override;
    void Sleep(uint32_t milliseconds) override;

    const std::string& GetTitle() const { return title_; }

private:
    TClockMode clock_;
    uint64_t manualNowUs_ = 1000000; // not 0, so "never" and "at the start" differ
    uint64_t sleptMs_ = 0;
    uint32_t sleepCount_ = 0;
    int desktopWidth_ = 1024, desktopHeight_ = 768;
    bool hasWindow_ = false;
    bool failCreation_ = false;
    bool fullScreen_ = false;
    bool focused_ = false;
    bool cursorShown_ = true;
    bool cursorClipped_ = false;
    int width_ = 0, height_ = 0;
    std::string title_;
};
} // namespace TS50
