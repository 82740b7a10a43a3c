// The window layer without a display.
#include "platform/window/headlesswindowsystem.h"

#include "platform/window/posixservices.h"

namespace TS50
{
THeadlessWindowSystem::THeadlessWindowSystem(TClockMode clock) : clock_(clock) {}

void THeadlessWindowSystem::SetDesktopSize(int width, int height)
{
    desktopWidth_ = width;
    desktopHeight_ = height;
}

bool THeadlessWindowSystem::CreateGameWindow(const std::string& title, int width, int height, bool fullScreen)
{
    if (failCreation_)
        return false;
    ResetInputState();
    hasWindow_ = true;
    title_ = title;
    return SetWindowMode(width, height, fullScreen);
}

void THeadlessWindowSystem::DestroyGameWindow()
{
    hasWindow_ = false;
    focused_ = false;
}

bool THeadlessWindowSystem::SetWindowMode(int width, int height, bool fullScreen)
{
    if (!hasWindow_)
        return false;
    width_ = width;
    height_ = height;
    fullScreen_ = fullScreen;
    return true;
}

void THeadlessWindowSystem::GetClientSize(int* width, int* height) const
{
    *width = hasWindow_ ? width_ : 0;
    *height = hasWindow_ ? height_ : 0;
}

void THeadlessWindowSystem::GetDesktopSize(int* width, int* height) const
{
    *width = desktopWidth_;
    *height = desktopHeight_;
}

uint64_t THeadlessWindowSystem::NowMicroseconds() const
{
    return clock_ == kManualClock ? manualNowUs_ : MonotonicMicroseconds();
}

void THeadlessWindowSystem::Sleep(uint32_t milliseconds)
{
    sleptMs_ += milliseconds;
    ++sleepCount_;
    if (clock_ == kManualClock)
        manualNowUs_ += uint64_t(milliseconds) * 1000;
    else
        SleepMilliseconds(milliseconds);
}
} // namespace TS50
