// The player's gender and the clothing pieces the avatar library draws for a name.
#include "economy/clothingpiece.h"

#include "characters/avatarlibrary.h"
#include "characters/player.h"
#include "economy/economy.h"
#include "economy/economylink.h"

using namespace TS50;

// Answers the player's gender and turns a clothing name into a drawable piece. The gender comes
// from the live player and falls back to the saved look, so menus can ask without a world. A
// piece's name is split by the economy, and the avatar library's texture look-up decides whether
// it exists.
int GetPlayerGender()
{
    IEconomyLink* link = GetEconomyLink();
    if (TPlayer* player = link ? link->GetPlayer() : nullptr)
        return player->GetGender();
    TOutfit outfit;
    TAvatarLibrary::LoadOutfit("player", outfit);
    return outfit.gender;
}

bool FindClothingPiece(const TSharedString& name, int gender, int& slot, TClothingPart& part,
                       const TAvatarTexture** texture)
{
    TEconomy* economy = TEconomy::Peek();
    TAvatarLibrary* avatars = TAvatarLibrary::Peek();
    if (!economy || !avatars)
        return false;
    TSharedString slotName, model, textureName;
    economy->GetClothingParts(name, slotName, model, textureName);
    const TAvatarTexture* found = avatars->FindTexture(gender, slotName, model, textureName);
    if (!found)
        return false;
    // The outputs are written from here on, so a failed call leaves the caller's values untouched.
    slot = GetOutfitSlotIndex(slotName);
    part = TClothingPart(name);
    part.model = model;
    part.texture = textureName;
    if (texture)
        *texture = found;
    return true;
}
