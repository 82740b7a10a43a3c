// Handles on Lua values that native code keeps, valid across the coroutines of one state.
#include "core/script/luaobjectwrapper.h"

#include "core/base/log.h"
#include "core/script/script.h"

#include "lauxlib.h"

namespace TS50
{
namespace
{
// The address of this byte is the registry key of the main state.
const char kMainStateKey = 0;

// Room for the few values a reader pushes, even on a thread that is deep inside a call.
void EnsureRoom(lua_State* L)
{
    // Six is what the deepest reader needs: PushFieldValue holds key, table, "_ALERT",
    // ProtectedGet, table and key at once.
    lua_checkstack(L, 6);
}

// Stack: table, key. Leaves table[key] in place of the key, read with metamethods.
int ProtectedGet(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

// Stack: table, key. Answers the next key and value, or no results at the end, so that Next can
// tell the end by the stack height. It runs under lua_pcall because lua_next raises an error for a
// key it cannot find in the table.
int ProtectedNext(lua_State* L)
{
    return lua_next(L, 1) ? 2 : 0;
}
} // namespace

// Stores L itself as the main state, so it must be called with the main state and not with one of
// its coroutines.
void LuaRegisterMainState(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kMainStateKey));
    lua_pushthread(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

lua_State* LuaMainState(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kMainStateKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main ? main : L;
}

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* L) : m_state(LuaMainState(L))
{
    lua_pushlightuserdata(L, this);
    // lua_rawset wants the key below the value, so the address moves under the value the caller
    // left on top. All threads of a universe share the registry, so storing through L is enough
    // for m_state to find it.
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::TLuaObjectWrapper(const TLuaObjectWrapper& other) : m_state(other.m_state)
{
    EnsureRoom(m_state);
    lua_pushlightuserdata(m_state, this);
    other.Push(m_state);
    lua_rawset(m_state, LUA_REGISTRYINDEX);
}

// Setting the entry to nil drops the hold, so the value may then be collected. The state must
// still be open here: handles have to go before lua_close.
TLuaObjectWrapper::~TLuaObjectWrapper()
{
    if (!m_state)
        return;
    EnsureRoom(m_state);
    lua_pushlightuserdata(m_state, this);
    lua_pushnil(m_state);
    lua_rawset(m_state, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push() const
{
    Push(m_state);
}

void TLuaObjectWrapper::Push(lua_State* onto) const
{
    lua_pushlightuserdata(onto, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(onto, LUA_REGISTRYINDEX);
}

int TLuaTable::GetLength() const
{
    lua_State* L = m_state;
    EnsureRoom(L);
    Push(L);
    const int length = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
    lua_pop(L, 1);
    return length;
}

// Stack on entry: ..., key. On exit the key is replaced by the field when it is not nil (true), or
// removed (false). A table without a metatable is read directly; anything else goes through a protected
// call, so that a failing __index reports through "_ALERT" instead of ending the process.
bool TLuaTable::PushFieldValue(lua_State* L, int keyIndex) const
{
    Push(L);
    // lua_getmetatable pushes nothing when there is no metatable, so the direct read finds the
    // table on top; otherwise the metatable lies above it and the last branch pops it.
    if (lua_istable(L, -1) && !lua_getmetatable(L, -1))
    {
        lua_pushvalue(L, keyIndex);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    else if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    else
    {
        lua_pop(L, 1); // the metatable
        const int table = lua_gettop(L);
        // With the key at 1 and the table at 2, the handler takes 3, the function 4 and its
        // arguments 5 and 6. The result lands at 4, replaces the table at 2, and the handler is
        // cut off.
        lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
        lua_pushcfunction(L, ProtectedGet);
        lua_pushvalue(L, table);
        lua_pushvalue(L, keyIndex);
        if (lua_pcall(L, 2, 1, table + 1) != 0)
        {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
        lua_replace(L, table);
        lua_settop(L, table);
    }
    // Moves the field into the key's slot and pops it. The key must lie directly below the table,
    // as both callers see to, or the top would not be the field afterwards.
    lua_replace(L, keyIndex);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool TLuaTable::PushField(const char* key) const
{
    lua_State* L = m_state;
    EnsureRoom(L);
    lua_pushstring(L, key ? key : "");
    return PushFieldValue(L, lua_gettop(L));
}

bool TLuaTable::PushFieldAt(double key) const
{
    lua_State* L = m_state;
    EnsureRoom(L);
    lua_pushnumber(L, key);
    return PushFieldValue(L, lua_gettop(L));
}

namespace
{
TSharedString PopText(lua_State* L)
{
    size_t length = 0;
    // Numbers convert to text too. Another type gives an empty text rather than the caller's
    // default, which stands in for nil alone.
    const char* text = lua_tolstring(L, -1, &length);
    TSharedString result = text ? TSharedString(text, static_cast<int>(length)) : TSharedString();
    lua_pop(L, 1);
    return result;
}

double PopNumberValue(lua_State* L)
{
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}
} // namespace

TSharedString TLuaTable::GetString(const char* key, const TSharedString& defaultValue) const
{
    return PushField(key) ? PopText(m_state) : defaultValue;
}

TSharedString TLuaTable::GetStringAt(int index, const TSharedString& defaultValue) const
{
    return PushFieldAt(index) ? PopText(m_state) : defaultValue;
}

double TLuaTable::GetNumber(const char* key, double defaultValue) const
{
    return PushField(key) ? PopNumberValue(m_state) : defaultValue;
}

double TLuaTable::GetNumberAt(int index, double defaultValue) const
{
    return PushFieldAt(index) ? PopNumberValue(m_state) : defaultValue;
}

bool TLuaTable::GetBool(const char* key, bool defaultValue) const
{
    if (!PushField(key))
        return defaultValue;
    // Lua's truth applies: 0 and "" read as true, and a stored false reads as false whatever the
    // default is.
    const bool value = lua_toboolean(m_state, -1) != 0;
    lua_pop(m_state, 1);
    return value;
}

std::unique_ptr<TLuaTable> TLuaTable::GetTableAt(int index) const
{
    if (!PushFieldAt(index))
        return nullptr;
    if (!lua_istable(m_state, -1))
    {
        lua_pop(m_state, 1);
        return nullptr;
    }
    return std::make_unique<TLuaTable>(m_state);
}

TColor TLuaTable::GetColorAt(int index, const TColor& defaultColor) const
{
    if (!PushFieldAt(index))
        return defaultColor;
    lua_State* L = m_state;
    TColor color = defaultColor;
    if (lua_istable(L, -1))
    {
        float* parts[4] = {&color.r, &color.g, &color.b, &color.a};
        for (int i = 0; i < 4; ++i)
        {
            // Read raw, without metamethods. A missing component keeps its default: {1, 0.5} over
            // (0, 0, 0, 1) gives (1, 0.5, 0, 1).
            lua_rawgeti(L, -1, i + 1);
            if (!lua_isnil(L, -1))
                *parts[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return color;
}

// The value and key handles are new and belong to the caller. Passing the key back destroys it,
// but a caller that leaves the loop early must delete it, and each value handle is the caller's to
// delete.
TLuaObjectWrapper* TLuaTable::Next(TLuaObjectWrapper*& key) const
{
    lua_State* L = m_state;
    EnsureRoom(L);
    const int top = lua_gettop(L);
    lua_pushcfunction(L, ProtectedNext);
    Push(L);
    if (key)
        key->Push(L);
    else
        lua_pushnil(L);
    delete key;
    key = nullptr;
    // A step leaves key and value, a height of top + 2; the end leaves top and an error top + 1,
    // so those two and a value that is no table all finish the iteration.
    if (!lua_istable(L, top + 2) || lua_pcall(L, 2, LUA_MULTRET, 0) != 0 || lua_gettop(L) != top + 2)
    {
        lua_settop(L, top);
        return nullptr;
    }
    // Stack: key, value.
    auto* value = new TLuaObjectWrapper(L);
    // The value's handle popped the value, so the key is now on top.
    key = new TLuaObjectWrapper(L);
    return value;
}

TMessage* TLuaTable::GetMessage() const
{
    lua_State* L = m_state;
    EnsureRoom(L);
    const int top = lua_gettop(L);
    Push(L);
    TMessage* message = nullptr;
    void* block = lua_touserdata(L, -1);
    // Light userdata also yields a pointer, hence the type test. The block is read as a message
    // only after its metatable proves to be the registered one.
    if (block && lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1))
    {
        lua_getfield(L, LUA_REGISTRYINDEX, kLuaMessageMetatable);
        if (lua_rawequal(L, -1, -2))
            message = *static_cast<TMessage**>(block);
    }
    lua_settop(L, top);
    return message;
}

void TLuaTable::ReleaseLater()
{
    if (TScript* script = TScript::FromState(m_state))
        script->DeferRelease(this);
}
} // namespace TS50
