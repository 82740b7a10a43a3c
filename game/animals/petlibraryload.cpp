// Reading the pet workbook: globals, level tables, befriend loot, species sheets and the developer checks.
#include "animals/petlibrary.h"

#include "common/spreadsheet.h"
#include "common/usersettings.h"
#include "core/base/log.h"
#include "economy/economy.h"

using namespace TS50;

namespace
{
// Fills the pet library from one workbook object. The sheet, row and column picked in that object
// are shared state: each reader selects its own sheet, walks the rows and moves the column through
// CellAt, so no reader may count on where another left off. Globals, level tables and loot each
// come from a sheet with a fixed name, and each other sheet becomes a species, read once for its
// key rows and once for its level table. Cheat mode adds log checks against the economy.
TSharedString CellAt(TXmlSpreadsheet& book, int column, const TSharedString& defaultText)
{
    book.SetColumn(column);
    return book.GetCell(defaultText);
}

// The comma-list walk shared by every list: the text before each "," (the whole rest after the last one).
template <typename TConvert> void SplitList(const TSharedString& text, TConvert convert)
{
    // Empty pieces in the middle are passed on but one at the end is not: "a,,b" gives "a", "" and
    // "b", while "a," gives just "a" because nothing is left for another turn. Empty text makes no
    // call at all.
    TSharedString rest = text;
    while (rest.NotEmpty())
    {
        const int comma = rest.FindChar(',');
        if (comma < 0)
        {
            convert(rest);
            return;
        }
        convert(rest.Substring(0, comma));
        rest = rest.Substring(comma + 1);
    }
}

// LoadLoot accepts these words without asking the economy, since they need not be item names
// there.
bool IsLootWord(const TSharedString& name)
{
    return name == "seed1" || name == "seed2" || name == "gem1" || name == "gem2" || name == "egg";
}

int PerkNumber(const TSharedString& value)
{
    // The position in this list is the number stored as the species' perk, so the order must stay
    // that of EPetPerk: "metal" sits at 4, which is kPerkMetal.
    static const char* const kPerks[] = {"egg", "gem", "flowerseed", "sellscale", "metal", "friendshipscale"};
    for (int i = 0; i < 6; ++i)
        if (value == kPerks[i])
            return i;
    return -1;
}

// Turns up to four numbers joined by dashes from counting at 1 to counting at 0: "3-1" stores 2
// and 0 and leaves the last two tints at -1. A written 0 also becomes -1, the untinted value.
void ReadTints(const TSharedString& text, int* tints)
{
    TSharedString rest = text;
    for (int i = 0; i < 4 && rest.NotEmpty(); ++i)
    {
        tints[i] = static_cast<int>(rest.ToULong()) - 1;
        const int dash = rest.FindChar('-');
        if (dash < 0)
            break;
        rest = rest.Substring(dash + 1);
    }
}

void ReadNames(const TSharedString& text, std::vector<TSharedString>& out)
{
    TSharedString packed = text;
    // Spaces go first so that "a, b" gives "b" and not " b", which would not match an item name.
    packed.Replace(" ", "");
    SplitList(packed, [&](const TSharedString& piece) { out.push_back(piece); });
}

// Stores one cell under a level-table column name; false for a name that is no column.
bool StoreLevelCell(const TSharedString& column, const TSharedString& cell, TPetSpeciesLevel& row)
{
    // Units change on the way in: "Spd" and "HapDecay" are multiplied into milliseconds (1.5
    // becomes 1500), "Dodge" and "Crit%" from fractions into whole percents (0.25 becomes 25), and
    // the casts cut off what is left after the point. A fight range is never stored below 1.
    if (column == "AgroRange")
        row.agroRange = cell.ToInt();
    else if (column == "FightRange")
        row.fightRange = std::max(1, cell.ToInt());
    else if (column == "Spd")
        row.attackInterval = static_cast<int>(cell.ToFloat() * 1000.0f);
    else if (column == "MaxHap")
        row.maxHappiness = cell.ToInt();
    else if (column == "MinPwr")
        row.minPower = cell.ToInt();
    else if (column == "MaxPwr")
        row.maxPower = cell.ToInt();
    else if (column == "Armor")
        row.armor = cell.ToFloat();
    else if (column == "Dodge")
        row.dodge = static_cast<int>(cell.ToFloat() * 100.0f);
    else if (column == "Crit%")
        row.critChance = static_cast<int>(cell.ToFloat() * 100.0f);
    else if (column == "Crit X")
        row.critFactor = cell.ToFloat();
    else if (column == "HapDecay")
        row.happinessDecay = static_cast<int>(cell.ToFloat() * 1000.0f);
    else if (column == "Cost")
        row.cost = cell.ToInt();
    else
        return false;
    return true;
}
} // namespace

// Adds to the list without emptying it, as the two parsers below do, so a key given twice in the
// globals sheet would join both lists.
void TPetLibrary::ParseIntList(const TSharedString& text, std::vector<int>& out)
{
    SplitList(text, [&](const TSharedString& piece) { out.push_back(piece.ToInt()); });
}

void TPetLibrary::ParseFloatList(const TSharedString& text, std::vector<float>& out)
{
    SplitList(text, [&](const TSharedString& piece) { out.push_back(piece.ToFloat()); });
}

// Percents become fractions: "50,25" adds 0.5 and 0.25.
void TPetLibrary::ParsePercentList(const TSharedString& text, std::vector<float>& out)
{
    SplitList(text, [&](const TSharedString& piece) { out.push_back(piece.ToFloat() / 100.0f); });
}

// Assigning a new object puts each field back to its initialiser and frees the species records
// with the map, so plain pointers to species taken before this call are dead afterwards.
void TPetLibrary::Clear()
{
    *this = TPetLibrary();
}

bool TPetLibrary::Load(int& units)
{
    // The one unit agrees with GetWeight, and the step reports itself done whatever the sheets
    // held; problems found in them go no further than the log.
    units = 1;
    LoadAll();
    return true;
}

void TPetLibrary::LoadAll()
{
    // The readers below append to their lists, so loading again without this would double the
    // level tables and the loot.
    Clear();
    TXmlSpreadsheet book(kWorkbook);
    // Globals must come before the levels: LoadLevels takes dig and climb steps only up to
    // m_maxDigLevel and m_maxClimbLevel, which are 0 after Clear, so in the other order both
    // tables would stay empty.
    LoadGlobals(book);
    LoadLevels(book);
    LoadLoot(book);
    LoadSpecies(book);
    if (TUserSettings::IsCheatMode())
        CheckEggs();
}

// Each row is a key in column 0 and a value in column 1, matched against tables that pair a key
// with the address of its member. A new global needs a member and one entry in the table of its
// type; a key missing from the sheet leaves its member as Clear set it.
void TPetLibrary::LoadGlobals(TXmlSpreadsheet& book)
{
    m_climbSlow = m_climbMed = m_climbFast = 0;
    m_digSlow = m_digMed = m_digFast = 0;
    struct TFloatKey
    {
        const char* key;
        float* value;
    };
    const TFloatKey floats[] = {{"speed", &m_speed},
                                {"attackspeed", &m_attackSpeed},
                                {"wildhappinessmultiplier", &m_wildHappinessMultiplier},
                                {"wilddamagemultiplier", &m_wildDamageMultiplier},
                                {"egg_min_dig_percent", &m_eggMin[kSkillDig]},
                                {"egg_max_dig_percent", &m_eggMax[kSkillDig]},
                                {"egg_min_climb_percent", &m_eggMin[kSkillClimb]},
                                {"egg_max_climb_percent", &m_eggMax[kSkillClimb]},
                                {"egg_min_charm_percent", &m_eggMin[kSkillCharm]},
                                {"egg_max_charm_percent", &m_eggMax[kSkillCharm]},
                                {"likes_multiplier", &m_likesMultiplier},
                                {"dislikes_multiplier", &m_dislikesMultiplier},
                                {"agroleash", &m_agroLeash}};
    struct TIntKey
    {
        const char* key;
        int* value;
    };
    const TIntKey ints[] = {{"maxhappinesslevel", &m_maxHappinessLevel},
                            {"maxdiglevel", &m_maxDigLevel},
                            {"maxclimblevel", &m_maxClimbLevel},
                            {"befriendwarning", &m_befriendWarning},
                            {"climbslow", &m_climbSlow},
                            {"climbmed", &m_climbMed},
                            {"climbfast", &m_climbFast},
                            {"digslow", &m_digSlow},
                            {"digmed", &m_digMed},
                            {"digfast", &m_digFast},
                            {"maxspawns", &m_maxSpawns},
                            {"spawntime", &m_spawnTime}};
    struct TIntListKey
    {
        const char* key;
        std::vector<int>* list;
    };
    const TIntListKey intLists[] = {{"mintiredtime", &m_minTiredTime},   {"maxtiredtime", &m_maxTiredTime},
                                    {"tiredidletime", &m_tiredIdleTime}, {"collarlevels", &m_collarLevels},
                                    {"charmlevels", &m_charmLevels},     {"energylevels", &m_energyLevels}};
    struct TFloatListKey
    {
        const char* key;
        std::vector<float>* list;
        // True divides each piece by 100, so those lists hold fractions; the others are stored as
        // written.
        bool percent;
    };
    const TFloatListKey floatLists[] = {{"unhappypercent", &m_unhappyPercent, true},
                                        {"unhappy_xp_scale", &m_unhappyXpScale, false},
                                        {"unhappy_fruit_drop_chance", &m_fruitDropChance, true},
                                        {"unhappy_dig_nothing_chance", &m_digNothingChance, true},
                                        {"unhappy_miss_chance", &m_missChance, true},
                                        {"perk_egg", &m_perks[kPerkEgg], false},
                                        {"perk_gem", &m_perks[kPerkGem], false},
                                        {"perk_flowerseed", &m_perks[kPerkFlowerSeed], false},
                                        {"perk_sellscale", &m_perks[kPerkSellScale], false},
                                        {"perk_metal", &m_perks[kPerkMetal], false},
                                        {"perk_friendshipscale", &m_perks[kPerkFriendshipScale], false},
                                        {"digtimepercents", &m_digTimePercents, true},
                                        {"climbspeedpercents", &m_climbSpeedPercents, true}};

    book.SelectSheet("globals");
    while (book.NextRow())
    {
        const TSharedString key = CellAt(book, 0, "");
        const TSharedString value = CellAt(book, 1, key == "speed" ? "0" : "");
        // Handled apart from the tables because it is scaled: 2.5 in the sheet is kept as 2500.
        if (key == "befriended_lifetime")
        {
            m_befriendedLifetime = static_cast<int>(value.ToFloat() * 1000.0f);
            continue;
        }
        // The first match ends the search across all four tables, and a key that is in none of
        // them is passed over without a message.
        bool found = false;
        for (const TFloatKey& entry : floats)
            if (!found && key == entry.key)
                *entry.value = value.ToFloat(), found = true;
        for (const TIntKey& entry : ints)
            if (!found && key == entry.key)
                *entry.value = value.ToInt(), found = true;
        for (const TIntListKey& entry : intLists)
            if (!found && key == entry.key)
                ParseIntList(value, *entry.list), found = true;
        for (const TFloatListKey& entry : floatLists)
            if (!found && key == entry.key)
            {
                found = true;
                if (entry.percent)
                    ParsePercentList(value, *entry.list);
                else
                    ParseFloatList(value, *entry.list);
            }
    }
}

// A level is a position in a list, not a row number. Zero threshold cells are skipped, so each of
// the three threshold lists grows at its own pace, while the reward and incubation lists get an
// entry from every row.
void TPetLibrary::LoadLevels(TXmlSpreadsheet& book)
{
    book.SelectSheet("levels");
    while (book.NextRow())
    {
        const int charm = CellAt(book, 1, "0").ToInt();
        if (charm != 0)
            m_thresholds[kSkillCharm].push_back(charm);
        const int dig = CellAt(book, 2, "0").ToInt();
        // With a maximum of 3 the first three non-zero cells are taken as levels 0 to 2, which
        // agrees with GetMaxDigLevel returning 2. The strength is added in the same branch so that
        // both lists keep the same length and index.
        if (dig != 0 && static_cast<int>(m_thresholds[kSkillDig].size()) < m_maxDigLevel)
        {
            m_thresholds[kSkillDig].push_back(dig);
            m_digStrengths.push_back(CellAt(book, 3, "0").ToInt());
        }
        const int climb = CellAt(book, 4, "0").ToInt();
        if (climb != 0 && static_cast<int>(m_thresholds[kSkillClimb].size()) < m_maxClimbLevel)
        {
            m_thresholds[kSkillClimb].push_back(climb);
            m_climbHeights.push_back(CellAt(book, 5, "0").ToInt());
        }
        m_charmRewards.push_back(CellAt(book, 6, "0").ToInt());
        m_digRewards.push_back(CellAt(book, 7, "0").ToInt());
        m_climbRewards.push_back(CellAt(book, 8, "0").ToInt());
        // Kept a thousand times larger than in the sheet: 90 becomes 90000.
        m_incubationTimes.push_back(CellAt(book, 9, "0").ToInt() * 1000);
    }
}

void TPetLibrary::LoadLoot(TXmlSpreadsheet& book)
{
    // The economy has to be loaded before this step, because rows whose names it does not know are
    // dropped.
    const TEconomy* economy = GetEconomy();
    const bool developer = TUserSettings::IsCheatMode();
    book.SelectSheet("loot");
    while (book.NextRow())
    {
        // Any text in column 0 opens a new level; what it says is not used. The same row can also
        // carry the level's first item, since reading goes on below.
        if (CellAt(book, 0, "").NotEmpty())
            m_loot.emplace_back();
        const TSharedString name = CellAt(book, 1, "");
        const int weight = CellAt(book, 2, "").ToInt();
        const int minCount = CellAt(book, 3, "").ToInt();
        const int maxCount = CellAt(book, 4, "").ToInt();
        // One positive count is enough, so a minimum of 0 with a maximum of 2 passes. Rows dropped
        // here leave no message, not even in cheat mode.
        if (name.IsEmpty() || weight <= 0 || (minCount <= 0 && maxCount <= 0))
            continue;
        const bool known =
            IsLootWord(name) || economy->FindItem(name) || economy->FindRecipe(kRecipeAny, name);
        // A row above the first level marker has no level to join.
        if (!known || m_loot.empty())
        {
            if (developer)
                LogMessage("Unknown item %s defined in animal loot table, level %d", name,
                           static_cast<int>(m_loot.size()));
            continue;
        }
        // All four lists grow together, so one index describes one row in each of them.
        TPetLootLevel& level = m_loot.back();
        level.names.push_back(name);
        level.weights.push_back(weight);
        level.minCounts.push_back(minCount);
        level.maxCounts.push_back(maxCount);
    }
}

void TPetLibrary::LoadSpecies(TXmlSpreadsheet& book)
{
    const TEconomy* economy = GetEconomy();
    const bool developer = TUserSettings::IsCheatMode();
    for (int s = 0; s < book.GetSheetCount(); ++s)
    {
        const TSharedString sheet = book.GetSheetName(s);
        // A new sheet that is not a species must be named here, or it would be loaded as one.
        if (sheet == "levels" || sheet == "globals" || sheet == "loot")
            continue;
        auto species = std::make_unique<TPetSpecies>();
        species->name = sheet;
        book.SelectSheet(sheet);
        while (book.NextRow())
        {
            const TSharedString key = CellAt(book, 0, "");
            if (key.IsEmpty())
                continue;
            const TSharedString value = CellAt(book, 1, key == "climbspeed" || key == "climbyaw" ? "0" : "");
            // Climb yaw is turned by half a circle and then made radians: 90 becomes 270 degrees,
            // about 4.71. Dig time is multiplied by 1000. "fly" needs the exact text "true", while
            // "countsformedal" and "despawn" stay on unless the text is "false". Unknown keys fall
            // through the chain.
            TPetSpecies& p = *species;
            if (key == "skeleton")
                p.skeleton = value;
            else if (key == "skin")
                p.skin = value;
            else if (key == "texture")
                p.texture = value;
            else if (key == "seed1")
                p.seed1 = value;
            else if (key == "seed2")
                p.seed2 = value;
            else if (key == "gem1")
                p.gem1 = value;
            else if (key == "gem2")
                p.gem2 = value;
            else if (key == "climbspeed")
                p.climbSpeed = value.ToFloat();
            else if (key == "fruitpickheight")
                p.fruitPickHeight = value.ToFloat();
            else if (key == "digoffset")
                p.digOffset = value.ToFloat();
            else if (key == "climbyaw")
                p.climbYaw = (value.ToFloat() + 180.0f) * 3.1415927f / 180.0f;
            else if (key == "digtime")
                p.digTime = value.ToInt() * 1000;
            else if (key == "spawnlife")
                p.spawnLife = value.ToInt();
            else if (key == "wanderrange")
                p.wanderRange = value.ToInt();
            else if (key == "happiness-decay")
                p.happinessDecay = value.ToInt();
            else if (key == "climb-maxxp")
                p.climbMaxXp = value.ToInt();
            else if (key == "dig-maxxp")
                p.digMaxXp = value.ToInt();
            else if (key == "dig-armload")
                p.digArmload = value.ToInt();
            else if (key == "color")
                ReadTints(value, p.tints);
            else if (key == "likes")
                ReadNames(value, p.likes);
            else if (key == "dislikes")
                ReadNames(value, p.dislikes);
            else if (key == "fly")
                p.fly = value == "true";
            else if (key == "countsformedal")
                p.countsForMedal = !(value == "false");
            else if (key == "despawn")
                p.despawn = !(value == "false");
            else if (key == "perk")
            {
                // An unknown perk is logged outside cheat mode too, and the species keeps the perk
                // it had, kPerkNone unless an earlier row set one.
                const int perk = PerkNumber(value);
                if (perk < 0)
                    LogMessage("ERROR: Unknown perk type %s for animal %s", value, sheet);
                else
                    p.perk = perk;
            }
        }
        // Runs before the checks below because they look at the level rows it adds.
        LoadSpeciesLevels(book, *species);
        if (developer)
        {
            const std::pair<const char*, const TSharedString*> finds[] = {{"seed1", &species->seed1},
                                                                          {"seed2", &species->seed2},
                                                                          {"gem1", &species->gem1},
                                                                          {"gem2", &species->gem2}};
            for (const auto& [word, value] : finds)
                if (!economy->FindItem(*value))
                    LogMessage(TSharedString("ERROR: Pet %s has invalid type for ") + word + ": %s", sheet,
                               *value);
        }
        // Such a species would divide by zero or never finish its decay loop; its meter stays put instead.
        bool drains = species->happinessDecay > 0 && !species->levels.empty();
        // One row without a positive maximum is enough to mark the whole species: maxima of 10, 0
        // and 20 leave this false.
        for (const TPetSpeciesLevel& row : species->levels)
            drains = drains && row.maxHappiness > 0;
        if (!drains)
            LogMessage("Pet %s has a happiness decay time of 0 or below; its happiness does not decay",
                       sheet);
        // The map owns the record from here on. The record stays at the same address while further
        // species are added, so plain pointers to it hold.
        m_species[sheet] = std::move(species);
    }
}

void TPetLibrary::LoadSpeciesLevels(TXmlSpreadsheet& book, TPetSpecies& species)
{
    // Selected again because the key rows have already been walked to the end, and the header row
    // is needed now.
    book.SelectSheet(species.name);
    int lvlColumn = -1;
    std::vector<TSharedString> columns;
    book.SetColumn(0);
    do
    {
        // Blank headers to the right of "Lvl" are kept as well, so that entry i always belongs to
        // column lvlColumn + 1 + i: with "Lvl" in column 3, entry 0 is column 4.
        const TSharedString header = book.GetCell("");
        if (lvlColumn >= 0)
            columns.push_back(header);
        else if (header == "Lvl")
            lvlColumn = book.GetColumn();
    } while (book.NextCell());
    // Without a "Lvl" header the species keeps an empty level list, which LoadSpecies then reports
    // as not draining.
    if (lvlColumn < 0)
        return;
    while (book.NextRow())
    {
        const TSharedString label = CellAt(book, lvlColumn, "");
        // A blank label or "LOOT" ends the table. The label's own number is not read, so the order
        // of the rows alone decides which level each one is.
        if (label.IsEmpty() || label == "LOOT")
            break;
        TPetSpeciesLevel row;
        // Headers that StoreLevelCell does not know change nothing, and fields without a column
        // keep their defaults.
        for (size_t i = 0; i < columns.size(); ++i)
            StoreLevelCell(columns[i], CellAt(book, lvlColumn + 1 + static_cast<int>(i), ""), row);
        species.levels.push_back(row);
    }
}

// A species' egg is the economy item with the species' own name. This only logs, and it runs last
// because it needs the full species map.
void TPetLibrary::CheckEggs() const
{
    const TEconomy* economy = GetEconomy();
    for (const auto& entry : m_species)
        if (!economy->FindItem(entry.first))
            LogMessage("ERROR: There is no egg defined in economy.xml for pet species %s", entry.first);
}
