// The pet library's rules: levels, happiness bands, times, perks, food texts, befriend loot and the
// developer operations.
#include "animals/petlibrary.h"

#include "animals/animallink.h"
#include "animals/egglevel.h"
#include "common/gameutils.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "economy/loot.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Answers rule questions about pets from tables held by one shared library: levels, happiness
// bands, times, perks, food and descriptions. Many rules turn a level or a happiness fraction into
// an index and read a list through ClampedEntry, so an index past the end gets the last row.
// Chances and ranges are drawn from the application's random source. For loot, RollLoot picks one
// weighted row of a level's table and FillInLootList turns it into TLoot objects, replacing seed
// and gem names with the species' own.
std::unique_ptr<TPetLibrary> g_library;

// Without an application the word is 0, so DrawBetween then answers its low bound.
uint32_t RandomWord()
{
    IApplication* app = GetApplication();
    return app ? app->Random() : 0u;
}

// low + random mod (high - low + 1) when high > low, else low.
int DrawBetween(int low, int high)
{
    if (high <= low)
        return low;
    // Both ends are included: for 2 to 5 the word is taken modulo 4, giving 2, 3, 4 or 5.
    return low + static_cast<int>(RandomWord() % static_cast<uint32_t>(high - low + 1));
}

TSharedString Text(const TSharedString& label)
{
    IApplication* app = GetApplication();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    // Without a string table the label itself is returned, so texts built from it still hold
    // something.
    return strings ? strings->GetString(label) : label;
}

// The list must not be empty, since std::clamp would then get an upper bound of -1; the callers
// test for that first. With four entries, index 9 reads entry 3 and index -2 reads entry 0.
template <typename T> const T& ClampedEntry(const std::vector<T>& list, int index)
{
    return list[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size()) - 1))];
}
} // namespace

TPetLibrary* TPetLibrary::GetInstance()
{
    if (!g_library)
        g_library = std::make_unique<TPetLibrary>();
    return g_library.get();
}

// Unlike GetInstance this does not create the library, so it answers null before the first use and
// after DestroyInstance.
TPetLibrary* TPetLibrary::Peek()
{
    return g_library.get();
}

// Pointers obtained from GetInstance dangle after this, and the next GetInstance call builds a new
// library.
void TPetLibrary::DestroyInstance()
{
    g_library.reset();
}

const TPetSpecies* TPetLibrary::FindSpecies(const TSharedString& name) const
{
    const auto found = m_species.find(name);
    return found == m_species.end() ? nullptr : found->second.get();
}

TSharedString TPetLibrary::GetFirstSpeciesName() const
{
    return m_species.empty() ? TSharedString() : m_species.begin()->first;
}

int TPetLibrary::CountSpecies(bool onlyMedal) const
{
    int count = 0;
    for (const auto& entry : m_species)
        if (!onlyMedal || entry.second->countsForMedal)
            ++count;
    return count;
}

// Adds to the map without clearing it; entries of the same name are overwritten. The copied
// pointers do not keep the species alive.
void TPetLibrary::CopySpecies(std::map<TSharedString, const TPetSpecies*>& out) const
{
    for (const auto& entry : m_species)
        out[entry.first] = entry.second.get();
}

// Counts the thresholds reached, which must ascend because the loop stops at the first one above
// xp. With 10, 30 and 60, an xp of 9 is level 0, 30 is level 2, and 60 or more is level 3.
int TPetLibrary::GetLevel(int kind, int xp) const
{
    if (kind < 0 || kind > 2)
        return 0;
    int level = 0;
    for (int threshold : m_thresholds[kind])
    {
        if (xp < threshold)
            break;
        ++level;
    }
    return level;
}

// The experience at which a level begins, the reverse of GetLevel. With thresholds 10, 30 and 60,
// level 2 gives 30 and levels past 3 stay at 60. Level 0 gives 0, as does a list with fewer than
// two thresholds.
int TPetLibrary::GetLevelThreshold(int kind, int level) const
{
    if (kind < 0 || kind > 2)
        return 0;
    const std::vector<int>& list = m_thresholds[kind];
    const int count = static_cast<int>(list.size());
    if (count < 2 || level < 1)
        return 0;
    return list[static_cast<size_t>(std::min(level, count) - 1)];
}

// The experience between a level's start and the next one. With thresholds 10, 30 and 60, level 0
// spans 10, level 1 spans 20 and level 2 spans 30; from the top level on, the last gap of 30 is
// repeated.
int TPetLibrary::GetLevelSpan(int kind, int level) const
{
    if (kind < 0 || kind > 2)
        return 0;
    const std::vector<int>& list = m_thresholds[kind];
    const int count = static_cast<int>(list.size());
    if (count == 0)
        return 0;
    if (count == 1 || level <= 0)
        return list[0];
    if (level < count)
        return list[size_t(level)] - list[size_t(level - 1)];
    return list[size_t(count - 1)] - list[size_t(count - 2)];
}

int TPetLibrary::GetDigStrength(int level) const
{
    return m_digStrengths.empty() ? 0 : ClampedEntry(m_digStrengths, level);
}

int TPetLibrary::GetClimbHeight(int level) const
{
    return m_climbHeights.empty() ? 0 : ClampedEntry(m_climbHeights, level);
}

// Finds the lowest level whose strength suffices, provided the strengths ascend. A strength beyond
// the table gives the last level, and an empty table gives -1.
int TPetLibrary::GetDigLevelForStrength(int strength) const
{
    for (size_t i = 0; i < m_digStrengths.size(); ++i)
        if (m_digStrengths[i] >= strength)
            return static_cast<int>(i);
    return static_cast<int>(m_digStrengths.size()) - 1;
}

int TPetLibrary::GetClimbLevelForHeight(int height) const
{
    for (size_t i = 0; i < m_climbHeights.size(); ++i)
        if (m_climbHeights[i] >= height)
            return static_cast<int>(i);
    return static_cast<int>(m_climbHeights.size()) - 1;
}

int TPetLibrary::GetIncubationTime(int charmLevel) const
{
    if (charmLevel < 0 || m_incubationTimes.empty())
        return 0;
    return ClampedEntry(m_incubationTimes, charmLevel);
}

// The happiness scale is applied before truncating, so a reward of 25 at scale 0.5 pays 12. A
// negative level pays nothing instead of being clamped to the first row.
int TPetLibrary::GetReward(const std::vector<int>& list, int level, float happiness) const
{
    if (level < 0 || list.empty())
        return 0;
    return static_cast<int>(static_cast<float>(ClampedEntry(list, level)) * GetUnhappyXpScale(happiness));
}

int TPetLibrary::GetCharmXpReward(int level, float happiness) const
{
    return GetReward(m_charmRewards, level, happiness);
}

int TPetLibrary::GetDigXpReward(int level, float happiness) const
{
    return GetReward(m_digRewards, level, happiness);
}

int TPetLibrary::GetClimbXpReward(int level, float happiness) const
{
    return GetReward(m_climbRewards, level, happiness);
}

int TPetLibrary::GetCollarSlots(int charmLevel) const
{
    int slots = 0;
    for (int opensAt : m_collarLevels)
    {
        // The table counts levels from one, while charmLevel counts from zero. With slots opening
        // at 1, 5 and 10, charmLevel 4 has two open and charmLevel 3 has one. The entries must
        // ascend, as the loop stops at the first closed slot.
        if (charmLevel < opensAt - 1)
            break;
        ++slots;
    }
    return slots;
}

int TPetLibrary::GetHappinessBand(float fraction) const
{
    for (size_t i = 0; i < m_unhappyPercent.size(); ++i)
        if (m_unhappyPercent[i] <= fraction)
            return static_cast<int>(i);
    return static_cast<int>(m_unhappyPercent.size());
}

// The caller picks the answer for an empty list so that it has no effect: 1.0 for a scale, 0.0 for
// a chance.
float TPetLibrary::BandEntry(const std::vector<float>& list, int band, float empty)
{
    return list.empty() ? empty : ClampedEntry(list, band);
}

float TPetLibrary::GetUnhappyXpScale(float fraction) const
{
    return BandEntry(m_unhappyXpScale, GetHappinessBand(fraction), 1.0f);
}

float TPetLibrary::GetMissChance(float fraction) const
{
    return BandEntry(m_missChance, GetHappinessBand(fraction), 0.0f);
}

float TPetLibrary::GetDigNothingChance(float fraction) const
{
    return BandEntry(m_digNothingChance, GetHappinessBand(fraction), 0.0f);
}

float TPetLibrary::GetFruitDropChance(float fraction) const
{
    return BandEntry(m_fruitDropChance, GetHappinessBand(fraction), 0.0f);
}

int TPetLibrary::GetTiredTime(float fraction) const
{
    if (m_minTiredTime.empty() || m_maxTiredTime.empty())
        return 0;
    const int band = GetHappinessBand(fraction);
    // Both bounds come from the same band. The draw is made in whole seconds before converting, so
    // a range of 3 to 5 gives 3000, 4000 or 5000 ms.
    return DrawBetween(ClampedEntry(m_minTiredTime, band), ClampedEntry(m_maxTiredTime, band)) * 1000;
}

int TPetLibrary::GetTiredIdleTime(float fraction) const
{
    return m_tiredIdleTime.empty() ? 0 : ClampedEntry(m_tiredIdleTime, GetHappinessBand(fraction)) * 1000;
}

int TPetLibrary::ApplyDigNothingChance(float fraction, int count) const
{
    if (count <= 0)
        return 0;
    // The draw runs from 0 to 99 and the comparison is strict: a chance of 0.25 empties the find
    // for draws 0 to 24, a chance of 0 does so for none and a chance of 1 for all of them.
    const int r = static_cast<int>(RandomWord() % 100u);
    return GetDigNothingChance(fraction) * 100.0f > static_cast<float>(r) ? 0 : count;
}

int TPetLibrary::GetMaxHappiness(bool wild, const TPetSpecies* species, int level) const
{
    if (!species || species->levels.empty())
        return 0;
    const int maximum = ClampedEntry(species->levels, level).maxHappiness;
    return wild ? static_cast<int>(static_cast<float>(maximum) * m_wildHappinessMultiplier) : maximum;
}

int TPetLibrary::GetHappinessDecayTime(bool wild, const TPetSpecies* species, int level) const
{
    const int maximum = GetMaxHappiness(wild, species, level);
    if (!species || maximum <= 0)
        return 0;
    // Milliseconds until one point of happiness is lost, with the decay given in minutes for the
    // full amount. A decay of 30 over a maximum of 100 loses a point every 18000 ms. A wild
    // animal's scaled maximum changes this interval too.
    return species->happinessDecay * 60 * 1000 / maximum;
}

float TPetLibrary::GetClimbTime(int climbLevel, int height, float base) const
{
    // Surplus is counted in levels above the one the height needs. A level 5 pet on a height
    // needing level 2 reads entry 3, and an entry of 0.5 halves the base time. A pet below the
    // needed level gets the base time unchanged.
    const int surplus = climbLevel - GetClimbLevelForHeight(height);
    if (surplus < 0 || m_climbSpeedPercents.empty())
        return base;
    return base * ClampedEntry(m_climbSpeedPercents, surplus);
}

int TPetLibrary::GetDigTime(int digLevel, int strength, int base) const
{
    // Here the surplus is a difference in strength, not in levels as for climbing, so the percent
    // table is indexed by strength points.
    const int surplus = GetDigStrength(digLevel) - strength;
    if (surplus < 0 || m_digTimePercents.empty())
        return base;
    return static_cast<int>(ClampedEntry(m_digTimePercents, surplus) * static_cast<float>(base));
}

// Interpolates between the perk's two values by charm level: from 1.0 to 2.0, level 5 of 10 gives
// 1.5. The level is not clamped, so one above maxLevel goes past the second value. An incomplete
// perk gives the neutral 1.0, an invalid one 0.
float TPetLibrary::GetPerkValue(int perk, int level, int maxLevel) const
{
    if (perk < 0 || perk >= kPerkNone)
        return 0.0f;
    const std::vector<float>& list = m_perks[perk];
    if (list.size() < 2)
        return 1.0f;
    if (maxLevel <= 1)
        return list[1];
    return list[0] + (list[1] - list[0]) * static_cast<float>(level) / static_cast<float>(maxLevel);
}

float TPetLibrary::GetEggFactor(int kind, bool high) const
{
    if (kind < 0 || kind > 2)
        return 0.0f;
    return high ? m_eggMax[kind] : m_eggMin[kind];
}

int TPetLibrary::GetFoodValue(const TPetSpecies* species, const TSharedString& item, int* reaction) const
{
    // Stands in for the tastes when there is no species, so the food is still valued, without
    // likes or dislikes.
    static const std::vector<TSharedString> kNone;
    int answer = 0;
    const int value = GetEconomy()->GetHappinessReward(item, species ? species->likes : kNone,
                                                       species ? species->dislikes : kNone, m_likesMultiplier,
                                                       m_dislikesMultiplier, answer);
    if (reaction)
        *reaction = answer;
    return value;
}

namespace
{
TSharedString JoinTexts(const std::vector<TSharedString>& names)
{
    TSharedString text;
    for (const TSharedString& name : names)
    {
        if (text.NotEmpty())
            text = text + Text("likes_separator");
        text = text + Text(name);
    }
    return text;
}

// The index of the first entry at or above the value, or the last index when none is.
int RatingIndex(const std::vector<int>& levels, int value)
{
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] >= value)
            return static_cast<int>(i);
    return static_cast<int>(levels.size()) - 1;
}
} // namespace

TSharedString TPetLibrary::GetLikesText(const TPetSpecies* species) const
{
    return species ? JoinTexts(species->likes) : TSharedString();
}

TSharedString TPetLibrary::GetDislikesText(const TPetSpecies* species) const
{
    return species ? JoinTexts(species->dislikes) : TSharedString();
}

TSharedString TPetLibrary::DescribeSpecies(const TPetSpecies* species) const
{
    if (!species)
        return TSharedString();
    const float climb = species->climbSpeed;
    const TSharedString climbText = Text(climb >= static_cast<float>(m_climbFast)  ? "pet_climb_high"
                                         : climb >= static_cast<float>(m_climbMed) ? "pet_climb_med"
                                                                                   : "pet_climb_low");
    // The order is reversed against climbing: a longer dig time means a worse digger. The limits
    // are in seconds and the species' time in milliseconds.
    const TSharedString digText = Text(species->digTime >= m_digSlow * 1000  ? "pet_dig_low"
                                       : species->digTime >= m_digMed * 1000 ? "pet_dig_med"
                                                                             : "pet_dig_high");
    TSharedString energyText, charmText;
    if (!species->levels.empty())
    {
        // Species are rated at the same row, index 15, or at their last row if they have fewer,
        // which keeps the descriptions comparable.
        const TPetSpeciesLevel& row = ClampedEntry(species->levels, 15);
        energyText = Text(FormatString("pet_energy_%d", RatingIndex(m_energyLevels, row.maxHappiness)));
        const int charm = static_cast<int>(static_cast<float>(row.minPower) * row.critFactor);
        charmText = Text(FormatString("pet_charm_%d", RatingIndex(m_charmLevels, charm)));
    }
    IApplication* app = GetApplication();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    if (!strings)
        return TSharedString();
    return strings->GetString("petbulletlist", climbText, digText, energyText, charmText, TSharedString());
}

const TPetLootLevel* TPetLibrary::GetLootLevel(int level) const
{
    if (m_loot.empty())
        return nullptr;
    // Points into the library's own table, so it must not be kept beyond the library's life.
    return &ClampedEntry(m_loot, level);
}

// Appends to the list without clearing it. The names, weights and counts of a loot level are
// parallel lists and must be equally long, as they are read with one index.
void TPetLibrary::RollLoot(std::vector<TLoot*>& list, int lootLevel, int petDig, int petClimb, int petCharm,
                           int maxCharm, int perk, const TVec2& position, const TPetSpecies* species,
                           const TInventory* inventory) const
{
    const TPetLootLevel* level = GetLootLevel(lootLevel);
    if (!level || level->names.empty())
        return;
    const TEconomy* economy = GetEconomy();
    IAnimalLink* link = GetAnimalLink();
    std::vector<int> weights;
    std::vector<size_t> entries;
    for (size_t i = 0; i < level->names.size(); ++i)
    {
        const TSharedString& name = level->names[i];
        int weight = level->weights[i];
        const bool seed = name == "seed1" || name == "seed2";
        const bool gem = name == "gem1" || name == "gem2";
        // A matching perk scales the weight of its own kind of loot, so a weight of 10 at a perk
        // value of 1.5 becomes 15. This shifts the odds and leaves the counts alone.
        if ((seed && perk == kPerkFlowerSeed) || (gem && perk == kPerkGem) ||
            (name == "egg" && perk == kPerkEgg))
            weight = static_cast<int>(static_cast<float>(weight) * GetPerkValue(perk, petCharm, maxCharm));
        if (level->maxCounts[i] <= 0)
            continue;
        if (const TRecipe* recipe = economy->FindRecipe(kRecipeAny, name))
        {
            // Indexed by the recipe's type, so the order of these switches must match the values
            // of the type enum. Without a link no recipe or pattern can drop.
            static const char* const kSwitches[] = {"droprecipes", "droppatterns", "dropcollarpatterns",
                                                    "dropbouquetpattnerns"};
            if (!link || !link->IsEnabled(kSwitches[recipe->type]))
                continue;
            const bool learnedAsRecipe = recipe->type == kRecipeItem || recipe->type == kRecipeCollar;
            // Something already learned is left out before the draw, so it takes no share of the
            // odds. Without an inventory this test is skipped.
            if (inventory && (learnedAsRecipe ? inventory->HasRecipe(name) : inventory->HasPattern(name)))
                continue;
        }
        weights.push_back(weight);
        // Keeps the table row next to its weight. If rows 0 and 2 remain, a pick of 1 means row 2.
        entries.push_back(i);
    }
    if (entries.empty())
        return;
    const int picked = PickWeightedIndex(weights);
    if (picked < 0 || static_cast<size_t>(picked) >= entries.size())
        return;
    const size_t entry = entries[static_cast<size_t>(picked)];
    const int count = DrawBetween(level->minCounts[entry], level->maxCounts[entry]);
    FillInLootList(list, count, level->names[entry], lootLevel, petDig, petClimb, petCharm, position,
                   species);
}

// Creates up to count pieces with new and appends them as raw pointers, so whoever holds the list
// must take ownership of them.
void TPetLibrary::FillInLootList(std::vector<TLoot*>& list, int count, const TSharedString& name,
                                 int baseLevel, int dig, int climb, int charm, const TVec2& position,
                                 const TPetSpecies* species) const
{
    TSharedString item = name;
    if (species)
    {
        if (name == "seed1")
            item = species->seed1;
        else if (name == "seed2")
            item = species->seed2;
        else if (name == "gem1")
            item = species->gem1;
        else if (name == "gem2")
            item = species->gem2;
    }
    // A species that leaves this seed or gem blank yields nothing. With no species at all, the
    // generic name is kept as the item.
    if (item.IsEmpty())
        return;
    const TEconomy* economy = GetEconomy();
    IAnimalLink* link = GetAnimalLink();
    const TInventory* inventory = link ? link->GetInventory() : nullptr;
    for (int i = 0; i < count; ++i)
    {
        // Spreads the pieces out 30 units apart: from y 100 they lie at 100, 70 and 40.
        const TVec2 at(position.x, position.y - 30.0f * static_cast<float>(i));
        // Stays -1 when nothing may drop, which the check at the end of the loop skips.
        int kind = -1;
        int eggLevel = 0;
        TSharedString lootName = item;
        if (item == "egg")
        {
            struct TSkill
            {
                int kind, highest, level;
                const char* logLine;
            };
            const TSkill skills[] = {
                {kSkillDig, GetMaxDigLevel(), dig, "FillInLootList: Dig: %d, %d %d %d"},
                {kSkillClimb, GetMaxClimbLevel(), climb, "FillInLootList: Climb: %d, %d %d %d"},
                {kSkillCharm, GetMaxHappinessLevel(), charm, "FillInLootList: Happiness: %d, %d %d %d"}};
            int rolled[3] = {0, 0, 0};
            for (const TSkill& skill : skills)
            {
                // The roll starts from the better of the base level and the pet's own skill,
                // capped at the highest level. With base 4, skill 10 and highest 20, p is 10, and
                // factors 0.5 and 1.5 give a range of 5 to 15. Eggs in one batch are rolled
                // separately.
                const int p = std::min(skill.highest, std::max(baseLevel, skill.level));
                int lo = static_cast<int>(static_cast<float>(p) * m_eggMin[skill.kind]);
                const int hi =
                    std::min(skill.highest, static_cast<int>(static_cast<float>(p) * m_eggMax[skill.kind]));
                lo = DrawBetween(lo, hi);
                // Only the upper bound was capped, so a low factor above 1 can still exceed the
                // limit. With highest 20 and p 20, a factor of 1.25 makes lo 25, DrawBetween
                // returns it as it is, and it is cut to 20 here.
                if (lo > skill.highest)
                {
                    LogMessage(skill.logLine, lo, hi, baseLevel, skill.level);
                    lo = skill.highest;
                }
                rolled[skill.kind] = lo;
            }
            // The arguments go climb, dig, charm, which differs from the order of the skill table
            // above.
            eggLevel = AnimalLevelToEggLevel(rolled[kSkillClimb], rolled[kSkillDig], rolled[kSkillCharm]);
            kind = TLoot::kEgg;
            // An egg is named after its species, so without one the name is empty and no egg is
            // made.
            lootName = species ? species->name : TSharedString();
        }
        else if (const TRecipe* recipe = economy->FindRecipe(kRecipeAny, item))
        {
            const bool learnedAsRecipe = recipe->type == kRecipeItem || recipe->type == kRecipeCollar;
            const bool known =
                inventory && (learnedAsRecipe ? inventory->HasRecipe(item) : inventory->HasPattern(item));
            // Checked again here against the link's inventory, as this method takes any name, not
            // just one filtered by RollLoot.
            if (!known)
                kind = learnedAsRecipe ? TLoot::kRecipe : TLoot::kPattern;
        }
        else
            kind = TLoot::kItem;
        if (kind < 0 || lootName.IsEmpty())
            continue;
        list.push_back(new TLoot(link ? link->NextLootId() : 0, kind, lootName, at, false, eggLevel));
    }
}
