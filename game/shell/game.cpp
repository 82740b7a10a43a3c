// The in-game window: its life cycle, the HUD it binds, the floating game windows and its small Lua
// operations.
#include "shell/game.h"

#include "animals/eggmenu.h"
#include "animals/pethud.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "characters/speechbubble.h"
#include "common/dialogparts.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/config.h"
#include "core/script/luabind.h"
#include "core/sound/soundinstance.h"
#include "core/text/textlayout.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/windowmanager.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "economy/shopmenu.h"
#include "quests/questservices.h"
#include "quests/questtracker.h"
#include "shell/world.h"
#include "world/forest.h"
#include "world/lumpmanager.h"
#include "world/tileengine.h"
#include "world/tilelibrary.h"
#include "world/town.h"
#include "world/zoomwindow.h"

using namespace TS50;

namespace
{
// Each record holds the child window's name, the key of its saved position, the script that fills
// it and the method that closes it. OpenFloating works from these alone.
const TGame::TFloating kInventory = {"inventorywin", "inventory", "scripts/inventory.lua",
                                     &TGame::CloseInventory};
// The null position key makes OpenFloating skip the move to a saved position.
const TGame::TFloating kPetProfile = {"petprofilewin", nullptr, "scripts/petprofile.lua",
                                      &TGame::ClosePetProfile};
const TGame::TFloating kCraft = {"craftwin", "craft", "scripts/craft.lua", &TGame::CloseCraft};
const TGame::TFloating kQuestTracker = {"questtrackerwin", "todo", "scripts/questtracker.lua",
                                        &TGame::CloseQuestTracker};
} // namespace

TWindow* TGame::Create()
{
    return new TGame();
}

TClassId TGame::ClassId()
{
    return MakeClassId(&TGame::Create);
}

bool TGame::IsKindOf(TClassId id) const
{
    // The own id is tried first and then the base chain, so the window also passes as a plain
    // TWindow.
    return id == ClassId() || TWindow::IsKindOf(id);
}

TGame::TGame()
{
    SetConfig("vsync", "1");
    m_ambientCallBack = std::make_unique<TEnvironmentLoopCallBack>(this);
    m_musicCallBack = std::make_unique<TMusicLoopCallBack>(this);
    // A raw pointer, because the window manager's listener list holds it too; the destructor
    // settles who deletes it.
    m_pauseListener = new TPauseListener(this);
    if (TWindowManager* manager = GetWindowManager())
        manager->AddMessageListener(m_pauseListener);
    else
    {
        // With no manager to register with, the listener is deleted at once and the pointer
        // cleared, so the destructor has nothing to remove.
        delete m_pauseListener;
        m_pauseListener = nullptr;
    }
    m_profileText = std::make_unique<TTextLayout>("", 150, 140, 0, "", 16, TColor(1.0f, 0.0f, 0.0f, 1.0f));
}

TGame::~TGame()
{
    m_profileText.reset();
    // The engine object is checked first, so the window manager is not asked for once the engine
    // is gone.
    TWindowManager* manager = TEngineApp::Get() ? GetWindowManager() : nullptr;
    // Once the manager let go of it (its teardown deletes its listeners), it is not ours to delete.
    if (manager && m_pauseListener && manager->RemoveMessageListener(m_pauseListener))
        delete m_pauseListener;
    m_pauseListener = nullptr;
    m_ambientCallBack.reset();
    m_musicCallBack.reset();
    if (m_ambientInstance)
        m_ambientInstance->Kill(0.0f);
    if (m_musicInstance)
        m_musicInstance->Kill(0.0f);
    // The script bindings are dropped while the world still stands; the world and then the tile
    // library follow.
    ReleaseLuaApi();
    TWorld::Destroy();
    TTileLibrary::Destroy();
    m_musicTracks.clear();
    m_ambientTracks.clear();
    m_ambientInstance.reset();
    m_musicInstance.reset();
}

void TGame::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    RegisterLuaApi();
    SetTimer(16, 1);
    if (TModalWindow* modal = GetModalParent())
        modal->SetFocusWindow(this);
}

// Runs once the child windows exist, which the lookups by name below depend on. The money text is
// bound only if both it and the world's inventory are there.
void TGame::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    TWorld* world = TWorld::Get();
    if (TText* money = WindowCast<TText>(FindChild("mainmoney")))
        if (TInventory* inventory = world ? world->GetInventory() : nullptr)
            inventory->AddMoneyDisplay(money);
    m_petHud = WindowCast<TPetHud>(FindChild("pethud"));
    CollectTracks();
    m_musicGap = 250;
    // Comes last, so the script hook finds the money display, the pet HUD and the tracks already
    // set up.
    DoWindowScriptString("OnInitGame();");
}

// Only "quit" has an effect, and only while the user settings exist; other messages are dropped.
void TGame::SendGameMessage(TSharedString message)
{
    if (message == "quit")
        if (TUserSettings* settings = TUserSettings::Get())
            settings->QuitToMainMenu();
}

// Opens one floating window after closing the rest. Callers pass the window wanted and then the
// other three, so that the wanted one is not closed through its own method before the toggle test
// below.
void TGame::OpenFloating(const TFloating& which, const TFloating& first, const TFloating& second,
                         const TFloating& third)
{
    if (TWorld* world = TWorld::Get())
        world->CloseFloatingWindows();
    (this->*first.close)();
    (this->*second.close)();
    (this->*third.close)();
    if (FindChild(which.name))
    {
        // A toggle: the open one closes.
        (this->*which.close)();
        return;
    }
    auto* window = new TWindow();
    // The name must be set, since the toggle test and the close methods find the window by it.
    window->SetName(which.name);
    if (!AddChild(window, false))
        return;
    if (which.positionKey)
    {
        TWorld* world = TWorld::Get();
        // Without a world there are no saved positions, and the window goes to (0, 0).
        const TPoint at = world ? world->GetSavedWindowPosition(which.positionKey) : TPoint(0, 0);
        window->MoveTo(at.x, at.y);
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->RunScriptInWindow(window, which.script);
    // Has to follow the script, which fills the new window; before that there would be no children
    // to fit to.
    window->FitToChildren();
}

void TGame::OpenInventory()
{
    OpenFloating(kInventory, kCraft, kQuestTracker, kPetProfile);
}

void TGame::OpenPetProfile()
{
    OpenFloating(kPetProfile, kInventory, kCraft, kQuestTracker);
}

void TGame::OpenCraft()
{
    OpenFloating(kCraft, kInventory, kQuestTracker, kPetProfile);
}

void TGame::OpenQuestTracker()
{
    OpenFloating(kQuestTracker, kInventory, kCraft, kPetProfile);
}

// The shop's money display is detached whether or not the inventory window is open. The zoom
// windows are touched only if it is, and both names are tried because CloseZoomWindow ignores one
// that is not there.
void TGame::CloseInventory()
{
    if (TShopMenu* shop = WindowCast<TShopMenu>(FindChild("shopmenu_window")))
        shop->DetachMoneyDisplay();
    if (FindChild(kInventory.name))
    {
        CloseZoomWindow("inventory_zoom");
        CloseZoomWindow("shop_zoom");
    }
}

// Does nothing when the window is not open, so OpenFloating can call it freely. The close methods
// do not remove the floating window themselves; they only tell its zoom window to zoom out.
void TGame::ClosePetProfile()
{
    if (FindChild(kPetProfile.name))
        CloseZoomWindow("petprofile_zoom");
}

void TGame::CloseCraft()
{
    if (FindChild(kCraft.name))
        CloseZoomWindow("craft_zoom");
}

void TGame::CloseQuestTracker()
{
    if (FindChild(kQuestTracker.name))
        CloseZoomWindow("quest_zoom");
}

void TGame::CloseZoomWindow(const TSharedString& name)
{
    if (TZoomWindow* zoom = WindowCast<TZoomWindow>(FindChild(name)))
        zoom->ZoomOut();
}

void TGame::OpenProgressMenu()
{
    CloseQuestTracker();
    // The flag has to be set before the tracker opens, because opening runs the tracker's script.
    DoWindowScriptString("gShowProgressMedals = true;");
    OpenQuestTracker();
}

// Gives the centre in screen coordinates, or (0, 0) if no window under the root has that name. The
// window's corner is relative to its parent, so the parent converts it first. If the parent maps
// (100, 50) to (120, 60), a window of 61 by 40 gives (150, 80), the odd half pixel being dropped.
TPoint TGame::GetWindowCenter(const TSharedString& name)
{
    TPoint centre(0, 0);
    TWindow* window = FindUnderRoot(name);
    if (!window)
        return centre;
    centre = window->GetRect().TopLeft();
    if (TWindow* parent = window->GetParent())
        centre = parent->ClientToScreen(centre);
    centre.x += static_cast<int>(static_cast<unsigned>(window->GetWidth()) / 2u);
    centre.y += static_cast<int>(static_cast<unsigned>(window->GetHeight()) / 2u);
    return centre;
}

// Does the full lookup for one coordinate, as GetWindowCenterY does for the other, so a window
// that moves between the two calls gives a mixed point.
int TGame::GetWindowCenterX(TSharedString name)
{
    return GetWindowCenter(name).x;
}

int TGame::GetWindowCenterY(TSharedString name)
{
    return GetWindowCenter(name).y;
}

void TGame::SelectQuestUI(TSharedString quest)
{
    CloseQuestTracker();
    OpenQuestTracker();
    TWindow* floating = FindChild(kQuestTracker.name);
    TQuestTracker* tracker = WindowCast<TQuestTracker>(floating);
    // The floating window may not be the tracker itself, so a part of it named "questtracker" is
    // tried next. If neither fits, the quest is not selected.
    if (!tracker)
        tracker = FindPartAs<TQuestTracker>(floating, "questtracker");
    if (tracker)
        tracker->SelectQuest(quest);
}

// Searches from this window, while GetWindowCenter searches from the root, so a name can be found
// there and still give false here.
bool TGame::WindowOpened(TSharedString name)
{
    return FindChild(name) != nullptr;
}

// The text is dropped if the popup is not there at the time; nothing keeps it for later.
void TGame::SetMedalPopupText(TSharedString text)
{
    if (TText* popup = WindowCast<TText>(FindChild("medals_popup_text")))
        popup->SetText(text);
}

// Returns false without a world or a player, and otherwise whatever the player's photo call
// reports.
bool TGame::CreateFacebookImage()
{
    TWorld* world = TWorld::Get();
    TPlayer* player = world ? world->GetPlayer() : nullptr;
    return player && player->CreateSocialPhoto();
}
