// Whole-state calls for code above the engine: opening the math library and taking a global away.
#include "core/script/luastate.h"

#include "lua.h"
#include "lualib.h"

namespace TS50
{
void OpenLuaMathLibrary(lua_State* L)
{
    if (!L)
        return;
    lua_pushcfunction(L, luaopen_math);
    lua_pushstring(L, LUA_MATHLIBNAME);
    lua_call(L, 1, 0);
}

void ClearLuaGlobal(lua_State* L, const char* name)
{
    if (!L)
        return;
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}
} // namespace TS50
