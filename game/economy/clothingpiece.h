// The player's gender and the clothing pieces the avatar library draws for a name: for the menus that show
// them.
#pragma once

#include "core/base/sharedstring.h"

struct TAvatarTexture;
struct TClothingPart;

// The player's gender code: the world's player, else the saved look of "player".
int GetPlayerGender();
// A clothing or bouquet name as a piece the avatar library can draw for the gender: the outfit slot, and the
// part named so with its model and texture (tints 0). False when the library has no texture for it.
bool FindClothingPiece(const TS50::TSharedString& name, int gender, int& slot, TClothingPart& part,
                       const TAvatarTexture** texture = nullptr);
