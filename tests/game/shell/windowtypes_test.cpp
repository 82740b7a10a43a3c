// The registry of the game's window types.
#include "shelltestsupport.h"

#include "core/window/modalwindow.h"
#include "core/window/textedit.h"
#include "shell/mainmenu.h"
#include "shell/windowtypes.h"

#include <memory>
#include <set>

using namespace TS50;
using shelltest::TShellTest;

namespace
{
// The fixture adds nothing of its own; it gives these tests their own suite name on top of the
// shell's start-up support.
class WindowTypesTest : public TShellTest
{
};

// The table in registration order, with the class behind each name: a new window type adds its row here
// as well as in game/shell/windowtypes.cpp.
const std::vector<std::pair<const char*, const char*>> kExpected = {
    {"GameWindow", "TGame"},
    {"MouseWatcher", "TMouseWatcher"},
    {"MainMenu", "TMainMenu"},
    {"OptionsWindow", "TOptions"},
    {"HiscoreWindow", "THiscore"},
    {"SubmitWindow", "TServerSubmit"},
    {"ChoosePlayerWindow", "TChoosePlayer"},
    {"CreditsWindow", "TCredits"},
    {"RolloverWindow", "TRolloverWindow"},
    {"RolloverWatcher", "TRolloverWatcher"},
    {"MeterWindow", "TMeterWindow"},
    {"QuestTicker", "TQuestTicker"},
    {"SeedMenu", "TSeedMenu"},
    {"StableMenu", "TStableMenu"},
    {"EggMenu", "TEggMenu"},
    {"EggSlot", "TEggSlot"},
    {"ShopMenu", "TShopMenu"},
    {"InventoryWindow", "TInventoryWindow"},
    {"InventorySlot", "TInventorySlot"},
    {"InventoryTrashWindow", "TInventoryTrashWindow"},
    {"IconWindow", "TIconWindow"},
    {"CraftMenu", "TCraftMenu"},
    {"QuestTracker", "TQuestTracker"},
    {"Loading", "TLoading"},
    {"Startup", "TStartup"},
    {"AvatarCreator", "TAvatarCreator"},
    {"AvatarConfirm", "TAvatarConfirm"},
    {"AvatarCreatorChoice", "TAvatarCreatorChoice"},
    {"WindowDragger", "TWindowDragger"},
    {"ColorWindow", "TColorWindow"},
    {"MiniMap", "TMiniMap"},
    {"PetHud", "TPetHud"},
    {"OverlappingButton", "TOverlappingButton"},
    {"TabbedButton", "TTabbedButton"},
    {"MouseBlockBitmap", "TMouseBlockBitmap"},
    {"ExpandingWindow", "TExpandingWindow"},
    {"ZoomWindow", "TZoomWindow"},
    {"RewardWindow", "TRewardWindow"},
    {"RewardWindowTray", "TRewardWindowTray"},
    {"ProgressBar", "TProgressBar"},
    {"ScrollableButton", "TScrollableButton"},
    {"FXWindow", "TFXWindow"},
    {"AnimWindow", "TAnimWindow"},
    {"TextEdit", "TCustomTextEdit"},
    {"PetProfile", "TPetProfile"},
};
} // namespace

TEST_F(WindowTypesTest, EveryNameInOrderMakesItsOwnClass)
{
    const std::vector<TWindowTypeEntry>& types = GetGameWindowTypes();
    // The size check has to stop the test on a mismatch, because the loop indexes kExpected with
    // positions taken from the registry.
    ASSERT_EQ(types.size(), kExpected.size());
    std::set<std::string> names;
    // Both sets drop duplicates, so a name or creator registered twice leaves its set smaller than
    // the table.
    std::set<TWindowCreator> creators;
    for (size_t i = 0; i < types.size(); ++i)
    {
        // The text is compared, not the pointers, and the index in the message shows where the
        // order first differs.
        EXPECT_STREQ(types[i].name, kExpected[i].first) << i;
        names.insert(types[i].name);
        creators.insert(types[i].creator);
        // The creator is also the class id its kind test compares against.
        std::unique_ptr<TWindow> window(types[i].creator());
        ASSERT_NE(window, nullptr);
        // The class name catches a row whose name is right but whose creator builds another
        // window.
        EXPECT_STREQ(window->GetClassName(), kExpected[i].second) << types[i].name;
        EXPECT_TRUE(window->IsKindOf(MakeClassId(types[i].creator))) << types[i].name;
        EXPECT_TRUE(window->IsKindOf(TWindow::ClassId())) << types[i].name;
    }
    EXPECT_EQ(names.size(), types.size());
    EXPECT_EQ(creators.size(), types.size());
    // One class's kind test does not answer for another's.
    std::unique_ptr<TWindow> menu(types[2].creator());
    // Rows 2 and 3 are MainMenu and OptionsWindow. Without this check, a kind test that said yes
    // to everything would pass the loop above.
    EXPECT_FALSE(menu->IsKindOf(MakeClassId(types[3].creator)));
}

TEST_F(WindowTypesTest, AfterStartUpScriptsCreateEveryTypeByName)
{
    // One creation statement per row, each naming its window "made" plus the type name, which is
    // how the lookups below find it.
    std::string creations;
    for (const auto& [name, className] : kExpected)
        creations +=
            std::string("\t") + name + "{ name = 'made" + name + "', x = 0, y = 0, w = 10, h = 10 }()\n";
    // The script opens a modal of its own for the windows and sets gMade after the last creation,
    // so an error in one of them leaves the flag unset. The endless wait keeps the main loop from
    // returning.
    WriteAsset("scripts/mainloop.lua", "return function()\n\tPushModal( 'probe' )\n" + creations +
                                           "\tgMade = true\n\twhile true do WaitForMessage() end\nend\n");
    StartGame();
    Frames(2);
    // This stops the test early with the log, since a failed creation would make the lookups below
    // fail for a less clear reason.
    ASSERT_EQ(Global("gMade"), "true") << Log();
    auto* script = dynamic_cast<TWindowScript*>(GetWindowManager()->GetWindowScript());
    ASSERT_NE(script, nullptr);
    // The loading window hands over to the game's dialog on top of the probe: look in the probe itself.
    TWindow* top = GetWindowManager()->GetTopModal();
    // The walk goes up through the parents until it reaches a window that holds the first created
    // one; running out of parents leaves null, which the next check reports.
    while (top && !top->FindChild("madeGameWindow", -1))
        top = top->GetParent();
    ASSERT_NE(top, nullptr);
    for (size_t i = 0; i < kExpected.size(); ++i)
    {
        const auto& [name, className] = kExpected[i];
        EXPECT_TRUE(script->HasWindowType(name)) << name;
        TWindow* window = top->FindChild(TSharedString("made") + name, -1);
        ASSERT_NE(window, nullptr) << name;
        // The class is checked against the creator at the same index, so this loop relies on the
        // order that the first test proves.
        EXPECT_TRUE(window->IsKindOf(MakeClassId(GetGameWindowTypes()[i].creator))) << name;
    }
    // "TextEdit" stays the engine's own edit until the game's custom edit replaces it.
    EXPECT_NE(WindowCast<TTextEdit>(top->FindChild("madeTextEdit", -1)), nullptr);
    // A typed cast on one of the game's own classes has to work for script-made windows too.
    EXPECT_NE(WindowCast<TMainMenu>(top->FindChild("madeMainMenu", -1)), nullptr);
}
