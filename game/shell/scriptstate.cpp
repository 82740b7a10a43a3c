// The shell's access to the window script.
#include "shell/scriptstate.h"

#include "core/window/windowmanager.h"

using namespace TS50;

namespace
{
// Gives the shell one null-checked route to the window script, through the window manager. The
// link is looked up again on each call, so callers may run before the manager or its script exists
// and get null or false.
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
