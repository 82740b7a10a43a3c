// The garden's and flowers' link to the level's world.
#include "shell/worldgardenlink.h"

#include "characters/animwatcher.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "common/cursormanager.h"
#include "common/dialogparts.h"
#include "common/rollover.h"
#include "core/window/window.h"
#include "economy/inventory.h"
#include "economy/seedmenu.h"
#include "shell/world.h"
#include "world/clickmarker.h"

#include <algorithm>

using namespace TS50;

// The list is swapped into a local before the callbacks run, so an OnAnimDone that queues another
// action appends to the now empty m_actions: that action waits for the next tick and does not
// disturb this loop. Null entries are watchers that RemoveAnimWatcher blanked out.
void TWorldGardenLink::Tick()
{
    std::vector<IAnimWatcher*> done;
    done.swap(m_actions);
    for (IAnimWatcher* watcher : done)
        if (watcher)
            watcher->OnAnimDone();
}

// The zone is simply the current level's name, asked afresh on each call.
TSharedString TWorldGardenLink::GetZone()
{
    return m_world.GetCurLevel();
}

TTileEngine* TWorldGardenLink::GetTileEngine()
{
    return m_world.GetTileEngine();
}

const TS34::TXmlNode* TWorldGardenLink::GetFarmsElement()
{
    return m_world.GetTerrainSection("farms");
}

float TWorldGardenLink::GetGlobalFloat(const TSharedString& key, float defaultValue)
{
    return m_world.GetGlobalFloat(key, defaultValue);
}

// The statement goes through the world's QueueScript; the world's own RunStatement is private and
// out of reach here.
void TWorldGardenLink::RunStatement(const TSharedString& statement)
{
    m_world.QueueScript(statement);
}

// Without an inventory nothing is added and the result is 0.
int TWorldGardenLink::AddItem(const TSharedString& name, int count, const TVec2& position)
{
    TInventory* inventory = m_world.GetInventory();
    return inventory ? inventory->AddItem(TItemAmount(name, -1), count, position) : 0;
}

// Without an inventory the count is 0, so to the caller it looks as if the item is not owned.
int TWorldGardenLink::GetItemCount(const TSharedString& name)
{
    TInventory* inventory = m_world.GetInventory();
    return inventory ? inventory->GetItemCount(TItemAmount(name, -1)) : 0;
}

void TWorldGardenLink::RemoveItem(const TSharedString& name, int slot, int count)
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->RemoveItem(TItemAmount(name, -1), slot, count, true);
}

void TWorldGardenLink::AddMoney(int amount)
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->AddMoney(amount);
}

void TWorldGardenLink::AddPendingMoney(int amount)
{
    if (TInventory* inventory = m_world.GetInventory())
        inventory->AddPendingMoney(amount);
}

void TWorldGardenLink::AddSeedExperience(const TSharedString& zone, int points)
{
    (void)zone; // the inventory keeps the current zone's seed experience
    if (TInventory* inventory = m_world.GetInventory())
        inventory->AddSeedExperience(points);
}

// The last argument is fixed to true here, so the garden side cannot choose it; the marker's own
// result is passed back.
int TWorldGardenLink::AddPlayerTarget(IDestination* owner, const TVec2& point, int flags)
{
    return m_world.GetClickMarker().AddTarget(owner, point, flags, true);
}

bool TWorldGardenLink::HasPlayerTargetFor(IDestination* owner)
{
    return m_world.GetClickMarker().HasPlayerTargetFor(owner);
}

// The references are handed on as pointers, so the click marker writes straight into the caller's
// variables. Nothing is preset here.
bool TWorldGardenLink::GetPlayerTarget(int& ticket, IDestination*& owner, TVec2& point)
{
    return m_world.GetClickMarker().GetPlayerTarget(&ticket, &owner, &point);
}

void TWorldGardenLink::RemovePlayerTarget()
{
    m_world.GetClickMarker().RemovePlayerTarget();
}

void TWorldGardenLink::RemoveTargetsOf(IDestination* owner)
{
    m_world.GetClickMarker().RemoveTargetsOf(owner);
}

void TWorldGardenLink::QueuePlayerAction(int action, IAnimWatcher* watcher, const TVec2& toward)
{
    // The player plays the action and tells the watcher when it is done; without a player it ends at the
    // next tick so the plot or flower does not wait for ever.
    if (TPlayer* player = m_world.GetPlayer())
        player->QueueAction(action, watcher, toward);
    else
        m_actions.push_back(watcher);
}

// The watcher may sit in either place: with the player, or in m_actions if it was queued while
// there was no player. Both are cleared, so a dying plot or flower should call this before it
// goes.
void TWorldGardenLink::RemoveAnimWatcher(IAnimWatcher* watcher)
{
    if (TPlayer* player = m_world.GetPlayer())
        player->ForgetAnimWatcher(watcher);
    // Entries are blanked, not erased, and Tick skips them; until then GetQueuedActionCount still
    // counts them. The cast is needed because std::replace takes the old and new value as one
    // type.
    std::replace(m_actions.begin(), m_actions.end(), watcher, static_cast<IAnimWatcher*>(nullptr));
}

TVec2 TWorldGardenLink::GetPlayerPosition()
{
    TPlayer* player = m_world.GetPlayer();
    return player ? player->GetPosition() : TVec2();
}

void TWorldGardenLink::AddToHitGrid(IClickable* object, int priority)
{
    m_world.AddClickable(object, priority);
}

void TWorldGardenLink::RemoveFromHitGrid(IClickable* object)
{
    m_world.RemoveClickable(object, true);
}

bool TWorldGardenLink::IsRolloverShownFor(IClickable* object)
{
    TRollover* rollover = m_world.GetRollover();
    return rollover && rollover->IsShownFor(object);
}

void TWorldGardenLink::SetCursorMode(int mode)
{
    if (TCursorManager* cursors = TCursorManager::Peek())
        cursors->SetMode(mode);
}

// Both close calls come before the dialog is opened, so they cannot act on the new menu. The plot
// is handed over last, because the menu that takes it is a child of the window just opened.
void TWorldGardenLink::OpenSeedMenu(TFarmTile* plot)
{
    m_world.CloseOpenWindows();
    m_world.CloseFloatingWindows();
    TWindow* window = OpenCentredDialog("seedmenu", "scripts/seedmenu.lua");
    if (!window)
        return;
    // The menu is named "seedmenu_win"; scripts written before that name was settled say "seedmenu_window".
    TSeedMenu* menu = TSeedMenu::Cast(window->FindChild("seedmenu_win", -1));
    if (!menu)
        menu = TSeedMenu::Cast(window->FindChild("seedmenu_window", -1));
    if (menu)
        menu->SetFarmTile(plot);
}
