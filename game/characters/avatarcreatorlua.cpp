// The avatar creator's Lua globals: choices, pages, modes, gender and saving the look.
#include "characters/avatarcreator.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

// Ties the script's global names to this window's own methods, so the dialog's script steers the
// object that registered them. Without a window script state nothing is bound.
void TAvatarCreator::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    // Each binding carries this, so the call acts on this creator's own page, slot and outfit.
    BindLuaGlobal(L, "DoChoice", this, &TAvatarCreator::DoChoice);
    BindLuaGlobal(L, "SaveAvatarChoices", this, &TAvatarCreator::SaveAvatarChoices);
    BindLuaGlobal(L, "NextChoicePage", this, &TAvatarCreator::NextChoicePage);
    BindLuaGlobal(L, "PreviousChoicePage", this, &TAvatarCreator::PreviousChoicePage);
    BindLuaGlobal(L, "SetChoiceMode", this, &TAvatarCreator::SetChoiceMode);
    BindLuaGlobal(L, "SetGender", this, &TAvatarCreator::SetGender);
}
