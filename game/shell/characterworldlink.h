// The characters' link to the level's world: its configuration, its objects, the view, the hit grid and the
// bubble.
#pragma once

#include "characters/characterlink.h"

// Gives the characters one interface to the level, so that their code need not know the world
// class. The link keeps a reference to its world and no other state, so what it reads from the
// world is current at the moment of the call. Simple requests go straight through, while those
// about the inventory, stable, pet, tutorial or quests first fetch that object and in general
// settle for a default or do nothing when it is absent. Naming the class is enough here because
// the header only holds a reference to it.
class TWorld;

// Made by the world when it is built and installed until it is gone.
class TCharacterWorldLink : public ICharacterLink
{
public:
    // The world is borrowed, not owned, and must outlive the link.
    explicit TCharacterWorldLink(TWorld& world) : m_world(world) {}

    float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) override;
    const TS34::TXmlNode* GetLayoutSection(const TS50::TSharedString& name) override;
    const TS34::TXmlNode* GetTextSettings() override;
    // May be null, and so may the inventory and the stable; the link's own methods test all three
    // before calling into them.
    TPlayer* GetPlayer() override;
    TNPCManager* GetNPCManager() override;
    TSpeechBubble* GetSpeechBubble() override;
    TTileEngine* GetTileEngine() override;
    TRollover* GetRollover() override;
    TInventory* GetInventory() override;
    TStable* GetStable() override;
    TCameraSettings* GetCharacterCamera() override;
    TCameraSettings* GetPlayerIconCamera() override;
    TClickMarker& GetClickMarker() override;
    TS50::TVec2 GetScrollPosition() override;
    bool IsScreenDimmed() override;
    bool CenterViewOn(const TS50::TVec2& point) override;
    void AddClickable(IClickable* object, int priority) override;
    void RemoveClickable(IClickable* object, bool alsoRollover) override;
    // False also when the world has no hit grid.
    bool IsInHitGrid(IClickable* object) override;
    void OpenSpeechBubble(const TS50::TSharedString& speaker, const TS50::TSharedString& partner,
                          const TS50::TSharedString& text) override;
    void OpenTalkSpeechBubble(const TS50::TSharedString& speaker, const TS50::TSharedString& partner,
                              const TS50::TSharedString& text, TNPCTalk* talk) override;
    bool AreNPCRolloversEnabled() override;
    void ShowFriendshipReward(const TS50::TSharedString& giver, const TRewardEntry& reward) override;
    // Returns the fallback unless the player has a pet.
    float GetPlayerPetSpeed(float fallback) override;
    float GetPetFriendshipScale() override;
    void LearnRecipe(const TS50::TSharedString& name) override;
    void LearnPattern(const TS50::TSharedString& name) override;
    void AddMoney(int amount) override;
    // Zero can mean none owned or no inventory at all; the two cases look the same to the caller.
    int CountItem(const TS50::TSharedString& item) override;
    int CountClothing(const TS50::TSharedString& name) override;
    void TakeItem(const TS50::TSharedString& item, int source) override;
    void TakeClothing(int slot, const TClothingPart& piece, int source) override;
    // False only when there is no stable to put the pet in.
    bool AddStartingPet(const TS50::TSharedString& species) override;
    void SetStartingMoney(int amount) override;
    void AddStartingItem(const TS50::TSharedString& item, int count) override;
    // The returned companion belongs to the caller.
    std::unique_ptr<IPetCompanion> MakePetCompanion(TStable* stable) override;
    int GetRecipeType(const TRecipe& recipe) override;
    void SpendIngredients(const TRecipe& recipe) override;
    TCraftResult FinishCraft(const TRecipe& recipe, const int tints[4], int count, int gender,
                             const TS50::TVec2& at) override;
    void ReturnIngredients(TInventory& inventory, const TRecipe& recipe, int units) override;
    std::unique_ptr<IRewardIcon> MakeRewardIcon() override;

private:
    // A reference cannot be pointed elsewhere, so another world needs another link.
    TWorld& m_world;
};
