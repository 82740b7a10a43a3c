#include "core/gamestate/gamestate.h"

#include "vtlib/core/window/windowscripttestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
class GameStateScriptTest : public TWindowScriptTestBase
{
protected:
    void TearDown() override
    {
        TGameState::Destroy();
        TWindowScriptTestBase::TearDown();
    }
};

// The game state made after the window script binds its globals there, and the dialog library's
// "SetState" reaches it with booleans as 1 and 0.
TEST_F(GameStateScriptTest, WindowScriptSeesTheEngineKeys)
{
    TGameState* state = new TGameState();
    state->SetState("cmdline", "-windowed -level 3");
    state->SetStateInt("windowmessage", 7);
    Run("SetState('mute', true) SetState('tutorial', false) SetState('++visits') SetState('++visits')\n"
        "seen = GetState('cmdline') .. '|' .. GetState('windowmessage') .. '|' .. GetState('visits')\n"
        "muted = tostring(QueryMuteGame())");
    EXPECT_EQ(G("seen"), "-windowed -level 3|7|2");
    EXPECT_EQ(G("muted"), "true");
    EXPECT_STREQ(state->GetState("mute").CStr(), "1");
    EXPECT_STREQ(state->GetState("tutorial").CStr(), "0");
    state->SetState("mute", "0");
}
} // namespace
