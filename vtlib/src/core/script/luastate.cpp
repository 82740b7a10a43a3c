// Whole-state calls for code above the script layer: the math library, and globals set or taken away.
#include "core/script/luastate.h"

#include "lua.h"
#include "lualib.h"

namespace TS50
{
namespace
{
// Acts on a whole Lua state through its global table, ignoring a null state. Texts enter as Lua
// values, and the function form keeps its text as upvalue 1 of a closure over ReturnUpvalue.
int ReturnUpvalue(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}
} // namespace

void OpenLuaMathLibrary(lua_State* L)
{
    if (!L)
        return;
    lua_pushcfunction(L, luaopen_math);
    lua_pushstring(L, LUA_MATHLIBNAME);
    // luaopen_math registers the global table itself under the name passed, so its result is not
    // needed. The call is unprotected: an error goes to the caller's handler.
    lua_call(L, 1, 0);
}

void ClearLuaGlobal(lua_State* L, const char* name)
{
    if (!L)
        return;
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

void SetLuaGlobalString(lua_State* L, const char* name, const TSharedString& text)
{
    if (!L)
        return;
    lua_pushlstring(L, text.CStr(), static_cast<size_t>(text.ByteLength()));
    lua_setglobal(L, name);
}

void SetLuaGlobalStringFunction(lua_State* L, const char* name, const TSharedString& text)
{
    if (!L)
        return;
    lua_pushlstring(L, text.CStr(), static_cast<size_t>(text.ByteLength()));
    lua_pushcclosure(L, ReturnUpvalue, 1);
    lua_setglobal(L, name);
}
} // namespace TS50
