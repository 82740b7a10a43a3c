// Stand-in (fake) of the economy's services the shell calls (item amounts, the inventory, shop and inventory windows), until the inventory and its windows land.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "economy/economy.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <set>
#include <vector>

namespace TS50
{
class TText;
}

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
class TInventory : public ILoadingStep
{
public:
    explicit TInventory(int owner = 1) : m_owner(owner) {}
    // The level's loading step: one unit.
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    // Removes up to count of the item (the slot is ignored); answers how many went.
    int RemoveItem(const TItemAmount& item, int slot, int count, bool notify);
    int GetItemCount(const TItemAmount& item) const;
    void ClearPendingMoney() { ++m_pendingReleases; }
    int GetPendingReleases() const { return m_pendingReleases; }
    int GetOwner() const { return m_owner; }
    // The inventory window's cache of icon textures, emptied with the world.
    static void ClearIconCache() {}
    // The number actually added; 0, logged, for a name that is neither an item nor an item or collar recipe.
    int AddItem(const TItemAmount& amount, int count, int flag, const TS50::TVec2& position);
    void FillWithApples();
    void ClearItems() { m_items.clear(); }
    void SetMoney(int amount);
    int GetMoney() const { return m_money; }
    void LearnRecipe(const TS50::TSharedString& name, bool announce) { m_recipes.insert(name), (void)announce; }
    void LearnPattern(const TS50::TSharedString& name, bool announce) { m_patterns.insert(name), (void)announce; }
    bool HasRecipe(const TS50::TSharedString& name) const { return m_recipes.count(name) != 0; }
    bool HasPattern(const TS50::TSharedString& name) const { return m_patterns.count(name) != 0; }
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
    int m_owner;
    int m_pendingReleases = 0;
};

// The shop menu; its money display leaves the inventory when it closes.
class TShopMenu : public TPlainWindow<TShopMenu>
{
public:
    static constexpr const char* kClassName = "TShopMenu";
    static TShopMenu* Cast(TS50::TWindow* window) { return TS50::WindowCast<TShopMenu>(window); }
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
