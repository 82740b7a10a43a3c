// The start-up's Lua globals: the global music, the privacy policy, the saved look and the game state's
// values.
#include "shell/gamecallbacks.h"

#include "characters/avatarlibrary.h"
#include "common/scriptstate.h"
#include "core/base/sharedstring.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luabind.h"

using namespace TS50;

namespace
{
void StartGlobalMusicGlobal(TSharedString name)
{
    StartGlobalMusic(name.CStr());
}

void StopGlobalMusicGlobal(TSharedString name)
{
    StopGlobalMusic(name.CStr());
}

void SetStateValueGlobal(TSharedString name, int value)
{
    if (TGameState* state = TGameState::Get())
        state->SetStateInt(name.CStr(), value);
}

// The menu asks before a level: a player who left while making his look makes it again first.
bool HasSavedLookGlobal()
{
    return TAvatarLibrary::HasSavedOutfit("player");
}
} // namespace

void RegisterStartupLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "SetGameStateStateValue", &SetStateValueGlobal);
    BindLuaGlobal(L, "StartGlobalMusic", &StartGlobalMusicGlobal);
    BindLuaGlobal(L, "StopGlobalMusic", &StopGlobalMusicGlobal);
    BindLuaGlobal(L, "LaunchPrivacyPolicy", &LaunchPrivacyPolicy);
    BindLuaGlobal(L, "HasSavedLook", &HasSavedLookGlobal);
}
