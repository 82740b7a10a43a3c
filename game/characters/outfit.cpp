// The outfit slot table and its helpers.
#include "characters/outfit.h"

using namespace TS50;

namespace
{
// Translates between slot indices and slot names and cuts item names into slot, model and texture;
// a name's position here is its index, so the order must match the enum in outfit.h.
const char* const kSlotNames[kOutfitSlots] = {"skin", "eyes", "eyebrows", "mouth",  "facialhair", "glasses",
                                              "hat",  "bot",  "top",      "jacket", "hair",       "held"};
} // namespace

int GetOutfitSlotIndex(const TSharedString& name)
{
    for (int i = 0; i < kOutfitSlots; ++i)
        if (name == kSlotNames[i])
            return i;
    return kOutfitSlots;
}

TSharedString GetOutfitSlotName(int index)
{
    // An index out of range, including kOutfitSlots for "no slot", gives an empty name.
    return index >= 0 && index < kOutfitSlots ? TSharedString(kSlotNames[index]) : TSharedString();
}

bool IsOptionalSlot(int index)
{
    return index == kOutfitFacialHair || index == kOutfitGlasses || index == kOutfitHat ||
           index == kOutfitJacket || index == kOutfitHeld;
}

void SplitAvatarItemName(const TSharedString& itemName, TSharedString& slot, TSharedString& model,
                         TSharedString& texture)
{
    const int first = itemName.FindChar('_');
    if (first < 0)
    {
        slot = model = texture = itemName;
        return;
    }
    slot = itemName.Substring(0, first);
    const int second = itemName.FindChar('_', TFindFlags(), first + 1);
    model = second < 0 ? itemName.Substring(first + 1) : itemName.Substring(first + 1, second - first - 1);
    // Searching from the end skips extra middle parts. With a single "_" it finds the same one
    // again, so hat_cap gives cap as both model and texture.
    const int last = itemName.FindChar('_', TFindFlags(kFindBackwards));
    texture = itemName.Substring(last + 1);
}
