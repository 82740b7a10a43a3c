// What the pets, wild animals, stable and their menus ask of the level being played: one narrow seam the
// level hands in.
#pragma once

#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <memory>

class IClickable;
class TCameraSettings;
class TClickMarker;
class TDragItem;
class TInventory;
class TLoot;
class TLumpManager;
class TPlayer;
class TRollover;
class TStable;
class TTileEngine;
class TTown;
class TZoo;
namespace TS34
{
class TXmlNode;
}

class IAnimalLink
{
public:
    virtual ~IAnimalLink() = default;

    // The level and its configuration.
    virtual const TS50::TSharedString& GetLevel() = 0;
    // The setup's "level" element, or null.
    virtual const TS34::TXmlNode* GetLevelSetup() = 0;
    virtual const TS34::TXmlNode* GetLayoutSection(const TS50::TSharedString& name) = 0;
    virtual float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) = 0;
    // Whether the level's switch of that name is on.
    virtual bool IsEnabled(const TS50::TSharedString& name) = 0;

    // What the level holds; each may be null.
    virtual TPlayer* GetPlayer() = 0;
    virtual TInventory* GetInventory() = 0;
    virtual TStable* GetStable() = 0;
    virtual TZoo* GetZoo() = 0;
    virtual TTown* GetTown() = 0;
    virtual TTileEngine* GetTileEngine() = 0;
    virtual TLumpManager* GetLumpManager() = 0;
    virtual TRollover* GetRollover() = 0;
    virtual TCameraSettings* GetCharacterCamera() = 0;
    virtual TClickMarker& GetClickMarker() = 0;

    // The view, the hit grid and the pointer.
    virtual TS50::TVec2 GetScrollPosition() = 0;
    virtual bool IsScreenDimmed() = 0;
    virtual void AddClickable(IClickable* object, int priority) = 0;
    virtual void RemoveClickable(IClickable* object, bool alsoRollover) = 0;
    virtual IClickable* GetLastClicked() = 0;
    virtual void RefreshRollover() = 0;
    // The level's scale of the wild animals' hit boxes.
    virtual float GetWildAnimalHitboxScale() = 0;
    virtual void SetMousePosition(const TS50::TPoint& screen) = 0;
    virtual void StartDrag(std::unique_ptr<TDragItem> item) = 0;
    virtual void CloseOpenWindows() = 0;
    virtual void CloseFloatingWindows() = 0;

    // Loot on the ground: the level takes it over.
    virtual void AddLoot(TLoot* loot) = 0;
    virtual int NextLootId() = 0;

    // The quests' say in a befriending: false when no quest chooses the charm loot.
    virtual bool ChooseCharmLoot(int level, TS50::TSharedString& item, int& count, int& cost) = 0;
    // Sent to the tutorial, when the level has one.
    virtual void PostTutorialEvent(const char* event) = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetAnimalLink(IAnimalLink* link);
// The link of the level being played; null between levels.
IAnimalLink* GetAnimalLink();
