// The custom cursor's Lua global "SetCustomCursor".
#include "core/window/customcursor.h"

#include "core/asset/assetmanager.h"
#include "core/script/luabind.h"

#include "lauxlib.h"
#include "lua.h"

namespace TS50
{
namespace
{
int LuaSetCustomCursor(lua_State* L)
{
    const char* image = luaL_checkstring(L, 1);
    const int x = static_cast<int>(luaL_optinteger(L, 2, 0));
    const int y = static_cast<int>(luaL_optinteger(L, 3, 0));
    // Without the picture the cursor stays as it is.
    if (TTexturePtr texture = GetTexture(image))
        SetCustomCursor(texture, TPoint(x, y));
    return 0;
}
} // namespace

void BindCustomCursorGlobal(lua_State* L)
{
    BindLuaGlobal(L, "SetCustomCursor", &LuaSetCustomCursor);
}
} // namespace TS50
