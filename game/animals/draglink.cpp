// The one slot that holds the dragged items' link to the level being played.
#include "animals/draglink.h"

namespace
{
IDragLink* g_link = nullptr;
} // namespace

void SetDragLink(IDragLink* link)
{
    g_link = link;
}

IDragLink* GetDragLink()
{
    return g_link;
}
