// The quest ticker's Lua globals: advancing, its icons and a villager's quest.
#include "quests/questticker.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TQuestTicker::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "AdvanceQuestTicker", this, &TQuestTicker::Advance);
    BindLuaGlobal(L, "QuestTickerIconPressed", this, &TQuestTicker::GetIconItem);
    BindLuaGlobal(L, "SetTickerToNPCQuest", this, &TQuestTicker::SelectNPC);
}
