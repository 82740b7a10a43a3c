// The animals' link to the level's world, answered by the world and its quest and tutorial managers.
#include "shell/animalworldlink.h"

#include "quests/questmanager.h"
#include "quests/tutorialmanager.h"
#include "shell/world.h"
#include "world/dragitem.h"

using namespace TS50;
using TS34::TXmlNode;

// The link stores nothing but a reference to the world, so this and the getters below ask afresh
// on each call and follow whatever the world holds at that moment.
const TSharedString& TAnimalWorldLink::GetLevel()
{
    return m_world.GetLevel();
}

// The world's pointer is handed on unchecked, so a null from the world reaches the animal code as
// null.
const TXmlNode* TAnimalWorldLink::GetLevelSetup()
{
    return m_world.GetLevelSetup();
}

const TXmlNode* TAnimalWorldLink::GetLayoutSection(const TSharedString& name)
{
    return m_world.GetLayoutSection(name);
}

// The default travels to the world with the key; no fallback is applied here.
float TAnimalWorldLink::GetGlobalFloat(const TSharedString& key, float defaultValue)
{
    return m_world.GetGlobalFloat(key, defaultValue);
}

bool TAnimalWorldLink::IsEnabled(const TSharedString& name)
{
    return m_world.IsEnabled(name);
}

TPlayer* TAnimalWorldLink::GetPlayer()
{
    return m_world.GetPlayer();
}

TInventory* TAnimalWorldLink::GetInventory()
{
    return m_world.GetInventory();
}

TStable* TAnimalWorldLink::GetStable()
{
    return m_world.GetStable();
}

TZoo* TAnimalWorldLink::GetZoo()
{
    return m_world.GetZoo();
}

TTown* TAnimalWorldLink::GetTown()
{
    return m_world.GetTown();
}

TTileEngine* TAnimalWorldLink::GetTileEngine()
{
    return m_world.GetTileEngine();
}

TLumpManager* TAnimalWorldLink::GetLumpManager()
{
    return m_world.GetLumpManager();
}

TRollover* TAnimalWorldLink::GetRollover()
{
    return m_world.GetRollover();
}

TCameraSettings* TAnimalWorldLink::GetCharacterCamera()
{
    return m_world.GetCharacterCamera();
}

// A reference, unlike the pointer getters around it, so callers have no null case to handle.
TClickMarker& TAnimalWorldLink::GetClickMarker()
{
    return m_world.GetClickMarker();
}

TVec2 TAnimalWorldLink::GetScrollPosition()
{
    return m_world.GetScrollPosition();
}

bool TAnimalWorldLink::IsScreenDimmed()
{
    return m_world.IsScreenDimmed();
}

void TAnimalWorldLink::AddClickable(IClickable* object, int priority)
{
    m_world.AddClickable(object, priority);
}

void TAnimalWorldLink::RemoveClickable(IClickable* object, bool alsoRollover)
{
    m_world.RemoveClickable(object, alsoRollover);
}

IClickable* TAnimalWorldLink::GetLastClicked()
{
    return m_world.GetLastClicked();
}

void TAnimalWorldLink::RefreshRollover()
{
    m_world.RefreshRollover();
}

// The animal code names no hitbox kind: the wild animal one is fixed here, and the world looks up
// the scale for it.
float TAnimalWorldLink::GetWildAnimalHitboxScale()
{
    return m_world.GetHitboxScale(kHitboxWildAnimal);
}

void TAnimalWorldLink::SetMousePosition(const TPoint& screen)
{
    m_world.SetMousePosition(screen);
}

// Ownership of the item passes to this call and is moved on to the world, so the caller must not
// count on its own pointer afterwards.
void TAnimalWorldLink::StartDrag(std::unique_ptr<TDragItem> item)
{
    m_world.StartDrag(std::move(item));
}

void TAnimalWorldLink::CloseOpenWindows()
{
    m_world.CloseOpenWindows();
}

void TAnimalWorldLink::CloseFloatingWindows()
{
    m_world.CloseFloatingWindows();
}

void TAnimalWorldLink::AddLoot(TLoot* loot)
{
    m_world.AddLoot(loot);
}

int TAnimalWorldLink::NextLootId()
{
    return m_world.NextLootId();
}

// Returns false both when there is no quest manager and when the manager chooses nothing.
bool TAnimalWorldLink::ChooseCharmLoot(int level, TSharedString& item, int& count, int& cost)
{
    TQuestManager* quests = m_world.GetQuestManager();
    // The null test short-circuits: without a manager the three output arguments keep the caller's
    // values, so read them only after a true result.
    return quests && quests->ChooseCharmLoot(level, item, count, cost);
}

// An event posted while the world has no tutorial manager is dropped, not kept for later.
void TAnimalWorldLink::PostTutorialEvent(const char* event)
{
    if (TTutorialManager* tutorial = m_world.GetTutorialManager())
        tutorial->PostEvent(event);
}
