// The quest tracker's Lua globals: showing, scrolling and selecting quests.
#include "quests/questtracker.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TQuestTracker::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "DoChoice", this, &TQuestTracker::ShowQuest);
    BindLuaGlobal(L, "AdjustQuestTrackerScroll", this, &TQuestTracker::AdjustScroll);
    BindLuaGlobal(L, "SelectQuest", this, &TQuestTracker::SelectQuest);
}
