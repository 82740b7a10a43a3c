// The player-choice dialog's Lua globals, and the names it hands to the script.
#include "shell/chooseplayer.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TChoosePlayer::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "SetPlayerChoices", this, &TChoosePlayer::SetPlayerChoices);
    BindLuaGlobal(L, "GetCurrentSelectedUser", this, &TChoosePlayer::GetCurrentSelectedUser);
    BindLuaGlobal(L, "GetSelectedPlayerName", this, &TChoosePlayer::GetSelectedPlayerName);
}

void TChoosePlayer::SendChoices(int current, int count, const std::vector<TSharedString>& names)
{
    // The names travel as Lua strings, so no name can change what the call does.
    CallWindowScriptFunction("UpdatePlayerChoices",
                             [&](lua_State* L)
                             {
                                 lua_pushinteger(L, current);
                                 lua_pushinteger(L, count);
                                 lua_createtable(L, static_cast<int>(names.size()), 0);
                                 for (size_t i = 0; i < names.size(); ++i)
                                 {
                                     lua_pushlstring(L, names[i].CStr(),
                                                     static_cast<size_t>(names[i].ByteLength()));
                                     lua_rawseti(L, -2, static_cast<int>(i) + 1);
                                 }
                                 return 3;
                             });
}
