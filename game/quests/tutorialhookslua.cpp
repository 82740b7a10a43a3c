// The tutorial hooks' Lua global: an event posted from a script.
#include "quests/tutorialhooks.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TTutorialHooks::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "PostTutorialEvent", this, &TTutorialHooks::PostEventFromScript);
}

void TTutorialHooks::PostEventFromScript(TSharedString name)
{
    PostEvent(name);
}
