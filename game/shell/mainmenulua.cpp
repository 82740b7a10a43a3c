// The main menu's Lua global: the welcome name.
#include "shell/mainmenu.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TMainMenu::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "SetWelcomeName", this, &TMainMenu::SetWelcomeName);
}
