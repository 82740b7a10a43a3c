// The one slot that holds the click marker's link to the level being played.
#include "world/clickmarkerlink.h"

namespace
{
IClickMarkerLink* g_link = nullptr;
} // namespace

void SetClickMarkerLink(IClickMarkerLink* link)
{
    g_link = link;
}

IClickMarkerLink* GetClickMarkerLink()
{
    return g_link;
}
