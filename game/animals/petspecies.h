// The records "config/pets.xml" holds per species: the species itself, its level rows, and a loot level.
#pragma once

#include "core/base/sharedstring.h"

#include <vector>

// One level row of a species sheet (by charm level unless a caller says otherwise). Times are milliseconds,
// dodge and critical chance whole percents.
struct TPetSpeciesLevel
{
    int agroRange = 0;
    int fightRange = 0;
    int attackInterval = 0;
    int maxHappiness = 0;
    int minPower = 0;
    int maxPower = 0;
    float armor = 0.0f;
    int dodge = 0;
    int critChance = 0;
    float critFactor = 0.0f;
    int happinessDecay = 0;
    int cost = 0;
};

// Stable perks of a species.
enum EPetPerk
{
    kPerkEgg = 0,
    kPerkGem = 1,
    kPerkFlowerSeed = 2,
    kPerkSellScale = 3,
    kPerkMetal = 4,
    kPerkFriendshipScale = 5,
    kPerkNone = 6,
};

// One species sheet. Animal records point to it; the pet library owns it for the whole run.
struct TPetSpecies
{
    TS50::TSharedString name;
    TS50::TSharedString skeleton, skin, texture;
    // Palette indexes from 0; -1 untinted.
    int tints[4] = {-1, -1, -1, -1};
    std::vector<TS50::TSharedString> likes, dislikes;
    int climbMaxXp = 0;
    int digArmload = 0;
    int digMaxXp = 0;
    // Minutes to lose a full happiness meter.
    int happinessDecay = 0;
    float climbSpeed = 0.0f;
    // Radians.
    float climbYaw = 0.0f;
    int digTime = 0;
    int spawnLife = 0;
    int wanderRange = 0;
    // The items the loot words "seed1", "seed2", "gem1" and "gem2" stand for.
    TS50::TSharedString seed1, seed2, gem1, gem2;
    bool fly = false;
    float fruitPickHeight = 0.0f;
    float digOffset = 0.0f;
    bool countsForMedal = true;
    bool despawn = true;
    int perk = kPerkNone;
    std::vector<TPetSpeciesLevel> levels;
};

// One level of the befriend loot table: four parallel lists, one entry per accepted row.
struct TPetLootLevel
{
    std::vector<TS50::TSharedString> names;
    std::vector<int> weights;
    std::vector<int> minCounts;
    std::vector<int> maxCounts;
};
