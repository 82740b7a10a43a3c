// The stable menu's Lua globals: choosing, scrolling, dismissing, buying a nest and the pet profile.
#include "animals/stablemenu.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TStableMenu::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "DoStableChoice", this, &TStableMenu::DoStableChoice);
    BindLuaGlobal(L, "AdjustStableScroll", this, &TStableMenu::AdjustStableScroll);
    BindLuaGlobal(L, "LoadAnimals", this, &TStableMenu::Refresh);
    BindLuaGlobal(L, "DismissAnimal", this, &TStableMenu::DismissAnimal);
    BindLuaGlobal(L, "BuyNest", this, &TStableMenu::BuyNest);
    BindLuaGlobal(L, "ChoiceNumToPetNum", this, &TStableMenu::ChoiceNumToPetNum);
    BindLuaGlobal(L, "OpenStableProfile", this, &TStableMenu::OpenStableProfile);
    BindLuaGlobal(L, "CloseStableProfile", this, &TStableMenu::CloseStableProfile);
}
