// The reward scene's Lua globals: what the shown reward is, how many there are, and closing it.
#include "quests/rewardscene.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TRewardScene::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "IsQuestReward", this, &TRewardScene::IsQuestReward);
    BindLuaGlobal(L, "IsFriendshipMaxedReward", this, &TRewardScene::IsFriendshipMaxedReward);
    BindLuaGlobal(L, "CloseRewardWindow", this, &TRewardScene::Close);
    BindLuaGlobal(L, "GetRewardGoal", this, &TRewardScene::GetRewardGoal);
    BindLuaGlobal(L, "GetNumPopupRewards", this, &TRewardScene::GetNumPopupRewards);
    BindLuaGlobal(L, "GetNumPopupDeliveries", this, &TRewardScene::GetNumPopupDeliveries);
}
