// The player portrait's refresh listener.
#include "characters/playericonrefreshlistener.h"

#include "characters/player.h"
#include "world/world.h"

bool TPlayerIconRefreshListener::Run()
{
    TWorld* world = TWorld::Get();
    if (TPlayer* player = world ? world->GetPlayer() : nullptr)
        player->RenderPlayerIcon();
    return true;
}
