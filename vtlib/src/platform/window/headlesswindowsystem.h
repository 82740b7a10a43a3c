// The window layer without a display.
#pragma once

#include "platform/window/windowsystembase.h"

#include <atomic>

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

    void AdvanceTime(uint64_t microseconds) { m_manualNowUs += microseconds; }
    uint64_t GetTotalSleptMs() const { return m_sleptMs; }
    uint32_t GetSleepCount() const { return m_sleepCount; }
    void SetDesktopSize(int width, int height);
    // A display refresh for presents to follow (0, the default: none, as without a display).
    void SetRefreshRate(int hz) { m_refreshHz = hz; }
    int GetRefreshRate() const override { return m_refreshHz; }
    // When set, window creation fails (for the paths that must survive it).
    void SetFailWindowCreation(bool fail) { m_failCreation = fail; }
    bool IsCursorShown() const { return m_cursorShown; }
    bool IsCursorClipped() const { return m_cursorClipped; }
    bool HasFocus() const { return m_focused; }

    bool IsHeadless() const override { return true; }
    bool CreateGameWindow(const std::string& title, int width, int height, bool fullScreen) override;
    void DestroyGameWindow() override;
    bool HasWindow() const override { return m_hasWindow; }
    bool SetWindowMode(int width, int height, bool fullScreen) override;
    void GetClientSize(int* width, int* height) const override;
    bool IsFullScreen() const override { return m_fullScreen; }
    void GetDesktopSize(int* width, int* height) const override;
    void* GetNativeWindow() const override { return nullptr; }
    void SetFocus() override { m_focused = m_hasWindow; }
    void ShowSystemCursor(bool show) override { m_cursorShown = show; }
    void ClipCursor(bool clip) override { m_cursorClipped = clip; }
    uint64_t NowMicroseconds() const override;
    void Sleep(uint32_t milliseconds) override;

    const std::string& GetTitle() const { return m_title; }

private:
    TClockMode m_clock;
    // Moved by the thread that steps the frames and read by every thread that asks the time (the loader's,
    // the sound mixer's). Not 0, so "never" and "at the start" differ.
    std::atomic<uint64_t> m_manualNowUs{1000000};
    uint64_t m_sleptMs = 0;
    uint32_t m_sleepCount = 0;
    int m_desktopWidth = 1024, m_desktopHeight = 768;
    int m_refreshHz = 0;
    bool m_hasWindow = false;
    bool m_failCreation = false;
    bool m_fullScreen = false;
    bool m_focused = false;
    bool m_cursorShown = true;
    bool m_cursorClipped = false;
    int m_width = 0, m_height = 0;
    std::string m_title;
};
} // namespace TS50
