// The game window's 19 Lua globals, bound to the window in the window script, in their registration order.
#include "shell/game.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"
#include "core/script/luastate.h"

using namespace TS50;

// Binds each script name to a method of this window. The quoted names are what scripts call, so
// renaming one breaks those scripts even though the C++ still builds. The object passed with each
// binding is the same one that ReleaseLuaApi later uses to find them again.
void TGame::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    // Without a script state nothing gets bound, and the window carries on without its script
    // functions.
    if (!L)
        return;
    BindLuaGlobal(L, "SendGameMessage", this, &TGame::SendGameMessage);
    BindLuaGlobal(L, "OpenInventory", this, &TGame::OpenInventory);
    BindLuaGlobal(L, "CloseInventory", this, &TGame::CloseInventory);
    BindLuaGlobal(L, "OpenPetProfile", this, &TGame::OpenPetProfile);
    BindLuaGlobal(L, "ClosePetProfile", this, &TGame::ClosePetProfile);
    BindLuaGlobal(L, "OpenCraft", this, &TGame::OpenCraft);
    BindLuaGlobal(L, "CloseCraft", this, &TGame::CloseCraft);
    BindLuaGlobal(L, "OpenQuestTracker", this, &TGame::OpenQuestTracker);
    BindLuaGlobal(L, "CloseQuestTracker", this, &TGame::CloseQuestTracker);
    BindLuaGlobal(L, "DoCheat", this, &TGame::DoCheat);
    BindLuaGlobal(L, "OpenProgressMenu", this, &TGame::OpenProgressMenu);
    BindLuaGlobal(L, "GetWindowCenterX", this, &TGame::GetWindowCenterX);
    BindLuaGlobal(L, "GetWindowCenterY", this, &TGame::GetWindowCenterY);
    BindLuaGlobal(L, "PauseMusic", this, &TGame::PauseMusic);
    BindLuaGlobal(L, "SelectQuestUI", this, &TGame::SelectQuestUI);
    BindLuaGlobal(L, "WindowOpened", this, &TGame::WindowOpened);
    BindLuaGlobal(L, "SetMedalPopupText", this, &TGame::SetMedalPopupText);
    BindLuaGlobal(L, "CreateFacebookImage", this, &TGame::CreateFacebookImage);
    BindLuaGlobal(L, "CreateScreenshot", this, &TGame::CreateScreenshot);
}

// Has to run while the window still exists, because the bindings hold its address and a later
// script call would otherwise reach a dead object.
void TGame::ReleaseLuaApi()
{
    // The other globals turn into no-ops; "SendGameMessage" goes altogether.
    ReleaseLuaBindings(this);
    ClearLuaGlobal(GetWindowScriptState(), "SendGameMessage");
}
