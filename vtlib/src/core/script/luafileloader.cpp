// Compiling script texts and files; precompiled chunks are refused.
#include "core/script/luafileloader.h"

#include "core/files/file.h"
#include "core/files/fileindex.h"

#include "lauxlib.h"

#include <string>

namespace TS50
{
// Sends the state's own script loading through one gate: LuaLoadText turns away a chunk by its
// first byte before compiling, and LuaLoadFile reads a file whole and hands its text on to it. The
// script-facing functions wrap these two and differ in how failure is told, as nil plus a message
// or as a raised error. InstallLuaFileLoaders puts them in place of the libraries' versions, so
// opening those libraries after it would undo the replacement.
int LuaLoadText(lua_State* L, const char* text, size_t length, const char* chunkName)
{
    // Scripts are text: a precompiled chunk could carry code the compiler never checked.
    if (length > 0 && text[0] == LUA_SIGNATURE[0])
    {
        lua_pushfstring(L, "%s: precompiled chunks are not loaded", chunkName);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, text, length, chunkName);
}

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
    return LuaLoadText(L, bytes.data() + start, bytes.size() - start, chunkName.c_str());
}

namespace
{
// Answers the loaded function, or nil and the message, as the base library's loaders do.
int LoadResult(lua_State* L, int status)
{
    if (status == 0)
        return 1;
    // The message is already on top, so the nil is pushed and then moved beneath it, giving nil,
    // message in that order.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int LuaLoadstringGlobal(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* chunkName = luaL_optstring(L, 2, text);
    return LoadResult(L, LuaLoadText(L, text, length, chunkName));
}

int LuaLoadGlobal(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    // Fixes the stack at two slots before the buffer starts using it; slot 2 keeps the string
    // behind chunkName referenced while the reader runs.
    lua_settop(L, 2);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (;;)
    {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            luaL_error(L, "reader function must return a string");
        // An empty piece ends the text just as nil does: "return ", "1", "" compiles as "return
        // 1".
        if (lua_objlen(L, -1) == 0)
        {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return LoadResult(L, LuaLoadText(L, text, length, chunkName));
}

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
    // Taken with the arguments still on the stack, so only the chunk's results are counted: one
    // argument gives base 1, and two results raise the top to 3, answering 2.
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
    // Each pass moves position past a ';' or past the end. For "a;b" it goes 0, 2, 4 and stops, as
    // 4 exceeds the size 3; a trailing ';' gives one empty template, which is skipped.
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
            // Searching resumes behind the inserted name, so a '?' inside the name is not expanded
            // again. "./?.lua" with "ui/menu" becomes "./ui/menu.lua".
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
    // A string instead of a function tells require that this searcher found nothing; require adds
    // it to its own error message.
    lua_pushlstring(L, tried.data(), tried.size());
    return 1;
}
} // namespace

void InstallLuaFileLoaders(lua_State* L)
{
    lua_pushcfunction(L, LuaLoadstringGlobal);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadstring");
    lua_pushcfunction(L, LuaLoadGlobal);
    lua_setfield(L, LUA_GLOBALSINDEX, "load");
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
            // No native code: the searchers of C libraries go, and with them what package.cpath names.
            lua_pushnil(L);
            // Cleared from the end, so the list never has a hole. require stops at the first nil,
            // which leaves the preload searcher in slot 1 and the one above in slot 2.
            lua_rawseti(L, -2, 4);
            lua_pushnil(L);
            lua_rawseti(L, -2, 3);
        }
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_setfield(L, -2, "loadlib");
        lua_pushliteral(L, "");
        lua_setfield(L, -2, "cpath");
    }
    lua_pop(L, 1);
}
} // namespace TS50
