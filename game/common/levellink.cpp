// The one slot that holds the link of the level being played, and the level's name asked through it.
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

TS50::TSharedString GetCurLevel()
{
    return g_link ? g_link->GetLevelName() : TS50::TSharedString();
}
