// The one slot that holds the quests' link to the level being played.
#include "quests/questlink.h"

namespace
{
IQuestLink* g_link = nullptr;
} // namespace

void SetQuestLink(IQuestLink* link)
{
    g_link = link;
}

IQuestLink* GetQuestLink()
{
    return g_link;
}
