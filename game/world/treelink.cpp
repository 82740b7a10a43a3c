// The one slot that holds the trees' link to the level being played.
#include "world/treelink.h"

namespace
{
ITreeLink* g_link = nullptr;
} // namespace

void SetTreeLink(ITreeLink* link)
{
    g_link = link;
}

ITreeLink* GetTreeLink()
{
    return g_link;
}
