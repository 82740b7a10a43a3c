// The quest manager's Lua globals: the counts of incomplete and complete quests.
#include "quests/questmanager.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TQuestManager::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "NumIncompleteQuests", this, &TQuestManager::NumIncompleteQuests);
    BindLuaGlobal(L, "NumCompleteQuests", this, &TQuestManager::NumCompleteQuests);
}
