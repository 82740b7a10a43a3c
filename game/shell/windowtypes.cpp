// The registry of the game's 45 window types, in registration order.
#include "shell/windowtypes.h"

#include "animals/eggmenu.h"
#include "animals/pethud.h"
#include "animals/stablemenu.h"
#include "characters/avatarcreator.h"
#include "characters/avatarlibrary.h"
#include "common/meterwindow.h"
#include "common/rolloverwindow.h"
#include "core/window/windowmanager.h"
#include "economy/clothingids.h"
#include "economy/colorwindow.h"
#include "economy/craftmenu.h"
#include "economy/economy.h"
#include "economy/iconwindow.h"
#include "economy/inventory.h"
#include "economy/inventorywindow.h"
#include "economy/seedmenu.h"
#include "economy/shopmenu.h"
#include "quests/questservices.h"
#include "quests/questticker.h"
#include "quests/questtracker.h"
#include "quests/rewardwindow.h"
#include "shell/animwindow.h"
#include "shell/chooseplayer.h"
#include "shell/credits.h"
#include "shell/customtextedit.h"
#include "shell/expandingwindow.h"
#include "shell/fxwindow.h"
#include "shell/game.h"
#include "shell/hiscorewindow.h"
#include "shell/loading.h"
#include "shell/mainmenu.h"
#include "shell/mousewatcher.h"
#include "shell/options.h"
#include "shell/overlappingbutton.h"
#include "shell/progressbar.h"
#include "shell/scrollablebutton.h"
#include "shell/serversubmit.h"
#include "shell/startup.h"
#include "shell/tabbedbutton.h"
#include "shell/windowdragger.h"
#include "world/forest.h"
#include "world/lumpmanager.h"
#include "world/minimap.h"
#include "world/town.h"
#include "world/zoomwindow.h"

using namespace TS50;

// Holds the table that ties each window name used by dialog scripts to the function that creates
// it, and feeds that table to the window manager. RegisterGameWindowTypes walks the rows from top
// to bottom and lets a row either register itself or be registered by name and creator. A new
// window type therefore needs just one more row here, plus the include for its class.
const std::vector<TWindowTypeEntry>& GetGameWindowTypes()
{
    // The table is built once, on the first call, and is constant afterwards, so the returned
    // reference stays valid until the program ends. The name is what scripts write and need not
    // match the class: "TextEdit" creates a TCustomTextEdit and "HiscoreWindow" a THiscore.
    // Changing a name breaks the scripts that use it, while renaming a class does not. The third
    // field is null except for "SubmitWindow".
    static const std::vector<TWindowTypeEntry> types = {
        {"GameWindow", &TGame::Create, nullptr},
        {"MouseWatcher", &TMouseWatcher::Create, nullptr},
        {"MainMenu", &TMainMenu::Create, nullptr},
        {"OptionsWindow", &TOptions::Create, nullptr},
        {"HiscoreWindow", &THiscore::Create, nullptr},
        {"SubmitWindow", &TServerSubmit::Create, &TServerSubmit::Register},
        {"ChoosePlayerWindow", &TChoosePlayer::Create, nullptr},
        {"CreditsWindow", &TCredits::Create, nullptr},
        {"RolloverWindow", &TRolloverWindow::Create, nullptr},
        {"RolloverWatcher", &TRolloverWatcher::Create, nullptr},
        {"MeterWindow", &TMeterWindow::Create, nullptr},
        {"QuestTicker", &TQuestTicker::Create, nullptr},
        {"SeedMenu", &TSeedMenu::Create, nullptr},
        {"StableMenu", &TStableMenu::Create, nullptr},
        {"EggMenu", &TEggMenu::Create, nullptr},
        {"EggSlot", &TEggSlot::Create, nullptr},
        {"ShopMenu", &TShopMenu::Create, nullptr},
        {"InventoryWindow", &TInventoryWindow::Create, nullptr},
        {"InventorySlot", &TInventorySlot::Create, nullptr},
        {"InventoryTrashWindow", &TInventoryTrashWindow::Create, nullptr},
        {"IconWindow", &TIconWindow::Create, nullptr},
        {"CraftMenu", &TCraftMenu::Create, nullptr},
        {"QuestTracker", &TQuestTracker::Create, nullptr},
        {"Loading", &TLoading::Create, nullptr},
        {"Startup", &TStartup::Create, nullptr},
        {"AvatarCreator", &TAvatarCreator::Create, nullptr},
        {"AvatarConfirm", &TAvatarConfirm::Create, nullptr},
        {"AvatarCreatorChoice", &TAvatarCreatorChoice::Create, nullptr},
        {"WindowDragger", &TWindowDragger::Create, nullptr},
        {"ColorWindow", &TColorWindow::Create, nullptr},
        {"MiniMap", &TMiniMap::Create, nullptr},
        {"PetHud", &TPetHud::Create, nullptr},
        {"OverlappingButton", &TOverlappingButton::Create, nullptr},
        {"TabbedButton", &TTabbedButton::Create, nullptr},
        {"MouseBlockBitmap", &TMouseBlockBitmap::Create, nullptr},
        {"ExpandingWindow", &TExpandingWindow::Create, nullptr},
        {"ZoomWindow", &TZoomWindow::Create, nullptr},
        {"RewardWindow", &TRewardWindow::Create, nullptr},
        {"RewardWindowTray", &TRewardWindowTray::Create, nullptr},
        {"ProgressBar", &TProgressBar::Create, nullptr},
        {"ScrollableButton", &TScrollableButton::Create, nullptr},
        {"FXWindow", &TFXWindow::Create, nullptr},
        {"AnimWindow", &TAnimWindow::Create, nullptr},
        {"TextEdit", &TCustomTextEdit::Create, nullptr},
        {"PetProfile", &TPetProfile::Create, nullptr},
    };
    return types;
}

void RegisterGameWindowTypes(TWindowManager* manager)
{
    // Without a manager nothing happens at all: the clothing hook below is not set either.
    if (!manager)
        return;
    // The avatar creator receives the clothing function as a pointer, so the link between the two
    // is made here and the creator can be handed a different function without changing this table.
    // It is set before the rows are registered, so it is in place before a script can create an
    // "AvatarCreator" through them.
    TAvatarCreator::SetClothingIdGiver(&GiveClothingIds);
    for (const TWindowTypeEntry& type : GetGameWindowTypes())
    {
        // A row with its own function is not also registered by name and creator here, so that
        // function has to do the whole job. For "SubmitWindow" the creator in the row goes unused
        // by this loop.
        if (type.registerSelf)
            type.registerSelf(manager);
        else
            manager->RegisterWindowType(type.name, type.creator);
    }
}
