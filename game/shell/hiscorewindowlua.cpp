// The high-score window's Lua globals: its state, the score, its text and the end of a submission.
#include "shell/hiscorewindow.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void THiscore::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "GetState", this, &THiscore::GetState);
    BindLuaGlobal(L, "ScoreAvailable", this, &THiscore::ScoreAvailable);
    BindLuaGlobal(L, "UpdateText", this, &THiscore::UpdateText);
    BindLuaGlobal(L, "SubmissionDone", this, &THiscore::SubmissionDone);
}
