// The shell's access to the window script.
#include "common/scriptstate.h"

#include "core/base/log.h"
#include "core/script/script.h"
#include "core/window/windowmanager.h"

using namespace TS50;

namespace
{
// Reaches the window script through the window manager, looked up anew on each call, so no script
// pointer is kept here. Without a manager or script the callers answer null or false.
TWindowScriptLink* WindowScript()
{
    TWindowManager* manager = GetWindowManager();
    return manager ? manager->GetWindowScript() : nullptr;
}
} // namespace

lua_State* GetWindowScriptState()
{
    TWindowScriptLink* script = WindowScript();
    return script ? script->GetLuaState() : nullptr;
}

bool RunWindowScript(const TSharedString& fileName)
{
    TWindowScriptLink* script = WindowScript();
    return script && script->RunScript(fileName);
}

bool DoWindowScriptString(const TSharedString& text)
{
    TWindowScriptLink* script = WindowScript();
    return script && script->DoLuaString(text);
}

bool CallWindowScriptFunction(const char* name, const std::function<int(lua_State*)>& pushArgs)
{
    TScript* script = TScript::FromState(GetWindowScriptState());
    if (!script || !name)
        return false;
    lua_State* L = script->GetState();
    // Each exit below restores this height, so the function, its arguments or an error message do
    // not pile up on the shared stack.
    const int top = lua_gettop(L);
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1))
    {
        lua_settop(L, top);
        return false;
    }
    // pushArgs must answer exactly the number of values it pushed, since they have to lie directly
    // above the function.
    const int count = pushArgs ? pushArgs(L) : 0;
    const int status = script->RunFunction(count, 0);
    if (status != 0)
    {
        // The message is logged before the stack is reset, because Lua may free the string once it
        // is popped.
        const char* error = lua_gettop(L) > top ? lua_tostring(L, -1) : nullptr;
        LogMessage("%s failed: %s", name, error ? error : "(no message)");
        lua_settop(L, top);
        return false;
    }
    lua_settop(L, top);
    return true;
}
