// Private to the particle system: the member handles its Lua values carry, and the binding of its Lua
// globals.
#pragma once

#include "lua.h"

#include <cstdint>
#include <cstring>

namespace TS50
{
namespace LuaParticleDetail
{
inline constexpr char kMemberMetatable[] = "ParticleMemberMT";

// The handle inside a particle member userdata, or false when the value is not one.
inline bool ReadHandle(lua_State* L, int index, uint32_t* handle)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(uint32_t))
        return false;
    std::memcpy(handle, lua_touserdata(L, index), sizeof(uint32_t));
    return true;
}

inline void PushHandle(lua_State* L, uint32_t handle)
{
    void* block = lua_newuserdata(L, sizeof(uint32_t));
    std::memcpy(block, &handle, sizeof(uint32_t));
    lua_getfield(L, LUA_GLOBALSINDEX, kMemberMetatable);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

inline uint32_t MakeHandle(int offset, int size)
{
    return (static_cast<uint32_t>(offset) & 0xFFFFu) | (static_cast<uint32_t>(size) & 0xFFFFu) << 16;
}

// Publishes "RandomRange" and "RandomFloat" in a fresh particle state (luaparticlesystemglobals.cpp).
void BindParticleRandomGlobals(lua_State* L);
} // namespace LuaParticleDetail
} // namespace TS50
