// The asset preloader's Lua face: the private state its list script runs in, and that state's globals.
#include "core/asset/assetloader.h"

#include "core/script/luabind.h"
#include "core/script/script.h"

#include "lua.h"

namespace TS50
{
bool TAssetLoader::Run(const TSharedString& scriptFile, const TSharedString& tableName)
{
    std::unique_ptr<TScript> script(new TScript());
    lua_State* L = script->GetState();
    BindLuaGlobal(L, "_AddFiles", this, &TAssetLoader::LuaAddFiles);
    BindLuaGlobal(L, "SetFlags", this, &TAssetLoader::LuaSetFlags);
    BindLuaGlobal(L, "Start", this, &TAssetLoader::LuaStart);
    BindLuaGlobal(L, "GetNextFile", this, &TAssetLoader::LuaGetNextFile);

    script->RunLibrary(kAssetLoaderSupportSource, "assetloadersupport.lua");
    const int top = lua_gettop(L);

    bool ran = script->RunScript(scriptFile);
    if (ran && tableName.NotEmpty())
    {
        lua_getglobal(L, "_ALERT");
        const int handler = lua_gettop(L);
        lua_getglobal(L, "Load");
        lua_getglobal(L, tableName.CStr());
        if (lua_istable(L, -1))
            lua_pcall(L, 1, 0, handler);
        else
            ran = false;
        lua_settop(L, top);
    }
    // The bindings die with the state; the list, the flags and the held assets stay.
    script.reset();
    return ran;
}

int TAssetLoader::LuaAddFiles(lua_State* L)
{
    LuaPushInt(L, AddFiles(LuaArgString(L, 1), LuaArgBool(L, 2), LuaArgBool(L, 3)));
    return 1;
}

int TAssetLoader::LuaSetFlags(lua_State* L)
{
    SetFlags(LuaArgString(L, 1), LuaArgString(L, 2));
    return 0;
}

int TAssetLoader::LuaStart(lua_State*)
{
    Start();
    return 0;
}

int TAssetLoader::LuaGetNextFile(lua_State* L)
{
    const TSharedString next = NextFile(LuaArgString(L, 1), LuaArgString(L, 2), LuaArgBool(L, 3));
    lua_pushstring(L, next.CStr());
    return 1;
}
} // namespace TS50
