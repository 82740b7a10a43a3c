// The world's Lua globals: the speech bubble, floating windows, the game window, the tutorial, teleports and
// the level.
#include "shell/world.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TWorld::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "CloseSpeechBubble", this, &TWorld::CloseSpeechBubble);
    BindLuaGlobal(L, "CloseFloatingWindows", this, &TWorld::CloseFloatingWindows);
    BindLuaGlobal(L, "AttachToGame", this, &TWorld::AttachToGame);
    BindLuaGlobal(L, "SkipTutorial", this, &TWorld::SkipTutorial);
    BindLuaGlobal(L, "StartTeleport", this, &TWorld::StartTeleport);
    BindLuaGlobal(L, "GetCurLevel", this, &TWorld::GetCurLevel);
}
