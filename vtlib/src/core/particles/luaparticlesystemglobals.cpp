// The particle system's Lua globals: one function per global, and the calls that bind them.
#include "core/particles/luaparticlesystemglobals.h"
#include "core/particles/luaparticlesystem.h"

#include "core/base/formatstring.h"
#include "core/base/mersennetwister.h"
#include "core/particles/particleoperators.h"
#include "core/script/luabind.h"
#include "core/script/script.h"

namespace TS50
{
using namespace LuaParticleDetail;

namespace
{
// Gives effect scripts their global functions. Two draw random numbers; the others are bound
// together with the particle system object, so a script's call lands on that system. Allocate lays
// out the particle record channel by channel and answers handles that pack offset and size, which
// GetParticleMemberParts unpacks again. CompileParam hands its argument to the compiler and
// reports the size.
int LuaRandomRange(lua_State* L)
{
    const int a = LuaArgInt(L, 1);
    const int b = LuaArgInt(L, 2);
    const double r = GetParticleRandom().NextReal53();
    // The double cast keeps b - a from overflowing an int. With a = 1 and b = 6, a draw of 0.5
    // gives 1 + 3 = 4.
    lua_pushnumber(L, a + static_cast<int>(r * (static_cast<double>(b) - a + 1.0)));
    return 1;
}

int LuaRandomFloat(lua_State* L)
{
    lua_pushnumber(L, GetParticleRandom().Next() * 2.3283063671497593e-10);
    return 1;
}
} // namespace

void LuaParticleDetail::BindParticleRandomGlobals(lua_State* L)
{
    BindLuaGlobal(L, "RandomRange", &LuaRandomRange);
    BindLuaGlobal(L, "RandomFloat", &LuaRandomFloat);
}

void TLuaParticleSystem::BindSystemFunctions()
{
    lua_State* L = m_script->GetState();
    // All four names share one handler that cannot tell them apart; the option is chosen by the
    // string in the first argument.
    BindLuaGlobal(L, "SetRendererOption1", this, &TLuaParticleSystem::LuaSetRendererOption);
    BindLuaGlobal(L, "SetRendererOption2", this, &TLuaParticleSystem::LuaSetRendererOption);
    BindLuaGlobal(L, "SetRendererOption3", this, &TLuaParticleSystem::LuaSetRendererOption);
    BindLuaGlobal(L, "SetRendererOption4", this, &TLuaParticleSystem::LuaSetRendererOption);
    BindLuaGlobal(L, "SetNumParticles", this, &TLuaParticleSystem::SetNumParticles);
    BindLuaGlobal(L, "_SetTexture", this, &TLuaParticleSystem::SetTextureByName);
    BindLuaGlobal(L, "Allocate", this, &TLuaParticleSystem::LuaAllocate);
    BindLuaGlobal(L, "CompileParam", this, &TLuaParticleSystem::LuaCompileParam);
    BindLuaGlobal(L, "GetParticleMemberParts", this, &TLuaParticleSystem::LuaGetMemberParts);
    BindLuaGlobal(L, "GetParticleCount", this, &TLuaParticleSystem::LuaGetParticleCount);
    BindLuaGlobal(L, "AccumulateInitStream", this, &TLuaParticleSystem::AccumulateInitStream);
    BindLuaGlobal(L, "AccumulateAnimStream", this, &TLuaParticleSystem::AccumulateAnimStream);
    BindUpdateFunctions();
}

void TLuaParticleSystem::BindUpdateFunctions()
{
    lua_State* L = m_script->GetState();
    BindLuaGlobal(L, "CreateParticles", this, &TLuaParticleSystem::CreateParticles);
    BindLuaGlobal(L, "Done", this, &TLuaParticleSystem::MarkDone);
}

int TLuaParticleSystem::LuaAllocate(lua_State* L)
{
    // The cast wraps n into 0 to 255, so a negative request cannot shrink the record.
    const int n = static_cast<uint8_t>(LuaArgInt(L, 1));
    // The record length and the slot count are bytes: a record that would outgrow them is refused.
    if (m_floatsPerParticle + n > 255 || m_channels.size() >= 255)
    {
        Alert(FormatString("Allocate(%d): a particle holds at most 255 floats in 255 channels", n));
        lua_pushnil(L);
        return 1;
    }
    // The offset is the record length before this channel is added: Allocate(3) then Allocate(1)
    // on an empty record give offsets 0 and 3.
    const uint32_t handle = MakeHandle(m_floatsPerParticle, n);
    m_floatsPerParticle += n;
    m_channels.push_back(handle);
    m_channelSizes.push_back(static_cast<uint8_t>(n));
    PushHandle(L, handle);
    return 1;
}

int TLuaParticleSystem::LuaGetMemberParts(lua_State* L)
{
    uint32_t handle = 0;
    // A value that is no member leaves the handle 0, and the script gets 0, 0.
    ReadHandle(L, 1, &handle);
    lua_pushnumber(L, static_cast<int16_t>(handle & 0xFFFF));
    lua_pushnumber(L, handle >> 16);
    return 2;
}

int TLuaParticleSystem::LuaSetRendererOption(lua_State* L)
{
    float values[4] = {};
    // Arguments 2 to 5; missing or non-numeric ones stay 0.
    for (int i = 0; i < 4; ++i)
        if (lua_isnumber(L, i + 2))
            values[i] = static_cast<float>(lua_tonumber(L, i + 2));
    SetRendererOption(LuaArgString(L, 1), values);
    return 0;
}

int TLuaParticleSystem::LuaCompileParam(lua_State* L)
{
    const int size = CompileValue(L, 1);
    // A negative size means there was no value, so the script gets no result at all.
    if (size < 0)
        return 0;
    lua_pushnumber(L, size);
    return 1;
}
} // namespace TS50
