// The tutorial manager's event inbox and its "PostTutorialEvent" global.
#include "quests/tutorialhooks.h"

#include "core/script/luabind.h"
#include "common/scriptstate.h"

using namespace TS50;

TTutorialHooks::TTutorialHooks()
{
    if (lua_State* L = GetWindowScriptState())
        BindLuaGlobal(L, "PostTutorialEvent", this, &TTutorialHooks::PostEventFromScript);
}

TTutorialHooks::~TTutorialHooks() { ReleaseLuaBindings(this); }

void TTutorialHooks::PostEventFromScript(TSharedString name) { PostEvent(name); }
