// The one slot that holds the little map's link to the level being played.
#include "world/minimaplink.h"

namespace
{
IMiniMapLink* g_link = nullptr;
} // namespace

void SetMiniMapLink(IMiniMapLink* link)
{
    g_link = link;
}

IMiniMapLink* GetMiniMapLink()
{
    return g_link;
}
