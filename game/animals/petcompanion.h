// The player's pet handed to the player as his companion.
#pragma once

#include "characters/petcompanion.h"

class TStable;

// A companion holding a pet made for the stable's current animal; none without a stable or a current
// animal.
std::unique_ptr<IPetCompanion> MakePetCompanion(TStable* stable);
