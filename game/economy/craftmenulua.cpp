// The craft menu's Lua globals: recipes, modes, amounts, colour choices and tints.
#include "economy/craftmenu.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

// Publishes the menu's script-facing methods as Lua globals in the window script state, each bound
// to this object, so a script call runs directly on this menu and its current mode, recipe and
// tints. Every global has the same spelling as its method, and scripts find it by that string, so
// renaming one side alone breaks the call.
void TCraftMenu::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    // Without a script state nothing is bound, and the menu is then reachable from C++ only.
    if (!L)
        return;
    BindLuaGlobal(L, "DoChoice", this, &TCraftMenu::DoChoice);
    BindLuaGlobal(L, "Cook", this, &TCraftMenu::Cook);
    BindLuaGlobal(L, "AdjustCraftScroll", this, &TCraftMenu::AdjustCraftScroll);
    BindLuaGlobal(L, "ChangeCraftAmount", this, &TCraftMenu::ChangeCraftAmount);
    BindLuaGlobal(L, "SetMode", this, &TCraftMenu::SetMode);
    BindLuaGlobal(L, "SetActiveColorChoice", this, &TCraftMenu::SetActiveColorChoice);
    BindLuaGlobal(L, "DoPaletteChoice", this, &TCraftMenu::DoPaletteChoice);
    BindLuaGlobal(L, "IngredientsComplete", this, &TCraftMenu::IngredientsComplete);
    BindLuaGlobal(L, "ForceSelectRecipe", this, &TCraftMenu::ForceSelectRecipe);
    BindLuaGlobal(L, "GetCurTint", this, &TCraftMenu::GetCurTint);
    BindLuaGlobal(L, "SetCurTints", this, &TCraftMenu::SetCurTints);
    BindLuaGlobal(L, "GetModeFromRecipe", this, &TCraftMenu::GetModeFromRecipe);
    BindLuaGlobal(L, "GetSlotFromRecipe", this, &TCraftMenu::GetSlotFromRecipe);
    BindLuaGlobal(L, "GetClothingSlotFromRecipe", this, &TCraftMenu::GetClothingSlotFromRecipe);
    BindLuaGlobal(L, "CraftIngredientIconPressed", this, &TCraftMenu::CraftIngredientIconPressed);
}
