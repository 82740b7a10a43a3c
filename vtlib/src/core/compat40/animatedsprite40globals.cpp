// The engine-4.0 animated sprite's Lua face: its globals, the calls that bind them, and starting an
// animation function on its coroutine.
#include "core/compat40/animatedsprite40.h"

#include "core/base/application.h"
#include "core/base/log.h"
#include "core/base/task.h"
#include "core/script/luabind.h"
#include "core/script/script.h"
#include "lua.h"

#include <cstring>

namespace TS40
{
using TS50::TLuaThread;

namespace
{
// Lua 5.1 yields only from a coroutine, and never across a C function (pcall, a library callback) or a
// metamethod between the yielding call and the coroutine's body. A metamethod runs without a calling
// instruction, so it is the one Lua frame without a name that still has a caller below it.
bool CanYield(lua_State* L)
{
    const bool mainState = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    if (mainState)
        return false;
    lua_Debug frame;
    lua_Debug below;
    for (int level = 1; lua_getstack(L, level, &frame); ++level)
    {
        if (!lua_getinfo(L, "Sn", &frame) || frame.what[0] == 'C')
            return false;
        if (frame.namewhat[0] == '\0' && std::strcmp(frame.what, "tail") != 0 &&
            lua_getstack(L, level + 1, &below))
            return false;
    }
    return true;
}
} // namespace

void TAnimatedSprite40::RegisterFunctions(lua_State* L)
{
    using TS50::BindLuaGlobal;
    BindLuaGlobal(L, "SetCurrentFrame", this, &TAnimatedSprite40::LuaSetCurrentFrame);
    BindLuaGlobal(L, "WaitLuaNextFrame", this, &TAnimatedSprite40::LuaWaitLuaNextFrame);
    BindLuaGlobal(L, "Die", this, &TAnimatedSprite40::LuaDie);
    BindLuaGlobal(L, "Pause", this, &TAnimatedSprite40::LuaPause);
    BindLuaGlobal(L, "IsPlaying", this, &TAnimatedSprite40::LuaIsPlaying);
    BindLuaGlobal(L, "Load", this, &TAnimatedSprite40::Load);
    BindLuaGlobal(L, "GetScript", this, &TAnimatedSprite40::GetScript);
    BindLuaGlobal(L, "SetAlpha", this, &TAnimatedSprite40::LuaSetAlpha);
    BindLuaGlobal(L, "SetLayer", this, &TAnimatedSprite40::LuaSetLayer);
    BindLuaGlobal(L, "RemoveSprite", this, &TAnimatedSprite40::RemoveSprite);
    BindLuaGlobal(L, "Random", &TAnimatedSprite40::Random);
}

void TAnimatedSprite40::StartAnimation(const TSharedString& function, const TSharedString& logName)
{
    lua_State* L = GetAnimationThread()->GetState();
    lua_getglobal(L, function.CStr());
    const int status = lua_resume(L, 0);
    if (status > LUA_YIELD)
    {
        const char* error = lua_tostring(L, -1);
        TS50::LogMessage("TAnimatedSprite40[%p:%s]::Play: lua_resume [%d] error: %s",
                         static_cast<const void*>(this), logName, status, error ? error : "");
    }
    if (status != LUA_YIELD)
        lua_settop(L, 0);
}

int TAnimatedSprite40::LuaWaitLuaNextFrame(lua_State* L)
{
    if (TLuaThread* thread = GetAnimationThread())
    {
        if (lua_gettop(L) == 1)
            thread->Schedule(TS50::LuaArgInt(L, 1), TS50::kScheduleFromRunTime);
        else
            thread->Stop();
    }
    // A call that cannot wait (from the main state, inside pcall or a metamethod) returns at once.
    if (!CanYield(L))
        return 0;
    return lua_yield(L, 0);
}

int TAnimatedSprite40::Random(int a, int b)
{
    if (b <= a)
        return a;
    TS50::IApplication* app = TS50::GetApplication();
    const uint32_t r = app ? app->Random() : 0u;
    return int(uint32_t(a) + r % (uint32_t(b) - uint32_t(a)));
}

void TAnimatedSprite40::LuaSetAlpha(float alpha)
{
    GetDrawParams().alpha = alpha;
}

void TAnimatedSprite40::LuaSetLayer(int layer, bool noSort)
{
    SetLayer(layer, noSort);
}

void TAnimatedSprite40::LuaDie()
{
    Stop();
}

void TAnimatedSprite40::LuaSetCurrentFrame(int frame)
{
    SetCurrentFrame(frame);
}

void TAnimatedSprite40::LuaPause(bool paused, int depth)
{
    Pause(paused, depth);
}

bool TAnimatedSprite40::LuaIsPlaying(int depth)
{
    return IsPlaying(depth);
}
} // namespace TS40
