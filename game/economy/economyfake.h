// Stand-in (fake) of the economy's services the shell calls (the economy singleton, item amounts, the inventory, shop and inventory windows), until the economy lands.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <set>
#include <vector>

namespace TS50
{
class TText;
}

// A recipe of the economy: its type (0 item or food, 1 clothing, 2 collar, 3 bouquet) and name.
struct TRecipe
{
    int type = 0;
    TS50::TSharedString name;
};

// An item of the economy: its name and source kind (0 "Garden" ... 6 "Egg", 7 "Quest").
struct TEconomyItem
{
    TS50::TSharedString name;
    int source = 0;
};

// The economy as a loading step of weight 1 that loads nothing; items and recipes are only those a test adds.
class TEconomy : public ILoadingStep
{
public:
    static TEconomy* Get();
    static TEconomy* Peek();

    int GetWeight() override { return 1; }
    bool Load(int& units) override;

    // The recipe of that type and name, or none; type 4 tries the types 0 to 3 in order.
    const TRecipe* FindRecipe(int type, const TS50::TSharedString& name) const;
    // Test hook of the fake: makes a recipe known.
    void AddRecipe(int type, const TS50::TSharedString& name);
    const TEconomyItem* FindItem(const TS50::TSharedString& name) const;
    // Test hook of the fake: makes an item known.
    void AddItem(const TS50::TSharedString& name, int source);

    // The developer's unlocks: each learns every recipe of its kind into the world's inventory.
    void LearnAllPatterns() { LearnAll(1); }
    void LearnAllBouquets() { LearnAll(3); }
    void LearnAllRecipes() { LearnAll(0); }
    void LearnAllCollars() { LearnAll(2); }
    void GiveAllClothes() { ++m_clothesGiven; }
    int GetClothesGivenCount() const { return m_clothesGiven; }

private:
    void LearnAll(int type);

    std::vector<TRecipe> m_recipes;
    std::vector<TEconomyItem> m_items;
    int m_clothesGiven = 0;
};
// The economy singleton, made on first use.
inline TEconomy* GetEconomy() { return TEconomy::Get(); }
// Deletes the economy singleton and clears it.
void DestroyEconomy();

// An item name with a value; -1 means unspecified.
struct TItemAmount
{
    TItemAmount() = default;
    TItemAmount(const TS50::TSharedString& item, int count) : name(item), value(count) {}
    TItemAmount(const TItemAmount& other) : name(other.name), value(other.value) {}
    TItemAmount& operator=(const TItemAmount& other) = default;
    TS50::TSharedString name;
    int value = -1;
};

// The player's bag, money and what the player has learned. The fake's bag holds a number of items, at most
// its capacity (test hook), and shows the money in its money displays.
class TInventory
{
public:
    // The number actually added; 0, logged, for a name that is neither an item nor an item or collar recipe.
    int AddItem(const TItemAmount& amount, int count, int flag, const TS50::TVec2& position);
    void FillWithApples();
    void ClearItems() { m_items.clear(); }
    void SetMoney(int amount);
    int GetMoney() const { return m_money; }
    void LearnRecipe(const TS50::TSharedString& name, bool announce) { m_recipes.insert(name), (void)announce; }
    void LearnPattern(const TS50::TSharedString& name, bool announce) { m_patterns.insert(name), (void)announce; }
    bool KnowsRecipe(const TS50::TSharedString& name) const { return m_recipes.count(name) != 0; }
    bool KnowsPattern(const TS50::TSharedString& name) const { return m_patterns.count(name) != 0; }
    void AddSeedExperience(int points) { m_seedExperience += points; }
    int GetSeedExperience() const { return m_seedExperience; }
    // Registers a text that shows the money, and fills it at once.
    void AddMoneyDisplay(TS50::TText* text);
    void RemoveMoneyDisplay(TS50::TText* text);
    const std::vector<TS50::TText*>& GetMoneyDisplays() const { return m_moneyDisplays; }

    // The items in the bag, one entry per unit.
    const std::vector<TItemAmount>& GetItems() const { return m_items; }
    void SetCapacity(int capacity) { m_capacity = capacity; }
    int GetCapacity() const { return m_capacity; }

private:
    void ShowMoney();

    std::vector<TItemAmount> m_items;
    int m_capacity = 20;
    int m_money = 0;
    std::set<TS50::TSharedString> m_recipes, m_patterns;
    int m_seedExperience = 0;
    std::vector<TS50::TText*> m_moneyDisplays;
};

// The shop menu; its money display leaves the inventory when it closes.
class TShopMenu : public TPlainWindow<TShopMenu>
{
public:
    static constexpr const char* kClassName = "TShopMenu";
    void DetachMoneyDisplay() { m_detached = true; }
    bool IsMoneyDisplayDetached() const { return m_detached; }

private:
    bool m_detached = false;
};

DECLARE_PLAIN_WINDOW(TSeedMenu);
DECLARE_PLAIN_WINDOW(TInventoryWindow);
DECLARE_PLAIN_WINDOW(TInventorySlot);
DECLARE_PLAIN_WINDOW(TInventoryTrashWindow);
DECLARE_PLAIN_WINDOW(TIconWindow);
DECLARE_PLAIN_WINDOW(TCraftMenu);
DECLARE_PLAIN_WINDOW(TColorWindow);
