// The quests' neighbours as the world of the level holds them.
#pragma once

#include "quests/questneighbours.h"

// Lets quest code act on the world through the TQuestNeighbours interface, without dealing with
// TWorld itself. The object's only state is a reference to the world, so the answers follow
// whatever the world holds at the moment of the call. Villagers go by name in the interface and
// become objects only inside, through one private lookup. Some calls belong together: a marker
// added is later removed with the same villager and quest, and WalkNPC yields the points that
// ReturnNPC and PlaceNPC take.
class TNPC;
class TWorld;

// Reaches the world's villagers, inventory, item table, effects, view, town, speech bubble, reward scene
// and tutorial; the zoo and the player's clothing are not there yet, so those calls answer as an empty level.
class TWorldQuestNeighbours : public TQuestNeighbours
{
public:
    // Keeps a reference and takes no ownership, so the world must outlive this object.
    explicit TWorldQuestNeighbours(TWorld& world) : m_world(world) {}

    bool HasNPC(const TS50::TSharedString& npc) override;
    void AddQuestMarker(const TS50::TSharedString& npc, TQuestScript* quest) override;
    void RemoveQuestMarker(const TS50::TSharedString& npc, TQuestScript* quest) override;
    void SetFacePlayer(const TS50::TSharedString& npc, bool face) override;
    int GetGiftFriendship(const TS50::TSharedString& npc, const TS50::TSharedString& item) override;
    // Returns false if no villager has that name.
    bool AddFriendship(const TS50::TSharedString& npc, int points) override;
    // The tints are either null or point to at least four ints.
    void WearClothing(const TS50::TSharedString& npc, const TS50::TSharedString& item,
                      const int* tints) override;
    bool IsFriendshipMaxed(const TS50::TSharedString& npc) override;
    void SetNPCScale(const TS50::TSharedString& npc, float scale, float time) override;
    // Both home and goal are outputs, set only when the result is true.
    bool WalkNPC(const TS50::TSharedString& npc, const TS50::TVec2& to, float speed, TS50::TVec2& home,
                 TS50::TVec2& goal) override;
    void ReturnNPC(const TS50::TSharedString& npc, const TS50::TVec2& home, float speed) override;
    bool IsNPCWalking(const TS50::TSharedString& npc) override;
    void PlaceNPC(const TS50::TSharedString& npc, const TS50::TVec2& goal) override;
    int GetItemCount(const TS50::TSharedString& item) override;
    // Only asks the inventory; the exchange itself takes separate RemoveItem and AddItem calls.
    bool CheckItemList(const TItemList& take, const TItemList& give) override;
    void RemoveItem(const TS50::TSharedString& item, int count) override;
    int AddItem(const TS50::TSharedString& item, int count) override;
    void AddMoney(int amount) override;
    bool HasRecipe(const TS50::TSharedString& name) override;
    bool HasPattern(const TS50::TSharedString& name) override;
    void LearnRecipe(const TS50::TSharedString& name) override;
    void LearnPattern(const TS50::TSharedString& name) override;
    void NotifyInventoryUpdate() override;
    // Returns -1 when the recipe cannot be found.
    int FindRecipeType(const TS50::TSharedString& name) override;
    int GetSellPrice(const TS50::TSharedString& item, int count) override;
    bool IsFlowerSeed(const TS50::TSharedString& item) override;
    int GetDigHappinessCost(int level) override;
    void RegisterFXFunctions(TS50::TScript& script) override;
    void SetSuppressSounds(bool suppress) override;
    void ShowOverlay(int id, const TS50::TSharedString& zone) override;
    void HideOverlay(int id, const TS50::TSharedString& zone) override;
    void ChangeOverlay(int id, const TS50::TSharedString& image, const TS50::TSharedString& zone) override;
    void PlayAnimation(int id, const TS50::TSharedString& zone) override;
    void StopAnimation(int id, const TS50::TSharedString& zone) override;
    bool IsAnimationPlaying(int id) override;
    void PlayFX(int id, const TS50::TSharedString& zone, bool remember) override;
    void StopFX(int id, const TS50::TSharedString& zone) override;
    bool IsFXPlaying(int id) override;
    TS50::TSharedString GetCurrentZone() override;
    void Enable(const TS50::TSharedString& name) override;
    void EnablePortal(const TS50::TSharedString& name) override;
    bool IsDeliveryCheatOn() override;
    // Gives a default point when the level has no player.
    TS50::TVec2 GetPlayerPosition() override;
    TS50::TVec2 GetViewCenter() override;
    bool CenterViewOn(const TS50::TVec2& centre) override;
    // The quest is remembered with the bubble and resumed when the bubble closes, so it must stay
    // alive until then.
    void ShowQuestSpeech(const TS50::TSharedString& npc, const TS50::TSharedString& speaker,
                         const TS50::TSharedString& text, TQuestScript* quest) override;
    void CloseFloatingWindows() override;
    void QueueScript(const TS50::TSharedString& statement) override;
    TRewardScene* GetRewardScene() override;
    bool IsTutorialDone(const TS50::TSharedString& name) override;
    // Returns false when there is no ticker, in which case the quest was not added.
    bool AddToTicker(TQuestScript* quest, bool select) override;
    void RemoveFromTicker(TQuestScript* quest) override;
    void CheckTickerItems() override;

private:
    // Null for an empty or unknown name. The result is meant for use within the call, not for
    // keeping.
    TNPC* FindNPC(const TS50::TSharedString& npc) const;

    // Not owned. Being a reference, it cannot be null or be pointed at another world, so the
    // methods use it without a test.
    TWorld& m_world;
};
