// A compiled script file as an asset: its bytecode without debug information.
#include "core/script/scriptcode.h"

#include "core/asset/assetmanager.h"
#include "core/script/luabytecode.h"
#include "core/script/luafileloader.h"
#include "core/script/luaquote.h"
#include "core/script/script.h"

#include "lauxlib.h"
#include "lualib.h"

#include <map>
#include <string>

namespace TS50
{
namespace
{
// Before the application object (and its asset manager) exists, code is cached here, also by weak
// reference only: code stays cached while some script holds it.
std::map<std::string, std::weak_ptr<TScriptCode>>& CodeCache()
{
    static std::map<std::string, std::weak_ptr<TScriptCode>> cache;
    return cache;
}

// Lower-cases a copy of the name, so that requests differing in case alone, such as "Main.lua" and
// "main.lua", share one entry.
std::string CacheKey(const TSharedString& name)
{
    TSharedString key(name);
    key.MakeLower();
    return std::string(key.CStr(), static_cast<size_t>(key.ByteLength()));
}

// Writer for lua_dump, which may deliver the bytecode in several pieces; they are appended in
// order to the std::string behind out. Returning 0 asks for the next piece, while any other value
// would stop the dump.
int CollectDump(lua_State*, const void* bytes, size_t size, void* out)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}
} // namespace

TScriptCode::TScriptCode(const TSharedString& name, const TSharedString& chunk, int byteCount)
    : m_name(name), m_chunk(chunk), m_byteCount(byteCount)
{
    // The constructor receives finished bytecode, so there is nothing left to load or wait for.
    SetLoadState(kLoaded);
}

// The body stays empty because IsKindOf compares the function's address, which serves as the class
// identifier.
void TScriptCode::ClassId() {}

namespace
{
// Once an asset manager exists its answer is final, even when null: entries put into CodeCache
// earlier are not consulted, and such a file is compiled again. Without a manager, an entry whose
// last holder has gone is erased during the lookup.
TScriptCodePtr FindCachedCode(const TSharedString& name)
{
    if (TAssetManager* manager = GetAssetManager())
        return AssetCast<TScriptCode>(manager->FindAsset(name));
    auto& cache = CodeCache();
    auto cached = cache.find(CacheKey(name));
    if (cached == cache.end())
        return nullptr;
    if (TScriptCodePtr code = cached->second.lock())
        return code;
    cache.erase(cached);
    return nullptr;
}

void CacheCode(const TSharedString& name, const TScriptCodePtr& code)
{
    if (TAssetManager* manager = GetAssetManager())
        manager->CacheAsset(name, code);
    else
        CodeCache()[CacheKey(name)] = code;
}
} // namespace

// Compiles in a temporary Lua state that is closed before returning, so the caller's scripts are
// not touched. errorText is written when compiling fails; an empty name, a cache hit or a state
// that cannot be created leaves it as it was.
TScriptCodePtr LoadScriptCode(const TSharedString& name, const TSharedString& searchPath,
                              TSharedString& errorText)
{
    if (name.IsEmpty())
        return nullptr;
    // The lookup goes by name alone; searchPath matters when the file has to be compiled.
    if (TScriptCodePtr code = FindCachedCode(name))
        return code;

    lua_State* L = luaL_newstate();
    if (!L)
        return nullptr;
    // The package library is enough here, since the file is compiled and dumped but not run. Lua
    // 5.1 wants library openers called through lua_call, not directly from C.
    lua_pushcfunction(L, luaopen_package);
    lua_pushstring(L, LUA_LOADLIBNAME);
    lua_call(L, 1, 0);
    const TSharedString path = searchPath.IsEmpty() ? TSharedString(kDefaultScriptSearchPath) : searchPath;
    const TSharedString setPath = TSharedString("package.path=") + LuaQuote(path) + " ;";
    if (luaL_loadbuffer(L, setPath.CStr(), static_cast<size_t>(setPath.ByteLength()), setPath.CStr()) == 0)
        lua_pcall(L, 0, 0, 0);
    // Drops any error message from setting the path, so a failure there leaves the library's own
    // package.path in force and the stack empty.
    lua_settop(L, 0);

    TScriptCodePtr code;
    if (LuaLoadFile(L, name.CStr()) != 0)
    {
        size_t length = 0;
        // The message belongs to L and has to be read before lua_close. A null result means the
        // error value was not a string.
        const char* message = lua_tolstring(L, -1, &length);
        errorText = message ? TSharedString(message, static_cast<int>(length)) : TSharedString();
    }
    else
    {
        std::string dumped;
        std::string stripped;
        lua_dump(L, CollectDump, &dumped);
        // If stripping fails, the full dump is used instead, so the code is still usable but keeps
        // its debug information.
        if (!StripLuaBytecode(dumped, stripped))
            stripped.swap(dumped);
        code = std::make_shared<TScriptCode>(
            name, TSharedString(stripped.data(), static_cast<int>(stripped.size())),
            static_cast<int>(stripped.size()));
        CacheCode(name, code);
    }
    lua_close(L);
    return code;
}

void RegisterScriptCodeAssetFactory()
{
    // The empty search path selects kDefaultScriptSearchPath. The error text is dropped here, so a
    // requester sees a failed compile as a null asset.
    TAssetManager::RegisterFactory("lua",
                                   [](const TSharedString& nameWithOptions, bool) -> TAssetPtr
                                   {
                                       TSharedString errorText;
                                       return LoadScriptCode(nameWithOptions, "", errorText);
                                   });
}
} // namespace TS50
