// Typed access to a window's style table during its initialisation.
#include "core/window/windowstyle.h"

#include "core/script/luabind.h"
#include "core/script/luaobjectwrapper.h"
#include "core/script/script.h"

#include "lua.h"

#include <cmath>

namespace TS50
{
namespace
{
// Default styles chain through "parent"; a chain longer than this is taken to loop back on itself.
constexpr int kMaxParentChain = 64;

// Performs the lookup as a C function so that lua_pcall can catch an error raised by an __index
// metamethod. ReadField supplies the table at index 1 and the key at index 2.
int ProtectedGet(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

// Replaces the table on top with table[key] (metamethods take part). A failing __index reports through
// "_ALERT" and reads as nil.
void ReadField(lua_State* L, const char* key)
{
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    // Without a metatable no foreign code can run, so a raw read is enough and the protected call
    // is spared.
    if (!lua_getmetatable(L, -1))
    {
        lua_pushstring(L, key);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    const int table = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
    lua_pushcfunction(L, ProtectedGet);
    lua_pushvalue(L, table);
    lua_pushstring(L, key);
    // The handler index is table + 1, where "_ALERT" was pushed. With the table at 5, the handler
    // sits at 6 and the result at 7; lua_replace moves the result to 5 and lua_settop drops the
    // handler.
    if (lua_pcall(L, 2, 1, table + 1) != 0)
    {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    lua_replace(L, table);
    lua_settop(L, table);
}
} // namespace

TWindowStyle::TWindowStyle(TLuaTable* table) : m_table(table) {}

TScript* TWindowStyle::GetScript() const
{
    return m_table ? TScript::FromState(m_table->GetLuaState()) : nullptr;
}

bool TWindowStyle::PushValue(const char* key) const
{
    TScript* script = GetScript();
    if (!script || !key)
        return false;
    lua_State* L = script->GetState();
    lua_checkstack(L, 8);
    m_table->Push(L);
    // When the handle does not yield a table, the key is read as a Lua global instead.
    if (lua_istable(L, -1))
    {
        ReadField(L, key);
    }
    else
    {
        lua_pop(L, 1);
        lua_getfield(L, LUA_GLOBALSINDEX, key);
    }
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);

    lua_getfield(L, LUA_GLOBALSINDEX, "gCurrentDefaultStyle");
    for (int depth = 0; depth < kMaxParentChain && lua_istable(L, -1); ++depth)
    {
        // ReadField consumes the table it reads, so a copy is used and the style itself stays for
        // the step to "parent".
        lua_pushvalue(L, -1);
        ReadField(L, key);
        if (!lua_isnil(L, -1))
        {
            // Removes the style from under the value, so that exactly one value is left as the
            // result.
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
        // The style is replaced by its parent. A missing parent leaves nil, which ends the loop
        // and is popped after it.
        ReadField(L, "parent");
    }
    lua_pop(L, 1);
    return false;
}

double TWindowStyle::GetNumber(const char* key, double defaultValue) const
{
    TScript* script = GetScript();
    if (!script)
        return defaultValue;
    LuaStackGuard guard(script->GetState());
    return PushValue(key) ? script->PopNumber() : defaultValue;
}

int TWindowStyle::GetInt(const char* key, int defaultValue) const
{
    TScript* script = GetScript();
    if (!script)
        return defaultValue;
    LuaStackGuard guard(script->GetState());
    if (!PushValue(key))
        return defaultValue;
    const double value = std::trunc(script->PopNumber());
    // Values outside the int range are clamped, since casting them would be undefined: 3000000000
    // gives 2147483647. NaN fails both comparisons and gives 0.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return value > 0 ? 2147483647 : (value < 0 ? -2147483647 - 1 : 0);
    return static_cast<int>(value);
}

TSharedString TWindowStyle::GetString(const char* key, const TSharedString& defaultValue) const
{
    TScript* script = GetScript();
    if (!script)
        return defaultValue;
    LuaStackGuard guard(script->GetState());
    return PushValue(key) ? script->PopString() : defaultValue;
}

TColor TWindowStyle::GetColor(const char* key, const TColor& defaultValue) const
{
    TScript* script = GetScript();
    if (!script)
        return defaultValue;
    LuaStackGuard guard(script->GetState());
    return PushValue(key) ? script->PopColor(defaultValue) : defaultValue;
}

bool TWindowStyle::GetBool(const char* key, bool defaultValue) const
{
    TScript* script = GetScript();
    if (!script)
        return defaultValue;
    LuaStackGuard guard(script->GetState());
    return PushValue(key) ? script->PopBool() : defaultValue;
}

std::unique_ptr<TLuaTable> TWindowStyle::GetTable(const char* key) const
{
    TScript* script = GetScript();
    if (!script)
        return nullptr;
    LuaStackGuard guard(script->GetState());
    if (!PushValue(key))
        return nullptr;
    // The handle is built while the value is still on the stack; the guard restores the stack only
    // on return. The value's type is not checked here.
    return std::make_unique<TLuaTable>(script->GetState());
}

std::unique_ptr<TLuaFunction> TWindowStyle::GetFunction(const char* key) const
{
    TScript* script = GetScript();
    if (!script)
        return nullptr;
    LuaStackGuard guard(script->GetState());
    if (!PushValue(key))
        return nullptr;
    return std::make_unique<TLuaFunction>(script->GetState());
}
} // namespace TS50
