// The economy's link to the level's world, its stable, tutorial and effects.
#pragma once

#include "economy/economylink.h"

// Lets economy code reach the level through the IEconomyLink interface, so that code needs no
// knowledge of TWorld, which is only forward declared here. Calls go to the world itself, to its
// click marker, or to a part such as the town, stable, tutorial or effects manager. When one of
// those parts is absent, the call answers null or false or does nothing. The link has no state
// beyond the reference to its world.
class TWorld;

// Made with the world and taken back when it goes.
class TEconomyWorldLink : public IEconomyLink
{
public:
    // The world is only referenced, not owned, so it must outlive the link.
    explicit TEconomyWorldLink(TWorld& world) : m_world(world) {}

    TInventory* GetInventory() override;
    TGarden* GetGarden() override;
    TPlayer* GetPlayer() override;
    const TShopTable* GetShops() override;
    TRollover* GetRollover() override;
    TTileEngine* GetTileEngine() override;
    float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) override;
    float GetLootHitboxScale() override;
    bool IsEnabled(const TS50::TSharedString& feature) override;
    TCameraSettings* GetCharacterCamera() override;
    const TCameraSettings& GetIconCamera(int slot, const TS50::TSharedString& item) override;
    void ForceOpenCraftMenu(const TS50::TSharedString& name) override;
    void CloseOpenWindows() override;
    void CloseFloatingWindows() override;
    void SetMousePosition(const TS50::TPoint& screen) override;
    void StartItemDrag(const TS50::TSprite::TSpritePtr& icon, const TItemAmount& item, int bagSlot) override;
    void StartClothingDrag(const TS50::TSprite::TSpritePtr& icon, int outfitSlot, const TClothingPart& piece,
                           int bagSlot) override;
    void EndDrag(bool cancel) override;
    void AddClickable(IClickable* object, int priority) override;
    void RemoveClickable(IClickable* object, bool alsoRollover) override;
    void KillLoot(TLoot* loot) override;
    bool HasPlayerTargetFor(IDestination* owner) override;
    void AddPlayerTarget(IDestination* owner, const TS50::TVec2& point, int flags) override;
    void RemovePlayerTarget() override;
    void RemoveTargetsOf(IDestination* owner) override;
    // An index of 0 or more picks that animal of the stable, a negative one the current animal;
    // the result may be null.
    TS50::TTexturePtr GetAnimalPortrait(int stableIndex) override;
    float GetPetSellScale() override;
    void PostTutorialEvent(const TS50::TSharedString& event) override;
    bool CanShowEffects() override;
    void StartEffect(const TS50::TSharedString& file, const TS50::TVec2& at,
                     const TS50::TTexturePtr& picture) override;

private:
    // A reference cannot be pointed elsewhere, so each link serves one world for its whole life.
    TWorld& m_world;
};
