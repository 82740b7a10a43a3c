// The player portrait's refresh listener.
#include "characters/playericonrefreshlistener.h"

#include "characters/characterlink.h"
#include "characters/player.h"

// Redraws the portrait of whichever player the link gives at that moment; without one it does
// nothing.
bool TPlayerIconRefreshListener::Run()
{
    ICharacterLink* link = GetCharacterLink();
    if (TPlayer* player = link ? link->GetPlayer() : nullptr)
        player->RenderPlayerIcon();
    return true;
}
