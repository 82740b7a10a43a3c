// Binding native methods as Lua globals: argument conversions and the call wrappers.
#include "core/script/luabind.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace TS50
{
namespace
{
const char kBindingMetatable[] = "TS50.binding";

struct TBindingEntry
{
    lua_State* state; // the main state of the binding's universe
    std::string name;
    const void* object;
};

// Member bindings by record address, and records by object. Bindings live on the main thread only.
std::unordered_map<void*, TBindingEntry>& Entries()
{
    static std::unordered_map<void*, TBindingEntry> entries;
    return entries;
}
std::unordered_multimap<const void*, void*>& RecordsByObject()
{
    static std::unordered_multimap<const void*, void*> records;
    return records;
}

void ForgetRecord(void* record)
{
    auto& entries = Entries();
    auto found = entries.find(record);
    if (found == entries.end())
        return;
    auto range = RecordsByObject().equal_range(found->second.object);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == record)
        {
            RecordsByObject().erase(it);
            break;
        }
    }
    entries.erase(found);
}

int CollectBindingRecord(lua_State* L)
{
    ForgetRecord(lua_touserdata(L, 1));
    return 0;
}

// What a global bound to a destroyed object becomes.
int DoNothing(lua_State* L)
{
    lua_pushnil(L);
    return 1;
}
} // namespace

TSharedString LuaArgString(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? TSharedString(text, static_cast<int>(length)) : TSharedString();
}

bool LuaArgBool(lua_State* L, int index)
{
    return lua_toboolean(L, index) != 0;
}

int LuaArgInt(lua_State* L, int index)
{
    const double value = lua_tonumber(L, index);
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return value > 0 ? INT32_MAX : (value < 0 ? INT32_MIN : 0);
    return static_cast<int>(value);
}

unsigned LuaToInt(lua_State* L, int index)
{
    const double value = std::trunc(lua_tonumber(L, index));
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    return static_cast<unsigned>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

float LuaToFloat(lua_State* L, int index)
{
    return static_cast<float>(lua_tonumber(L, index));
}

TLuaTable* LuaToTable(lua_State* L, int index)
{
    // Any value is taken: the readers answer their defaults for one that is not a table.
    lua_pushvalue(L, index);
    auto* table = new TLuaTable(L);
    table->ReleaseLater();
    return table;
}

void* LuaBoundObject(lua_State* L)
{
    return lua_touserdata(L, lua_upvalueindex(1));
}

void LuaPushString(lua_State* L, const TSharedString& text)
{
    if (!text.Data())
        lua_pushnil(L);
    else
        lua_pushlstring(L, text.CStr(), static_cast<size_t>(text.ByteLength()));
}

void LuaPushInt(lua_State* L, int value)
{
    lua_pushnumber(L, value);
}

void LuaPushUnsigned(lua_State* L, unsigned value)
{
    lua_pushnumber(L, value);
}

void LuaPushFloat(lua_State* L, float value)
{
    lua_pushnumber(L, value);
}

void LuaPushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
}

namespace detail
{
void* NewBindingBlock(lua_State* L, size_t size)
{
    void* block = lua_newuserdata(L, size);
    if (luaL_newmetatable(L, kBindingMetatable))
    {
        lua_pushcfunction(L, CollectBindingRecord);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    return block;
}

void FinishBinding(lua_State* L, const char* name, void* object, lua_CFunction adapter)
{
    void* record = lua_touserdata(L, -1);
    lua_pushcclosure(L, adapter, 1);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
    if (object)
    {
        Entries()[record] = TBindingEntry{LuaMainState(L), name, object};
        RecordsByObject().emplace(object, record);
    }
}
} // namespace detail

void ReleaseLuaBindings(const void* object)
{
    // The object's records are taken out before any Lua call: a call below may collect another record of the
    // same object (one whose global was bound again), and that collection edits the same tables.
    std::vector<void*> records;
    auto range = RecordsByObject().equal_range(object);
    for (auto it = range.first; it != range.second; ++it)
        records.push_back(it->second);
    RecordsByObject().erase(object);
    for (void* record : records)
    {
        auto found = Entries().find(record);
        // Not there: collected since, its memory gone.
        if (found == Entries().end())
            continue;
        static_cast<TLuaBindingHeader*>(record)->object = nullptr;
        const TBindingEntry entry = found->second;
        Entries().erase(found);
        lua_State* L = entry.state;
        lua_checkstack(L, 4);
        const int top = lua_gettop(L);
        lua_pushstring(L, entry.name.c_str());
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1) && lua_touserdata(L, -1) == record)
        {
            lua_pushstring(L, entry.name.c_str());
            lua_pushcfunction(L, DoNothing);
            lua_rawset(L, LUA_GLOBALSINDEX);
        }
        lua_settop(L, top);
    }
}
} // namespace TS50
