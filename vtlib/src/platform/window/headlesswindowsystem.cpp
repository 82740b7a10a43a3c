// The window layer without a display.
#include "platform/window/headlesswindowsystem.h"

#include "platform/window/posixservices.h"

namespace TS50
{
// Keeps a window's size, mode and focus as plain fields, so window code can run with no display.
// Creation goes through SetWindowMode, which refuses to work until a window exists. In manual mode
// time moves without waiting; in real mode the clock and the sleep go to the POSIX services.
THeadlessWindowSystem::THeadlessWindowSystem(TClockMode clock) : m_clock(clock) {}

void THeadlessWindowSystem::SetDesktopSize(int width, int height)
{
    m_desktopWidth = width;
    m_desktopHeight = height;
}

bool THeadlessWindowSystem::CreateGameWindow(const std::string& title, int width, int height, bool fullScreen)
{
    if (m_failCreation)
        return false;
    ResetInputState();
    // Set before SetWindowMode, which returns false while there is no window.
    m_hasWindow = true;
    m_title = title;
    return SetWindowMode(width, height, fullScreen);
}

void THeadlessWindowSystem::DestroyGameWindow()
{
    m_hasWindow = false;
    m_focused = false;
}

bool THeadlessWindowSystem::SetWindowMode(int width, int height, bool fullScreen)
{
    if (!m_hasWindow)
        return false;
    m_width = width;
    m_height = height;
    m_fullScreen = fullScreen;
    return true;
}

void THeadlessWindowSystem::GetClientSize(int* width, int* height) const
{
    *width = m_hasWindow ? m_width : 0;
    *height = m_hasWindow ? m_height : 0;
}

void THeadlessWindowSystem::GetDesktopSize(int* width, int* height) const
{
    *width = m_desktopWidth;
    *height = m_desktopHeight;
}

uint64_t THeadlessWindowSystem::NowMicroseconds() const
{
    return m_clock == kManualClock ? m_manualNowUs.load() : MonotonicMicroseconds();
}

void THeadlessWindowSystem::Sleep(uint32_t milliseconds)
{
    // Counted in both clock modes. With the manual clock Sleep(16) returns at once and moves the
    // time on by 16000 microseconds.
    m_sleptMs += milliseconds;
    ++m_sleepCount;
    if (m_clock == kManualClock)
        m_manualNowUs += uint64_t(milliseconds) * 1000;
    else
        SleepMilliseconds(milliseconds);
}
} // namespace TS50
