// The one slot that holds the characters' link to the level being played.
#include "characters/characterlink.h"

namespace
{
ICharacterLink* g_link = nullptr;
} // namespace

void SetCharacterLink(ICharacterLink* link)
{
    g_link = link;
}

ICharacterLink* GetCharacterLink()
{
    return g_link;
}
