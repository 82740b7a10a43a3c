// The sixteen player statistics: a snapshot of the current player's counts and random picks.
#pragma once

#include "common/playercounters.h"
#include "core/base/sharedstring.h"

#include <cstdint>
#include <vector>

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

private:
    int32_t m_values[eStat_Count];
};
