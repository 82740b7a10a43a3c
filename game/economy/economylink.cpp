// The one slot that holds the economy's link to the level being played.
#include "economy/economylink.h"

namespace
{
IEconomyLink* g_link = nullptr;
} // namespace

void SetEconomyLink(IEconomyLink* link)
{
    g_link = link;
}

IEconomyLink* GetEconomyLink()
{
    return g_link;
}
