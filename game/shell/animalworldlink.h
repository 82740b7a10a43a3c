// The animals' link to the level's world: its configuration, its objects, the view, the hit grid, loot,
// quests and tutorial.
#pragma once

#include "animals/animallink.h"

class TWorld;

// Made by the world when it is built and installed until it is gone.
class TAnimalWorldLink : public IAnimalLink
{
public:
    explicit TAnimalWorldLink(TWorld& world) : m_world(world) {}

    const TS50::TSharedString& GetLevel() override;
    const TS34::TXmlNode* GetLevelSetup() override;
    const TS34::TXmlNode* GetLayoutSection(const TS50::TSharedString& name) override;
    float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) override;
    bool IsEnabled(const TS50::TSharedString& name) override;
    TPlayer* GetPlayer() override;
    TInventory* GetInventory() override;
    TStable* GetStable() override;
    TZoo* GetZoo() override;
    TTown* GetTown() override;
    TTileEngine* GetTileEngine() override;
    TLumpManager* GetLumpManager() override;
    TRollover* GetRollover() override;
    TCameraSettings* GetCharacterCamera() override;
    TClickMarker& GetClickMarker() override;
    TS50::TVec2 GetScrollPosition() override;
    bool IsScreenDimmed() override;
    void AddClickable(IClickable* object, int priority) override;
    void RemoveClickable(IClickable* object, bool alsoRollover) override;
    IClickable* GetLastClicked() override;
    void RefreshRollover() override;
    float GetWildAnimalHitboxScale() override;
    void SetMousePosition(const TS50::TPoint& screen) override;
    void StartDrag(std::unique_ptr<TDragItem> item) override;
    void CloseOpenWindows() override;
    void CloseFloatingWindows() override;
    void AddLoot(TLoot* loot) override;
    int NextLootId() override;
    bool ChooseCharmLoot(int level, TS50::TSharedString& item, int& count, int& cost) override;
    void PostTutorialEvent(const char* event) override;

private:
    TWorld& m_world;
};
