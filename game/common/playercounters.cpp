// The player's saved counters: one per-user integer preference named after each statistic.
#include "common/playercounters.h"

#include "common/usersettings.h"

using namespace TS50;

namespace
{
// Turns a statistic's index into the name of a per-user integer preference and writes that
// preference in the current user's settings. Both writers check the index and the settings first,
// so without either they change nothing. The names must keep the enum's order, since the index
// picks them directly.
const char* const kStatNames[eStat_Count] = {
    "eStat_NumPets",         "eStat_BouquetsLearned", "eStat_RecipesLearned",  "eStat_PatternsLearned",
    "eStat_CollarsLearned",  "eStat_Money",           "eStat_ClothesMade",     "eStat_FoodCooked",
    "eStat_CollarsMade",     "eStat_BouquetsMade",    "eStat_PlantsHarvested", "eStat_FlowersPicked",
    "eStat_TreeFruitPicked", "eStat_LumpsDug",        "eStat_AnimalsCharmed",  "eStat_TasksCompleted",
};

bool IsStat(int index)
{
    return index >= 0 && index < eStat_Count;
}
} // namespace

void SetPlayerStat(int index, int value)
{
    TUserSettings* settings = TUserSettings::Get();
    if (IsStat(index) && settings)
        settings->SetIntPreference(kStatNames[index], value, false);
}

// Reads the counter, adds one and writes it back; an unsaved counter reads as 0, so its first bump
// stores 1.
void IncrementPlayerStat(int index)
{
    TUserSettings* settings = TUserSettings::Get();
    if (IsStat(index) && settings)
        settings->SetIntPreference(kStatNames[index], settings->GetIntPreference(kStatNames[index], 0) + 1,
                                   false);
}

const char* GetPlayerStatName(int index)
{
    return IsStat(index) ? kStatNames[index] : "";
}
