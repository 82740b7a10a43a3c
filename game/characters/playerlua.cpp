// The player's Lua global: reloading the avatar.
#include "characters/player.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TPlayer::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "ReloadAvatar", this, &TPlayer::ReloadAvatar);
}
