// The world inventory's Lua globals: slots, money, items, recipes and patterns.
#include "economy/inventory.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

// Binds the world inventory's queries as globals of the window script state, each through a
// Lua-facing wrapper on this object. Without a script state nothing is bound. NumItemsByName
// passes variant -1, so it counts a name across its variants.
void TInventory::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "MaxInventorySlots", this, &TInventory::LuaMaxInventorySlots);
    BindLuaGlobal(L, "HasAllRecipes", this, &TInventory::LuaHasAllRecipes);
    BindLuaGlobal(L, "GetMoney", this, &TInventory::LuaGetMoney);
    BindLuaGlobal(L, "NumItemsByName", this, &TInventory::LuaNumItemsByName);
    BindLuaGlobal(L, "HasRecipe", this, &TInventory::LuaHasRecipe);
    BindLuaGlobal(L, "HasPattern", this, &TInventory::LuaHasPattern);
}
