// Stand-in for the score-submission window's registration.
#include "shell/serversubmit.h"

#include "core/script/luabind.h"
#include "core/window/windowmanager.h"
#include "shell/scriptstate.h"

using namespace TS50;

namespace
{
void GetLuaServerSubmitSetupVars() {}
} // namespace

void TServerSubmit::Register(TWindowManager* manager)
{
    manager->RegisterWindowType("SubmitWindow", &TServerSubmit::Create);
    if (lua_State* L = GetWindowScriptState())
        BindLuaGlobal(L, "GetLuaServerSubmitSetupVars", &GetLuaServerSubmitSetupVars);
}
