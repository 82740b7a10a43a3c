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
    // A look made again (its save was lost) wears the pieces the bag already holds rather than a second
    // copy of each.
    for (int slot = 0; slot < kOutfitSlots; ++slot)
        if (look.parts[slot].model.NotEmpty())
        {
            const TClothingPart* owned = inventory.FindClothing(slot, look.parts[slot]);
            look.parts[slot].id = owned ? owned->id : inventory.AddClothing(slot, look.parts[slot]);
        }
}
