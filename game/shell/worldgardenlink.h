// The garden's and flowers' link to the level's world: its tiles, layout, scripts, bag, click marker, hit
// grid and rollover.
#pragma once

#include "economy/gardenlink.h"

#include <vector>

class TWorld;

// Owned by the world beside its garden and flowers. A queued action goes to the player's action queue;
// without a player it ends at the next tick (Tick), telling its watcher.
class TWorldGardenLink : public IGardenLink
{
public:
    explicit TWorldGardenLink(TWorld& world) : m_world(world) {}

    // Ends the actions queued before this tick.
    void Tick();

    TS50::TSharedString GetZone() override;
    TTileEngine* GetTileEngine() override;
    const TS34::TXmlNode* GetFarmsElement() override;
    float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) override;
    void RunStatement(const TS50::TSharedString& statement) override;
    int AddItem(const TS50::TSharedString& name, int count, const TS50::TVec2& position) override;
    int GetItemCount(const TS50::TSharedString& name) override;
    void RemoveItem(const TS50::TSharedString& name, int slot, int count) override;
    void AddMoney(int amount) override;
    void AddPendingMoney(int amount) override;
    void AddSeedExperience(const TS50::TSharedString& zone, int points) override;
    int AddPlayerTarget(IDestination* owner, const TS50::TVec2& point, int flags) override;
    bool HasPlayerTargetFor(IDestination* owner) override;
    bool GetPlayerTarget(int& ticket, IDestination*& owner, TS50::TVec2& point) override;
    void RemovePlayerTarget() override;
    void RemoveTargetsOf(IDestination* owner) override;
    void QueuePlayerAction(int action, IAnimWatcher* watcher, const TS50::TVec2& toward) override;
    void RemoveAnimWatcher(IAnimWatcher* watcher) override;
    TS50::TVec2 GetPlayerPosition() override;
    void AddToHitGrid(IClickable* object, int priority) override;
    void RemoveFromHitGrid(IClickable* object) override;
    bool IsRolloverShownFor(IClickable* object) override;
    void SetCursorMode(int mode) override;
    void OpenSeedMenu(TFarmTile* plot) override;

    size_t GetQueuedActionCount() const { return m_actions.size(); }

private:
    TWorld& m_world;
    std::vector<IAnimWatcher*> m_actions;
};
