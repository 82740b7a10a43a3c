// The player's saved counters of what they did (lumps dug, fruit picked, ...), kept per user by statistic.
#pragma once

// The statistics by index; each name is also its string-table label and, for the saved counters (6 to 15),
// its per-user integer preference.
enum TPlayerStat
{
    eStat_NumPets,
    eStat_BouquetsLearned,
    eStat_RecipesLearned,
    eStat_PatternsLearned,
    eStat_CollarsLearned,
    eStat_Money,
    eStat_ClothesMade,
    eStat_FoodCooked,
    eStat_CollarsMade,
    eStat_BouquetsMade,
    eStat_PlantsHarvested,
    eStat_FlowersPicked,
    eStat_TreeFruitPicked,
    eStat_LumpsDug,
    eStat_AnimalsCharmed,
    eStat_TasksCompleted,
    eStat_Count,
};

// "eStat_NumPets" and so on; empty outside the table.
const char* GetPlayerStatName(int index);
// The current user's saved counter, set or bumped by one; neither commits.
void SetPlayerStat(int index, int value);
void IncrementPlayerStat(int index);
