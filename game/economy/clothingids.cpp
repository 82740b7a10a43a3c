// Clothing ids for a new look from a short-lived bag of the current user.
#include "economy/clothingids.h"

#include "economy/inventory.h"

namespace
{
// A saved look has at most this many load calls to restore the bag before the save gives up waiting.
constexpr int kMaxInventoryLoadCalls = 10000;
} // namespace

void GiveClothingIds(TOutfit& look)
{
    TInventory inventory(false);
    int units = 0;
    for (int calls = 0; calls < kMaxInventoryLoadCalls && !inventory.Load(units); ++calls)
    {
    }
    for (int slot = 0; slot < kOutfitSlots; ++slot)
        if (look.parts[slot].model.NotEmpty())
            look.parts[slot].id = inventory.AddClothing(slot, look.parts[slot]);
}
