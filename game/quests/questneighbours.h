// The quests' one seam into their neighbours: NPCs, zoo, inventory, economy, effects, view, speech, tutorial.
#pragma once

#include "characters/rewardentry.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <utility>
#include <vector>

namespace TS50
{
class TScript;
}
class TQuestScript;
class TRewardScene;

// Each call answers as an empty level would (no NPC, no animal, an empty bag) unless the world that the
// quests run in overrides it; names that match nothing do nothing.
class TQuestNeighbours
{
public:
    using TItemList = std::vector<std::pair<TS50::TSharedString, int>>;

    virtual ~TQuestNeighbours() = default;

    // NPCs of the level.
    virtual bool HasNPC(const TS50::TSharedString& /*npc*/) { return false; }
    virtual void AddQuestMarker(const TS50::TSharedString& /*npc*/, TQuestScript* /*quest*/) {}
    virtual void RemoveQuestMarker(const TS50::TSharedString& /*npc*/, TQuestScript* /*quest*/) {}
    virtual void SetFacePlayer(const TS50::TSharedString& /*npc*/, bool /*face*/) {}
    // Friendship one such item gives as a gift.
    virtual int GetGiftFriendship(const TS50::TSharedString& /*npc*/, const TS50::TSharedString& /*item*/)
    {
        return 0;
    }
    // False when the NPC is not in the level.
    virtual bool AddFriendship(const TS50::TSharedString& /*npc*/, int /*points*/) { return false; }
    virtual void WearClothing(const TS50::TSharedString& /*npc*/, const TS50::TSharedString& /*item*/,
                              const int* /*tints*/)
    {
    }
    virtual bool IsFriendshipMaxed(const TS50::TSharedString& /*npc*/) { return false; }
    virtual void SetNPCScale(const TS50::TSharedString& /*npc*/, float /*scale*/, float /*time*/) {}
    // Sends the NPC off (its own wandering stops); false without such an NPC, else its start and goal.
    virtual bool WalkNPC(const TS50::TSharedString& /*npc*/, const TS50::TVec2& /*to*/, float /*speed*/,
                         TS50::TVec2& /*home*/, TS50::TVec2& /*goal*/)
    {
        return false;
    }
    virtual void ReturnNPC(const TS50::TSharedString& /*npc*/, const TS50::TVec2& /*home*/, float /*speed*/)
    {
    }
    virtual bool IsNPCWalking(const TS50::TSharedString& /*npc*/) { return false; }
    // Drops the speed override and puts the NPC onto its goal at once.
    virtual void PlaceNPC(const TS50::TSharedString& /*npc*/, const TS50::TVec2& /*goal*/) {}

    // The zoo: animal ids, 0 none.
    virtual int SpawnAnimal(const TS50::TSharedString& /*species*/, const TS50::TVec2& /*at*/) { return 0; }
    virtual void RemoveAnimal(int /*id*/) {}
    virtual bool HasAnimal(int /*id*/) { return false; }
    virtual void WalkAnimal(int /*id*/, const TS50::TVec2& /*to*/) {}
    virtual bool IsAnimalMoving(int /*id*/) { return false; }

    // The inventory (items of any variant).
    virtual int GetItemCount(const TS50::TSharedString& /*item*/) { return 0; }
    virtual int CountClothing(const TS50::TSharedString& /*item*/) { return 0; }
    // A dry run: the bag can give up the take list and then hold the give list.
    virtual bool CheckItemList(const TItemList& /*take*/, const TItemList& /*give*/) { return true; }
    virtual void RemoveItem(const TS50::TSharedString& /*item*/, int /*count*/) {}
    // The number that went into the bag.
    virtual int AddItem(const TS50::TSharedString& /*item*/, int /*count*/) { return 0; }
    virtual void AddMoney(int /*amount*/) {}
    // An owned (not worn) piece leaves the bag; false when there was none.
    virtual bool TakeClothing(const TS50::TSharedString& /*item*/, int* /*tints*/) { return false; }
    // False when the clothing has no texture for the player (then nothing is added).
    virtual bool AddClothing(const TS50::TSharedString& /*item*/, const int* /*tints*/) { return false; }
    virtual bool IsClothing(const TS50::TSharedString& /*item*/) { return false; }
    virtual bool HasRecipe(const TS50::TSharedString& /*name*/) { return false; }
    virtual bool HasPattern(const TS50::TSharedString& /*name*/) { return false; }
    virtual void LearnRecipe(const TS50::TSharedString& /*name*/) {}
    virtual void LearnPattern(const TS50::TSharedString& /*name*/) {}
    virtual void NotifyInventoryUpdate() {}

    // The economy: the recipe's type of any kind, -1 when none.
    virtual int FindRecipeType(const TS50::TSharedString& /*name*/) { return -1; }
    virtual int GetSellPrice(const TS50::TSharedString& /*item*/, int /*count*/) { return 0; }
    virtual bool IsFlowerSeed(const TS50::TSharedString& /*item*/) { return false; }
    virtual int GetDigHappinessCost(int /*level*/) { return 0; }

    // The level's decorations and sounds.
    virtual void RegisterFXFunctions(TS50::TScript& /*script*/) {}
    virtual void SetSuppressSounds(bool /*suppress*/) {}
    virtual void ShowOverlay(int /*id*/, const TS50::TSharedString& /*zone*/) {}
    virtual void HideOverlay(int /*id*/, const TS50::TSharedString& /*zone*/) {}
    virtual void ChangeOverlay(int /*id*/, const TS50::TSharedString& /*image*/,
                               const TS50::TSharedString& /*zone*/)
    {
    }
    virtual void PlayAnimation(int /*id*/, const TS50::TSharedString& /*zone*/) {}
    virtual void StopAnimation(int /*id*/, const TS50::TSharedString& /*zone*/) {}
    virtual bool IsAnimationPlaying(int /*id*/) { return false; }
    virtual void PlayFX(int /*id*/, const TS50::TSharedString& /*zone*/, bool /*remember*/) {}
    virtual void StopFX(int /*id*/, const TS50::TSharedString& /*zone*/) {}
    virtual bool IsFXPlaying(int /*id*/) { return false; }

    // The world.
    virtual TS50::TSharedString GetCurrentZone() { return TS50::TSharedString(); }
    virtual void Enable(const TS50::TSharedString& /*name*/) {}
    virtual void EnablePortal(const TS50::TSharedString& /*name*/) {}
    virtual bool IsDeliveryCheatOn() { return false; }
    virtual TS50::TVec2 GetPlayerPosition() { return TS50::TVec2(); }
    virtual TS50::TVec2 GetViewCenter() { return TS50::TVec2(); }
    // True when the view was held at the world's edge.
    virtual bool CenterViewOn(const TS50::TVec2& /*centre*/) { return true; }
    // Opens the speech bubble; the world calls TQuestScript::ResumeAfterSpeech when it closes.
    virtual void ShowQuestSpeech(const TS50::TSharedString& /*npc*/, const TS50::TSharedString& /*speaker*/,
                                 const TS50::TSharedString& /*text*/, TQuestScript* /*quest*/)
    {
    }
    virtual void CloseFloatingWindows() {}
    virtual void QueueScript(const TS50::TSharedString& /*statement*/) {}
    virtual TRewardScene* GetRewardScene() { return nullptr; }
    virtual bool IsTutorialDone(const TS50::TSharedString& /*name*/) { return false; }

    // The quest ticker; false when the world has none.
    virtual bool AddToTicker(TQuestScript* /*quest*/, bool /*select*/) { return false; }
    virtual void RemoveFromTicker(TQuestScript* /*quest*/) {}
    virtual void CheckTickerItems() {}
};
