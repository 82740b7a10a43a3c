// Building a clothing piece's icon model ahead of time, so a window that shows it later does not stall.
#pragma once

#include "characters/outfit.h"

// Builds or finds the cached icon model of the player's gender dressed with the piece and leaves it waiting
// in the icon cache. With shared, the look-up goes by slot, model and texture alone and a new model is filed
// under that key as well as under the tinted one.
void PreloadClothingModel(int slot, const TClothingPart& piece, bool shared);
