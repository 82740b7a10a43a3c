// The sample content's main menu driven as a player would: clicks, typing and the window's close button.
#include "characters/avatarlibrary.h"
#include "characters/player.h"
#include "quests/questmanager.h"
#include "quests/rewardscene.h"
#include "quests/tutorialmanager.h"
#include "quests/tutorialtip.h"
#include "shelltestsupport.h"
#include "support/testfolders.h"

#include "common/circletimer.h"
#include "common/clickable.h"
#include "common/cursormanager.h"
#include "common/meterwindow.h"
#include "common/rolloverwindow.h"
#include "core/sound/soundmanager.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/modalwindow.h"
#include "core/window/slider.h"
#include "core/window/text.h"
#include "economy/farmtile.h"
#include "economy/garden.h"
#include "economy/gardenplant.h"
#include "economy/inventory.h"
#include "economy/inventorywindow.h"
#include "economy/loot.h"
#include "economy/seedmenu.h"
#include "economy/shop.h"
#include "economy/shopmenu.h"
#include "platform/window/windowsystembase.h"
#include "shell/credits.h"
#include "shell/customtextedit.h"
#include "shell/expandingwindow.h"
#include "shell/fxmanager.h"
#include "shell/game.h"
#include "shell/mousewatcher.h"
#include "shell/world.h"
#include "world/town.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace TS50;
using shelltest::TShellTest;

namespace
{
// A patch of ground under the game window's title: a bubble and the shovel cursor.
class TSamplePatch : public IClickable
{
public:
    explicit TSamplePatch(const TRect& rect) : m_rect(rect) {}
    int HitTest(const TPoint& point) override { return m_rect.Contains(point) ? 6 : 0; }
    int GetCursorMode(bool) override { return 4; }
    void GetRollover(TRolloverInfo& info) override
    {
        info.anchor = TVec2(float((m_rect.left + m_rect.right) / 2), float(m_rect.top));
        info.text = "A pumpkin patch: dig here";
        info.keepOnScreen = true;
    }
    void OnClick(const TPoint&) override { ++clicks; }
    void GetScreenRect(TRect& rect) override { rect = m_rect; }
    int clicks = 0;

private:
    TRect m_rect;
};

class SampleMenuTest : public TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        const std::filesystem::path assets = std::filesystem::path(m_root) / "assets";
        std::filesystem::remove_all(assets);
        std::filesystem::copy(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets", assets,
                              std::filesystem::copy_options::recursive);
    }
    void Click(int x, int y)
    {
        m_windows->InputMouseMove(x, y);
        Frames(1);
        m_windows->InputMouseButton(TWindowSystemBase::kButtonLeft, true);
        Frames(1);
        m_windows->InputMouseButton(TWindowSystemBase::kButtonLeft, false);
        Frames(3);
    }
    // The centre of a button of the menu (a 480 x 384 panel in the middle of the screen).
    void ClickMenu(int x, int y) { Click(160 + x + 70, 108 + y + 20); }
    // The centre of a button of the name or yes / no dialog (a 360 x 288 panel in the middle).
    void ClickDialog(int x, int y) { Click(220 + x + 70, 156 + y + 20); }
    // Play makes a player first when there is none: the tests of the village start with one who has a look.
    void StartGameWithAPlayer()
    {
        StartGame();
        Settings()->CreateNewUser("Ann");
        TOutfit look;
        look.parts[0].name = "skin_naked_def";
        look.parts[0].model = "naked";
        look.parts[0].texture = "def";
        TAvatarLibrary::SaveOutfit("player", look, false);
    }
    std::string TopName() { return GetWindowManager()->GetTopModal()->GetName().CStr(); }
    // A player with a look presses "Play" in the main menu and is in the meadow.
    void PlayInTheMeadow()
    {
        StartGameWithAPlayer();
        Frames(5);
        ClickMenu(20, 276); // "Play"
        ASSERT_TRUE(FramesUntilTop("thegame")) << Log();
    }
    bool FramesUntilTop(const std::string& name, int limit = 50)
    {
        for (int i = 0; i < limit && TopName() != name; ++i)
            Frames(1);
        return TopName() == name;
    }
    template <class T> T* TopFind(const char* name)
    {
        return WindowCast<T>(GetWindowManager()->GetTopModal()->FindChild(name, -1));
    }
    void Drag(int x0, int y0, int x1, int y1)
    {
        m_windows->InputMouseMove(x0, y0);
        Frames(1);
        m_windows->InputMouseButton(TWindowSystemBase::kButtonLeft, true);
        Frames(1);
        m_windows->InputMouseMove(x1, y1);
        Frames(1);
        m_windows->InputMouseButton(TWindowSystemBase::kButtonLeft, false);
        Frames(2);
    }
    std::string TextOf(const char* name)
    {
        TText* text = WindowCast<TText>(GetWindowManager()->GetTopModal()->FindChild(name, -1));
        return text ? text->GetText().CStr() : "<none>";
    }
};
} // namespace

TEST_F(SampleMenuTest, PlayerIsMadeNamedMutedAndTheWindowClosesThroughTheQuitScript)
{
    StartGame();
    Frames(5);
    ASSERT_EQ(TopName(), "scripts/mainmenu.lua") << Log();
    EXPECT_EQ(TextOf("welcome"), "");

    ClickMenu(90, 84); // "New player"
    ASSERT_EQ(TopName(), "scripts/namedialog.lua") << Log();
    m_windows->InputText("Ann");
    Frames(2);
    ClickDialog(30, 200); // "OK"
    Frames(3);
    // The new player makes the avatar first; the creator's end leads back to the menu.
    ASSERT_EQ(TopName(), "createavatar") << Log();
    ASSERT_TRUE(Lua("CloseWindow( 'done' )"));
    Frames(3);
    ASSERT_EQ(TopName(), "scripts/mainmenu.lua") << Log();
    ASSERT_EQ(Settings()->GetNumUsers(), 1) << Log();
    EXPECT_EQ(Settings()->GetCurrentUserName(), TSharedString("Ann"));
    EXPECT_EQ(TextOf("welcome"), "Welcome back, Ann!");
    EXPECT_EQ(TextOf("menustatus"), "Hello, Ann!");

    ClickMenu(90, 180); // "Sound on/off"
    EXPECT_EQ(Settings()->GetIntPreference("soundoff", 0), 1);
    EXPECT_EQ(TextOf("menustatus"), "Sound is off.");

    ClickMenu(250, 132); // "Delete", then "No"
    ASSERT_EQ(TopName(), "scripts/confirmdialog.lua") << Log();
    ClickDialog(190, 190);
    Frames(3);
    EXPECT_EQ(Settings()->GetNumUsers(), 1);

    // The window's close button runs the quit script, which saves and ends the loop.
    m_windows->InputClose();
    Frames(1);
    EXPECT_FALSE(m_platform->GetFramework()->StepFrame());
    EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
}

// The name dialog answers the keyboard as its buttons do: Enter confirms a typed name and does nothing
// while the field is empty; Escape cancels.
class SampleNameDialogKeysTest : public SampleMenuTest
{
protected:
    void OpenNameDialog()
    {
        StartGame();
        Frames(5);
        ASSERT_EQ(TopName(), "scripts/mainmenu.lua") << Log();
        ClickMenu(90, 84); // "New player"
        ASSERT_EQ(TopName(), "scripts/namedialog.lua") << Log();
    }
    void Press(uint32_t key)
    {
        m_windows->InputKey(key, true, false, false);
        m_windows->InputKey(key, false, false, false);
        Frames(3);
    }
};

TEST_F(SampleNameDialogKeysTest, EnterConfirmsATypedName)
{
    OpenNameDialog();
    Press(Win::VK_RETURN);
    EXPECT_EQ(TopName(), "scripts/namedialog.lua") << "no name to confirm yet";
    m_windows->InputText("Ann");
    Frames(2);
    Press(Win::VK_RETURN);
    EXPECT_TRUE(FramesUntilTop("createavatar")) << Log();
    EXPECT_EQ(Settings()->GetNumUsers(), 1);
    EXPECT_EQ(Settings()->GetCurrentUserName(), TSharedString("Ann"));
}

TEST_F(SampleNameDialogKeysTest, EscapeCancels)
{
    OpenNameDialog();
    m_windows->InputText("Ann");
    Frames(2);
    Press(Win::VK_ESCAPE);
    EXPECT_TRUE(FramesUntilTop("scripts/mainmenu.lua")) << Log();
    EXPECT_EQ(Settings()->GetNumUsers(), 0);
    // The menu goes on answering clicks.
    ClickMenu(90, 84); // "New player"
    EXPECT_EQ(TopName(), "scripts/namedialog.lua") << Log();
}

// A player who quit while the creator was open has no look: Play makes it first, and only a saved look
// leads into the level; from then on Play goes straight in.
TEST_F(SampleMenuTest, PlayWithoutASavedLookRunsTheAvatarCreatorFirst)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    Frames(5);
    ASSERT_EQ(TopName(), "scripts/mainmenu.lua") << Log();
    ASSERT_FALSE(TAvatarLibrary::HasSavedOutfit("player"));

    // Leaving the creator without saving plays nothing.
    ClickMenu(20, 276); // "Play"
    ASSERT_TRUE(FramesUntilTop("createavatar")) << Log();
    ASSERT_TRUE(Lua("CloseWindow( 'done' )"));
    ASSERT_TRUE(FramesUntilTop("scripts/mainmenu.lua")) << Log();
    EXPECT_EQ(TWorld::Get(), nullptr);

    ClickMenu(20, 276); // "Play"
    ASSERT_TRUE(FramesUntilTop("createavatar")) << Log();
    ASSERT_TRUE(Lua("SetGender( 1 ) SaveAvatarChoices() CloseWindow( 'done' )"));
    ASSERT_TRUE(FramesUntilTop("thegame")) << Log();
    EXPECT_TRUE(TAvatarLibrary::HasSavedOutfit("player"));
    ASSERT_NE(TWorld::Get(), nullptr);
    ASSERT_NE(TWorld::Get()->GetPlayer(), nullptr);
    EXPECT_EQ(TWorld::Get()->GetPlayer()->GetGender(), 1) << "the player wears the look just made";

    // Back to the menu and in again: the look is kept, so no creator.
    TPlatformEvent escape;
    escape.type = kEventKeyDown;
    escape.code = 27;
    GameOnEvent(&escape);
    ASSERT_TRUE(FramesUntilTop("scripts/pause.lua", 20)) << Log();
    Click(400, 352);
    ASSERT_TRUE(FramesUntilTop("scripts/mainmenu.lua", 20)) << Log();
    ClickMenu(20, 276); // "Play"
    for (int i = 0; i < 50 && TopName() != "thegame"; ++i)
    {
        ASSERT_NE(TopName(), "createavatar");
        Frames(1);
    }
    EXPECT_EQ(TopName(), "thegame") << Log();
    EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
}

TEST_F(SampleMenuTest, PlayLoadsTheMeadowIntoTheGameAndItsWayBackReturnsToTheMenu)
{
    StartGameWithAPlayer();
    Frames(5);
    ASSERT_EQ(TopName(), "scripts/mainmenu.lua") << Log();
    for (int round = 0; round < 2; ++round)
    {
        ClickMenu(20, 276); // "Play"
        for (int i = 0; i < 50 && TopName() != "thegame"; ++i)
            Frames(1);
        ASSERT_EQ(TopName(), "thegame") << Log();
        EXPECT_NE(GetWindowManager()->GetTopModal()->FindChild("game_win", -1), nullptr);
        // The HUD's menu button opens the pause menu, whose way back deletes the world, so the next level can
        // load. The first round opens it with the key.
        if (round == 0)
        {
            TPlatformEvent escape;
            escape.type = kEventKeyDown;
            escape.code = 27;
            GameOnEvent(&escape);
        }
        else
            Click(720, 26);
        for (int i = 0; i < 20 && TopName() != "scripts/pause.lua"; ++i)
            Frames(1);
        ASSERT_EQ(TopName(), "scripts/pause.lua") << Log();
        Click(400, 352);
        for (int i = 0; i < 20 && TopName() != "scripts/mainmenu.lua"; ++i)
            Frames(1);
        ASSERT_EQ(TopName(), "scripts/mainmenu.lua") << Log();
    }
    const std::string log = Log();
    EXPECT_NE(log.find("Starting startup load..."), std::string::npos);
    EXPECT_NE(log.find("STARTUP TIME: "), std::string::npos);
    EXPECT_NE(log.find("LOADING TIME: "), std::string::npos);
    EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("#####"), std::string::npos) << log;
}

// A trip through a portal arrives at the other level's start for that way in, both ways, and the level's name
// greets the player there.
TEST_F(SampleMenuTest, APortalTripArrivesAtTheOtherLevelsStartBothWaysUnderItsName)
{
    StartGameWithAPlayer();
    Frames(5);
    ClickMenu(20, 276); // "Play"
    ASSERT_TRUE(FramesUntilTop("thegame", 200)) << Log();
    // The level's name drifts up over the screen as the player arrives.
    auto floatsText = [](const char* text)
    {
        for (const auto& note : TWorld::Get()->GetFXManager()->GetFloatingTexts())
            if (note->sprite && note->sprite->GetText() == TSharedString(text))
                return true;
        return false;
    };
    EXPECT_TRUE(floatsText("The meadow"));
    struct TTrip
    {
        const char* from;
        const char* to;
        TVec2 start;
        const char* name;
    };
    const TTrip trips[] = {{"grass", "tropics", TVec2(700, 760), "The island"},
                           {"tropics", "grass", TVec2(1200, 900), "The meadow"}};
    for (const TTrip& trip : trips)
    {
        SCOPED_TRACE(trip.to);
        // What the portal's "yes" runs.
        TWorld::Get()->QueueScript(
            TSharedString::Printf("gLastLevel = '%s'; SetCurrentLevel('%s'); "
                                  "PopModal('thegame'); DoModal('scripts/loading.lua');",
                                  trip.from, trip.to));
        for (int i = 0;
             i < 400 && !(TopName() == "thegame" && TWorld::Get() && TWorld::Get()->GetLevel() == trip.to);
             ++i)
            Frames(1);
        ASSERT_EQ(TopName(), "thegame") << Log();
        ASSERT_EQ(TWorld::Get()->GetLevel(), TSharedString(trip.to)) << Log();
        EXPECT_EQ(TWorld::Get()->GetEntry(), TSharedString(trip.from));
        EXPECT_EQ(TWorld::Get()->GetPlayer()->GetPosition(), trip.start);
        EXPECT_TRUE(floatsText(trip.name));
        EXPECT_EQ(Global("gLastLevel"), "nil") << "spent: a later Play enters where the player stood";
    }
    EXPECT_EQ(Log().find("Missing string"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Lua Error"), std::string::npos) << Log();
}

TEST_F(SampleMenuTest, TheMeadowShowsItsHudGreetingAndMusicAndThePauseMenuSavesAScreenshot)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    auto* game = TopFind<TGame>("game_win");
    ASSERT_NE(game, nullptr);
    // A new player starts with the coins of config/newcharacter.xml.
    EXPECT_EQ(TextOf("mainmoney"), "250");
    // A new player has done no chore yet; the welcome chore is under way.
    EXPECT_EQ(TextOf("progresstext"), "0 chores done");
    auto* meter = DynamicCastMeterWindow(game->FindChild("progressmeter"));
    ASSERT_NE(meter, nullptr);
    EXPECT_FLOAT_EQ(meter->GetValue(), 0.0f);
    ASSERT_NE(TWorld::Get()->GetQuestManager(), nullptr);
    EXPECT_TRUE(TWorld::Get()->GetQuestManager()->IsQuestActive("q_intro"));
    EXPECT_EQ(game->GetMusicTracks().size(), 1u);
    EXPECT_EQ(game->GetAmbientTracks().size(), 2u);
    // The greeting drifts for three seconds of game time, the zone's name for four and the pause hint for
    // six; then each goes, and nothing of them stays on the screen.
    TFXManager* fx = TWorld::Get()->GetFXManager();
    ASSERT_EQ(fx->GetFloatingTexts().size(), 3u);
    Frames(40);
    EXPECT_EQ(fx->GetFloatingTexts().size(), 3u);
    Frames(130);
    EXPECT_EQ(fx->GetFloatingTexts().size(), 2u) << "the greeting went first";
    Frames(140);
    EXPECT_TRUE(fx->GetFloatingTexts().empty());
    EXPECT_NE(game->GetMusicInstance(), nullptr);

    Click(720, 26); // "Menu"
    ASSERT_TRUE(FramesUntilTop("scripts/pause.lua")) << Log();
    Click(400, 302); // "Save a screenshot"
    EXPECT_EQ(TextOf("pausestatus"), "Saved as screenshot.jpg in ~/.local/share/Vantrell/thistledown-glen")
        << Log();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(UserFolder()) / "screenshot.jpg"));
    Click(400, 252); // "Back to the game"
    EXPECT_TRUE(FramesUntilTop("thegame")) << Log();
    EXPECT_EQ(Log().find("Lua Error"), std::string::npos) << Log();
}

TEST_F(SampleMenuTest, MenuHoverAreasShowTheWatchersBubbleAndTheHintAndTheLeafBlocksWhereOpaque)
{
    StartGame();
    Frames(5);
    ASSERT_EQ(TopName(), "scripts/mainmenu.lua") << Log();
    TModalWindow* menu = GetWindowManager()->GetTopModal();
    auto* watcher = WindowCast<TRolloverWatcher>(menu->FindChild("menuwatcher", -1));
    auto* title = WindowCast<TRolloverWindow>(menu->FindChild("titlehover", -1));
    auto* leaf = WindowCast<TMouseBlockBitmap>(menu->FindChild("menuleaf", -1));
    ASSERT_NE(watcher, nullptr);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(title->GetUsedRollover(), watcher->GetRollover());
    EXPECT_EQ(watcher->GetRollover()->GetDelay(), 200);
    EXPECT_TRUE(leaf->HasMask());
    EXPECT_TRUE(leaf->GetMaskAt(TPoint(14, 14)));
    EXPECT_FALSE(leaf->GetMaskAt(TPoint(0, 0)));

    // The title: a bubble through the watcher, drawn above the title although the watcher is one pixel big.
    const uint32_t before = Screen()->Pixel(340, 100);
    m_windows->InputMouseMove(160 + 240, 108 + 25);
    Frames(20);
    EXPECT_TRUE(watcher->GetRollover()->IsShownFor(title));
    EXPECT_NE(Screen()->Pixel(340, 100), before);
    // The greeting: the hint below the buttons.
    m_windows->InputMouseMove(160 + 240, 108 + 60);
    Frames(2);
    EXPECT_FALSE(watcher->GetRollover()->IsShownFor(title));
    EXPECT_EQ(TextOf("menuhint"), "Choose a player, then press Play");
    EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
}

TEST_F(SampleMenuTest, TheFirstTipStandsBesideThePlayerWhollyOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TTutorialManager* tutorial = TWorld::Get()->GetTutorialManager();
    ASSERT_NE(tutorial, nullptr);
    for (int i = 0; i < 400 && tutorial->GetTips().empty(); ++i)
        Frames(1);
    ASSERT_EQ(tutorial->GetTips().size(), 1u) << Log();
    Frames(2);
    const TRect bubble = tutorial->GetTip(0)->GetTextRect();
    // The figure's rectangle is kept relative to the player's feet in the world.
    TPlayer* figure = TWorld::Get()->GetPlayer();
    TRect player = figure->GetScreenRect();
    const TVec2 scroll = TWorld::Get()->GetScrollPosition();
    player.Offset(int(figure->GetPosition().x - scroll.x), int(figure->GetPosition().y - scroll.y));
    ASSERT_GT(player.Width() * player.Height(), 0);
    TRect overlap;
    overlap.Intersect(bubble, player);
    EXPECT_TRUE(overlap.Width() <= 0 || overlap.Height() <= 0)
        << "bubble " << bubble.left << "," << bubble.top << "-" << bubble.right << "," << bubble.bottom
        << " player " << player.left << "," << player.top << "-" << player.right << "," << player.bottom;
    EXPECT_GE(bubble.left, 0);
    EXPECT_GE(bubble.top, 0);
    EXPECT_LE(bubble.right, 800);
    EXPECT_LE(bubble.bottom, 600);
    // Nor does it hide a button of the HUD or the skip button, and the player in the middle of the screen
    // stands clear of the skip button and the medal bar.
    for (const char* name : {"hudmenu", "hudinventory", "hudchores", "hudcraft", "hudpet", "skiptutorial"})
    {
        TWindow* button = GetWindowManager()->GetTopModal()->FindChild(name, -1);
        ASSERT_NE(button, nullptr) << name;
        overlap.Intersect(bubble, button->GetScreenRect());
        EXPECT_TRUE(overlap.Width() <= 0 || overlap.Height() <= 0) << name;
    }
    for (const char* name : {"skiptutorial", "progressbar"})
    {
        overlap.Intersect(player, GetWindowManager()->GetTopModal()->FindChild(name, -1)->GetScreenRect());
        EXPECT_TRUE(overlap.Width() <= 0 || overlap.Height() <= 0) << "the player under " << name;
    }
}

// A lesson whose target is off the screen shows its text and the walk bubble toward the target, both
// whole in the tip area and apart, and the text off the HUD's buttons, however the view stands.
TEST_F(SampleMenuTest, ATipWhoseTargetIsOffTheScreenStandsClearOfTheWalkBubble)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TWorld* world = TWorld::Get();
    TTutorialManager* tutorial = world->GetTutorialManager();
    ASSERT_NE(tutorial, nullptr);
    for (int i = 0; i < 400 && tutorial->GetTips().empty(); ++i)
        Frames(1);
    // The garden lesson's tip on the garden plot, the player and the view standing off it.
    ASSERT_EQ(tutorial->GetScript()->DoLuaString(
                  "HideTutorial() DisplayTutorial{ text = 'tut_garden_plant', target = 1, texty = -90, "
                  "mode = 'bigcircle' }"),
              0);
    ASSERT_EQ(tutorial->GetTips().size(), 1u);
    const TTutorialTip* tip = tutorial->GetTip(0);
    const TVec2 plot = tip->m_arrowPos;
    const TRect area(0, 92, 800, 600);
    // The plot lies near the map's top edge: the view can stand below it, beside it or both.
    for (const TVec2& away :
         {TVec2(-700, 500), TVec2(700, 500), TVec2(0, 600), TVec2(1400, 0), TVec2(1400, 300)})
    {
        SCOPED_TRACE(testing::Message() << away.x << ", " << away.y);
        world->GetPlayer()->SetPosition(plot + away);
        world->CenterViewOn(plot + away);
        Frames(2);
        const TVec2 scroll = world->GetScrollPosition();
        ASSERT_TRUE(TTutorialTip::IsOffScreen(tip->m_arrowPos - scroll, 10.0f));
        const TRect walk = tip->GetWalkRect(), text = tip->GetTextRect();
        ASSERT_GT(walk.Width() * walk.Height(), 0) << "the walk bubble is drawn";
        TRect both;
        both.Intersect(walk, text);
        EXPECT_TRUE(both.Width() <= 0 || both.Height() <= 0)
            << "walk " << walk.left << "," << walk.top << "-" << walk.right << "," << walk.bottom << " text "
            << text.left << "," << text.top << "-" << text.right << "," << text.bottom;
        for (const TRect& r : {walk, text})
            EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right &&
                        r.bottom <= area.bottom);
        for (const char* name : {"hudmenu", "hudinventory", "hudchores", "hudcraft", "hudpet"})
        {
            TWindow* button = GetWindowManager()->GetTopModal()->FindChild(name, -1);
            ASSERT_NE(button, nullptr) << name;
            both.Intersect(text, button->GetScreenRect());
            EXPECT_TRUE(both.Width() <= 0 || both.Height() <= 0) << name;
        }
    }
}

namespace
{
bool Overlap(const TRect& a, const TRect& b)
{
    TRect both;
    both.Intersect(a, b);
    return both.Width() > 0 && both.Height() > 0;
}
bool Inside(const TRect& inner, const TRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
} // namespace

// The game's pictures are drawn at their own size, centred on their icon windows: the item and villager
// pictures are 48 and 40 pixels, so the layouts leave that room before the texts.
TEST_F(SampleMenuTest, TheTickerAndTheRewardDialogKeepTheirTextsClearOfTheirPictures)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TModalWindow* game = GetWindowManager()->GetTopModal();
    for (int panel = 0; panel < 2; ++panel)
        for (int i = 0; i < 3; ++i)
        {
            TWindow* slot = game->FindChild(TSharedString::Printf("qtpanel%d", panel), -1)
                                ->FindChild(TSharedString::Printf("qticon%d", i), -1);
            ASSERT_NE(slot, nullptr);
            const TRect picture = slot->FindChild("qtitem", -1)->GetScreenRect();
            EXPECT_FALSE(Overlap(picture, slot->FindChild("qtamount", -1)->GetScreenRect()))
                << panel << " " << i;
        }

    // The workbench's ingredient rows: counts to the right of the picture's slot, each row clear of the next.
    auto* hud = TopFind<TGame>("game_win");
    ASSERT_NE(hud, nullptr);
    hud->OpenCraft();
    Frames(30);
    TWindow* previous = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        TWindow* row = game->FindChild(TSharedString::Printf("ing%d", i), -1);
        ASSERT_NE(row, nullptr) << Log();
        const TRect picture = row->FindChild("ingicon", -1)->GetScreenRect();
        EXPECT_GE(picture.Width(), 48);
        for (const char* text : {"count", "countdone", "need"})
            EXPECT_FALSE(Overlap(picture, row->FindChild(text, -1)->GetScreenRect())) << i << text;
        if (previous)
        {
            EXPECT_FALSE(Overlap(previous->GetScreenRect(), row->GetScreenRect())) << i;
        }
        previous = row;
    }
    hud->CloseCraft();
    Frames(30);

    // Two things handed over and four rewards: two columns, every row inside its tray and the dialog.
    TRewardEntry money, friendship, recipe, item;
    money.kind = TRewardEntry::kMoney;
    money.amount = 25;
    friendship.kind = TRewardEntry::kFriendship;
    friendship.amount = 5;
    recipe.kind = TRewardEntry::kRecipe;
    recipe.name = "applepie";
    item.name = "honey";
    TQuestDelivery apples, carrots;
    apples.npc = carrots.npc = "molly";
    apples.item = "apple";
    carrots.item = "carrot";
    TWorld::Get()->GetRewardScene()->AddRewards("molly", true, -1, {money, friendship, recipe, item},
                                                {apples, carrots});
    Frames(150);
    TWindow* dialog = game->FindChild("rewardwindow", -1);
    ASSERT_NE(dialog, nullptr) << Log();
    const TRect panel = dialog->FindChild("rewardbackdrop", -1)->GetScreenRect();
    EXPECT_TRUE(Inside(panel, TRect(0, 0, 800, 600)));
    EXPECT_TRUE(Inside(game->FindChild("rewardcontinue", -1)->GetScreenRect(), panel));
    const struct
    {
        const char* slot;
        int count;
        const char* tray;
    } columns[] = {{"delivery%d", 2, "delivery_holder"}, {"reward%d", 4, "reward_holder"}};
    for (const auto& column : columns)
    {
        TWindow* tray = dialog->FindChild(column.tray, -1);
        ASSERT_NE(tray, nullptr) << column.tray;
        EXPECT_NE(tray->GetFlags() & kWinVisible, 0u) << column.tray;
        EXPECT_TRUE(Inside(tray->GetScreenRect(), panel)) << column.tray;
        for (int i = 0; i < column.count; ++i)
        {
            TWindow* slot = dialog->FindChild(TSharedString::Printf(column.slot, i), -1);
            ASSERT_NE(slot, nullptr) << column.slot << i;
            EXPECT_NE(slot->GetFlags() & kWinVisible, 0u) << column.slot << i;
            EXPECT_TRUE(Inside(slot->GetScreenRect(), tray->GetScreenRect())) << column.slot << i;
            // Above the tray's drawn bottom piece, which the reward window puts under the stretched middle.
            const TRect bottom = dialog->FindChild(TSharedString(column.tray) + "_bot", -1)->GetScreenRect();
            EXPECT_LE(slot->GetScreenRect().bottom, bottom.bottom) << column.slot << i;
            EXPECT_FALSE(Overlap(slot->FindChild("icon", -1)->GetScreenRect(),
                                 slot->FindChild("descrip", -1)->GetScreenRect()))
                << column.slot << i;
        }
    }
    EXPECT_FALSE(Overlap(dialog->FindChild("delivery_holder", -1)->GetScreenRect(),
                         dialog->FindChild("reward_holder", -1)->GetScreenRect()));
    EXPECT_EQ(Log().find("Lua Error"), std::string::npos) << Log();
}

TEST_F(SampleMenuTest, HiscoresOpenFromTheMenuAndTheSubmissionDialogOpensFromThem)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    Frames(5);
    ClickMenu(170, 276); // "Hiscores"
    ASSERT_EQ(TopName(), "scripts/hiscore.lua") << Log();
    EXPECT_EQ(TextOf("gamemode"), "Relaxed game");
    ASSERT_TRUE(Lua("gState = GetState()"));
    EXPECT_EQ(Global("gState"), "0");
    // No score has been made on this computer: the table says so.
    ASSERT_NE(TopFind<TWindow>("noscores"), nullptr);
    EXPECT_TRUE(TopFind<TWindow>("noscores")->GetFlags() & kWinVisible);
    // The submit button only shows with a score to send; open the dialog as the button would.
    ASSERT_TRUE(Lua("CloseWindow( 'submit' )"));
    Frames(5);
    ASSERT_EQ(TopName(), "scripts/submit.lua") << Log();
    EXPECT_EQ(Log().find("DoLuaString"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Lua Error"), std::string::npos) << Log();
}

TEST_F(SampleMenuTest, ThePumpkinPatchInTheGameShowsItsBubbleAndTheShovelUntilTheMouseLeavesIt)
{
    StartGameWithAPlayer();
    Frames(5);
    ClickMenu(20, 276); // "Play"
    for (int i = 0; i < 50 && TopName() != "thegame"; ++i)
        Frames(1);
    ASSERT_EQ(TopName(), "thegame") << Log();
    TWorld* world = TWorld::Get();
    ASSERT_NE(world, nullptr);
    // The patch lies under the screen's (300, 190)-(500, 250) wherever the view shows the level.
    const TVec2 scroll = world->GetScrollPosition();
    const int x = int(scroll.x), y = int(scroll.y);
    TSamplePatch patch(TRect(x + 300, y + 190, x + 500, y + 250));
    world->AddClickable(&patch, 0);
    m_windows->InputMouseMove(400, 220);
    Frames(2);
    EXPECT_TRUE(world->GetRollover()->IsShownFor(&patch));
    EXPECT_EQ(TCursorManager::Get()->GetMode(), 4);
    m_windows->InputMouseMove(100, 500);
    Frames(2);
    EXPECT_FALSE(world->GetRollover()->GetCurrent().shown);
    EXPECT_EQ(TCursorManager::Get()->GetMode(), 0);
    world->RemoveClickable(&patch, true);
}

TEST_F(SampleMenuTest, OptionsSetTheVolumesLiveKeepThemOnDoneAndOpenTheCredits)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    Frames(5);
    ClickMenu(250, 180); // "Options"
    ASSERT_EQ(TopName(), "scripts/options.lua") << Log();
    auto* sfx = TopFind<TSlider>("sfxlevelslider");
    ASSERT_NE(sfx, nullptr);
    EXPECT_FLOAT_EQ(sfx->GetValue(), 0.75f);
    sfx->SetValue(0.3f, false);
    EXPECT_FLOAT_EQ(GetSoundManager()->GetVolume(0), 0.3f) << "heard at once";
    // The 450 x 360 panel in the middle: "Credits" at (60, 300), "Done" at (250, 300).
    Click(175 + 60 + 70, 120 + 300 + 20);
    ASSERT_TRUE(FramesUntilTop("scripts/credits.lua")) << Log();
    auto* credits = TopFind<TCredits>("credits");
    ASSERT_NE(credits, nullptr);
    EXPECT_GT(credits->GetLoopHeight(), 0);
    Frames(3);
    Click(400, 80 + 376 + 20); // "Back"
    ASSERT_TRUE(FramesUntilTop("scripts/options.lua")) << Log();
    EXPECT_EQ(Settings()->GetIntPreference("soundlevel", 0), 300)
        << "the credits button keeps the volumes too";
    Click(175 + 250 + 70, 120 + 300 + 20);
    ASSERT_TRUE(FramesUntilTop("scripts/mainmenu.lua")) << Log();
    EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Lua Error"), std::string::npos) << Log();
}

TEST_F(SampleMenuTest, ThePlayerChoiceListsThePlayersAndMakesTheChosenOneCurrent)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    Settings()->CreateNewUser("Bo 'the' Gardener");
    Settings()->SetCurrentUser(0);
    Frames(5);
    ClickMenu(250, 84); // "Choose player"
    ASSERT_EQ(TopName(), "scripts/chooseplayer.lua") << Log();
    EXPECT_EQ(TextOf("playerlabel1"), "Bo 'the' Gardener");
    EXPECT_TRUE(TopFind<TButton>("button0")->IsOn());
    EXPECT_FALSE(TopFind<TButton>("button2")->GetFlags() & kWinVisible);
    // The current player's button looks chosen: it shows another picture than the player's beside it.
    const auto shown = [this](const char* button)
    {
        for (int i = 0; i < 4; ++i)
            if (auto* image =
                    WindowCast<TImage>(TopFind<TButton>(button)->FindChild(FormatString("image%d", i))))
                if (image->GetFlags() & kWinVisible)
                    return image->GetTexture();
        return TTexturePtr();
    };
    EXPECT_NE(shown("button0"), nullptr);
    EXPECT_NE(shown("button0"), shown("button1"));
    // The 540 x 432 panel in the middle: the second player's button at (300, 56), OK at (110, 372).
    Click(130 + 300 + 14, 84 + 56 + 14);
    EXPECT_TRUE(TopFind<TButton>("button1")->IsOn());
    Click(130 + 110 + 70, 84 + 372 + 20);
    ASSERT_TRUE(FramesUntilTop("scripts/mainmenu.lua")) << Log();
    EXPECT_EQ(Settings()->GetCurrentUser(), 1);
    EXPECT_EQ(TextOf("menustatus"), "Now playing: Bo 'the' Gardener");
}

TEST_F(SampleMenuTest, TheGalleryZoomsOpenDragsByItsBarAndItsNameFieldGuardsDone)
{
    StartGame();
    Frames(5);
    ClickMenu(90, 228); // "Engine demos": the gallery first
    ASSERT_TRUE(FramesUntilTop("gallery")) << Log();
    auto* zoom = TopFind<TExpandingWindow>("galleryzoom");
    ASSERT_NE(zoom, nullptr);
    for (int i = 0; i < 40 && zoom->GetSnapshot(); ++i)
        Frames(1);
    EXPECT_EQ(zoom->GetSnapshot(), nullptr);
    TWindow* panel = zoom->FindChild("gallerypanel", -1);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetParent(), zoom) << "the children are back";
    EXPECT_EQ(panel->GetRect(), TRect(100, 60, 700, 540));

    Drag(300, 80, 350, 120);
    EXPECT_EQ(panel->GetRect(), TRect(150, 100, 750, 580));

    // The chosen tab is marked, and the mark follows a click.
    EXPECT_TRUE(TopFind<TButton>("tabseeds")->IsOn());
    Click(150 + 20 + 210 + 70, 100 + 52 + 18); // "Pets"
    EXPECT_TRUE(TopFind<TButton>("tabpets")->IsOn());
    EXPECT_FALSE(TopFind<TButton>("tabseeds")->IsOn());
    Click(150 + 20 + 210 + 70, 100 + 52 + 18);
    EXPECT_TRUE(TopFind<TButton>("tabpets")->IsOn()) << "a click on the chosen tab keeps it";

    // "Down" scrolls the seed list by a row inside its pane.
    Click(150 + 190 + 56, 100 + 276 + 16);
    EXPECT_EQ(TopFind<TWindow>("gallerylist")->GetRect().top, -42);

    // The first key replaces the suggested garden name; erasing it hides Done.
    auto* garden = TopFind<TCustomTextEdit>("gardenname");
    ASSERT_NE(garden, nullptr);
    EXPECT_EQ(std::string(garden->GetText().CStr()), "Thistle Patch");
    m_windows->InputText("R");
    Frames(2);
    EXPECT_EQ(std::string(garden->GetText().CStr()), "R");
    TWindow* done = TopFind<TWindow>("gallerydone");
    garden->OnChar(TSharedString(static_cast<TCodePoint>(8)));
    EXPECT_FALSE(done->GetFlags() & kWinVisible);
    m_windows->InputText("Rose");
    Frames(2);
    EXPECT_TRUE(done->GetFlags() & kWinVisible);

    Click(150 + 230 + 70, 100 + 420 + 20); // "Done": the demo pages follow
    for (int i = 0; i < 20 && TopName() == "gallery"; ++i)
        Frames(1);
    EXPECT_NE(TopName(), "gallery") << Log();
    EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("did not load"), std::string::npos) << Log();
    // The typing sounds are among the sample sounds.
    EXPECT_EQ(Log().find("Error loading"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Sound asset not found"), std::string::npos) << Log();
}

TEST_F(SampleMenuTest, AnEmptyVillagePlotOpensTheSeedMenuInTheGameWindow)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TFarmTile* plot = TWorld::Get()->GetGarden()->GetFirstBaseFarm();
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(plot->GetPlant(), nullptr);
    plot->OnClick(TPoint());
    TWindow* game = GetWindowManager()->GetTopModal()->FindChild("game_win", -1);
    ASSERT_NE(game, nullptr);
    TWindow* menu = game->FindChild("seedmenu", 1);
    ASSERT_NE(menu, nullptr);
    TSeedMenu* seeds = TSeedMenu::Cast(menu->FindChild("seedmenu_window", -1));
    ASSERT_NE(seeds, nullptr);
    EXPECT_EQ(seeds->GetFarmTile(), plot) << "the plot hands itself over";
    ASSERT_FALSE(seeds->GetSeeds().empty());
    EXPECT_EQ(seeds->GetSeeds()[0], TSharedString("carrot")) << "the meadow's first seed";
    EXPECT_EQ(menu->GetRect().left, (800 - menu->GetWidth()) / 2);
    Frames(2);
    EXPECT_EQ(Log().find("OnFarmClick"), std::string::npos) << "the game's script handles the click";
    TWorld::Get()->CloseFloatingWindows();
    Frames(1);
    EXPECT_EQ(game->FindChild("seedmenu", 1), nullptr);

    // A script that names the menu "seedmenu_win" gets the plot handed over the same way.
    const std::filesystem::path script = std::filesystem::path(m_root) / "assets/scripts/seedmenu.lua";
    std::string text;
    {
        std::ifstream in(script, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t at = text.find("\"seedmenu_window\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 17, "\"seedmenu_win\"");
    std::ofstream(script, std::ios::binary) << text;
    plot->OnClick(TPoint());
    menu = game->FindChild("seedmenu", 1);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->FindChild("seedmenu_window", -1), nullptr);
    seeds = TSeedMenu::Cast(menu->FindChild("seedmenu_win", -1));
    ASSERT_NE(seeds, nullptr) << Log();
    EXPECT_EQ(seeds->GetFarmTile(), plot);
}

TEST_F(SampleMenuTest, WalkingIntoTheGeneralStoreOpensTheBagBesideTheShopMenuToBuyAndSell)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TShop* shop = TWorld::Get()->GetTown()->FindShop("general");
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->GetClipOverlay());
    EXPECT_TRUE(shop->GetShopkeeper().GetSprite()) << "Hazel stands in front";
    TInventory* bag = TWorld::Get()->GetInventory();
    bag->SetMoney(100);
    shop->OnArrive();
    Frames(2);
    TWindow* root = GetWindowManager()->GetRootWindow();
    TShopMenu* menu = TShopMenu::Cast(root->FindChild("shopmenu_window", -1));
    ASSERT_NE(menu, nullptr) << Log();
    EXPECT_EQ(menu->GetShopName(), TSharedString("general"));
    ASSERT_FALSE(menu->GetStock().empty());
    EXPECT_EQ(menu->GetStock()[0].name, TSharedString("honey"));
    EXPECT_GT(menu->GetSlotCount(), 0);
    TInventoryWindow* window = TInventoryWindow::Cast(root->FindChild("inventorywindow", -1));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsSellMode());

    // The new player's bag holds a treat for the pet already.
    const int honey = bag->GetItemCount(TItemAmount("honey", -1));
    ASSERT_TRUE(Lua("DoChoice( 0 )"));
    EXPECT_EQ(bag->GetItemCount(TItemAmount("honey", -1)), honey + 1);
    EXPECT_LT(bag->GetMoney(), 100);
    const int money = bag->GetMoney();
    int honeySlot = -1;
    for (size_t i = 0; i < bag->GetItems().size(); ++i)
        if (bag->GetItems()[i].item.name == TSharedString("honey"))
            honeySlot = static_cast<int>(i);
    TInventorySlot* slot = TInventorySlot::Cast(window->FindChild(FormatString("slot%d", honeySlot), -1));
    ASSERT_NE(slot, nullptr);
    slot->OnMouseDown(TPoint(4, 4));
    EXPECT_EQ(bag->GetItemCount(TItemAmount("honey", -1)), honey) << "sold back";
    EXPECT_GE(bag->GetMoney(), money);
    ASSERT_TRUE(Lua("CloseInventory()"));
    Frames(30);
    EXPECT_TRUE(bag->GetMoneyDisplays().empty() || !root->FindChild("shopmenu_window", -1));
}

TEST_F(SampleMenuTest, AnOfferThePlayerCanAffordIsNotTooDearUnderTheMouse)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TShop* shop = TWorld::Get()->GetTown()->FindShop("general");
    ASSERT_NE(shop, nullptr);
    TInventory* bag = TWorld::Get()->GetInventory();
    bag->SetMoney(10);
    shop->OnArrive();
    Frames(2);
    TShopMenu* menu = TShopMenu::Cast(GetWindowManager()->GetRootWindow()->FindChild("shopmenu_window", -1));
    ASSERT_NE(menu, nullptr) << Log();
    int cheap = 0, dear = 0;
    for (int i = 0; i < menu->GetSlotCount() && i < static_cast<int>(menu->GetStock().size()); ++i)
    {
        auto* slot = WindowCast<TButton>(menu->FindChild(FormatString("shopslot%d", i), -1));
        ASSERT_NE(slot, nullptr);
        TWindow* tooDear = slot->FindChild("unavailable", -1);
        ASSERT_NE(tooDear, nullptr);
        const bool affordable = menu->GetStock()[static_cast<size_t>(i)].price <= bag->GetMoney();
        // The mouse comes over the offer, and leaves it again.
        slot->OnMouseMove(TPoint(4, 4));
        EXPECT_EQ((tooDear->GetFlags() & kWinVisible) != 0, !affordable)
            << "offer " << i << " under the mouse";
        slot->OnMouseLeave();
        EXPECT_EQ((tooDear->GetFlags() & kWinVisible) != 0, !affordable) << "offer " << i;
        ++(affordable ? cheap : dear);
    }
    EXPECT_GT(cheap, 0) << "honey costs less than ten coins";
    EXPECT_GT(dear, 0) << "a recipe costs more";
}

TEST_F(SampleMenuTest, AMedalIsAnnouncedOncePerPlayerAndNotAgainAtTheNextEntry)
{
    StartGameWithAPlayer();
    Frames(5);
    const auto announced = []
    {
        int count = 0;
        for (const auto& text : TWorld::Get()->GetFXManager()->GetFloatingTexts())
            if (text->sprite && text->sprite->GetText().Find("500 coins") >= 0)
                ++count;
        return count;
    };
    for (int round = 0; round < 2; ++round)
    {
        ClickMenu(20, 276); // "Play"
        ASSERT_TRUE(FramesUntilTop("thegame")) << Log();
        if (round == 0)
        {
            EXPECT_EQ(announced(), 0);
            TWorld::Get()->GetInventory()->SetMoney(600);
            EXPECT_EQ(announced(), 1) << "the entrepreneur's line floats up";
            TWorld::Get()->GetInventory()->AddMoney(5);
            EXPECT_EQ(announced(), 1) << "once";
            EXPECT_EQ(Settings()->GetIntPreference("medal_announced_1", 0), 1);
            Frames(300);
            EXPECT_EQ(announced(), 0) << "and it fades";
        }
        else
            EXPECT_EQ(announced(), 0) << "the next entry checks the medals again without replaying it";
        Click(720, 26); // "Menu"
        ASSERT_TRUE(FramesUntilTop("scripts/pause.lua")) << Log();
        Click(400, 352);
        ASSERT_TRUE(FramesUntilTop("scripts/mainmenu.lua")) << Log();
        // As after a restart, the scripts forget what this run showed; only the player's keys remain.
        ASSERT_TRUE(Lua("gMedalsShown = nil; ReadFile( 'scripts/medals.lua' )")) << Log();
    }
}

TEST_F(SampleMenuTest, TheVillageGardenGrowsACarrotOnItsFirstPlot)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TGarden* garden = TWorld::Get()->GetGarden();
    ASSERT_NE(garden, nullptr);
    ASSERT_EQ(garden->GetFarms().size(), 3u);
    TFarmTile* plot = garden->GetFirstBaseFarm();
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->IsShown());
    EXPECT_TRUE(garden->HasLockedFarms());
    if (!plot->GetPlant())
    {
        plot->SetChosenSeed("carrot");
        plot->OnArrive();
        EXPECT_EQ(plot->GetPendingAction(), TFarmTile::kPlant);
        // The player plays his planting action first; the seed goes in when it is done.
        for (int i = 0; i < 600 && !plot->GetPlant(); ++i)
            Frames(1);
    }
    ASSERT_NE(plot->GetPlant(), nullptr) << plot->GetPendingAction() << " " << plot->GetChosenSeed().CStr();
    plot->GetPlant()->Water();
    const int before = plot->GetPlant()->GetGrowthLeft();
    Frames(10);
    EXPECT_LT(plot->GetPlant()->GetGrowthLeft(), before);
}

namespace
{
// The relative luminance of a screen pixel (0xAARRGGBB), as contrast between text and background is measured.
double Luminance(uint32_t pixel)
{
    const auto channel = [](uint32_t c)
    {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((pixel >> 16) & 0xff) + 0.7152 * channel((pixel >> 8) & 0xff) +
           0.0722 * channel(pixel & 0xff);
}
} // namespace

// A stack's count is read at a glance: the ink of its digits' strokes stands out from what they are drawn
// over (at least the 4.5 : 1 of ordinary text), whatever the item's picture and the panel behind the slot.
TEST_F(SampleMenuTest, TheBagsCountsStandOutFromWhatTheyAreDrawnOver)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TWorld::Get()->GetInventory()->AddItem(TItemAmount("apple", -1), 12, TVec2());
    auto* hud = TopFind<TGame>("game_win");
    ASSERT_NE(hud, nullptr);
    hud->OpenInventory();
    Frames(60);
    TWindow* bag = GetWindowManager()->GetRootWindow()->FindChild("inventorywindow", -1);
    ASSERT_NE(bag, nullptr) << Log();
    std::vector<TWindow*> counts;
    for (int i = 0; i < 8; ++i)
        if (TWindow* slot = bag->FindChild(FormatString("slot%d", i), -1))
            if (TWindow* count = slot->FindChild("count", -1); count && count->IsEnabledAndVisible())
                counts.push_back(count);
    ASSERT_GE(counts.size(), 3u) << "the new player's three stacks and the apples";
    std::vector<std::vector<uint32_t>> shown;
    for (TWindow* count : counts)
    {
        const TRect r = count->GetScreenRect();
        std::vector<uint32_t> pixels;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                pixels.push_back(Screen()->Pixel(uint32_t(x), uint32_t(y)));
        shown.push_back(pixels);
        count->RemoveFlags(kWinVisible);
    }
    Frames(1);
    for (size_t c = 0; c < counts.size(); ++c)
    {
        const TRect r = counts[c]->GetScreenRect();
        double best = 1.0;
        int changed = 0;
        size_t i = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x, ++i)
            {
                const uint32_t without = Screen()->Pixel(uint32_t(x), uint32_t(y));
                if (without == shown[c][i])
                    continue;
                const double ink = Luminance(shown[c][i]), under = Luminance(without);
                best = std::max(best, (std::max(ink, under) + 0.05) / (std::min(ink, under) + 0.05));
                ++changed;
            }
        ASSERT_GT(changed, 0) << "count " << c << " draws its digits";
        EXPECT_GE(best, 4.5) << "count " << c;
        counts[c]->AddFlags(kWinVisible);
    }
}

// The seed menu's and the shop's headers stand line under line (title, level meter, the meter's two lines of
// status) above the first offer, and one backdrop of the dialog's own size lies behind them, so no edge of a
// second one runs through a row.
TEST_F(SampleMenuTest, TheSeedMenuAndTheShopKeepTheirHeadersApartOverOneBackdropOfTheirSize)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TWindow* root = GetWindowManager()->GetRootWindow();
    struct TMenu
    {
        const char* menu;
        const char* title;
        const char* backdrop;
        const char* firstRow;
    };
    const TMenu menus[] = {{"seedmenu_window", "seedmenutitle", "seedmenubackdrop", "slot0"},
                           {"shop_zoom", "shoptitle", "shopbackdrop", "shopslotpane"}};
    for (const TMenu& m : menus)
    {
        SCOPED_TRACE(m.menu);
        if (m.menu == menus[0].menu)
            TWorld::Get()->GetGarden()->GetFirstBaseFarm()->OnClick(TPoint());
        else
            TWorld::Get()->GetTown()->FindShop("general")->OnArrive();
        Frames(60);
        TWindow* menu = root->FindChild(m.menu, -1);
        ASSERT_NE(menu, nullptr) << Log();
        const TRect title = menu->FindChild(m.title, -1)->GetScreenRect();
        const TRect meter = menu->FindChild("meter", -1)->GetScreenRect();
        const TRect status = menu->FindChild("meter_status", -1)->GetScreenRect();
        EXPECT_GE(meter.Height(), 16);
        EXPECT_LE(title.bottom, meter.top);
        EXPECT_LE(meter.bottom, status.top);
        EXPECT_LE(status.bottom, menu->FindChild(m.firstRow, -1)->GetScreenRect().top);
        TWindow* backdrop = menu->FindChild(m.backdrop, -1);
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->GetScreenRect(), menu->GetScreenRect());
        EXPECT_EQ(menu->FindChild(TSharedString(m.backdrop) + "2", -1), nullptr) << "no second backdrop";
        TWorld::Get()->CloseFloatingWindows();
        Frames(30);
    }
}

// Every picture is drawn whole inside its window: the social network's login panel holds a backdrop of its
// own size, and the splash still, scaled to the screen's height as every autoscaled picture is,
// stays inside the screen.
TEST_F(SampleMenuTest, PanelsAndTheSplashStillDrawTheirPicturesWholeInsideTheirWindows)
{
    StartGame();
    Frames(5);
    const struct
    {
        const char* script;
        const char* panel;
        const char* picture;
    } dialogs[] = {{"scripts/facebook/login.lua", "loginpanel", "loginbackdrop"}};
    for (const auto& dialog : dialogs)
    {
        SCOPED_TRACE(dialog.script);
        ASSERT_TRUE(Lua(std::string("PushModal( 'looks' ) ReadFile( '") + dialog.script + "' )")) << Log();
        Frames(2);
        TWindow* panel = GetWindowManager()->GetTopModal()->FindChild(dialog.panel, -1);
        ASSERT_NE(panel, nullptr) << Log();
        EXPECT_EQ(panel->FindChild(dialog.picture, -1)->GetScreenRect(), panel->GetScreenRect());
        ASSERT_TRUE(Lua("PopModal()"));
        Frames(2);
    }
    ASSERT_TRUE(Lua(
        "PushModal( 'looks' ) Bitmap{ name = 'splashimage', image = 'ui/splash.png', autoscale = true }()"))
        << Log();
    Frames(2);
    TWindow* splash = GetWindowManager()->GetTopModal()->FindChild("splashimage", -1);
    ASSERT_NE(splash, nullptr) << Log();
    const TRect drawn = splash->GetScreenRect();
    EXPECT_TRUE(Inside(drawn, TRect(0, 0, 800, 600)))
        << drawn.left << "," << drawn.top << "-" << drawn.right << "," << drawn.bottom;
    EXPECT_GE(drawn.Width(), 800) << "the still fills the screen's width";
    ASSERT_TRUE(Lua("PopModal()"));
}

// The announcements on the screen (the greeting, the zone's name, the pause hint, a medal, a new chore) stand
// whole on the screen and clear of the HUD: the top strip, the skip button, the buttons, the pet's panel and
// the mini map. The glen's greeting is the glen's alone, and a chore is announced once per player.
TEST_F(SampleMenuTest, AnnouncementsStandClearOfTheHudAndAreMadeOnlyWhereAndWhenTheyApply)
{
    StartGameWithAPlayer();
    Frames(5);
    ClickMenu(20, 276); // "Play"
    ASSERT_TRUE(FramesUntilTop("thegame", 200)) << Log();
    TModalWindow* game = GetWindowManager()->GetTopModal();
    TFXManager* fx = TWorld::Get()->GetFXManager();
    const auto texts = [&](const char* part)
    {
        int count = 0;
        for (const auto& note : fx->GetFloatingTexts())
            if (note->screen && note->sprite->GetText().Find(part) >= 0)
                ++count;
        return count;
    };
    const auto checkClear = [&](const char* when)
    {
        SCOPED_TRACE(when);
        for (const auto& note : fx->GetFloatingTexts())
        {
            if (!note->screen)
                continue;
            const TRect r = TFXManager::GetTextRect(*note);
            SCOPED_TRACE(note->sprite->GetText().CStr());
            ASSERT_GT(r.Width(), 0);
            EXPECT_TRUE(Inside(r, TRect(0, 0, 800, 600)));
            for (const char* name : {"skiptutorial", "progressbar", "hudpanel", "questticker", "hudmenu",
                                     "hudinventory", "hudchores", "hudcraft", "hudpet", "pethud", "minimap"})
            {
                TWindow* hud = game->FindChild(name, -1);
                ASSERT_NE(hud, nullptr) << name;
                EXPECT_FALSE(Overlap(r, hud->GetScreenRect())) << name;
            }
        }
    };
    Frames(2);
    EXPECT_EQ(texts("Welcome to the glen"), 1);
    checkClear("arriving");
    Frames(60);
    checkClear("a second later: nothing drifts into the HUD");
    TWorld::Get()->GetInventory()->SetMoney(600);
    ASSERT_EQ(texts("500 coins"), 1) << "a medal";
    checkClear("a medal");
    ASSERT_TRUE(Lua("OnQuestAdded( 'q_intro' ) OnQuestAdded( 'q_intro' )"));
    EXPECT_EQ(texts("New chore"), 1);
    checkClear("a new chore");
    Frames(300);
    ASSERT_TRUE(Lua("OnQuestAdded( 'q_intro' )"));
    EXPECT_EQ(texts("New chore"), 0) << "once per player, not at every load";

    TWorld::Get()->QueueScript("gLastLevel = 'grass'; SetCurrentLevel('tropics'); PopModal('thegame'); "
                               "DoModal('scripts/loading.lua');");
    for (int i = 0;
         i < 400 && !(TopName() == "thegame" && TWorld::Get() && TWorld::Get()->GetLevel() == "tropics"); ++i)
        Frames(1);
    ASSERT_EQ(TWorld::Get()->GetLevel(), TSharedString("tropics")) << Log();
    fx = TWorld::Get()->GetFXManager();
    game = GetWindowManager()->GetTopModal();
    EXPECT_EQ(texts("Welcome to the glen"), 0) << "the island is not the glen";
    EXPECT_EQ(texts("The island"), 1);
    checkClear("on the island");
}

// A thing's hover text stays off the dialogs: the shop opening under the still mouse hides it, a refresh (a
// wild animal's) does not bring it back there, nor does a thank-you popup keep it; on open ground it shows.
TEST_F(SampleMenuTest, AWorldHoverTextIsNeverDrawnOverAnOpenDialog)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TWorld* world = TWorld::Get();
    const TVec2 scroll = world->GetScrollPosition();
    const int x = int(scroll.x), y = int(scroll.y);
    // A patch of ground under the middle of the screen, where the bag and the shop open.
    TSamplePatch patch(TRect(x + 300, y + 250, x + 500, y + 350));
    world->AddClickable(&patch, 0);
    m_windows->InputMouseMove(420, 300);
    Frames(20);
    ASSERT_TRUE(world->GetRollover()->IsShownFor(&patch));

    world->GetTown()->FindShop("general")->OnArrive();
    Frames(2);
    ASSERT_TRUE(world->IsDialogOver(TRect(420, 300, 421, 301))) << Log();
    EXPECT_FALSE(world->GetRollover()->IsShownFor(&patch)) << "the shop opened under the mouse";
    world->RefreshRollover();
    Frames(1);
    EXPECT_FALSE(world->GetRollover()->IsShownFor(&patch)) << "a refresh over the shop";
    ASSERT_TRUE(Lua("CloseInventory()"));
    Frames(40);
    ASSERT_FALSE(world->IsDialogOver(TRect(420, 300, 421, 301)));
    m_windows->InputMouseMove(422, 302);
    Frames(20);
    EXPECT_TRUE(world->GetRollover()->IsShownFor(&patch)) << "on open ground again";

    TRewardEntry money;
    money.kind = TRewardEntry::kMoney;
    money.amount = 5;
    world->GetRewardScene()->AddRewards("molly", true, -1, {money}, {});
    Frames(30);
    EXPECT_FALSE(world->GetRollover()->IsShownFor(&patch)) << "under the thank-you popup";
    world->RemoveClickable(&patch, true);
}

// While a cut-scene's black bars stand at the screen's top and bottom, the panels there (the pet's meters,
// the mini map, the chores' ticker and medal bar) and the floating chores window step aside rather than being
// cut in half or drawn over the bars; they come back once the bars are gone.
TEST_F(SampleMenuTest, TheHudsEdgePanelsStepAsideForTheCutScenesBars)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TWindow* game = GetWindowManager()->GetTopModal()->FindChild("game_win", -1);
    const char* const panels[] = {"pethud", "minimap", "questticker", "progressbar"};
    for (const char* name : panels)
        ASSERT_TRUE(game->FindChild(name, -1) && game->FindChild(name, -1)->IsEnabledAndVisible()) << name;
    TRewardEntry money;
    money.kind = TRewardEntry::kMoney;
    money.amount = 5;
    TWorld::Get()->GetRewardScene()->AddRewards("molly", true, -1, {money}, {});
    Frames(60);
    ASSERT_TRUE(TWorld::Get()->IsScreenDimmed());
    for (const char* name : panels)
        EXPECT_FALSE(game->FindChild(name, -1)->IsEnabledAndVisible()) << name << " under the bars";
    for (int i = 0; i < 600 && (TWorld::Get()->IsInputBlocked() || TWorld::Get()->IsScreenDimmed()); ++i)
    {
        TWindow* next = GetWindowManager()->GetTopModal()->FindChild("rewardcontinue", -1);
        if (next && next->IsEnabledAndVisible())
        {
            ASSERT_TRUE(Lua("CloseRewardWindow()"));
        }
        Frames(1);
    }
    ASSERT_FALSE(TWorld::Get()->IsInputBlocked()) << "the popup closes";
    Frames(2);
    for (const char* name : panels)
        EXPECT_TRUE(game->FindChild(name, -1)->IsEnabledAndVisible()) << name << " back";
}

// A tip points at its target: when the garden plot lies under the HUD's top strip or off the screen, the edge
// arrow stands at the edge of the screen below the strip, on the plot's side, with the walk bubble drawn;
// once the plot is in view below the strip, the tip stands at it and no walk bubble is drawn.
TEST_F(SampleMenuTest, ATipPointsFromTheScreensEdgeTowardATargetUnderTheHudOrOffTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(PlayInTheMeadow());
    TWorld* world = TWorld::Get();
    TTutorialManager* tutorial = world->GetTutorialManager();
    for (int i = 0; i < 400 && tutorial->GetTips().empty(); ++i)
        Frames(1);
    ASSERT_EQ(tutorial->GetScript()->DoLuaString(
                  "HideTutorial() DisplayTutorial{ text = 'tut_garden_plant', target = 1, texty = -90, "
                  "mode = 'bigcircle' }"),
              0);
    const TTutorialTip* tip = tutorial->GetTip(0);
    const TVec2 plot = tip->m_arrowPos;
    const TRect area(0, 92, 800, 600);
    struct TView
    {
        TVec2 away;
        bool inView;
    } views[] = {{TVec2(0, 250), false},    // under the top strip
                 {TVec2(0, 600), false},    // above the screen
                 {TVec2(-700, 300), false}, // to the right
                 {TVec2(700, 300), false},  // to the left
                 {TVec2(0, 60), true}};
    for (const TView& view : views)
    {
        SCOPED_TRACE(testing::Message() << view.away.x << ", " << view.away.y);
        world->GetPlayer()->SetPosition(plot + view.away);
        world->CenterViewOn(plot + view.away);
        Frames(2);
        const TVec2 scroll = world->GetScrollPosition();
        const TVec2 target = plot - scroll;
        const TRect walk = tip->GetWalkRect();
        if (view.inView)
        {
            ASSERT_GE(target.y, float(area.top));
            EXPECT_EQ(walk.Width() * walk.Height(), 0) << "no walk bubble for a plot in view";
            continue;
        }
        ASSERT_GT(walk.Width() * walk.Height(), 0) << "the walk bubble is drawn";
        const TVec2 arrow = tip->GetEdgeArrowPosition();
        EXPECT_TRUE(area.Contains(TPoint(int(arrow.x), int(arrow.y))))
            << "edge arrow " << arrow.x << "," << arrow.y;
        const float toEdge =
            std::min({arrow.x - area.left, area.right - arrow.x, arrow.y - area.top, area.bottom - arrow.y});
        EXPECT_LE(toEdge, 40.0f) << "at the edge: " << arrow.x << "," << arrow.y;
        // On the plot's side of the screen's centre.
        const TVec2 fromCentre = arrow - TVec2(400.0f, 280.0f), toPlot = target - TVec2(400.0f, 280.0f);
        EXPECT_GT(fromCentre.x * toPlot.x + fromCentre.y * toPlot.y, 0.0f);
    }
}
