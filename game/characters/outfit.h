// A look: a gender and one clothing part in each of the twelve outfit slots, and the slot table.
#pragma once

#include "core/base/sharedstring.h"

// The slots in their fixed order; 12 means no slot.
enum
{
    kOutfitSkin,
    kOutfitEyes,
    kOutfitEyebrows,
    kOutfitMouth,
    kOutfitFacialHair,
    kOutfitGlasses,
    kOutfitHat,
    kOutfitBot,
    kOutfitTop,
    kOutfitJacket,
    kOutfitHair,
    kOutfitHeld,
    kOutfitSlots
};

// The one skin the creator offers: every made look wears this model and texture set in its skin slot.
constexpr const char* kSkinModel = "naked";
constexpr const char* kSkinTexture = "generic";

// One worn item; an empty model means the slot is not worn.
struct TClothingPart
{
    TClothingPart() = default;
    explicit TClothingPart(const TS50::TSharedString& itemName) : name(itemName) {}

    TS50::TSharedString name;
    int id = 0;
    TS50::TSharedString model;
    TS50::TSharedString texture;
    int tints[4] = {0, 0, 0, 0};
};

struct TOutfit
{
    int gender = 0;
    TClothingPart parts[kOutfitSlots];
};

// The index of the slot name, 12 when none matches.
int GetOutfitSlotIndex(const TS50::TSharedString& name);
// The index must lie in 0..11.
TS50::TSharedString GetOutfitSlotName(int index);
// Facial hair, glasses, hat, jacket and held: the creator offers an empty choice for them first.
bool IsOptionalSlot(int index);
// An item named slot_model[_more]_texture: hat_cap_big_red gives hat, cap and red; hat alone gives hat three
// times.
void SplitAvatarItemName(const TS50::TSharedString& itemName, TS50::TSharedString& slot,
                         TS50::TSharedString& model, TS50::TSharedString& texture);
