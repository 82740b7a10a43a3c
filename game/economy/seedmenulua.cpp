// The seed menu's Lua globals: choosing a seed.
#include "economy/seedmenu.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TSeedMenu::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "DoChoice", this, &TSeedMenu::DoChoice);
    BindLuaGlobal(L, "IsValidChoice", this, &TSeedMenu::IsValidChoice);
}
