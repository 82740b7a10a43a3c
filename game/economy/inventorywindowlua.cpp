// The inventory window's Lua globals: scrolling, clothing mode and slot, and removing items.
#include "economy/inventorywindow.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TInventoryWindow::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "AdjustInventoryScroll", this, &TInventoryWindow::AdjustInventoryScroll);
    BindLuaGlobal(L, "SetInventoryClothingMode", this, &TInventoryWindow::SetClothingMode);
    BindLuaGlobal(L, "SetCurClothingSlot", this, &TInventoryWindow::SetCurClothingSlot);
    BindLuaGlobal(L, "InventoryRemove", this, &TInventoryWindow::InventoryRemove);
}
