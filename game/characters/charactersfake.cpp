// Stand-in (fake) of the avatar reload and the creator's choice of an unchosen look.
#include "characters/charactersfake.h"

using namespace TS50;

namespace
{
// Counts avatar reloads in one shared counter, and gives an outfit without a skin model a fixed
// sample look.
int g_avatarReloads = 0;
} // namespace

void ReloadAvatar() { ++g_avatarReloads; }
int GetAvatarReloadCount() { return g_avatarReloads; }

void FillUnchosenLook(TOutfit& outfit)
{
    // The skin alone decides: with a skin model the outfit is left untouched, without one every
    // slot is overwritten, even a worn one.
    if (!outfit.parts[kOutfitSkin].model.IsEmpty())
        return;
    const bool male = outfit.gender == 1;
    const char* const sample[kOutfitSlots][2] = {
        {"naked", "generic"}, {"generic", "def"}, {"basic", "def"}, {"smile", "def"}, {"", ""}, {"", ""},
        {"", ""}, {"pants", "basic"}, {"shirt", "basic"}, {"", ""}, {male ? "short" : "long", "def"}, {"", ""}};
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        // Tints keep their values.
        outfit.parts[slot].model = sample[slot][0];
        outfit.parts[slot].texture = sample[slot][1];
    }
}
