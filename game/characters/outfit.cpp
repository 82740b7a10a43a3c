// The outfit slot table.
#include "characters/outfit.h"

using namespace TS50;

namespace
{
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
    return index >= 0 && index < kOutfitSlots ? TSharedString(kSlotNames[index]) : TSharedString();
}
