// Tests of the tutorial manager: its script, tips, multi-target tips, finished tutorials and the button
// blocker.
#include "../shell/gametestsupport.h"
#include "support/testfolders.h"
#include "tutorialtestsupport.h"

#include "common/tutorialtarget.h"
#include "common/usersettings.h"
#include "core/script/script.h"
#include "core/window/modalwindow.h"
#include "quests/tutorialbuttonblocker.h"
#include "quests/tutorialmanager.h"
#include "shell/world.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// A world object a multi-target tip can choose.
class TFakeTarget : public ITutorialTarget
{
public:
    // The distance is given apart from the position, so a target can claim to be near while it
    // lies far off.
    TFakeTarget(float x, float y, float distance) : m_distance(distance), m_position(x, y) {}
    // Once cleared, the target answers 0 whatever m_distance holds, so writing that field later no
    // longer has an effect.
    float GetDistanceToPlayer() override { return m_flag.IsTargetCleared() ? 0.0f : m_distance; }
    void GetTargetPosition(TVec2& position) override { position = m_position; }
    void ClearTarget() override { m_flag.SetTargetCleared(); }
    float m_distance;

private:
    TVec2 m_position;
    TTutorialTargetFlag m_flag;
};

class TutorialTest : public shelltest::TGameTest
{
protected:
    // The default script yields for good: it neither ends nor fails, and the tests drive the
    // manager through Tut alone. The script has to be written before the game opens. Callers wrap
    // Open in ASSERT_NO_FATAL_FAILURE because a failed assertion in here returns from this
    // function only.
    void Open(const std::string& tutorial = "return function() while true do coroutine.yield() end end\n")
    {
        WriteAsset("scripts/tutorial.lua", tutorial);
        ASSERT_NO_FATAL_FAILURE(OpenGame());
        ASSERT_NE(Manager(), nullptr);
        // Keeps the last tip reported as one line in gTip. The %g format prints whole numbers
        // without decimals, so 355 stays "355".
        ASSERT_TRUE(
            Lua("function OnTutorialTip( x, y, screen, hidetext, hidearrow ) "
                "gTip = string.format( '%g %g %s %s %s', x, y, tostring( screen ), tostring( hidetext ), "
                "tostring( hidearrow ) ) end"));
    }
    TTutorialManager* Manager() const { return World()->GetTutorialManager(); }
    // Runs code in the tutorial's own state.
    bool Tut(const std::string& code) { return tutorialtest::RunInTutorial(Manager(), code); }
    // An expression of the tutorial's state as text.
    std::string TutValue(const std::string& expression)
    {
        return tutorialtest::TutorialValue(Manager(), expression);
    }
    // Looks the window up anew at each call. A new blocker replaces the old one, so a pointer from
    // before that must not be used again.
    TTutorialButtonBlocker* Blocker() const { return TTutorialManager::FindButtonBlocker(); }
};

TEST_F(TutorialTest, DisplayTutorialReadsItsTableAndTellsTheWindowScript)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct TCase
    {
        // The expected text reads x, y, screen, hidetext, hidearrow. In the first row the window's
        // centre is (300 + 50, 560 + 15) = (350, 575), and textx 5 makes it 355. A window that is
        // not found leaves the point at (0, 0), so just the offset remains: "0 7". The three
        // circle modes give 1, 2 and 3; an unknown word such as "spiral" gives 0, and so does a
        // missing mode.
        const char* table;
        const char* told;
        int mode;
    };
    // "skiptutorial" lies at (300, 560), 100 by 30, in the game window at the origin.
    const TCase cases[] = {
        {"target = 2, param = 'skiptutorial', textx = 5, mode = 'circle'", "355 575 true false false", 1},
        {"target = 2, param = 'nowhere', texty = 7, mode = 'bigcircle'", "0 7 true false false", 2},
        {"target = 11, textx = 3, hidearrow = true, mode = 'longcircle'", "3 0 true false true", 3},
        {"hidetext = true, mode = 'spiral'", "0 0 false true false", 0},
        // No villager of that name: the tip stays at the world origin plus its offset.
        {"target = 0, param = 'nobody', textx = 4", "4 0 false false false", 0},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.table);
        // Hiding first leaves this row's tip alone in the list, so GetTip(0) cannot return the one
        // before it.
        ASSERT_TRUE(Tut(std::string("HideTutorial() DisplayTutorial{ ") + c.table + " }"));
        EXPECT_EQ(Global("gTip"), c.told);
        ASSERT_EQ(Manager()->GetTips().size(), 1u);
        EXPECT_EQ(Manager()->GetTip(0)->m_mode, c.mode);
    }
    // The defaults of a bare table.
    ASSERT_TRUE(Tut("HideTutorial() DisplayTutorial{}"));
    const TTutorialTip* tip = Manager()->GetTip(0);
    EXPECT_EQ(tip->m_targetKind, 0);
    EXPECT_FLOAT_EQ(tip->m_range, 10000.0f);
    EXPECT_EQ(tip->m_maxDraw, 100);
}

TEST_F(TutorialTest, RetiredTipsAreReusedAndOnlyShownTipsCount)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FALSE(Manager()->IsShowing());
    ASSERT_TRUE(Tut("DisplayTutorial{ target = 11 } DisplayTutorial{ target = 8 }"));
    EXPECT_TRUE(Manager()->IsShowing());
    // Kept for its address alone, to recognise the same object when it comes back from the pool.
    const TTutorialTip* first = Manager()->GetTip(0);
    ASSERT_TRUE(Tut("HideTutorial()"));
    EXPECT_TRUE(Manager()->GetTips().empty());
    EXPECT_EQ(Manager()->GetPoolSize(), 2u);
    // A multi-target kind without candidates shows nothing.
    ASSERT_TRUE(Tut("DisplayTutorial{ target = 14 }"));
    // Of the two pooled tips, the one shown first is handed out again, which leaves one in the
    // pool.
    EXPECT_EQ(Manager()->GetTip(0), first);
    EXPECT_EQ(Manager()->GetPoolSize(), 1u);
    EXPECT_TRUE(Manager()->GetTip(0)->m_multiTarget);
    // The tip is in the list but has no sub-tips, so a non-empty list does not by itself mean that
    // something is on screen.
    EXPECT_FALSE(Manager()->IsShowing());
}

TEST_F(TutorialTest, MultiTargetTipsChooseTheNearestInRangeAndKeepThem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(Tut("DisplayTutorial{ target = 14, range = 50, maxdraw = 1 }"));
    TTutorialTip& tip = *Manager()->GetTip(0);
    // The nearest lies outside the range and still takes the only place.
    TFakeTarget farOut(500.0f, 0.0f, 1.0f), inside(10.0f, 0.0f, 2.0f);
    // The nearer target is listed last, so taking the first in the list would fail the test. The
    // order goes by the reported distance, 1 before 2, but the range goes by position: farOut lies
    // at x 500, beyond 50. It uses up the single place and is then not drawn, and the other target
    // does not move up.
    std::vector<ITutorialTarget*> candidates = {&inside, &farOut};
    Manager()->ShowCandidates(tip, candidates);
    EXPECT_TRUE(tip.GetSubTips().empty());

    // Equal distances keep the collection order; the chosen one answers 0 from then on.
    tip.m_maxDraw = 2;
    tip.m_range = 10000.0f;
    // Two targets tie at 5 and the third is at 9. With two places, a and b are taken in list order
    // and c is left out.
    TFakeTarget a(1.0f, 1.0f, 5.0f), b(2.0f, 2.0f, 5.0f), c(3.0f, 3.0f, 9.0f);
    candidates = {&a, &b, &c};
    Manager()->ShowCandidates(tip, candidates);
    ASSERT_EQ(tip.GetSubTips().size(), 2u);
    EXPECT_FLOAT_EQ(tip.GetSubTips()[0]->m_targetPos.x, 1.0f);
    EXPECT_FLOAT_EQ(tip.GetSubTips()[1]->m_targetPos.x, 2.0f);
    EXPECT_EQ(a.GetDistanceToPlayer(), 0.0f);
    // Being passed over must not clear a target, or c would win a place later without being near.
    EXPECT_NE(c.GetDistanceToPlayer(), 0.0f);
    // The player walks next to c: the tip keeps a and b.
    c.m_distance = 0.5f;
    // The chosen two now answer 0 and so sort before c at 0.5; that is what makes the tip keep
    // them. They tie again, and the list order is now b, a, so the sub-tips swap to x 2 and x 1.
    candidates = {&c, &b, &a};
    Manager()->ShowCandidates(tip, candidates);
    EXPECT_FLOAT_EQ(tip.GetSubTips()[0]->m_targetPos.x, 2.0f);
    EXPECT_FLOAT_EQ(tip.GetSubTips()[1]->m_targetPos.x, 1.0f);
    // Fewer shown: the extra sub-tip goes back to the pool.
    const size_t pooled = Manager()->GetPoolSize();
    // With the range at 5000 the target at x 500 is now drawn. One place is used where two were,
    // so the pool grows by one.
    candidates = {&farOut};
    tip.m_range = 5000.0f;
    tip.m_maxDraw = 1;
    Manager()->ShowCandidates(tip, candidates);
    EXPECT_EQ(tip.GetSubTips().size(), 1u);
    EXPECT_EQ(Manager()->GetPoolSize(), pooled + 1);
}

TEST_F(TutorialTest, AnArrowExactlyOnTheMarginIsOnScreen)
{
    // On an 800 by 600 screen a margin of 10 leaves x from 10 to 790 and y from 10 to 590, with
    // both ends counted as on screen. So 9.9 and 590.5 are just outside.
    EXPECT_FALSE(TTutorialTip::IsOffScreen(TVec2(10.0f, 300.0f), 10.0f));
    EXPECT_FALSE(TTutorialTip::IsOffScreen(TVec2(790.0f, 590.0f), 10.0f));
    EXPECT_TRUE(TTutorialTip::IsOffScreen(TVec2(9.9f, 300.0f), 10.0f));
    EXPECT_TRUE(TTutorialTip::IsOffScreen(TVec2(400.0f, 590.5f), 10.0f));
}

TEST_F(TutorialTest, WhileDisabledNothingIsShownOrBlocked)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Sets up one of each thing that disabling has to undo: a tip, a drop block, a button blocker
    // and a current tutorial.
    ASSERT_TRUE(Tut("DisplayTutorial{ target = 11 } BlockDrops( 'garden' ) StartButtonBlocker( '' ) "
                    "StartTutorial( 'walk' )"));
    ASSERT_NE(Blocker(), nullptr);
    // The tips, the drop block and the current name are gone as soon as this returns. The blocker
    // is checked further down, after an update and some frames.
    Manager()->SetEnabled(false);
    EXPECT_TRUE(Manager()->GetTips().empty());
    EXPECT_EQ(Manager()->GetDropBlock(), "");
    EXPECT_EQ(Manager()->GetCurrentTutorial(), "");
    ASSERT_TRUE(Tut("DisplayTutorial{ target = 11 } BlockDrops( 'garden' ) StartStrictButtonBlocker( '' ) "
                    "StartTutorial( 'feed' )"));
    EXPECT_TRUE(Manager()->GetTips().empty());
    EXPECT_EQ(Manager()->GetDropBlock(), "");
    EXPECT_EQ(TutValue("TutorialEnabled()"), "false");
    // Naming the tutorial is not a request to show anything.
    EXPECT_EQ(Manager()->GetCurrentTutorial(), "feed");
    // Lets the old blocker go, and would also let a strict one appear if the request made while
    // disabled had been taken.
    World()->Update(16);
    Frames();
    EXPECT_EQ(Blocker(), nullptr);
}

TEST_F(TutorialTest, AnEventIsSeenByExactlyOneResume)
{
    // Each resume reads the event once and adds it to gSeen, so an event seen by two resumes would
    // show up twice.
    ASSERT_NO_FATAL_FAILURE(Open("return function()\n"
                                 "  while true do\n"
                                 "    local e = GetTutorialEvent()\n"
                                 "    if e ~= '' then gSeen = ( gSeen or '' ) .. e .. ';' end\n"
                                 "    if e == 'go' then StartTutorial( 'walk' ) end\n"
                                 "    coroutine.yield()\n"
                                 "  end\n"
                                 "end\n"));
    Manager()->PostEvent("first");
    // Both events arrive before the next resume, and the inbox holds one: "go" replaces "first",
    // which the script does not get to see.
    Manager()->PostEvent("go");
    Manager()->Update(16);
    EXPECT_EQ(Manager()->GetPendingEvent(), "");
    // The inbox was emptied at the end of the previous update, so this resume reads an empty event
    // and gSeen stays "go;". Two updates of 16 ms make the tutorial time 32.
    Manager()->Update(16);
    EXPECT_EQ(TutValue("gSeen"), "go;");
    EXPECT_EQ(Manager()->GetTutorialTime(), 32u);
    EXPECT_NE(Log().find("Tutorial Activate: walk"), std::string::npos);
    // The window script's global posts too.
    ASSERT_TRUE(Lua("PostTutorialEvent( 'portalclick' )"));
    Manager()->Update(16);
    EXPECT_EQ(TutValue("gSeen"), "go;portalclick;");
}

TEST_F(TutorialTest, AFailingScriptStopsAndLiftsItsRestrictions)
{
    // The script already stands at its first yield when Open returns. The first update below
    // therefore sets the restrictions and the second one runs into the error.
    ASSERT_NO_FATAL_FAILURE(
        Open("return function()\n"
             "  coroutine.yield()\n"
             "  BlockDrops( 'garden' ) StartButtonBlocker( 'pethud' ) DisplayTutorial{ target = 11 }\n"
             "  coroutine.yield()\n"
             "  gResumes = 1\n"
             "  error( 'broken step' )\n"
             "end\n"));
    // Replaces the dialog function with one that records its text, so a dialog that did open would
    // leave a trace in gDialog.
    ASSERT_TRUE(Lua("DisplayDialog = function( t ) gDialog = t.body end"));
    Manager()->Update(16);
    EXPECT_EQ(Manager()->GetDropBlock(), "garden");
    ASSERT_NE(Blocker(), nullptr);
    Manager()->Update(16);
    EXPECT_TRUE(Manager()->IsScriptFailed());
    // The drop block is lifted within the failing update; the blocker is looked for after the next
    // frames.
    EXPECT_EQ(Manager()->GetDropBlock(), "");
    Frames();
    EXPECT_EQ(Blocker(), nullptr);
    // Outside developer mode no dialog; the tips stay until something hides them.
    EXPECT_EQ(Global("gDialog"), "nil");
    EXPECT_EQ(Manager()->GetTips().size(), 1u);
    // The script set this to 1 just before it failed. Once put back to 0, it shows whether a
    // further update runs that step again.
    ASSERT_TRUE(Tut("gResumes = 0"));
    Manager()->Update(16);
    EXPECT_EQ(TutValue("gResumes"), "0");
    // A restart runs the script again.
    EXPECT_TRUE(Manager()->Restart());
    // Restart clears the failure mark, without which the manager would not resume the new run, and
    // it also removes the tip that the failed run left behind.
    EXPECT_FALSE(Manager()->IsScriptFailed());
    EXPECT_TRUE(Manager()->GetTips().empty());
}

TEST_F(TutorialTest, AFinishedScriptIsNotAFailure)
{
    ASSERT_NO_FATAL_FAILURE(Open("return function() coroutine.yield() end\n"));
    // The script ends after its one yield, and four updates go well past that. Resuming a finished
    // coroutine is an error in Lua, so the manager has to tell an ended script from a broken one.
    for (int i = 0; i < 4; ++i)
        Manager()->Update(16);
    EXPECT_FALSE(Manager()->IsScriptFailed());
}

TEST_F(TutorialTest, MarkDoneRecordsPerUserUnlessSilentAndResetClearsThisRunsMarks)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The third argument makes the difference: with false, "walk" is stored as done and logged;
    // with true, "feed" is neither.
    ASSERT_TRUE(Tut("MarkDone( 'walk', false, false ) MarkDone( 'feed', false, true )"));
    EXPECT_EQ(TutValue("IsDone( 'walk' )"), "true");
    EXPECT_EQ(TutValue("IsDone( 'feed' )"), "false");
    EXPECT_EQ(Settings()->GetIntPreference("tutorial_walk", 0), 1);
    EXPECT_NE(Log().find("Tutorial Deactivate: walk"), std::string::npos);
    EXPECT_EQ(Log().find("Tutorial Deactivate: feed"), std::string::npos);
    // The silent mark wrote no preference, so the test sets one by hand. ResetAll has to bring it
    // to 0 as well, although "feed" was marked silently.
    Settings()->SetIntPreference("tutorial_feed", 1, false);
    Manager()->ResetAll();
    // The default passed here is 1, so reading 0 proves that a 0 was stored rather than that the
    // entry is missing.
    EXPECT_EQ(Settings()->GetIntPreference("tutorial_walk", 1), 0);
    EXPECT_EQ(Settings()->GetIntPreference("tutorial_feed", 1), 0);
    EXPECT_TRUE(Manager()->GetDoneThisRun().empty());
}

TEST_F(TutorialTest, SkippingMarksTheCurrentTutorialAndRestarts)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Nothing runs: nothing to skip.
    World()->SkipTutorial();
    EXPECT_TRUE(Manager()->GetDoneThisRun().empty());
    // The global marks the current Lua state. It reads nil after the skip because the restart runs
    // the script in a fresh state.
    ASSERT_TRUE(Tut("StartTutorial( 'dig' ) gOld = true"));
    World()->SkipTutorial();
    // The skipped tutorial has to be stored as done, or the restarted script could begin it again.
    EXPECT_EQ(Settings()->GetIntPreference("tutorial_dig", 0), 1);
    EXPECT_EQ(Manager()->GetCurrentTutorial(), "");
    EXPECT_EQ(TutValue("gOld"), "nil");
}

TEST_F(TutorialTest, TheBlockerPassesItsWindowsAndHandsOpenGroundToTheWorld)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(Tut("StartButtonBlocker( 'uihud' )"));
    TTutorialButtonBlocker* blocker = Blocker();
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->GetParent(), GameModal());
    EXPECT_EQ(blocker->GetWidth(), 800);
    EXPECT_EQ(blocker->GetHeight(), 600);
    // The script asked for "uihud" alone. The blocker adds the other four names itself, so the
    // pause button, the skip button and the reward window stay usable in any lesson.
    const std::vector<TSharedString> allowed = {"uihud", "pause", "skiptutorial", "rewardwindow",
                                                "fb_connect_post"};
    EXPECT_EQ(blocker->GetAllowedWindows(), allowed);
    // "uihud" and "skiptutorial" let the press through to the windows below.
    EXPECT_FALSE(blocker->OnMouseDown(TPoint(10, 10)));
    // False means the press was not taken and goes on to the windows below. The point lies in the
    // skip button, which covers x 300 to 400 and y 560 to 590.
    EXPECT_FALSE(blocker->OnMouseDown(TPoint(310, 570)));
    // The pet HUD is not on the list: swallowed, and the player does not walk.
    World()->GetClickMarker().ClearPlayerTargets();
    // A press on a forbidden window and one on open ground both return true. The walk state is
    // what tells them apart, which is why the player's targets were cleared first.
    EXPECT_TRUE(blocker->OnMouseDown(TPoint(50, 540)));
    EXPECT_FALSE(World()->IsWalkHeld());
    // Open ground: the player walks there.
    EXPECT_TRUE(blocker->OnMouseDown(TPoint(400, 300)));
    EXPECT_TRUE(World()->IsWalkHeld());

    // A strict blocker lets nothing through but its list.
    ASSERT_TRUE(Tut("StartStrictButtonBlocker( '' )"));
    // The strict blocker takes the place of the earlier one. After these frames it has to be
    // looked up again, since the old pointer may no longer be valid.
    Frames();
    blocker = Blocker();
    ASSERT_NE(blocker, nullptr);
    EXPECT_TRUE(blocker->IsStrict());
    // Ends the walk begun by the press above; otherwise the walk check after the next press would
    // see the old state.
    World()->OnGroundRelease();
    EXPECT_TRUE(blocker->OnMouseDown(TPoint(400, 300)));
    EXPECT_FALSE(World()->IsWalkHeld());
    // The list asked for was empty, but the names the blocker adds itself still let presses
    // through in strict mode. "uihud" is not among them and is blocked until the script adds it,
    // which works on the blocker already there.
    EXPECT_FALSE(blocker->OnMouseDown(TPoint(310, 570)));
    EXPECT_TRUE(blocker->OnMouseDown(TPoint(10, 10)));
    ASSERT_TRUE(Tut("AddButtonBlocker( 'uihud' )"));
    EXPECT_FALSE(blocker->OnMouseDown(TPoint(10, 10)));
    ASSERT_TRUE(Tut("KillButtonBlocker()"));
    // No frames run in between: killing the blocker has to make it impossible to find at once.
    EXPECT_EQ(Blocker(), nullptr);
}

TEST_F(TutorialTest, TheSpeechBubbleStaysAboveTheBlocker)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TWindow* bubble = new TWindow();
    bubble->SetName("speechbubble");
    // The bubble is there before the blocker, so the blocker has to place itself beneath a window
    // that already exists.
    ASSERT_TRUE(GameModal()->AddChild(bubble, false));
    ASSERT_TRUE(Tut("StartButtonBlocker( '' )"));
    TWindowList::Iterator it;
    // The list begins with the topmost window, so the bubble has to come first and the blocker
    // right after it.
    GameModal()->GetChildren().Begin(it.Out());
    EXPECT_EQ(*it, bubble);
    ++it;
    EXPECT_EQ(*it, Blocker());
}

TEST_F(TutorialTest, ABlockerWithoutTheGameIsNotKept)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // With its window renamed, the game can no longer be found by name, so the blocker has nowhere
    // to go. Adding a name while there is no blocker must not raise a script error either, as Tut
    // has to return true.
    GameModal()->SetName("elsewhere");
    ASSERT_TRUE(Tut("StartButtonBlocker( 'pause' ) AddButtonBlocker( 'uihud' )"));
    EXPECT_EQ(Blocker(), nullptr);
    // Gives the name back so that the rest of the test's teardown meets the window it expects.
    GameModal()->SetName("thegame");
}

TEST_F(TutorialTest, QueriesWithoutTheirObjectsAnswerTheirDefaults)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct TCase
    {
        const char* call;
        const char* answer;
    };
    // Answers are compared as text, so 0 and -1 stay distinct: the flower seed slot falls back to
    // 0, the collar slot to -1. "uihud" counts as an open window but not as a button that is on. A
    // loot id that does not exist counts as gone, so a script waiting for that loot to disappear
    // can go on.
    const TCase cases[] = {
        {"GetFlowerSeedSlot()", "0"},         {"GetCollarInvSlot()", "-1"},
        {"GetRecipeSlot( 'collar' )", "-1"},  {"GetCurrentStore()", ""},
        {"WindowOpen( 'nowhere' )", "false"}, {"WindowOpen( 'uihud' )", "true"},
        {"ButtonOn( 'uihud' )", "false"},     {"NPCHasNewQuest( 'nobody', 'first' )", "false"},
        {"GetCompleteCollarPattern()", "-1"}, {"IsLootGone( 12345 )", "true"},
        {"GetLatestLootId( 'apple' )", "0"},  {"DoingPlayerAction( 'fishing' )", "false"},
        {"CanTriggerNextTutorial()", "true"}, {"GetTutorialEvent()", ""},
        {"PortalEnabled()", "false"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TutValue(c.call), c.answer) << c.call;
}

TEST_F(TutorialTest, ClickBlocksNeedTheirObject)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The cast merely makes a recognisable address to compare with. It is no real clickable, so no
    // click may reach the world while it is set as the filter.
    IClickable* earlier = reinterpret_cast<IClickable*>(World());
    World()->SetClickFilter(earlier);
    // No such villager: the restriction stays as it was.
    ASSERT_TRUE(Tut("BlockClicks( 'npc', 'nobody' ) BlockClicks( 'fishing', '' )"));
    // An unknown villager and a "fishing" request without its object both leave the earlier filter
    // in place, unlike the garden below, which sets it to null.
    EXPECT_EQ(World()->GetClickFilter(), earlier);
    // The test level has no plot: restricting to the garden lifts the restriction.
    ASSERT_TRUE(Tut("BlockClicks( 'garden', '' )"));
    EXPECT_EQ(World()->GetClickFilter(), nullptr);
    // The garden request has just emptied the filter. Without setting it again, the check after
    // UnblockClicks would pass even if that call did nothing.
    World()->SetClickFilter(earlier);
    ASSERT_TRUE(Tut("UnblockClicks()"));
    EXPECT_EQ(World()->GetClickFilter(), nullptr);
}

TEST_F(TutorialTest, TheTipFontComesFromTheRolloverSettings)
{
    // Written before Open so that the settings are there when the game starts. The colour parts
    // are scaled from 255, so 51 becomes 51 / 255 = 0.2. The file gives no alpha, which then is 1,
    // and the bare name "round" turns into a full font path.
    WriteAsset("config/textsettings.xml",
               "<textsettings><rollover><font>round</font><size>14</size><r>255</r>"
               "<g>51</g><b>0</b></rollover></textsettings>");
    ASSERT_NO_FATAL_FAILURE(Open());
    const TTutorialFont& font = Manager()->GetTipFont();
    EXPECT_EQ(font.file, "fonts/round.mvec");
    EXPECT_EQ(font.size, 14);
    EXPECT_FLOAT_EQ(font.colour.r, 1.0f);
    EXPECT_FLOAT_EQ(font.colour.g, 0.2f);
    EXPECT_FLOAT_EQ(font.colour.a, 1.0f);
}
} // namespace

TEST_F(TutorialTest, TheShippedTutorialsVillageTipStepsAsideWhileAWindowCoversTheVillage)
{
    std::ifstream in(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets/scripts/tutorial.lua");
    std::stringstream script;
    script << in.rdbuf();
    // A file that could not be opened reads as empty text, so a wrong source folder is reported
    // here and not as a lesson that fails to start.
    ASSERT_FALSE(script.str().empty());
    ASSERT_NO_FATAL_FAILURE(Open(script.str()));
    // One tick is 16 ms, so the 120 ticks given for the level to settle make 1920 ms of tutorial
    // time.
    auto run = [&](int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            Manager()->Update(16);
    };
    // The walking lesson's ring around the player, once the level has settled.
    run(120);
    ASSERT_TRUE(Manager()->IsShowing()) << "the walking lesson did not start";
    for (const char* name : {"craftwin", "petprofilewin", "questtrackerwin", "shopmenuwin", "seedmenu",
                             "stablemenu", "stableprofile"})
    {
        // A plain window with the right name is enough, since the shipped script recognises an
        // open window by its name.
        auto* cover = new TWindow();
        cover->SetName(name);
        ASSERT_TRUE(m_game->AddChild(cover, false));
        // Two ticks give the script two resumes to notice the change, here and after the window
        // closes.
        run(2);
        EXPECT_FALSE(Manager()->IsShowing()) << name << " open, the village tip is still drawn over it";
        // Removing the window from the game does not delete it, so the test does that itself, and
        // in this order, so that the game is not left with a dead child.
        m_game->RemoveChild(cover);
        delete cover;
        run(2);
        // The tip has to be back before the next name is tried; otherwise that round would pass
        // with nothing to hide.
        EXPECT_TRUE(Manager()->IsShowing()) << name << " closed, the tip did not come back";
    }
    // The bag covers the walking lesson's tip too; only the feeding lesson's stays beside it.
    auto* bag = new TWindow();
    bag->SetName("inventorywin");
    ASSERT_TRUE(m_game->AddChild(bag, false));
    run(2);
    EXPECT_FALSE(Manager()->IsShowing()) << "the walking tip is drawn over the open bag";
    m_game->RemoveChild(bag);
    delete bag;
    run(2);
    EXPECT_TRUE(Manager()->IsShowing()) << "the bag closed, the tip did not come back";
}
