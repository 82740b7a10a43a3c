// Stand-in of the pet's feeding perk, until the pets land.
#include "characters/npcstandin.h"

float GetPetFeedingFactor() { return 1.0f; }
