// What the player, the villagers and their bubbles ask of the level being played: one narrow seam the level
// hands in.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/texture.h"

#include <memory>

class IClickable;
class IPetCompanion;
class IRewardIcon;
class TCameraSettings;
class TClickMarker;
struct TClothingPart;
class TInventory;
struct TRecipe;
class TNPCManager;
class TNPCTalk;
class TPlayer;
class TRollover;
class TSpeechBubble;
class TStable;
class TTileEngine;
struct TRewardEntry;
namespace TS34
{
class TXmlNode;
}

// What one finished craft order made: how many, the name and kind the script is told (0 clothing, 1 item or
// food, 2 collar, 3 bouquet) and the picture of the result.
struct TCraftResult
{
    int made = 0;
    int kind = 1;
    TS50::TSharedString item;
    TS50::TTexturePtr icon;
};

class ICharacterLink
{
public:
    virtual ~ICharacterLink() = default;

    // The level's configuration.
    virtual float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) = 0;
    virtual const TS34::TXmlNode* GetLayoutSection(const TS50::TSharedString& name) = 0;
    virtual const TS34::TXmlNode* GetTextSettings() = 0;

    // What the level holds; each may be null.
    virtual TPlayer* GetPlayer() = 0;
    virtual TNPCManager* GetNPCManager() = 0;
    virtual TSpeechBubble* GetSpeechBubble() = 0;
    virtual TTileEngine* GetTileEngine() = 0;
    virtual TRollover* GetRollover() = 0;
    virtual TInventory* GetInventory() = 0;
    virtual TStable* GetStable() = 0;
    virtual TCameraSettings* GetCharacterCamera() = 0;
    virtual TCameraSettings* GetPlayerIconCamera() = 0;
    virtual TClickMarker& GetClickMarker() = 0;

    // The view and the hit grid.
    virtual TS50::TVec2 GetScrollPosition() = 0;
    virtual bool IsScreenDimmed() = 0;
    virtual bool CenterViewOn(const TS50::TVec2& point) = 0;
    virtual void AddClickable(IClickable* object, int priority) = 0;
    virtual void RemoveClickable(IClickable* object, bool alsoRollover) = 0;
    virtual bool IsInHitGrid(IClickable* object) = 0;

    // The level's speech bubble.
    virtual void OpenSpeechBubble(const TS50::TSharedString& speaker, const TS50::TSharedString& partner,
                                  const TS50::TSharedString& text) = 0;
    virtual void OpenTalkSpeechBubble(const TS50::TSharedString& speaker, const TS50::TSharedString& partner,
                                      const TS50::TSharedString& text, TNPCTalk* talk) = 0;

    // Whether the tutorial lets the villagers show their hover texts; true without a tutorial.
    virtual bool AreNPCRolloversEnabled() = 0;
    // Shows a friendship reward in the reward scene, unless a quest jump is running.
    virtual void ShowFriendshipReward(const TS50::TSharedString& giver, const TRewardEntry& reward) = 0;
    // The walking speed of the player's pet, which the humans keep pace with; fallback without one.
    virtual float GetPlayerPetSpeed(float fallback) = 0;
    // The factor of the player's pet's friendship perk on a gift's points; 1 without a pet that has it.
    virtual float GetPetFriendshipScale() = 0;

    // The player's bag, for the villagers' rewards and gifts; without a bag each does nothing and counts 0.
    virtual void LearnRecipe(const TS50::TSharedString& name) = 0;
    virtual void LearnPattern(const TS50::TSharedString& name) = 0;
    virtual void AddMoney(int amount) = 0;
    virtual int CountItem(const TS50::TSharedString& item) = 0;
    // Worn pieces count too.
    virtual int CountClothing(const TS50::TSharedString& name) = 0;
    // One piece leaves the bag, from the given bag slot (-1 any).
    virtual void TakeItem(const TS50::TSharedString& item, int source) = 0;
    virtual void TakeClothing(int slot, const TClothingPart& piece, int source) = 0;

    // The new player's start: the pet of that species becomes the stable's first and current animal (false
    // without a stable); the bag's money is set; an item goes into the bag, an egg at its first levels.
    virtual bool AddStartingPet(const TS50::TSharedString& species) = 0;
    virtual void SetStartingMoney(int amount) = 0;
    virtual void AddStartingItem(const TS50::TSharedString& item, int count) = 0;

    // The player's pet, made for the stable's current animal; none without a stable or a current animal.
    virtual std::unique_ptr<IPetCompanion> MakePetCompanion(TStable* stable) = 0;

    // The player's craft orders, of recipes the economy knows: the recipe's type number; one unit's
    // ingredients leave the bag; a finished order's goods come in for a player of that gender at the point;
    // the ingredients of an order never finished go back into the given bag.
    virtual int GetRecipeType(const TRecipe& recipe) = 0;
    virtual void SpendIngredients(const TRecipe& recipe) = 0;
    virtual TCraftResult FinishCraft(const TRecipe& recipe, const int tints[4], int count, int gender,
                                     const TS50::TVec2& at) = 0;
    virtual void ReturnIngredients(TInventory& inventory, const TRecipe& recipe, int units) = 0;

    // A picture for a villager's next friendship reward, its own to keep and redraw.
    virtual std::unique_ptr<IRewardIcon> MakeRewardIcon() = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetCharacterLink(ICharacterLink* link);
// The link of the level being played; null between levels.
ICharacterLink* GetCharacterLink();
