// The player statistics: the snapshot from the saved preferences and the random picks.
#include "shell/playerstats.h"

#include "animals/animalkeys.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "economy/economykeys.h"
#include "shell/loadingsteps.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Guards the value array and the name lookup against an outside index; eStat_Count itself is
// refused.
bool IsStat(int index)
{
    return index >= 0 && index < eStat_Count;
}

int IntPreference(const char* key)
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetIntPreference(key, 0) : 0;
}

TSharedString StringPreference(const TSharedString& key)
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetStringPreference(key, "") : TSharedString();
}

uint32_t NextRandom()
{
    // Without an app this yields 0, so the picks are no longer random: each pass starts at 0 and
    // tries index 1 first.
    TEngineApp* app = TEngineApp::Get();
    return app ? app->Random() : 0;
}
} // namespace

TPlayerStats::TPlayerStats()
{
    // Load raises the learned counters with ++, so they must be zero beforehand. Running Load
    // again without this fill would count each recipe and pattern twice.
    std::fill(std::begin(m_values), std::end(m_values), 0);
    Load();
}

void TPlayerStats::Load()
{
    m_values[eStat_NumPets] = IntPreference(animalkeys::kStableSize);
    // The inventory's own bound on its lists, so a damaged count cannot hold the loading screen up.
    const auto recipeKey = [](int i) { return FormatString(economykeys::kRecipe, i); };
    const int recipes = TUserSettings::ReadSavedCount(economykeys::kRecipes, recipeKey);
    for (int i = 0; i < recipes; ++i)
    {
        const TSharedString name = StringPreference(FormatString(economykeys::kRecipe, i));
        // The else keeps a name found in both groups from counting twice, and a name in neither is
        // not counted. The two counters together can therefore be lower than the saved count.
        if (HasEconomyRecipe(0, name))
            ++m_values[eStat_RecipesLearned];
        else if (HasEconomyRecipe(2, name))
            ++m_values[eStat_CollarsLearned];
    }
    const auto patternKey = [](int i) { return FormatString(economykeys::kPattern, i); };
    const int patterns = TUserSettings::ReadSavedCount(economykeys::kPatterns, patternKey);
    for (int i = 0; i < patterns; ++i)
    {
        const TSharedString name = StringPreference(FormatString(economykeys::kPattern, i));
        // The saved patterns are split in the same way, here between groups 1 and 3.
        if (HasEconomyRecipe(1, name))
            ++m_values[eStat_PatternsLearned];
        else if (HasEconomyRecipe(3, name))
            ++m_values[eStat_BouquetsLearned];
    }
    m_values[eStat_Money] = IntPreference(economykeys::kMoney);
    // Relies on the order of the enum: every index from eStat_ClothesMade on is overwritten with
    // the preference saved under its stat name. A statistic worked out above must therefore stand
    // before eStat_ClothesMade.
    for (int index = eStat_ClothesMade; index < eStat_Count; ++index)
        m_values[index] = IntPreference(GetPlayerStatName(index));
}

int TPlayerStats::GetValue(int index) const
{
    // An outside index gives 0, which a caller cannot tell from a real count of zero.
    return IsStat(index) ? m_values[index] : 0;
}

TSharedString TPlayerStats::GetStatText(int index) const
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    if (!IsStat(index) || !strings)
        return TSharedString();
    // The name that keys the saved preference is also the key of the displayed text, so renaming a
    // statistic affects both.
    return strings->GetString(GetPlayerStatName(index));
}

void TPlayerStats::PickRandomStats(int count, std::vector<int>& picks) const
{
    // Searches the whole list, including entries the caller passed in, so those are kept and not
    // picked again.
    const auto held = [&picks](int index)
    { return std::find(picks.begin(), picks.end(), index) != picks.end(); };
    // One pass: from a random start, the first index after it (wrapping, the start itself left out) that
    // fits.
    const auto pass = [&](bool nonZeroOnly)
    {
        // With five statistics and a start of 3, the order tried is 4, 0, 1, 2. Index 3 is skipped
        // in this pass, but another pass with a different start can take it.
        const int start = static_cast<int>(NextRandom() % eStat_Count);
        for (int j = (start + 1) % eStat_Count; j != start; j = (j + 1) % eStat_Count)
            if ((!nonZeroOnly || m_values[j] != 0) && !held(j))
            {
                picks.push_back(j);
                return true;
            }
        return false;
    };
    const size_t before = picks.size();
    // Statistics with a value come first. A pass that finds none adds nothing, and its result is
    // ignored because the size of the list tells how many were added.
    for (int i = 0; i < count; ++i)
        pass(true);
    // Only the shortfall is filled with statistics that may be zero: if 3 were asked for and 2
    // found, one more pass runs. That pass can fail too, so callers must go by the size of the
    // list and not by count.
    const int taken = static_cast<int>(picks.size() - before);
    for (int i = taken; i < count; ++i)
        pass(false);
}
