// The options dialog's Lua global: saving the volumes.
#include "shell/options.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TOptions::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "SaveVolumes", this, &TOptions::SaveVolumes);
}
