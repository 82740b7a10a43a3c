// An egg's inherited skill levels packed into one number: climb in bits 0-7, dig in 8-15, happiness in 16-23.
#pragma once

// Each level is clamped to the pet library's highest level index first (and the clamp is logged).
int AnimalLevelToEggLevel(int climb, int dig, int happiness);
// Reads only the low three bytes and clamps each level again.
void EggLevelToAnimalLevel(int eggLevel, int& climb, int& dig, int& happiness);
