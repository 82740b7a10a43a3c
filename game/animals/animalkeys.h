// The per-user keys an animal record is saved under (%d the record's id; then the collar slot from 0).
#pragma once

namespace animalkeys
{
constexpr const char* kSpecies = "animal_%d_species";
constexpr const char* kClimbXp = "animal_%d_climbxp";
constexpr const char* kDigXp = "animal_%d_digxp";
constexpr const char* kHappiness = "animal_%d_happiness";
constexpr const char* kHappinessCounter = "animal_%d_happinesscounter";
constexpr const char* kCharmXp = "animal_%d_happinessxp";
constexpr const char* kIncubation = "animal_%d_incubation";
constexpr const char* kCollar = "animal_%d_collar_%d";
} // namespace animalkeys
