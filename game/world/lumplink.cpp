// The one slot that holds the lumps' link to the level being played.
#include "world/lumplink.h"

namespace
{
ILumpLink* g_link = nullptr;
} // namespace

void SetLumpLink(ILumpLink* link)
{
    g_link = link;
}

ILumpLink* GetLumpLink()
{
    return g_link;
}
