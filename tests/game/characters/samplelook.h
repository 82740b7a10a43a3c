// The look the sample avatar art dresses completely: skin, face, trousers, shirt and the body's hair.
#pragma once

#include "characters/avatarlibrary.h"

namespace characterstest
{
inline TOutfit SampleLook(int gender)
{
    TOutfit out;
    out.gender = gender;
    const char* const sample[kOutfitSlots][2] = {{"naked", "generic"},
                                                 {"generic", "def"},
                                                 {"basic", "def"},
                                                 {"smile", "def"},
                                                 {"", ""},
                                                 {"", ""},
                                                 {"", ""},
                                                 {"pants", "basic"},
                                                 {"shirt", "basic"},
                                                 {"", ""},
                                                 {gender == 1 ? "short" : "long", "def"},
                                                 {"", ""}};
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        out.parts[slot].model = sample[slot][0];
        out.parts[slot].texture = sample[slot][1];
    }
    return out;
}

// Saves the sample look as the current user's avatar, as the avatar creator does for a new player.
inline void SaveSampleAvatar(int gender = 0)
{
    TAvatarLibrary::SaveOutfit("player", SampleLook(gender), false);
}
} // namespace characterstest
