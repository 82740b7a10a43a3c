// The user settings' Lua globals: users, medals, game modes, levels and saved preferences.
#include "common/usersettings.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

// Hands the settings object's methods to the window script state as Lua globals, so menu scripts
// manage users, medals, levels and saved numbers through the same code the C++ side calls. Each
// global carries the name of its method, and scripts depend on that spelling, so renaming a string
// here breaks the scripts that use it. Each binding is made with this instance, so the globals are
// usable just while the object lives.
void TUserSettings::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    // With no script state yet, nothing is bound and no error is raised; the settings still work
    // from C++.
    if (!L)
        return;
    BindLuaGlobal(L, "ToggleFullScreen", this, &TUserSettings::ToggleFullScreen);
    BindLuaGlobal(L, "ToggleSoundMute", this, &TUserSettings::ToggleSoundMute);
    BindLuaGlobal(L, "SetCurrentGameMode", this, &TUserSettings::SetCurrentGameMode);
    BindLuaGlobal(L, "GetNumUsers", this, &TUserSettings::GetNumUsers);
    BindLuaGlobal(L, "CreateNewUser", this, &TUserSettings::CreateNewUser);
    BindLuaGlobal(L, "SetCurrentUser", this, &TUserSettings::SetCurrentUser);
    BindLuaGlobal(L, "GetCurrentUserName", this, &TUserSettings::GetCurrentUserName);
    BindLuaGlobal(L, "ChangeCurrentUserName", this, &TUserSettings::ChangeCurrentUserName);
    BindLuaGlobal(L, "DeleteUser", this, &TUserSettings::DeleteUser);
    BindLuaGlobal(L, "IsNameInUse", this, &TUserSettings::IsNameInUse);
    BindLuaGlobal(L, "QuitToMainMenu", this, &TUserSettings::QuitToMainMenu);
    BindLuaGlobal(L, "NumMedalsToSubmit", this, &TUserSettings::NumMedalsToSubmit);
    BindLuaGlobal(L, "NumEarnedMedals", this, &TUserSettings::NumEarnedMedals);
    BindLuaGlobal(L, "GetMedalName", this, &TUserSettings::GetMedalName);
    BindLuaGlobal(L, "GetMedalType", this, &TUserSettings::GetMedalType);
    BindLuaGlobal(L, "GetMedalGameMode", this, &TUserSettings::GetMedalGameMode);
    BindLuaGlobal(L, "GetMedalGameData", this, &TUserSettings::GetMedalGameData);
    BindLuaGlobal(L, "GetVTGameModeName", this, &TUserSettings::GetVTGameModeName);
    BindLuaGlobal(L, "GetVTMedalName", this, &TUserSettings::GetVTMedalName);
    // Scripts pass the default along with the key when reading, and a third argument, the commit
    // flag, when writing.
    BindLuaGlobal(L, "GetIntPreference", this, &TUserSettings::GetIntPreference);
    BindLuaGlobal(L, "SetIntPreference", this, &TUserSettings::SetIntPreference);
    BindLuaGlobal(L, "SetCurrentLevel", this, &TUserSettings::SetCurrentLevel);
    BindLuaGlobal(L, "HasEarnedMedal", this, &TUserSettings::HasEarnedMedal);
    BindLuaGlobal(L, "EarnMedal", this, &TUserSettings::EarnMedal);
    BindLuaGlobal(L, "CommitQueuedSaves", this, &TUserSettings::CommitQueuedSaves);
    BindLuaGlobal(L, "GetCurrentLevel", this, &TUserSettings::GetCurrentLevel);
    // This pair works on the install-wide scope, so a script can keep a number that does not
    // change with the current user.
    BindLuaGlobal(L, "SetGlobalIntPreference", this, &TUserSettings::SetGlobalIntPreference);
    BindLuaGlobal(L, "GetGlobalIntPreference", this, &TUserSettings::GetGlobalIntPreference);
}
