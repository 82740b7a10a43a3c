// The villagers' library's Lua globals: friendship level-ups and the share of best friends.
#include "characters/npclibrary.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

// Binds two script globals to the library and answers both from the saved points of every villager
// on record, so they do nothing without a window script state.
void TNPCLibrary::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "AtLeastOneFriendshipLevelUp", this, &TNPCLibrary::LuaAtLeastOneFriendshipLevelUp);
    BindLuaGlobal(L, "NPCFriendshipPercent", this, &TNPCLibrary::LuaNPCFriendshipPercent);
}

int TNPCLibrary::LuaAtLeastOneFriendshipLevelUp(lua_State* L)
{
    bool any = false;
    for (int points : SavedPoints())
        any = any || GetLevel(points) >= 1;
    lua_pushboolean(L, any ? 1 : 0);
    return 1;
}

int TNPCLibrary::LuaNPCFriendshipPercent(lua_State* L)
{
    const std::vector<int> points = SavedPoints();
    int done = 0;
    for (int p : points)
        done += GetLevel(p) >= GetLevelCount();
    // The result is a fraction from 0 to 1: 3 of 12 villagers at the last level give 0.25. With no
    // villagers it is 0, which avoids dividing by zero.
    lua_pushnumber(L, points.empty() ? 0.0 : double(done) / double(points.size()));
    return 1;
}
