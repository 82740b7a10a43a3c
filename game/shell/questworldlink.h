// The quests' link to the level's world.
#pragma once

#include "quests/questlink.h"

// Declares the adapter through which quest code reaches the level's world without including the
// world's header. Quest code calls the IQuestLink interface, and the overrides forward to the one
// world the link was built with. The forward declaration is enough because only a reference is
// stored here; the source file includes the full class.
class TWorld;

// Made with the world and taken back when it goes.
class TQuestWorldLink : public IQuestLink
{
public:
    // Explicit, so a world is never turned into a link by an implicit conversion.
    explicit TQuestWorldLink(TWorld& world) : m_world(world) {}

    TInventory* GetInventory() override;
    TQuestManager* GetQuestManager() override;
    TQuestTicker* GetQuestTicker() override;
    void DetachQuestTicker(TQuestTicker* ticker) override;
    TRewardScene* GetRewardScene() override;
    TRollover* GetRollover() override;
    TPlayer* GetPlayer() override;
    TNPCManager* GetNPCManager() override;
    TGarden* GetGarden() override;
    TFlowerManager* GetFlowerManager() override;
    TStable* GetStable() override;
    TZoo* GetZoo() override;
    TTown* GetTown() override;
    TForest* GetForest() override;
    TLumpManager* GetLumpManager() override;
    bool IsScreenDimmed() override;
    TS50::TVec2 GetScrollPosition() override;
    TS50::TVec2 GetViewCenter() override;
    float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) override;
    bool IsSpeechBubbleOpen() override;
    void CloseFloatingWindows() override;
    void CloseOpenWindows() override;
    void SetClickFilter(IClickable* object) override;
    void ClearClickFilter() override;
    bool HasPlayerTargetFor(IDestination* owner) override;
    void OnGroundPress(const TS50::TPoint& point) override;
    void OnMouseMove(const TS50::TPoint& point) override;
    bool IsGameWindow(const TS50::TWindow* window) override;
    int CountLoot(int kind, const TS50::TSharedString& name) override;
    const TLootList& GetLiveLoot() override;
    bool IsLootGone(int id) override;
    int GetLastLootId() override;
    int GetTeleportCount() override;
    int GetHeldWalkTime() override;

private:
    // Not owned. The world must outlive each call made through the link, and being a reference it
    // can be neither null nor pointed at another world later.
    TWorld& m_world;
};
