// Loading a level's world in tests the way the loading screen does: created, weighed, then stepped to the
// end.
#pragma once

#include "shell/world.h"

namespace worldtest
{
// Makes the level's world the current one and runs its load steps; false when they did not finish within
// calls.
inline bool CreateLoadedWorld(const char* level, int calls = 1000)
{
    TWorld::Create(level, "");
    TWorld* world = TWorld::Get();
    world->GetWeight();
    int units = 0;
    for (int call = 0; call < calls; ++call)
        if (world->Load(units))
            return true;
    return false;
}
} // namespace worldtest
