// Stand-in (fake) of the economy's services the shell calls (the economy singleton, item amounts, shop and inventory windows), until the economy lands.
#pragma once

#include "core/base/sharedstring.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <vector>

// A recipe of the economy: its type (0 item or food, 1 clothing, 2 collar, 3 bouquet) and name.
struct TRecipe
{
    int type = 0;
    TS50::TSharedString name;
};

// The economy as a loading step of weight 1 that loads nothing; recipes are only those a test adds.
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

private:
    std::vector<TRecipe> m_recipes;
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

DECLARE_PLAIN_WINDOW(TSeedMenu);
DECLARE_PLAIN_WINDOW(TShopMenu);
DECLARE_PLAIN_WINDOW(TInventoryWindow);
DECLARE_PLAIN_WINDOW(TInventorySlot);
DECLARE_PLAIN_WINDOW(TInventoryTrashWindow);
DECLARE_PLAIN_WINDOW(TIconWindow);
DECLARE_PLAIN_WINDOW(TCraftMenu);
DECLARE_PLAIN_WINDOW(TColorWindow);
