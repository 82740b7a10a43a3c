// The villagers' Lua global: playing a villager's animation.
#include "characters/npcmanager.h"

#include "characters/characterlink.h"
#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

namespace
{
// Bound once to a plain function, so a script calling after a level ends never reaches a deleted manager.
void LuaPlayNPCAnimation(TSharedString name, int action, int loops)
{
    ICharacterLink* link = GetCharacterLink();
    if (TNPCManager* npcs = link ? link->GetNPCManager() : nullptr)
        npcs->PlayNPCAnimation(name, action, loops);
}
} // namespace

void TNPCManager::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "PlayNPCAnimation", &LuaPlayNPCAnimation);
}
