// The one slot that holds the buildings' link to the level being played.
#include "world/buildinglink.h"

namespace
{
IBuildingLink* g_link = nullptr;
} // namespace

void SetBuildingLink(IBuildingLink* link)
{
    g_link = link;
}

IBuildingLink* GetBuildingLink()
{
    return g_link;
}
