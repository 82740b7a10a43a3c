// The online services' placeholders for start-up, the window procedure and the timer.
#include "core/app/onlineservices.h"

#include <algorithm>
#include <vector>

namespace TS50
{
namespace
{
int g_portals = 0;
std::vector<ICloseListener*> g_closeListeners;
} // namespace

void StartVopPortal()
{
    g_portals |= 1;
}

void StartQuarnPortal()
{
    g_portals |= 2;
}

void StartOrvelPortal()
{
    g_portals |= 4;
}

uint32_t GetPortalPausedTime()
{
    return 0;
}

int GetStartedPortals()
{
    return g_portals;
}

void ResetPortalsForTest()
{
    g_portals = 0;
}

void AddCloseListener(ICloseListener* listener)
{
    if (std::find(g_closeListeners.begin(), g_closeListeners.end(), listener) == g_closeListeners.end())
        g_closeListeners.push_back(listener);
}

void RemoveCloseListener(ICloseListener* listener)
{
    g_closeListeners.erase(std::remove(g_closeListeners.begin(), g_closeListeners.end(), listener),
                           g_closeListeners.end());
}

void NotifyCloseListeners()
{
    // A listener may remove itself while it closes.
    const std::vector<ICloseListener*> listeners = g_closeListeners;
    for (ICloseListener* l : listeners)
        l->OnClose();
}
} // namespace TS50
