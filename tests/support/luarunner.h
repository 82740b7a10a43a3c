// Running Lua text in tests and reading what it left in its globals.
#pragma once

#include "core/script/script.h"

#include "lauxlib.h"
#include "lua.h"

#include <string>

namespace TS50
{
namespace testsupport
{
// The text of a global, "true" or "false" for a boolean, "<nil>" for anything without a text.
inline std::string LuaGlobalText(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string result = text ? text : "<nil>";
    if (lua_isboolean(L, -1))
        result = lua_toboolean(L, -1) ? "true" : "false";
    lua_pop(L, 1);
    return result;
}

// Runs a chunk; false, with the error text in *error, when it does not compile or fails.
inline bool RunLuaText(lua_State* L, const std::string& text, std::string* error = nullptr)
{
    if (luaL_loadbuffer(L, text.data(), text.size(), "=test") == 0 && lua_pcall(L, 0, 0, 0) == 0)
        return true;
    if (error)
        *error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return false;
}

// An engine script of its own that runs chunks and reads globals.
class TLuaRunner
{
public:
    bool Run(const std::string& text, std::string* error = nullptr)
    {
        return RunLuaText(m_script.GetState(), text, error);
    }
    std::string Global(const char* name) { return LuaGlobalText(m_script.GetState(), name); }
    lua_State* GetState() { return m_script.GetState(); }
    TScript& GetScript() { return m_script; }

private:
    TScript m_script;
};
} // namespace testsupport
} // namespace TS50
