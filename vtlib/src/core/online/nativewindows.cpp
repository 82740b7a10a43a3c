// The installed game window and the mouse routing of native windows.
#include "core/online/nativewindows.h"

#include "core/base/config.h"

#include <algorithm>
#include <vector>

namespace TS50
{
namespace
{
// Keeps the installed game window and the ordered list of native windows that are offered mouse
// buttons before the game. PrepareNativeOverlay readies the cursor and mouse before such a window
// opens. Nothing here is owned, so a target must be removed before it is destroyed.
IGameWindow* g_gameWindow = nullptr;
std::vector<INativeMouseTarget*> g_mouseTargets;
} // namespace

IGameWindow* GetGameWindow()
{
    return g_gameWindow;
}

void SetGameWindow(IGameWindow* window)
{
    g_gameWindow = window;
}

bool IsDxBroken()
{
    return IsEnabled("dxbroken");
}

bool PrepareNativeOverlay(IGameWindow& window, bool exclusive, bool& savedCursorShown)
{
    if (exclusive)
        window.ReleaseMouseCapture();
    if (IsDxBroken())
        return false;
    savedCursorShown = window.IsEngineCursorShown();
    window.ShowEngineCursor(false);
    if (exclusive)
        window.ShowSystemArrow();
    // The setting is read again after the cursor calls; if it has turned on meanwhile, the
    // cursor's shown state is put back before refusing.
    if (IsDxBroken())
    {
        window.ShowEngineCursor(savedCursorShown);
        return false;
    }
    return true;
}

void AddNativeMouseTarget(INativeMouseTarget* target)
{
    if (target && std::find(g_mouseTargets.begin(), g_mouseTargets.end(), target) == g_mouseTargets.end())
        g_mouseTargets.push_back(target);
}

void RemoveNativeMouseTarget(INativeMouseTarget* target)
{
    g_mouseTargets.erase(std::remove(g_mouseTargets.begin(), g_mouseTargets.end(), target),
                         g_mouseTargets.end());
}

bool RouteNativeMouse(TNativeMouse button, int x, int y)
{
    // A copy: a target may close (and leave the list) while it handles the button.
    const std::vector<INativeMouseTarget*> targets = g_mouseTargets;
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
    {
        // A target called earlier may have removed this one, so the copied pointer is looked up in
        // the live list before it is used.
        if (std::find(g_mouseTargets.begin(), g_mouseTargets.end(), *it) == g_mouseTargets.end())
            continue;
        if ((*it)->OnNativeMouse(button, x, y))
            return true;
    }
    return false;
}
} // namespace TS50
