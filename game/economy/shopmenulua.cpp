// The shop menu's Lua globals: choosing and scrolling.
#include "economy/shopmenu.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

// Lets the window script pick, validate and scroll shop choices by binding Lua globals to this
// menu's methods; without a script state nothing is bound.
void TShopMenu::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "DoChoice", this, &TShopMenu::DoChoice);
    BindLuaGlobal(L, "IsValidChoice", this, &TShopMenu::IsValidChoice);
    BindLuaGlobal(L, "AdjustShopScroll", this, &TShopMenu::AdjustShopScroll);
}
