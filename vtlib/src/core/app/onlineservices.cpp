// The online services' placeholders for start-up and the timer.
#include "core/app/onlineservices.h"


namespace TS50
{
namespace
{
int g_portals = 0;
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

} // namespace TS50
