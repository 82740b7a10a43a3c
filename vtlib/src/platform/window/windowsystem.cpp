// The window and its message pump, as the engine sees them, and the choice of layer.
#include "platform/window/windowsystem.h"

#include "platform/window/headlesswindowsystem.h"
#include "platform/window/sdlwindowsystem.h"

namespace TS50
{
std::unique_ptr<IWindowSystem> CreateWindowSystem(bool headless, std::string* reason)
{
    if (headless)
    {
        if (reason)
            *reason = "drawing is off";
        return std::make_unique<THeadlessWindowSystem>(THeadlessWindowSystem::kRealClock);
    }
    std::string error;
    if (auto sdl = TSdlWindowSystem::Create(&error))
    {
        if (reason)
            reason->clear();
        return sdl;
    }
    if (reason)
        *reason = "no display (" + error + ")";
    return std::make_unique<THeadlessWindowSystem>(THeadlessWindowSystem::kRealClock);
}
} // namespace TS50
