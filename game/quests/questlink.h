// What the tutorial, the quest ticker, the tracker and the reward window ask of the level being played.
#pragma once

#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <list>
#include <memory>

namespace TS50
{
class TWindow;
}
class IClickable;
class IDestination;
class TFlowerManager;
class TForest;
class TGarden;
class TInventory;
class TLoot;
class TLumpManager;
class TNPCManager;
class TPlayer;
class TQuestManager;
class TQuestTicker;
class TRewardScene;
class TRollover;
class TStable;
class TTown;
class TZoo;

// The level answers while it is being played; between levels there is no link at all.
class IQuestLink
{
public:
    using TLootList = std::list<std::unique_ptr<TLoot>>;

    virtual ~IQuestLink() = default;

    // The level's parts; each may be null.
    virtual TInventory* GetInventory() = 0;
    virtual TQuestManager* GetQuestManager() = 0;
    virtual TQuestTicker* GetQuestTicker() = 0;
    // A ticker that goes away leaves the level first.
    virtual void DetachQuestTicker(TQuestTicker* ticker) = 0;
    virtual TRewardScene* GetRewardScene() = 0;
    virtual TRollover* GetRollover() = 0;
    virtual TPlayer* GetPlayer() = 0;
    virtual TNPCManager* GetNPCManager() = 0;
    virtual TGarden* GetGarden() = 0;
    virtual TFlowerManager* GetFlowerManager() = 0;
    virtual TStable* GetStable() = 0;
    virtual TZoo* GetZoo() = 0;
    virtual TTown* GetTown() = 0;
    virtual TForest* GetForest() = 0;
    virtual TLumpManager* GetLumpManager() = 0;

    // The view and the level's settings.
    virtual bool IsScreenDimmed() = 0;
    virtual TS50::TVec2 GetScrollPosition() = 0;
    virtual TS50::TVec2 GetViewCenter() = 0;
    // The "global" child's number, the default when it is missing.
    virtual float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) = 0;
    virtual bool IsSpeechBubbleOpen() = 0;
    virtual void CloseFloatingWindows() = 0;
    virtual void CloseOpenWindows() = 0;

    // Clicks on the ground and the player's walks.
    virtual void SetClickFilter(IClickable* object) = 0;
    virtual void ClearClickFilter() = 0;
    virtual bool HasPlayerTargetFor(IDestination* owner) = 0;
    // The mouse, in screen points, handed on as if nothing covered the level.
    virtual void OnGroundPress(const TS50::TPoint& point) = 0;
    virtual void OnMouseMove(const TS50::TPoint& point) = 0;
    // Whether the window is the game's own window, the one that shows the level.
    virtual bool IsGameWindow(const TS50::TWindow* window) = 0;

    // Loot on the ground.
    virtual int CountLoot(int kind, const TS50::TSharedString& name) = 0;
    virtual const TLootList& GetLiveLoot() = 0;
    virtual bool IsLootGone(int id) = 0;
    virtual int GetLastLootId() = 0;

    // Counters of the player's travels.
    virtual int GetTeleportCount() = 0;
    // Milliseconds the walk was held down.
    virtual int GetHeldWalkTime() = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetQuestLink(IQuestLink* link);
// The link of the level being played; null between levels.
IQuestLink* GetQuestLink();
