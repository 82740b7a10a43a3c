// The quests' link to the level's world.
#include "shell/questworldlink.h"

#include "economy/loot.h"
#include "shell/game.h"
#include "shell/world.h"

using namespace TS50;

// Answers the quests' questions about the level by passing each call on to the world given at
// construction. It keeps no results of its own, so each call asks the world afresh and a pointer
// obtained earlier says nothing about the world's present state. Most methods forward their
// arguments unchanged; a few narrow the answer to a bool or fix an argument.
TInventory* TQuestWorldLink::GetInventory()
{
    return m_world.GetInventory();
}
TQuestManager* TQuestWorldLink::GetQuestManager()
{
    return m_world.GetQuestManager();
}
TQuestTicker* TQuestWorldLink::GetQuestTicker()
{
    return m_world.GetQuestTicker();
}
void TQuestWorldLink::DetachQuestTicker(TQuestTicker* ticker)
{
    m_world.DetachQuestTicker(ticker);
}
TRewardScene* TQuestWorldLink::GetRewardScene()
{
    return m_world.GetRewardScene();
}
TRollover* TQuestWorldLink::GetRollover()
{
    return m_world.GetRollover();
}
TPlayer* TQuestWorldLink::GetPlayer()
{
    return m_world.GetPlayer();
}
TNPCManager* TQuestWorldLink::GetNPCManager()
{
    return m_world.GetNPCManager();
}
TGarden* TQuestWorldLink::GetGarden()
{
    return m_world.GetGarden();
}
TFlowerManager* TQuestWorldLink::GetFlowerManager()
{
    return m_world.GetFlowerManager();
}
TStable* TQuestWorldLink::GetStable()
{
    return m_world.GetStable();
}
TZoo* TQuestWorldLink::GetZoo()
{
    return m_world.GetZoo();
}
TTown* TQuestWorldLink::GetTown()
{
    return m_world.GetTown();
}
TForest* TQuestWorldLink::GetForest()
{
    return m_world.GetForest();
}
TLumpManager* TQuestWorldLink::GetLumpManager()
{
    return m_world.GetLumpManager();
}

bool TQuestWorldLink::IsScreenDimmed()
{
    return m_world.IsScreenDimmed();
}
TVec2 TQuestWorldLink::GetScrollPosition()
{
    return m_world.GetScrollPosition();
}
TVec2 TQuestWorldLink::GetViewCenter()
{
    return m_world.GetViewCenter();
}

float TQuestWorldLink::GetGlobalFloat(const TSharedString& key, float defaultValue)
{
    return m_world.GetGlobalFloat(key, defaultValue);
}

// Only the presence of a bubble is reported; the quests get no pointer to it.
bool TQuestWorldLink::IsSpeechBubbleOpen()
{
    return m_world.GetSpeechBubble() != nullptr;
}
void TQuestWorldLink::CloseFloatingWindows()
{
    m_world.CloseFloatingWindows();
}
void TQuestWorldLink::CloseOpenWindows()
{
    m_world.CloseOpenWindows();
}
void TQuestWorldLink::SetClickFilter(IClickable* object)
{
    m_world.SetClickFilter(object);
}
void TQuestWorldLink::ClearClickFilter()
{
    m_world.ClearClickFilter();
}

// The target is held by the world's click marker, so the question goes there and not to the world
// itself.
bool TQuestWorldLink::HasPlayerTargetFor(IDestination* owner)
{
    return m_world.GetClickMarker().HasPlayerTargetFor(owner);
}

void TQuestWorldLink::OnGroundPress(const TPoint& point)
{
    m_world.OnGroundPress(point);
}
void TQuestWorldLink::OnMouseMove(const TPoint& point)
{
    // The second argument is fixed to false here, while the game window's own mouse move passes
    // true. A quest cannot choose it through this link.
    m_world.OnMouseMove(point, false);
}
// The cast gives null for a window of another class, so the test goes by the window's class and
// not by its name or id.
bool TQuestWorldLink::IsGameWindow(const TWindow* window)
{
    return WindowCast<TGame>(window) != nullptr;
}
int TQuestWorldLink::CountLoot(int kind, const TSharedString& name)
{
    return m_world.CountLoot(kind, name);
}
// The list is handed on by reference, so a caller that needs it unchanged over later loot has to
// take its own copy.
const IQuestLink::TLootList& TQuestWorldLink::GetLiveLoot()
{
    return m_world.GetLiveLoot();
}
bool TQuestWorldLink::IsLootGone(int id)
{
    return m_world.IsLootGone(id);
}
int TQuestWorldLink::GetLastLootId()
{
    return m_world.GetLastLootId();
}
int TQuestWorldLink::GetTeleportCount()
{
    return m_world.GetTeleportCount();
}
int TQuestWorldLink::GetHeldWalkTime()
{
    return m_world.GetHeldWalkTime();
}
