// The sixteen player statistics: a snapshot of the current player's counts, random picks, and the saved counters.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <vector>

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

// One snapshot of the current player's statistics, taken when it is built and never refreshed.
class TPlayerStats
{
public:
    TPlayerStats();
    // Reads the snapshot from the current user's preferences and the economy's recipes.
    void Load();

    int GetValue(int index) const;
    // The string table's text for the statistic's label.
    TS50::TSharedString GetStatText(int index) const;
    // Appends count distinct indexes drawn with the application's generator: the non-zero statistics first,
    // in random order, then zero ones for the places left.
    void PickRandomStats(int count, std::vector<int>& picks) const;

    // The current user's saved counter, set or bumped by one; neither commits.
    static void SetStat(int index, int value);
    static void IncrementStat(int index);
    // "eStat_NumPets" and so on; empty outside the table.
    static const char* GetStatName(int index);

private:
    int32_t m_values[eStat_Count];
};
