// What the garden and flowers ask of the world, the player and the bag: one narrow seam the world answers.
#pragma once

#include "characters/human.h"

#include "core/base/sharedstring.h"
#include "core/base/vector.h"

class IAnimWatcher;
class IClickable;
class IDestination;
class TFarmTile;
class TTileEngine;
namespace TS34
{
class TXmlNode;
}

// Click-marker flags of a queued player walk.
constexpr int kTargetPlayer = 1;
constexpr int kTargetDropGround = 16;
// Player actions: the "harvest" and "waterplant" animations.
constexpr int kActionWater = kActionWaterPlant;

class IGardenLink
{
public:
    virtual ~IGardenLink() = default;

    // The level.
    virtual TS50::TSharedString GetZone() = 0;
    virtual TTileEngine* GetTileEngine() = 0;
    // The layout's "terrain" child "farms", or null.
    virtual const TS34::TXmlNode* GetFarmsElement() = 0;
    virtual float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) = 0;
    // A statement run in the window script.
    virtual void RunStatement(const TS50::TSharedString& statement) = 0;

    // The bag and the money.
    virtual int AddItem(const TS50::TSharedString& name, int count, const TS50::TVec2& position) = 0;
    virtual int GetItemCount(const TS50::TSharedString& name) = 0;
    // Takes count pieces, from the slot when it holds the item.
    virtual void RemoveItem(const TS50::TSharedString& name, int slot, int count) = 0;
    virtual void AddMoney(int amount) = 0;
    virtual void AddPendingMoney(int amount) = 0;
    virtual void AddSeedExperience(const TS50::TSharedString& zone, int points) = 0;

    // The player's walks (click-marker tickets) and actions.
    virtual int AddPlayerTarget(IDestination* owner, const TS50::TVec2& point, int flags) = 0;
    virtual bool HasPlayerTargetFor(IDestination* owner) = 0;
    // False without a current target.
    virtual bool GetPlayerTarget(int& ticket, IDestination*& owner, TS50::TVec2& point) = 0;
    virtual void RemovePlayerTarget() = 0;
    virtual void RemoveTargetsOf(IDestination* owner) = 0;
    virtual void QueuePlayerAction(int action, IAnimWatcher* watcher, const TS50::TVec2& toward) = 0;
    virtual void RemoveAnimWatcher(IAnimWatcher* watcher) = 0;
    virtual TS50::TVec2 GetPlayerPosition() = 0;

    // The hit grid, the rollover and the cursor.
    virtual void AddToHitGrid(IClickable* object, int priority) = 0;
    // Also takes the rollover from it.
    virtual void RemoveFromHitGrid(IClickable* object) = 0;
    virtual bool IsRolloverShownFor(IClickable* object) = 0;
    virtual void SetCursorMode(int mode) = 0;

    // Opens "scripts/seedmenu.lua" for the plot.
    virtual void OpenSeedMenu(TFarmTile* plot) = 0;
};
