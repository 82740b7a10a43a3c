// The tutorial hooks: the event inbox with its script global, the drop block, the NPC-rollover switch,
// cleared targets.
#include "game/shell/shelltestsupport.h"

#include "common/tutorialtarget.h"
#include "quests/tutorialhooks.h"

#include <memory>

using namespace TS50;
using shelltest::TShellTest;

namespace
{
class TutorialHooksTest : public TShellTest
{
};
} // namespace

TEST_F(TutorialHooksTest, ALaterPostInATickReplacesAndTheTickEndEmptiesTheInbox)
{
    StartGame();
    auto hooks = std::make_unique<TTutorialHooks>();
    EXPECT_TRUE(hooks->GetPendingEvent().IsEmpty());
    EXPECT_TRUE(hooks->GetDropBlock().IsEmpty());
    EXPECT_TRUE(hooks->AreNPCRolloversEnabled());
    hooks->PostEvent("lumptootough");
    hooks->PostEvent("portalclick");
    EXPECT_EQ(hooks->GetPendingEvent(), TSharedString("portalclick"));
    hooks->ClearPendingEvent();
    EXPECT_TRUE(hooks->GetPendingEvent().IsEmpty());

    // Dialog scripts post through the window script's global.
    ASSERT_TRUE(Lua("PostTutorialEvent( 'opened_shop' )"));
    EXPECT_EQ(hooks->GetPendingEvent(), TSharedString("opened_shop"));

    hooks->SetDropBlock("stable");
    EXPECT_EQ(hooks->GetDropBlock(), TSharedString("stable"));
    hooks->SetNPCRolloversEnabled(false);
    EXPECT_FALSE(hooks->AreNPCRolloversEnabled());

    // Once the manager is gone the global does nothing.
    hooks.reset();
    ASSERT_TRUE(Lua("gAnswer = PostTutorialEvent( 'late' )"));
    EXPECT_EQ(Global("gAnswer"), "nil");
}

TEST(TutorialTarget, AClearedTargetAnswersDistanceZeroForever)
{
    TTutorialTargetFlag flag;
    EXPECT_FALSE(flag.IsTargetCleared());
    EXPECT_FLOAT_EQ(flag.DistanceFrom(TVec2(3.0f, 4.0f), TVec2(0.0f, 0.0f)), 5.0f);
    flag.SetTargetCleared();
    flag.SetTargetCleared();
    EXPECT_TRUE(flag.IsTargetCleared());
    EXPECT_FLOAT_EQ(flag.DistanceFrom(TVec2(300.0f, 400.0f), TVec2(-10.0f, 2.0f)), 0.0f);
}
