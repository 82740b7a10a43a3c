// What a craft order does to the bag: its ingredients leave when it is ordered, its goods come in when the
// player has finished it, and the ingredients of what was not made come back.
#pragma once

#include "characters/characterlink.h"

class TInventory;
struct TRecipe;

// The ingredients of one unit leave the bag; the bag's listeners hear once, after the last.
void SpendIngredients(TInventory& inventory, const TRecipe& recipe);
// The ingredients of that many units go back into the bag; what does not fit is logged.
void GiveBackIngredients(TInventory& inventory, const TRecipe& recipe, int units);
// The ingredients of that many units of an order never finished go back into the bag, quietly.
void ReturnIngredients(TInventory& inventory, const TRecipe& recipe, int units);
// A finished order of count units for a player of that gender standing at the point: the goods go into the
// bag (none without one) and the crafting counters grow by what was made. An item or collar that does not
// fit gives its ingredients back; so does a clothing piece or bouquet the player's body has no art for,
// which is not made at all.
TCraftResult FinishCraft(TInventory* inventory, const TRecipe& recipe, const int tints[4], int count,
                         int gender, const TS50::TVec2& at);
