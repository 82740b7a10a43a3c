// The throw that sends an animal's loot flying away from it: distance, turn and speed drawn from
// config/global.xml.
#pragma once

#include "core/base/vector.h"

class TLoot;

// min, plus a whole random number of steps below max - min + 1 when max is greater.
float RandomBetween(float min, float max);

// Throws the loot from the point along dir (a unit vector) and hands it to the world, which owns it from
// then on. The settings are the config/global.xml floats prefix + "mindist", "maxdist", "yaw" (degrees),
// "minspeed", "maxspeed", "arc" and "scale"; a yaw below 1 throws straight along dir.
void ThrowAnimalLoot(TLoot* loot, const TS50::TVec2& from, TS50::TVec2 dir, const char* prefix);
