// The one slot that holds the link of the level being played.
#include "common/levellink.h"

namespace
{
ILevelLink* g_link = nullptr;
} // namespace

void SetLevelLink(ILevelLink* link)
{
    g_link = link;
}

ILevelLink* GetLevelLink()
{
    return g_link;
}
