// Stand-in of the pet's feeding perk and of the icon window's reward picture, until the pets and the icon window land.
#pragma once

#include "characters/rewardentry.h"
#include "core/render/texture.h"

// What the player's pet multiplies a villager's feeding points by; the stand-in's pet has no such perk.
float GetPetFeedingFactor();
// The 32 x 32 picture of a friendship reward: the stand-in shows a recipe's item picture and no picture
// for money.
TS50::TTexturePtr RenderRewardIcon(const TRewardEntry& entry);
