// The effects manager's Lua globals: floating texts, particles and sounds asked for by scripts.
#include "shell/fxmanager.h"

#include "characters/player.h"
#include "common/scriptstate.h"
#include "core/render/enginefunctions.h"
#include "core/script/luabind.h"
#include "core/script/luastate.h"
#include "core/script/script.h"
#include "shell/world.h"

using namespace TS50;

namespace
{
// Reads one field of the argument table, which has to sit at stack index 1. An absent field
// arrives as nil and gives the fallback. lua_isnumber also accepts numeric strings, so size = "12"
// reads as 12.
float FieldNumber(lua_State* L, const char* key, float fallback)
{
    lua_getfield(L, 1, key);
    const float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
    // Takes off the value lua_getfield pushed, so that any number of reads in a row leaves the
    // stack level.
    lua_pop(L, 1);
    return value;
}

TSharedString FieldText(lua_State* L, const char* key, const TSharedString& fallback)
{
    lua_getfield(L, 1, key);
    // Numbers count as strings here, so text = 5 arrives as "5". The text is taken before the pop,
    // because Lua guarantees the pointer only while the value is on the stack.
    const TSharedString value = lua_isstring(L, -1) ? TSharedString(lua_tostring(L, -1)) : fallback;
    lua_pop(L, 1);
    return value;
}

bool FieldBool(lua_State* L, const char* key, bool fallback)
{
    lua_getfield(L, 1, key);
    // Only nil takes the fallback, so an explicit false can override a default of true. Lua truth
    // applies to the rest: loop = 0 reads as true.
    const bool value = lua_isnil(L, -1) ? fallback : lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}
} // namespace

// The bindings carry this object's pointer, so ReleaseLuaApi has to run before the manager goes
// away. The handlers that take a lua_State unpack a table of named fields; the others receive
// their single argument already converted.
void TFXManager::RegisterLuaApi(TScript& script)
{
    lua_State* L = script.GetState();
    BindLuaGlobal(L, "FloatingText", this, &TFXManager::LuaFloatingText);
    BindLuaGlobal(L, "StartParticle", this, &TFXManager::LuaStartParticle);
    BindLuaGlobal(L, "KillParticle", this, &TFXManager::LuaKillParticle);
    BindLuaGlobal(L, "PlaySound", this, &TFXManager::LuaPlaySound);
    BindLuaGlobal(L, "PlayRandomNPCSpeech", this, &TFXManager::LuaPlayRandomNPCSpeech);
    BindLuaGlobal(L, "KillSound", this, &TFXManager::LuaKillSound);
    BindLuaGlobal(L, "PauseSFX", this, &TFXManager::LuaPauseSFX);
}

int TFXManager::LuaFloatingText(lua_State* L)
{
    // Anything but a table is ignored without a script error. The returned 0 is the number of Lua
    // results, here and in the other table handlers.
    if (!lua_istable(L, 1))
        return 0;
    TFloatingTextSpec request;
    request.x = FieldNumber(L, "x", 0);
    request.y = FieldNumber(L, "y", 0);
    request.velx = FieldNumber(L, "velx", 0);
    request.vely = FieldNumber(L, "vely", 0);
    request.text = FieldText(L, "text", "");
    request.font = FieldText(L, "font", "fonts/spartan.mvec");
    // The cast drops the fraction: a size of 10.9 becomes 10.
    request.size = static_cast<int>(FieldNumber(L, "size", 10));
    request.r = static_cast<int>(FieldNumber(L, "r", 0));
    request.g = static_cast<int>(FieldNumber(L, "g", 0));
    request.b = static_cast<int>(FieldNumber(L, "b", 0));
    request.life = FieldNumber(L, "life", 0);
    request.fade = FieldNumber(L, "fade", 0);
    request.screen = FieldBool(L, "screen", false);
    request.canstack = FieldBool(L, "canstack", true);
    AddFloatingText(request);
    return 0;
}

int TFXManager::LuaStartParticle(lua_State* L)
{
    if (!lua_istable(L, 1))
        return 0;
    TParticleSpec request;
    request.x = FieldNumber(L, "x", 0);
    request.y = FieldNumber(L, "y", 0);
    request.dir = FieldNumber(L, "dir", 0);
    request.name = FieldText(L, "name", "");
    request.file = FieldText(L, "file", "");
    const TSharedString override = FieldText(L, "override", "");
    // This marker selects a texture held by the player instead of one loaded by name. With no
    // world or no player the override stays unset.
    if (override == "$LASTCRAFT$")
    {
        TWorld* world = TWorld::Get();
        if (TPlayer* player = world ? world->GetPlayer() : nullptr)
            request.override = player->GetLastCraftTexture();
    }
    else if (override.NotEmpty())
        request.override = GetTexture(override);
    request.screen = FieldBool(L, "screen", false);
    request.center = FieldBool(L, "center", false);
    // Sorting is on unless the script turns it off: a missing field gives layer 2, sorted = false
    // gives layer 0.
    request.layer = FieldBool(L, "sorted", true) ? 2 : 0;
    request.attach = FieldText(L, "attach", "");
    request.lifetime = FieldNumber(L, "lifetime", 0);
    StartParticle(request);
    return 0;
}

void TFXManager::LuaKillParticle(TSharedString name)
{
    KillParticle(name);
}

int TFXManager::LuaPlaySound(lua_State* L)
{
    if (!lua_istable(L, 1))
        return 0;
    PlaySound(FieldText(L, "file", ""), FieldText(L, "name", ""), FieldBool(L, "loop", false));
    return 0;
}

void TFXManager::LuaPlayRandomNPCSpeech(TSharedString name)
{
    PlayRandomNPCSpeech(name);
}

void TFXManager::LuaKillSound(TSharedString name)
{
    KillSound(name);
}

void TFXManager::LuaPauseSFX(bool pause)
{
    PauseSFX(pause);
}

void TFXManager::ReleaseLuaApi()
{
    // "PauseSFX" goes altogether; the other globals (here and in quest scripts) turn into no-ops.
    ClearLuaGlobal(GetWindowScriptState(), "PauseSFX");
    ReleaseLuaBindings(this);
}
