// A small "config/pets.xml" for tests: four levels of each skill, three happiness bands, collar slots at
// charm levels 1 and 3, and the species "cat" (and any others named) with four level rows.
#pragma once

#include "support/workbook.h"

#include <string>
#include <vector>

namespace pettest
{
namespace ts = TS50::testsupport;

// Thresholds 100, 300, 600 for every skill; dig strengths and climb heights 1, 2, 3; rewards per level
// 10/20/30 charm, 20/40/60 dig, 30/60/90 climb; incubation 60, 90, 120 seconds.
inline ts::TSheetRows LevelRows()
{
    return {{"Level", "Charm XP", "Dig XP", "Dig Strength", "Climb XP", "Climb Height", "Charm Reward",
             "Dig Reward", "Climb Reward", "Incubation"},
            {"1", "100", "100", "1", "100", "1", "10", "20", "30", "60"},
            {"2", "300", "300", "2", "300", "2", "20", "40", "60", "90"},
            {"3", "600", "600", "3", "600", "3", "30", "60", "90", "120"}};
}

// "MaxHap" 40, 60, 80, 100 by charm level; the meter drains in 40 minutes at level 1.
inline ts::TSheetRows SpeciesRows(const std::string& skeleton, const ts::TSheetRows& extra = {})
{
    ts::TSheetRows rows = {{"Key", "Value", "", "Lvl", "MaxHap", "MinPwr", "Crit X"},
                           {"skeleton", skeleton, "", "1", "40", "2", "1.5"},
                           {"skin", "plain", "", "2", "60", "3", "1.5"},
                           {"texture", "coat", "", "3", "80", "4", "1.5"},
                           {"happiness-decay", "40", "", "4", "100", "5", "1.5"}};
    rows.insert(rows.end(), extra.begin(), extra.end());
    return rows;
}

inline ts::TSheetRows GlobalRows(const ts::TSheetRows& extra = {})
{
    ts::TSheetRows rows = {{"Key", "Value"},           {"speed", "2"},
                           {"maxhappinesslevel", "4"}, {"maxdiglevel", "4"},
                           {"maxclimblevel", "4"},     {"unhappypercent", "75,50,25"},
                           {"collarlevels", "1,3"},    {"wildhappinessmultiplier", "0.5"}};
    rows.insert(rows.end(), extra.begin(), extra.end());
    return rows;
}

// The workbook with extra globals rows, the befriend loot rows and the species sheets (name, rows).
inline std::string PetsWorkbook(const ts::TSheetRows& extraGlobals = {}, const ts::TSheetRows& loot = {},
                                const std::vector<ts::TSheet>& species = {{"cat", SpeciesRows("cat")}})
{
    std::vector<ts::TSheet> sheets = {{"globals", GlobalRows(extraGlobals)}, {"levels", LevelRows()}};
    if (!loot.empty())
    {
        ts::TSheetRows rows = {{"Level", "Item", "Weight", "Min", "Max"}};
        rows.insert(rows.end(), loot.begin(), loot.end());
        sheets.push_back({"loot", rows});
    }
    sheets.insert(sheets.end(), species.begin(), species.end());
    return ts::WorkbookXml(sheets);
}
} // namespace pettest
