// The score submission's Lua globals: the submission itself, and the setup text of the submit window.
#include "shell/serversubmit.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TServerSubmit::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "SubmitToServer", this, &TServerSubmit::SubmitToServer);
}

void TServerSubmit::RegisterSetupLuaApi()
{
    // Bound with the window type, before any submit window exists.
    if (lua_State* L = GetWindowScriptState())
        BindLuaGlobal(L, "GetLuaServerSubmitSetupVars", &GetLuaServerSubmitSetupVars);
}
