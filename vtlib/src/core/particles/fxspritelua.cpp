// The effect sprite's Lua face: the globals it binds in its particle script and the effects and
// animations its script starts.
#include "core/particles/fxsprite.h"

#include "core/compat40/animatedtexture40.h"
#include "core/script/luabind.h"
#include "core/script/luastate.h"
#include "core/script/script.h"

#include "lua.h"

namespace TS50
{
void TFxSprite::ForgetScriptParent()
{
    if (!m_system || !m_system->GetScript())
        return;
    lua_State* L = m_system->GetScript()->GetState();
    lua_getfield(L, LUA_GLOBALSINDEX, "gParent");
    const bool mine = lua_touserdata(L, -1) == this;
    lua_pop(L, 1);
    if (mine)
        ClearLuaGlobal(L, "gParent");
}

void TFxSprite::BindLifetime()
{
    BindLuaGlobal(m_system->GetScript()->GetState(), "GetFXSystemLife", this, &TFxSprite::LuaGetLifetime);
}

void TFxSprite::ClearLifetime()
{
    // In the shared script of "lpsonescript" another sprite's binding may still be there; an effect made
    // without a lifetime must not read that one's.
    ClearLuaGlobal(m_system->GetScript()->GetState(), "GetFXSystemLife");
}

void TFxSprite::BindHooks()
{
    lua_State* L = m_system->GetScript()->GetState();
    BindLuaGlobal(L, "CreateFx", this, &TFxSprite::LuaCreateFx);
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_GLOBALSINDEX, "gParent");
}

void TFxSprite::BindPlayAnimation()
{
    BindLuaGlobal(m_system->GetScript()->GetState(), "PlayAnimation", this, &TFxSprite::LuaPlayAnimation);
}

int TFxSprite::LuaCreateFx(lua_State* L)
{
    LuaStackGuard guard(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "gParent");
    auto* parent = static_cast<TFxSprite*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // A stale or foreign "gParent" falls back to the sprite that bound the hook.
    if (!IsLive(parent) || parent->m_counters != m_counters)
        parent = this;
    float x = 0.0f, y = 0.0f;
    int layer = 0;
    // The child effect's file under "fx/", named by the script's "spec" field.
    TSharedString effectFile;
    if (lua_istable(L, 1))
    {
        lua_getfield(L, 1, "x");
        x = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_getfield(L, 1, "y");
        y = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_getfield(L, 1, "layer");
        layer = lua_isnumber(L, -1) ? static_cast<int>(lua_tonumber(L, -1)) : 0;
        lua_getfield(L, 1, "spec");
        if (lua_isstring(L, -1))
            effectFile = lua_tostring(L, -1);
    }
    TFxSpritePtr child = CreateFxSprite(layer, "fx/" + effectFile, false, m_lifetime, m_counters);
    child->GetDrawParams().transform[2] = TVec3(x, y, 1.0f);
    parent->AddChild(child);
    m_effectChildren.push_back(child);
    return 0;
}

void TFxSprite::LuaPlayAnimation(TSharedString name)
{
    if (name.Find(".xml") < 0)
        return;
    m_animation = TS40::TAnimatedSprite40::Create(0);
    m_animation->SetTexture(TS40::TAnimatedTexture40::Get("fx/" + name, "", ""));
    m_animation->SetClock(m_clock);
    m_clock->Stop();
    m_animation->Play("DoAnim");
}
} // namespace TS50
