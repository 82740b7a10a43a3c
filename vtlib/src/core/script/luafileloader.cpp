#include "core/script/luafileloader.h"

#include "core/files/file.h"
#include "core/files/fileindex.h"

#include "lauxlib.h"

#include <string>

namespace TS50
{
int LuaLoadFile(lua_State* L, const char* name)
{
    std::string bytes;
    if (!name || !ReadWholeFile(TSharedString(name), bytes))
    {
        lua_pushfstring(L, "cannot open %s", name ? name : "(no name)");
        return LUA_ERRFILE;
    }
    size_t start = 0;
    if (!bytes.empty() && bytes[0] == '#')
    {
        start = bytes.find('\n');
        if (start == std::string::npos)
            start = bytes.size();
    }
    const std::string chunkName = std::string("@") + name;
    return luaL_loadbuffer(L, bytes.data() + start, bytes.size() - start, chunkName.c_str());
}

namespace
{
int LuaLoadfileGlobal(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (LuaLoadFile(L, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int LuaDofileGlobal(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const int base = lua_gettop(L);
    if (LuaLoadFile(L, name) != 0)
        lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// The package library's searcher of Lua files, reading through the file layer. Upvalue 1 is the
// package table, whose "path" is read at every search.
int LuaPackageSearcher(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    const char* path = lua_tostring(L, -1);
    if (!path)
        luaL_error(L, "'package.path' must be a string");
    const std::string moduleName = luaL_gsub(L, module, ".", "/");
    lua_pop(L, 1);
    std::string templates = path;
    std::string tried;
    size_t position = 0;
    while (position <= templates.size())
    {
        size_t end = templates.find(';', position);
        if (end == std::string::npos)
            end = templates.size();
        std::string file = templates.substr(position, end - position);
        position = end + 1;
        if (file.empty())
            continue;
        for (size_t mark = file.find('?'); mark != std::string::npos; mark = file.find('?', mark))
        {
            file.replace(mark, 1, moduleName);
            mark += moduleName.size();
        }
        if (FileExists(TSharedString(file.c_str())))
        {
            if (LuaLoadFile(L, file.c_str()) != 0)
            {
                const std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
                luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", module, file.c_str(),
                           message.c_str());
            }
            return 1;
        }
        tried += "\n\tno file '" + file + "'";
    }
    lua_pushlstring(L, tried.data(), tried.size());
    return 1;
}
} // namespace

void InstallLuaFileLoaders(lua_State* L)
{
    lua_pushcfunction(L, LuaLoadfileGlobal);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
    lua_pushcfunction(L, LuaDofileGlobal);
    lua_setfield(L, LUA_GLOBALSINDEX, "dofile");

    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, -2);
            lua_pushcclosure(L, LuaPackageSearcher, 1);
            lua_rawseti(L, -2, 2);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}
} // namespace TS50
