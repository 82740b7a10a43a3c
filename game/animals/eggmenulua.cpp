// The egg menu's Lua global: scrolling the eggs.
#include "animals/eggmenu.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TEggMenu::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "AdjustEggScroll", this, &TEggMenu::AdjustEggScroll);
}
