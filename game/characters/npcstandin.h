// Stand-in of the pet's feeding perk, until the pets land.
#pragma once

// What the player's pet multiplies a villager's feeding points by; the stand-in's pet has no such perk.
float GetPetFeedingFactor();
