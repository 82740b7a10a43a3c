// The player's inventory: money, the bag of stacks, learned recipes and patterns, bag, stable and seed
// levels, saved per user at each change, with listeners and six Lua globals.
#pragma once

#include "characters/outfit.h"
#include "common/loadingstep.h"
#include "common/usersettings.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <vector>

namespace TS50
{
class TText;
}
struct TRecipe;

// A kind of bag item: a name and a variant (-1 for none, matching every variant; an egg's packed level).
struct TItemAmount
{
    TItemAmount() = default;
    TItemAmount(const TS50::TSharedString& item, int itemVariant) : name(item), variant(itemVariant) {}
    bool Matches(const TItemAmount& other) const
    {
        return name == other.name && (variant == -1 || other.variant == -1 || variant == other.variant);
    }
    TS50::TSharedString name;
    int variant = -1;
};

// One stack of the bag; slots with a count of 0 never exist.
struct TBagSlot
{
    TItemAmount item;
    int count = 0;
};

// One row of "config/inventory.xml".
struct TInventoryLevel
{
    int slots = 0;
    int stackLimit = 0;
};

// Told after every change of the bag, the learned recipes or patterns, or the inventory level.
class IInventoryUpdate
{
public:
    virtual ~IInventoryUpdate() = default;
    virtual void OnInventoryUpdate() = 0;
};

// Told after every change of money or pending money.
class IMoneyUpdate
{
public:
    virtual ~IMoneyUpdate() = default;
    virtual void OnMoneyUpdate() = 0;
};

// The world makes one per level and runs it as a loading step. Listeners and money displays are plain
// pointers: each removes itself before it goes. Only the world's inventory (made with the flag set) binds
// the Lua globals; when it is destroyed they answer nil.
class TInventory : public ILoadingStep
{
public:
    explicit TInventory(bool worldInventory);
    ~TInventory() override;
    TInventory(const TInventory&) = delete;
    TInventory& operator=(const TInventory&) = delete;

    // The most money a player holds (nine digits fit the purse on the screen); sums stop there.
    static constexpr int kMaxMoney = 999999999;
    // Bounds of saved levels and list lengths (seeds, recipes, patterns, pieces of one clothing slot), far
    // above what play reaches, so that a damaged save cannot make the game build millions of things.
    static constexpr int kMaxSavedLevel = 99;
    static constexpr int kMaxSavedList = TUserSettings::kMaxSavedCount;

    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    // Values the game refuses are logged, naming their keys, and read back within bounds or dropped.
    void LoadSaved();

    // Money: money + pending money.
    int GetMoney() const { return m_money + m_pendingMoney; }
    // Clamps at 0 and at kMaxMoney.
    void AddMoney(int amount);
    void SetMoney(int amount);
    void AddPendingMoney(int amount);
    void ClearPendingMoney();
    void AddMoneyDisplay(TS50::TText* window);
    void RemoveMoneyDisplay(TS50::TText* window);
    void AddMoneyListener(IMoneyUpdate* listener);
    void RemoveMoneyListener(IMoneyUpdate* listener);
    void UpdateMoneyDisplays();
    const std::vector<TS50::TText*>& GetMoneyDisplays() const { return m_moneyDisplays; }

    // The bag.
    const std::vector<TBagSlot>& GetItems() const { return m_bag; }
    int GetItemCount(const TItemAmount& item) const;
    // The number added; the pickup effect shows at a position with x of 0 or more.
    int AddItem(const TItemAmount& item, int count, const TS50::TVec2& position);
    void RemoveItem(const TItemAmount& item, int slot, int count, bool notify);
    bool HasRoomFor(const TItemAmount& item, int count) const;
    // Whether taking the first list and then giving the second fits; changes nothing.
    bool CheckItemList(const std::vector<TItemAmount>& take, const std::vector<int>& takeCounts,
                       const std::vector<TItemAmount>& give, const std::vector<int>& giveCounts);
    bool CanCraft(const TRecipe* recipe, bool checkRoom);
    int FindOrAddItemSlot(const TItemAmount& item, bool add);
    int MaxInventorySlots() const;
    int GetStackLimit() const;
    int GetFreeSlots() const { return MaxInventorySlots() - static_cast<int>(m_bag.size()); }
    bool CanUpgradeBag() const { return m_level < static_cast<int>(m_levels.size()) - 1; }
    void UpgradeBag();
    int GetInventoryLevel() const { return m_level; }
    // Developer operations; neither notifies nor saves.
    void ClearBag() { m_bag.clear(); }
    void FillBag();

    // Recipes and patterns.
    bool HasRecipe(const TS50::TSharedString& name) const;
    bool HasPattern(const TS50::TSharedString& name) const;
    const std::vector<TS50::TSharedString>& GetRecipes() const { return m_recipes; }
    const std::vector<TS50::TSharedString>& GetPatterns() const { return m_patterns; }
    void LearnRecipe(const TS50::TSharedString& name, bool announce);
    void LearnPattern(const TS50::TSharedString& name, bool announce);
    bool HasAllRecipes(int type) const;

    // Clothing per avatar slot (0..11); the worn piece is the saved look's part of the slot.
    const std::vector<TClothingPart>& GetClothingList(int slot) const;
    // The new piece's id.
    int AddClothing(int slot, const TClothingPart& piece);
    // The owned piece of the slot equal to this one (name, model, texture and tints; not the id), or null.
    const TClothingPart* FindClothing(int slot, const TClothingPart& piece) const;
    // Takes a piece of that model and texture, an unworn one first; an empty piece when none.
    TClothingPart TakeClothing(int slot, const TS50::TSharedString& model,
                               const TS50::TSharedString& texture);
    void RemoveClothing(int slot, const TClothingPart& piece, int index);
    void TakeOffClothing(int slot);
    bool IsWorn(int slot, const TClothingPart& piece, bool checkId) const;
    int CountClothing(const TS50::TSharedString& name, bool includeWorn) const;
    void SaveClothing();
    // Builds the icon model of every owned piece ahead of time.
    void PreloadClothingIcons() const;

    // Levels.
    void IncreaseStableLevel();
    int GetStableLevel() const { return m_stableLevel; }
    int GetNestCount() const { return m_stableLevel + 1; }
    void AddSeedExperience(int amount);
    int GetSeedLevel() const { return m_seedLevel; }
    int GetSeedExperience() const { return m_seedExperience; }
    TS50::TSharedString GetSeedLevelText() const;
    float GetSeedLevelProgress() const;
    const std::vector<TS50::TSharedString>& GetSeedNames() const { return m_seedNames; }

    // Listeners: duplicates allowed; removal takes out every entry.
    void AddInventoryListener(IInventoryUpdate* listener);
    void RemoveInventoryListener(IInventoryUpdate* listener);
    void NotifyInventoryUpdate();

    void SaveMoneyAndSeeds();
    void SaveBag();
    void SaveRecipes();
    void SavePatterns();

private:
    // The id of a new piece: one past the last, or a free one once the ids have run out.
    int NextClothingId();
    // Builds the pattern's icon model ahead of time, coloured as its icon will be; only with a world.
    static void PreparePatternIcon(const TS50::TSharedString& name);
    void ShowPickupEffect(const TS50::TSharedString& name, const TS50::TVec2& position);
    void LoadLevels();
    void RegisterLuaApi();
    void MoneyChanged();
    // Lua faces of the globals.
    int LuaMaxInventorySlots() { return MaxInventorySlots(); }
    bool LuaHasAllRecipes(int type) { return HasAllRecipes(type); }
    int LuaGetMoney() { return GetMoney(); }
    int LuaNumItemsByName(TS50::TSharedString name) { return GetItemCount(TItemAmount(name, -1)); }
    bool LuaHasRecipe(TS50::TSharedString name) { return HasRecipe(name); }
    bool LuaHasPattern(TS50::TSharedString name) { return HasPattern(name); }

    int m_money = 0;
    int m_pendingMoney = 0;
    std::vector<TS50::TSharedString> m_seedNames;
    std::vector<TS50::TSharedString> m_recipes;
    std::vector<TS50::TText*> m_moneyDisplays;
    std::vector<TBagSlot> m_bag;
    std::vector<IInventoryUpdate*> m_inventoryListeners;
    std::vector<IMoneyUpdate*> m_moneyListeners;
    std::vector<TS50::TSharedString> m_patterns;
    std::vector<TClothingPart> m_clothing[kOutfitSlots];
    int m_level = 0;
    std::vector<TInventoryLevel> m_levels;
    int m_seedLevel = 0;
    int m_seedExperience = 0;
    int m_stableLevel = 0;
    bool m_dryRun = false;
    int m_lastClothingId = 0;
    bool m_worldInventory;
};
