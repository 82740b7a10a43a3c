// Fake of the economy's services the shell calls (the economy singleton, item amounts, shop and inventory windows), until the economy lands.
#pragma once

#include "core/base/sharedstring.h"
#include "shell/plainwindow.h"

class TEconomy
{
public:
    static TEconomy* Get();
    static TEconomy* Peek();
};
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
