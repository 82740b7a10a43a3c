// The per-user keys the animals are saved under: the stable, the zoo and each animal record.
#pragma once

namespace animalkeys
{
// How many animal records the stable holds, and the index of the animal following the player.
constexpr const char* kStableSize = "stable_size";
constexpr const char* kStableCurrent = "stable_current";
// 1 once the zoo of the current level is open.
constexpr const char* kZooEnabled = "zoo_enabled";
// An animal record's fields (%d the record's id; then the collar slot from 0).
constexpr const char* kSpecies = "animal_%d_species";
constexpr const char* kClimbXp = "animal_%d_climbxp";
constexpr const char* kDigXp = "animal_%d_digxp";
constexpr const char* kHappiness = "animal_%d_happiness";
constexpr const char* kHappinessCounter = "animal_%d_happinesscounter";
constexpr const char* kCharmXp = "animal_%d_happinessxp";
constexpr const char* kIncubation = "animal_%d_incubation";
constexpr const char* kCollar = "animal_%d_collar_%d";
} // namespace animalkeys
