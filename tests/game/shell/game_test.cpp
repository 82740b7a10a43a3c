// The game window: construction, its globals and floating windows, the tick on the modal clock, input and
// dimming.
#include "gametestsupport.h"

#include "animals/eggmenu.h"
#include "animals/pethud.h"
#include "core/base/config.h"
#include "core/gamestate/gamestatehandler.h"
#include "core/script/script.h"
#include "core/window/text.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "quests/questservices.h"
#include "quests/tutorialmanager.h"
#include "world/forest.h"
#include "world/lumpmanager.h"
#include "world/minimap.h"
#include "world/town.h"

using namespace TS50;
using shelltest::TGameTest;

namespace
{
// A game state handler whose two queries the tests switch.
class TQueryHandler : public TGameStateHandler
{
public:
    // Returns false for every write, so adding this handler changes nothing but the answers to the
    // two queries.
    bool SetState(const char*, const char*) override { return false; }
    bool QueryRestartMode() override { return restart; }
    bool QueryJumpToMenu() override { return jump; }
    // Both answers start as false, so a test can add the handler, tick normally and only then flip
    // one of them through the pointer it kept.
    bool restart = false;
    bool jump = false;
};

// Masks out the two flags and compares with both, so a window that is only enabled or only visible
// counts as hidden. A null window also gives false.
bool IsShown(TWindow* window)
{
    return window && (window->GetFlags() & (kWinEnabled | kWinVisible)) == (kWinEnabled | kWinVisible);
}
} // namespace

TEST_F(TGameTest, ConstructionTakesTheFocusStartsTheTimerAndBindsTheHud)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    EXPECT_STREQ(m_game->GetClassName(), "TGame");
    EXPECT_EQ(GetConfig("vsync", ""), TSharedString("1"));
    EXPECT_EQ(GameModal()->GetFocusWindow(), m_game);
    ASSERT_NE(m_game->GetTimerTask(), nullptr);
    EXPECT_EQ(Global("gInit"), "1");
    EXPECT_EQ(m_game->GetMusicGap(), 250);
    EXPECT_NE(m_game->GetPetHud(), nullptr);
    // The money display shows the inventory's money from the start and follows it.
    World()->GetInventory()->SetMoney(42);
    // No tick runs between SetMoney and this line, so the new amount has to reach the label
    // through the change itself.
    EXPECT_EQ(WindowCast<TText>(m_game->FindChild("mainmoney"))->GetText(), TSharedString("42"));
    // type() turns a name that was never registered into the string "nil" instead of a script
    // error, so each missing global is reported by its own name.
    for (const char* name :
         {"SendGameMessage", "OpenInventory", "CloseInventory", "OpenPetProfile", "ClosePetProfile",
          "OpenCraft", "CloseCraft", "OpenQuestTracker", "CloseQuestTracker", "DoCheat", "OpenProgressMenu",
          "GetWindowCenterX", "GetWindowCenterY", "PauseMusic", "SelectQuestUI", "WindowOpened",
          "SetMedalPopupText", "CreateFacebookImage", "CreateScreenshot"})
    {
        ASSERT_TRUE(Lua(std::string("gKind = type( ") + name + " )"));
        EXPECT_EQ(Global("gKind"), "function") << name;
    }
    // Every message passes the pause listener on to its target.
    TPauseListener listener(m_game);
    TMessage message(1000, "", nullptr);
    // False means that the listener looks at the message without taking it.
    EXPECT_FALSE(listener.OnMessage(&message));
}

// The first tick has no earlier time to measure from, so it stores 500 and moves nothing. The
// second is 5000 ms later but gives the world only 1000, and the third adds its 16 ms to that,
// which makes 1016.
TEST_F(TGameTest, TheFirstTickOnlyRecordsTheClockAndStallsAreCappedAtASecond)
{
    // The picture has to be on disk before OpenGame builds the game. The marker count at the end
    // of the test relies on the minimap.
    WritePicture("levels/grass/minimap.png", 40, 30);
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    HoldWalk();
    TickAt(500);
    EXPECT_EQ(m_game->GetLastTickTime(), 500u);
    EXPECT_EQ(WorldTime(), 0u);
    EXPECT_EQ(m_game->GetFrameIndex(), 0);
    TickAt(5500);
    EXPECT_EQ(WorldTime(), 1000u);
    // The ring keeps the real gap, 5500 - 500 = 5000. The cap applies only to the time handed to
    // the world.
    EXPECT_EQ(m_game->GetFrameDeltas()[0], 5000);
    EXPECT_EQ(m_game->GetLastTickTime(), 5500u);
    TickAt(5516);
    EXPECT_EQ(WorldTime(), 1016u);
    // The HUD windows are the game's pet HUD and profile.
    EXPECT_NE(m_game->GetPetHud(), nullptr);
    EXPECT_NE(WindowCast<TPetProfile>(m_game->FindChild("petprofile_win")), nullptr);
    EXPECT_EQ(WindowCast<TMiniMap>(m_game->FindChild("minimap"))->GetMarkers().size(), 1u);
}

// The tick from 100 to 115 is 15 ms long. In developer mode a factor of 2.5 makes 37.5, cut to 37,
// and a factor of 0 stops the world. Outside developer mode the same 2.5 is ignored and the 15 ms
// pass unchanged.
TEST_F(TGameTest, TheSpeedFactorCountsOnlyInDeveloperModeAndIsTruncated)
{
    struct TCase
    {
        bool developer;
        float factor;
        unsigned expected;
    };
    for (const TCase& c : {TCase{true, 2.5f, 37u}, TCase{false, 2.5f, 15u}, TCase{true, 0.0f, 0u}})
    {
        // Has to be set before OpenGame, because each pass builds a new game with its own
        // developer mode.
        m_lateSettings = {{"cheatmode", c.developer ? "1" : "0"}};
        WritePicture("levels/grass/minimap.png", 40, 30);
        ASSERT_NO_FATAL_FAILURE(OpenGame());
        m_game->SetSpeedFactor(c.factor);
        HoldWalk();
        // Only records the clock, so the next tick is the one step that the factor scales.
        TickAt(100);
        TickAt(115);
        EXPECT_EQ(WorldTime(), c.expected) << c.developer << " " << c.factor;
        // A frozen world still refreshes the HUD.
        EXPECT_EQ(WindowCast<TMiniMap>(m_game->FindChild("minimap"))->GetMarkers().size(), 1u);
        // The expected times are absolute, so every pass needs a world that counts from 0. The
        // game is stopped before its world is destroyed.
        StopGame();
        TWorld::Destroy();
    }
}

TEST_F(TGameTest, TheRingsHoldAHundredEntriesAndWrap)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    // 101 ticks make 101 updates but only 100 frame gaps, because the first tick has none. In a
    // ring of a hundred the update index therefore ends at 1 and the frame index at 0. All gaps
    // are 16 ms, so the average and the maximum in the profile text agree.
    for (int i = 0; i < 101; ++i)
        TickAt(100 + i * 16);
    EXPECT_EQ(m_game->GetUpdateIndex(), 101 % TGame::kRingSize);
    EXPECT_EQ(m_game->GetFrameIndex(), 100 % TGame::kRingSize);
    for (int i = 0; i < 100; ++i)
    {
        m_game->Draw();
        m_game->PostDraw();
    }
    EXPECT_EQ(m_game->GetDrawIndex(), 0);
    m_game->ToggleProfile();
    const std::string text = m_game->GetProfileText().CStr();
    // Equal positions mean that the first "Frame: " in the text is the one that begins this full
    // line.
    EXPECT_EQ(text.find("Frame: 16.0 (16 max)\n"), text.find("Frame: "));
    EXPECT_NE(text.find("\nTiles: 0/0"), std::string::npos);
}

TEST_F(TGameTest, TheSavedGameIsCommittedAfterAMinuteAlsoWhileTheWorldStandsStill)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    auto* handler = new TQueryHandler();
    TGameState::Get()->AddHandler(handler);
    // While the restart query answers true, a tick leaves the world's time at 0 and does not even
    // record the clock, as the checks after the two ticks show.
    handler->restart = true;
    const int before = Settings()->GetLastCommitTime();
    HoldWalk();
    TickAt(100);
    TickAt(200);
    EXPECT_EQ(WorldTime(), 0u);
    EXPECT_EQ(m_game->GetLastTickTime(), 0u);
    EXPECT_EQ(Settings()->GetLastCommitTime(), before);
    // The argument is in microseconds: 60001000 is 60.001 seconds, just over the minute. The modal
    // clock moves on by only 100 ms in the next tick, so the commit is timed by the clock advanced
    // here and not by the one that drives the world.
    m_windows->AdvanceTime(60001000);
    TickAt(300);
    EXPECT_GT(Settings()->GetLastCommitTime(), before);
    EXPECT_EQ(WorldTime(), 0u);
}

TEST_F(TGameTest, AJumpToTheMenuPopsTheGameAndTheWindowGoesLaterLeavingItsGlobalsHarmless)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    auto* handler = new TQueryHandler();
    TGameState::Get()->AddHandler(handler);
    // An ordinary tick first, so that the jump comes in a game that is already running.
    TickAt(100);
    handler->jump = true;
    const int updates = m_game->GetUpdateIndex();
    TickAt(200);
    // Steps 13 and 14 still ran; the window waits for the manager's deferred deletion.
    EXPECT_EQ(m_game->GetUpdateIndex(), updates + 1);
    // The pop takes effect within the tick, but the deletion does not: the modal is only scheduled
    // and the world still exists. Both are gone after the two frames below.
    EXPECT_NE(GetWindowManager()->GetTopModal()->GetName(), TSharedString("thegame"));
    EXPECT_TRUE(GetWindowManager()->IsScheduledForDeletion(GameModal()));
    EXPECT_NE(TWorld::Get(), nullptr);
    // Switched off before the frames run, so that no later query asks for another jump.
    handler->jump = false;
    Frames(2);
    EXPECT_EQ(TWorld::Get(), nullptr);
    EXPECT_EQ(Global("SendGameMessage"), "nil");
    // Unlike SendGameMessage these globals outlive the window, since calling a nil value would
    // make the script fail. Without a game GetWindowCenterX gives nil, whereas a live game answers
    // 0 for a window it cannot find.
    ASSERT_TRUE(Lua("OpenInventory(); gCentre = GetWindowCenterX( 'x' ); gAnswer = DoCheat( 'money 5' )"))
        << Log();
    EXPECT_EQ(Global("gCentre"), "nil");
}

TEST_F(TGameTest, FloatingWindowsToggleCloseEachOtherAndOpenAtTheirSavedPositions)
{
    for (const char* file : {"inventory", "craft", "questtracker", "petprofile"})
    {
        // The zoom window is named after its script except for the quest tracker, whose window is
        // "quest_zoom".
        const std::string zoom = std::string(file == std::string("questtracker") ? "quest" : file) + "_zoom";
        WriteAsset(std::string("scripts/") + file + ".lua",
                   "ZoomWindow{ name = '" + zoom + "', x = 0, y = 0, w = 50, h = 40 }()");
    }
    // Replaces the plain ZoomWindow that the loop wrote for this file, because the selection made
    // further down needs a real QuestTracker.
    WriteAsset("scripts/questtracker.lua",
               "QuestTracker{ name = 'quest_zoom', x = 0, y = 0, w = 50, h = 40 }()");
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    // Opening a floating window closes the world's menus first.
    ASSERT_TRUE(Lua("Window{ name = 'seedmenu', x = 0, y = 0, w = 10, h = 10 }()")) << Log();
    ASSERT_NE(GameModal()->FindChild("seedmenu"), nullptr);
    ASSERT_TRUE(Lua("OpenInventory()")) << Log();
    TWindow* inventory = m_game->FindChild("inventorywin");
    ASSERT_NE(inventory, nullptr);
    // The corner (40, 110) is the saved position, not the 0, 0 of the script. The script's size of
    // 50 by 40 then gives the far corner (90, 150).
    EXPECT_EQ(inventory->GetRect(), TRect(40, 110, 90, 150));
    EXPECT_EQ(GameModal()->FindChild("seedmenu"), nullptr);
    // WindowOpened is asked for the inner window that the script makes, the centre functions for
    // the outer "inventorywin". The centre is (40 + 90) / 2 = 65 across and (110 + 150) / 2 = 130
    // down.
    ASSERT_TRUE(Lua("gOpen = WindowOpened( 'inventory_zoom' ); gX = GetWindowCenterX( 'inventorywin' ); "
                    "gY = GetWindowCenterY( 'inventorywin' ); gNone = GetWindowCenterX( 'nowhere' )"));
    EXPECT_EQ(Global("gOpen"), "true");
    EXPECT_EQ(Global("gX"), "65");
    EXPECT_EQ(Global("gY"), "130");
    EXPECT_EQ(Global("gNone"), "0");
    // Opening the craft menu closes the inventory; a position with only x keeps y at 0.
    ASSERT_TRUE(Lua("OpenCraft()"));
    // Gives the closed window a frame to go away before it is looked up by name.
    Frames(1);
    EXPECT_EQ(m_game->FindChild("inventorywin"), nullptr);
    ASSERT_NE(m_game->FindChild("craftwin"), nullptr);
    EXPECT_EQ(m_game->FindChild("craftwin")->GetRect().TopLeft(), TPoint(500, 0));
    // A second open closes it again.
    ASSERT_TRUE(Lua("OpenCraft()"));
    Frames(1);
    EXPECT_EQ(m_game->FindChild("craftwin"), nullptr);
    // The pet profile has no saved position; the quest tracker's tracker takes a selection.
    ASSERT_TRUE(Lua("OpenPetProfile()"));
    EXPECT_EQ(m_game->FindChild("petprofilewin")->GetRect().TopLeft(), TPoint(0, 0));
    // Selecting a quest also replaces the open pet profile, which is gone after the next frame.
    ASSERT_TRUE(Lua("SelectQuestUI( 'meetmolly' )")) << Log();
    Frames(1);
    EXPECT_EQ(m_game->FindChild("petprofilewin"), nullptr);
    ASSERT_TRUE(Lua("OpenProgressMenu()")) << Log();
    EXPECT_EQ(Global("gShowProgressMedals"), "true");
}

TEST_F(TGameTest, MessagesAndTheMedalPopupSkipWhatIsMissing)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    ASSERT_TRUE(Lua("SendGameMessage( 'hello' ); SetMedalPopupText( 'A medal!' )"));
    // A message without a special meaning leaves the game on top, in contrast to 'quit' below,
    // which pops a modal each time.
    EXPECT_EQ(GetWindowManager()->GetTopModal(), GameModal());
    EXPECT_EQ(WindowCast<TText>(m_game->FindChild("medals_popup_text"))->GetText(),
              TSharedString("A medal!"));
    // Renaming the label makes the lookup by name fail while the window itself stays, so the next
    // call has to cope with a missing label without a script error.
    m_game->FindChild("medals_popup_text")->SetName("elsewhere");
    EXPECT_TRUE(Lua("SetMedalPopupText( 'Another' ); gPicture = CreateFacebookImage()"));
    // This game's player has no figure to draw: a photo of the bare background is not posted.
    EXPECT_EQ(Global("gPicture"), "false");
    // Only the root's child modal is left to pop.
    ASSERT_TRUE(Lua("SendGameMessage( 'quit' )"));
    EXPECT_NE(GetWindowManager()->GetTopModal(), GameModal());
    ASSERT_TRUE(Lua("SendGameMessage( 'quit' )"));
    EXPECT_EQ(GetWindowManager()->GetTopModal(), GetWindowManager()->GetRootWindow());
}

// The HUD's visibility is brought up to date by the tick, so each change of state is followed by
// one before the flags are read.
TEST_F(TGameTest, TheHudFollowsTheTutorialTheDimmingAndTheBlockedInput)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    TWindow* skip = m_game->FindChild("skiptutorial");
    TWindow* hud = m_game->FindChild("uihud");
    TickAt(100);
    EXPECT_FALSE(IsShown(skip));
    EXPECT_TRUE(IsShown(hud));
    // DoLuaString returns 0 when the script ran without an error. The tutorial has its own script
    // object, so the test's Lua helper is not used here.
    ASSERT_EQ(World()->GetTutorialManager()->GetScript()->DoLuaString("DisplayTutorial{ target = 11 }"), 0);
    TickAt(116);
    EXPECT_TRUE(IsShown(skip));
    EXPECT_TRUE(IsShown(hud));
    // Blocked input hides the HUD, and the bars it brings dim the screen, which hides the skip button.
    BlockInput(true);
    TickAt(132);
    EXPECT_FALSE(IsShown(hud));
    EXPECT_TRUE(World()->IsScreenDimmed());
    // The dimming began during the tick before, so the skip button is checked after one more.
    TickAt(148);
    EXPECT_FALSE(IsShown(skip));
}

TEST_F(TGameTest, EscapeOpensThePauseDialogAndCOpensTheConsoleOnlyInDeveloperMode)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    EXPECT_TRUE(m_game->OnKeyDown(27, 0));
    EXPECT_EQ(Global("gPaused"), "1") << Log();
    // A key that the game has no use for is returned as not handled.
    EXPECT_FALSE(m_game->OnKeyDown('A', 0));
    EXPECT_FALSE(m_game->OnChar("c"));
    EXPECT_EQ(Global("gConsole"), "nil");
    // Developer mode is chosen when the game starts, so the second half needs a new game and a new
    // world.
    StopGame();
    TWorld::Destroy();
    m_lateSettings = {{"cheatmode", "1"}};
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    // Either case of the letter opens the console and "d" does not, so the count ends at 2.
    EXPECT_TRUE(m_game->OnChar("C"));
    EXPECT_TRUE(m_game->OnChar("c"));
    EXPECT_FALSE(m_game->OnChar("d"));
    EXPECT_EQ(Global("gConsole"), "2");
}
