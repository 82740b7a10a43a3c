// Clothing ids for a new look, handed out by the current user's bag.
#pragma once

#include "characters/outfit.h"

// Each worn piece of the look goes into a short-lived bag of the current user, which saves it and answers its
// id.
void GiveClothingIds(TOutfit& look);
