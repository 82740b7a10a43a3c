// The pet library: reading the workbook (lists, levels, loot, species), level maths, bands, times, perks,
// texts and befriend loot.
#include "../economy/economytestsupport.h"
#include "pettestsupport.h"
#include "support/testfolders.h"

#include "animals/egglevel.h"
#include "animals/petlibrary.h"
#include "economy/inventory.h"
#include "economy/loot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace TS50;
using economytest::ItemColumns;
using economytest::Row;
namespace ts = TS50::testsupport;

namespace
{
// Puts an item table and a pets workbook in place, loads them and hands back the library. The
// library is a single shared instance, so the fixture replaces it at each load and destroys it
// after each test.
class PetLibraryTest : public economytest::TEconomyTest
{
protected:
    // The library goes before the base class tears down the game around it. Left standing, it
    // would carry its tables into the next test.
    void TearDown() override
    {
        TPetLibrary::DestroyInstance();
        TEconomyTest::TearDown();
    }
    // The item table of the loot and perk checks: seeds, a gem, the cat's egg, a recipe and a pattern.
    void WriteGoods()
    {
        // The name pie is both an item and a recipe, which lets a test see which of the two a drop
        // becomes. The shirt exists only as a recipe of the clothing type. The apple is the one
        // with a happiness value, 10, for the food check.
        WriteEconomy(
            {Row(ItemColumns(), {{"Comm", "daisyseed"}, {"Source", "Garden"}}),
             Row(ItemColumns(), {{"Comm", "ruby"}, {"Source", "Lump"}, {"Tags", "gems"}}),
             Row(ItemColumns(), {{"Comm", "cat"}, {"Source", "Egg"}}),
             Row(ItemColumns(), {{"Comm", "apple"}, {"Source", "Tree"}, {"Hap R", "10"}}),
             Row(ItemColumns(), {{"Comm", "pie"}, {"Source", "Shop"}})},
            {Recipes({economytest::Recipe({{"Name", "pie"}, {"Type", "Item"}}, {}),
                      economytest::Recipe({{"Name", "top_tshirt_blue"}, {"Type", "Clothing"}}, {})})});
    }
    // Loads a workbook into a fresh library and may be called several times in one test. Each call
    // destroys the former library, so pointers to it and to its species are dead afterwards; fetch
    // them again from the return value or from GetInstance.
    TPetLibrary* LoadPets(const std::string& workbook)
    {
        // The game is started by the first call only. Whatever has to be in place at the start,
        // such as late settings or an item table, must be set before that call.
        if (!m_app)
            StartGame();
        Load();
        // The file is written before the index is rebuilt, so that the index includes it when the
        // library looks it up.
        WriteAsset("config/pets.xml", workbook);
        BuildFileIndex();
        TPetLibrary::DestroyInstance();
        TPetLibrary* pets = TPetLibrary::GetInstance();
        int units = 0;
        // The units reported by a load have to add up to the weight announced beforehand: 1 and 1.
        EXPECT_EQ(pets->GetWeight(), 1);
        EXPECT_TRUE(pets->Load(units));
        EXPECT_EQ(units, 1);
        return pets;
    }
    // The loot lists hold bare pointers that the caller has to delete. The list is emptied too, so
    // that it can be used for the next call without leaving dead pointers in it.
    static void Free(std::vector<TLoot*>& loot)
    {
        for (TLoot* l : loot)
            delete l;
        loot.clear();
    }
};

TEST_F(PetLibraryTest, CommaListsKeepEmptyPiecesButNotATrailingComma)
{
    std::vector<int> ints;
    // An empty piece between two commas counts as 0, which keeps the later values at their places,
    // while the comma at the end adds nothing: three values, not four.
    TPetLibrary::ParseIntList("1,,2,", ints);
    EXPECT_EQ(ints, (std::vector<int>{1, 0, 2}));
    std::vector<float> percents;
    // The leading spaces are ignored and each number is divided by 100, so 75 becomes 0.75.
    TPetLibrary::ParsePercentList(" 75, 50", percents);
    ASSERT_EQ(percents.size(), 2u);
    EXPECT_FLOAT_EQ(percents[0], 0.75f);
    EXPECT_FLOAT_EQ(percents[1], 0.5f);
    std::vector<float> floats;
    TPetLibrary::ParseFloatList("", floats);
    EXPECT_TRUE(floats.empty());
}

TEST_F(PetLibraryTest, GlobalsAppendRepeatedListsAndLeaveEggFactorsUndivided)
{
    TPetLibrary* pets = LoadPets(pettest::PetsWorkbook({{"collarlevels", "6"},
                                                        {"egg_min_dig_percent", "0.5"},
                                                        {"egg_max_dig_percent", "1.5"},
                                                        {"befriended_lifetime", "2.5"},
                                                        {"unknownkey", "7"},
                                                        {"speed", ""}}));
    // The workbook already lists collar levels 1 and 3; the extra row with 6 adds to them and does
    // not replace them.
    EXPECT_EQ(pets->GetCollarLevels(), (std::vector<int>{1, 3, 6})) << "the second row appends";
    // Unlike the percent lists, these factors are taken as written, despite the word in their
    // keys: 0.5 stays 0.5 and is not cut to 0.005.
    EXPECT_FLOAT_EQ(pets->GetEggFactor(kSkillDig, false), 0.5f);
    EXPECT_FLOAT_EQ(pets->GetEggFactor(kSkillDig, true), 1.5f);
    // Times are written in seconds and kept in milliseconds: 2.5 becomes 2500.
    EXPECT_EQ(pets->GetBefriendedLifetime(), 2500);
    EXPECT_FLOAT_EQ(pets->GetBaseSpeed(), 0.0f) << "an empty speed reads its default 0";
    EXPECT_EQ(pets->GetMaxDigLevel(), 3);
    EXPECT_EQ(pets->GetMaxHappinessLevel(), 3);
}

TEST_F(PetLibraryTest, LevelRowsStepOverStrengthAndHeightWhenTheirThresholdIsNotStored)
{
    // maxdiglevel 2: the third row's dig threshold is not stored, yet its climb, rewards and incubation are.
    ts::TSheetRows levels = {{"Level", "Charm", "Dig", "Str", "Climb", "Height", "CR", "DR", "KR", "Inc"},
                             {"1", "100", "100", "5", "100", "1", "10", "20", "30", "60"},
                             {"2", "300", "300", "6", "0", "9", "11", "21", "31", "70"},
                             {"3", "600", "600", "7", "600", "3", "12", "22", "32", "80"}};
    TPetLibrary* pets = LoadPets(ts::WorkbookXml(
        {{"globals", {{"Key", "Value"}, {"maxdiglevel", "2"}, {"maxclimblevel", "5"}}}, {"levels", levels}}));
    // Experience of 1000 would pass all three thresholds, but only 100 and 300 were kept, so the
    // answer is 2.
    EXPECT_EQ(pets->GetLevel(kSkillDig, 1000), 2) << "two dig thresholds stored";
    // The strength of a row is kept only along with its dig threshold. The stored list is 5 and 6,
    // and an index past its end reads the last, 6.
    EXPECT_EQ(pets->GetDigStrength(5), 6);
    // The stored climb thresholds are 100 and 600, since the second row's 0 is left out.
    EXPECT_EQ(pets->GetLevel(kSkillClimb, 1000), 2) << "the 0 threshold is not stored";
    // With the 9 skipped, the heights are 1 and 3, so index 1 gives the third row's value. Heights
    // therefore line up with the stored thresholds and not with the rows of the sheet.
    EXPECT_EQ(pets->GetClimbHeight(1), 3) << "nor the height beside it";
    // Rewards are kept for every row, even those whose threshold was dropped, so index 2 still
    // reads the third row.
    EXPECT_EQ(pets->GetDigXpReward(2, 1.0f), 22);
    EXPECT_EQ(pets->GetClimbXpReward(2, 1.0f), 32);
    EXPECT_EQ(pets->GetIncubationTime(2), 80000);
    EXPECT_EQ(pets->GetIncubationTime(3), 80000) << "a level equal to the row count reads the last row";
    // A negative level gives 0 and does not read the first row, unlike the high end, which is
    // clamped.
    EXPECT_EQ(pets->GetIncubationTime(-1), 0);
    // Experience equal to a threshold counts as having reached it.
    EXPECT_EQ(pets->GetLevel(kSkillCharm, 600), 3);
}

// Experience thresholds here are 100, 300 and 600. A level is the number of thresholds reached, so
// it runs from 0 to 3, while the tables of strength and height are indexed from 0.
TEST_F(PetLibraryTest, LevelMathsFollowTheThresholds)
{
    TPetLibrary* pets = LoadPets(pettest::PetsWorkbook());
    struct TCase
    {
        int xp, level;
    };
    // The pairs sit on both sides of a threshold: 99 is still level 0 and 100 is level 1; 299 is
    // still 1. Beyond 600 the level stays at 3.
    for (const TCase& c : {TCase{0, 0}, {99, 0}, {100, 1}, {299, 1}, {600, 3}, {5000, 3}})
        EXPECT_EQ(pets->GetLevel(kSkillDig, c.xp), c.level) << c.xp;
    // Level 0 needs nothing, and a level past the top answers with the last threshold, 600.
    EXPECT_EQ(pets->GetLevelThreshold(kSkillDig, 0), 0);
    EXPECT_EQ(pets->GetLevelThreshold(kSkillDig, 1), 100);
    EXPECT_EQ(pets->GetLevelThreshold(kSkillDig, 5), 600);
    // The span is the distance to the next threshold: 100 - 0 for level 0, 300 - 100 for level 1.
    // Past the top the last step, 600 - 300, is used again.
    EXPECT_EQ(pets->GetLevelSpan(kSkillDig, 0), 100);
    EXPECT_EQ(pets->GetLevelSpan(kSkillDig, 1), 200);
    EXPECT_EQ(pets->GetLevelSpan(kSkillDig, 7), 300);
    EXPECT_EQ(pets->GetDigStrength(9), 3);
    // Looks for the first level strong enough. Strength 2 is found at index 1; nothing reaches 9,
    // so the last index, 2, is returned, and a caller cannot tell that from a real match.
    EXPECT_EQ(pets->GetDigLevelForStrength(2), 1);
    EXPECT_EQ(pets->GetDigLevelForStrength(9), 2);
    EXPECT_EQ(pets->GetClimbLevelForHeight(0), 0);
    // Collar slots at charm levels 1 and 3 (1-based): level 0 opens one, level 2 two.
    EXPECT_EQ(pets->GetCollarSlots(0), 1);
    EXPECT_EQ(pets->GetCollarSlots(1), 1);
    EXPECT_EQ(pets->GetCollarSlots(2), 2);
    // This load destroys the library that pets points to, so the next checks ask for the instance
    // again. With slots at 1, 3 and 6, level 5 counts as 6 and opens all three.
    LoadPets(pettest::PetsWorkbook({{"collarlevels", "6"}}));
    EXPECT_EQ(TPetLibrary::GetInstance()->GetCollarSlots(5), 3);
    // The only slot needs charm level 2 and level 0 counts as 1, so none is open. This workbook
    // also has no level table, which the last checks of the test rely on.
    LoadPets(ts::WorkbookXml({{"globals", {{"Key", "Value"}, {"collarlevels", "2"}}}}));
    EXPECT_EQ(TPetLibrary::GetInstance()->GetCollarSlots(0), 0);
    // No tables at all: everything answers 0.
    pets = TPetLibrary::GetInstance();
    EXPECT_EQ(pets->GetLevelSpan(kSkillClimb, 2), 0);
    EXPECT_EQ(pets->GetDigStrength(1), 0);
    EXPECT_EQ(pets->GetClimbHeight(1), 0);
    EXPECT_EQ(pets->GetCharmXpReward(0, 1.0f), 0);
}

TEST_F(PetLibraryTest, HappinessBandsPickTheirListEntryOrTheLast)
{
    // The lists are given different lengths on purpose: there are four bands here, 0 to 3, and a
    // shorter list has to answer the lower bands with its last entry.
    TPetLibrary* pets = LoadPets(pettest::PetsWorkbook({{"unhappy_miss_chance", "0,10,30"},
                                                        {"unhappy_xp_scale", "1,0.5"},
                                                        {"tiredidletime", "4,2"},
                                                        {"mintiredtime", "10"},
                                                        {"maxtiredtime", "10"},
                                                        {"unhappy_dig_nothing_chance", "0,0,0,100"}}));
    struct TCase
    {
        float fraction;
        int band;
    };
    // A fraction equal to a limit belongs to the happier band: 0.75 is still band 0, 0.5 still
    // band 1 and 0.25 still band 2.
    for (const TCase& c : {TCase{1.0f, 0},
                           {0.8f, 0},
                           {0.75f, 0},
                           {0.6f, 1},
                           {0.5f, 1},
                           {0.3f, 2},
                           {0.25f, 2},
                           {0.1f, 3},
                           {0.0f, 3}})
        EXPECT_EQ(pets->GetHappinessBand(c.fraction), c.band) << c.fraction;
    EXPECT_FLOAT_EQ(pets->GetMissChance(0.0f), 0.30f) << "band 3 reads the last entry";
    // Band 1 reads the second entry, 10, as a percentage.
    EXPECT_FLOAT_EQ(pets->GetMissChance(0.6f), 0.10f);
    EXPECT_FLOAT_EQ(pets->GetUnhappyXpScale(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(pets->GetFruitDropChance(0.0f), 0.0f) << "an empty list answers 0";
    // A fraction of 0.1 is band 3, past the two entries, so the last one, 2 seconds, is used.
    EXPECT_EQ(pets->GetTiredIdleTime(0.1f), 2000);
    // The least and the greatest time are both 10 seconds, which leaves one possible result for a
    // value that otherwise has a range.
    EXPECT_EQ(pets->GetTiredTime(0.9f), 10000);
    // Rewards carry the band's experience scale.
    EXPECT_EQ(pets->GetClimbXpReward(0, 1.0f), 30);
    EXPECT_EQ(pets->GetClimbXpReward(0, 0.1f), 15);
    // A happy pet has a chance of 0 here and keeps its 3 finds, while the fourth entry, 100, makes
    // the loss certain in band 3. Only such extremes can be checked without depending on luck.
    EXPECT_EQ(pets->ApplyDigNothingChance(1.0f, 3), 3);
    EXPECT_EQ(pets->ApplyDigNothingChance(0.0f, 3), 0) << "a chance of 100 finds nothing";
    EXPECT_EQ(pets->ApplyDigNothingChance(1.0f, 0), 0);
    // An empty xp scale list scales by 1.
    LoadPets(pettest::PetsWorkbook());
    // The neutral value for a scale is 1. A 0, as the other empty lists give, would wipe out the
    // experience rewards.
    EXPECT_FLOAT_EQ(TPetLibrary::GetInstance()->GetUnhappyXpScale(0.0f), 1.0f);
}

TEST_F(PetLibraryTest, SpeciesKeysConvertAndTheLevelTableEndsAtLoot)
{
    // One sheet carries two tables side by side: keys and values on the left, levels from the
    // fourth column on. A row can belong to both, as the one with likes does, and the end of the
    // level table must not stop the reading of keys.
    ts::TSheetRows sheet = {
        {"Key", "Value", "", "Lvl", "MaxHap", "Spd", "Dodge", "Crit%", "FightRange", "Odd", "HapDecay"},
        {"skeleton", "cat", "", "1", "40", "1.5", "0.05", "0.1", "0", "9", "30"},
        {"climbyaw", "90", "", "2", "60", "1.25", "0.1", "0.2", "3", "9", "30"},
        {"color", "3-1-0", "", "LOOT", "999"},
        {"likes", "apple, fish,,", "", "3", "80"},
        {"digtime", "4"},
        {"fly", "TRUE"},
        {"countsformedal", "no"},
        {"despawn", "false"},
        {"perk", "flowerseed"},
        {"", "ignored"},
        {"perk", "wings"}};
    TPetLibrary* pets = LoadPets(pettest::PetsWorkbook({}, {}, {{"cat", sheet}}));
    const TPetSpecies* cat = pets->FindSpecies("cat");
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->skeleton, TSharedString("cat"));
    // The 90 degrees of the sheet end up as 270 degrees in radians, not as a plain conversion,
    // which would be about 1.57.
    EXPECT_NEAR(cat->climbYaw, 4.712389f, 1e-5f);
    // Tints are written counting from 1 and kept counting from 0, so 3 becomes 2 and 1 becomes 0.
    // A written 0 and a missing fourth part both end as -1.
    EXPECT_EQ(std::vector<int>(cat->tints, cat->tints + 4), (std::vector<int>{2, 0, -1, -1}));
    // Two commas at the end leave one empty piece, because only the final comma is dropped: apple,
    // fish and an empty name.
    ASSERT_EQ(cat->likes.size(), 3u);
    EXPECT_EQ(cat->likes[1], TSharedString("fish"));
    EXPECT_TRUE(cat->likes[2].IsEmpty()) << "an empty piece stays an empty name";
    EXPECT_EQ(cat->digTime, 4000);
    // The comparison is exact, so the capitals in TRUE do not match. In the same way the value no
    // does not switch off the medal count, while false does switch off despawn.
    EXPECT_FALSE(cat->fly) << "only \"true\" flies";
    EXPECT_TRUE(cat->countsForMedal);
    EXPECT_FALSE(cat->despawn);
    EXPECT_EQ(cat->perk, kPerkFlowerSeed) << "an unknown perk keeps the earlier one";
    // The error also shows that the row without a key was stepped over and did not end the list,
    // as wings stands below it.
    EXPECT_NE(Log().find("ERROR: Unknown perk type wings for animal cat"), std::string::npos) << Log();
    // The row for level 3 stands below the label and is not read, so two levels remain.
    ASSERT_EQ(cat->levels.size(), 2u) << "the table ends at the LOOT label";
    // The speed is a number of seconds and becomes milliseconds: 1.5 gives 1500.
    EXPECT_EQ(cat->levels[0].attackInterval, 1500);
    EXPECT_EQ(cat->levels[1].attackInterval, 1250);
    // Fractions for dodging and critical hits become whole percentages: 0.05 gives 5 and 0.2 gives
    // 20.
    EXPECT_EQ(cat->levels[0].dodge, 5);
    EXPECT_EQ(cat->levels[1].critChance, 20);
    EXPECT_EQ(cat->levels[0].fightRange, 1) << "at least 1";
    EXPECT_EQ(cat->levels[1].fightRange, 3);
    EXPECT_EQ(cat->levels[0].happinessDecay, 30000) << "the unknown column before it is skipped";
    EXPECT_EQ(pets->GetFirstSpeciesName(), TSharedString("cat"));
}

TEST_F(PetLibraryTest, SpeciesCountMedalsAndHappinessComesFromTheLevelRows)
{
    // Three species cover three cases: one with defaults, one kept out of the medal count and one
    // without level rows.
    TPetLibrary* pets =
        LoadPets(pettest::PetsWorkbook({}, {},
                                       {{"cat", pettest::SpeciesRows("cat")},
                                        {"bird", pettest::SpeciesRows("bird", {{"countsformedal", "false"}})},
                                        {"ant", ts::TSheetRows{{"Key", "Value"}, {"skeleton", "ant"}}}}));
    EXPECT_EQ(pets->CountSpecies(false), 3);
    EXPECT_EQ(pets->CountSpecies(true), 2);
    // The first species is the first by name, not by its place in the workbook, where the cat
    // comes before the ant.
    EXPECT_EQ(pets->GetFirstSpeciesName(), TSharedString("ant"));
    std::map<TSharedString, const TPetSpecies*> copy;
    pets->CopySpecies(copy);
    EXPECT_EQ(copy.size(), 3u);
    // The copy holds the same pointers as the library, so the species still belong to the library
    // and must not be used after it is destroyed.
    EXPECT_EQ(copy["cat"], pets->FindSpecies("cat"));
    const TPetSpecies* cat = pets->FindSpecies("cat");
    // The level is an index from 0, so 1 reads the second row, 60.
    EXPECT_EQ(pets->GetMaxHappiness(false, cat, 1), 60);
    EXPECT_EQ(pets->GetMaxHappiness(false, cat, 9), 100) << "clamped to the last row";
    EXPECT_EQ(pets->GetMaxHappiness(true, cat, 1), 30) << "wild animals times 0.5";
    // 40 minutes over 40 points: one point a minute.
    EXPECT_EQ(pets->GetHappinessDecayTime(false, cat, 0), 60000);
    // Without level rows there is no happiness to spread the time over, and 0 stands for no decay.
    // A caller has to treat it as such and not as an interval.
    EXPECT_EQ(pets->GetHappinessDecayTime(false, pets->FindSpecies("ant"), 0), 0) << "no rows: no decay";
    EXPECT_EQ(pets->GetMaxHappiness(false, nullptr, 0), 0);
    EXPECT_EQ(pets->FindSpecies("Cat"), nullptr) << "names are exact";
}

TEST_F(PetLibraryTest, ClimbAndDigTimesScaleBySurplusAndFallBackToTheBase)
{
    TPetLibrary* pets =
        LoadPets(pettest::PetsWorkbook({{"digtimepercents", "100,50"}, {"climbspeedpercents", "100,80,60"}}));
    // The surplus is the pet's strength less the strength needed, and it picks the entry in the
    // percent list. Level index 2 has strength 3, so against 3 the surplus is 0 and the entry is
    // 100 percent.
    EXPECT_EQ(pets->GetDigTime(2, 3, 4000), 4000) << "strength 3 against 3: no surplus";
    // Strength 3 against 1 leaves a surplus of 2, but the list has only entries 0 and 1. The last,
    // 50 percent, makes 2000 of the 4000.
    EXPECT_EQ(pets->GetDigTime(2, 1, 4000), 2000) << "a surplus past the list reads its last entry";
    EXPECT_EQ(pets->GetDigTime(0, 3, 4000), 4000) << "too weak: the base time";
    // The climbing list has three entries, so a surplus of 2 finds its own: 60 percent of 10 is 6.
    EXPECT_FLOAT_EQ(pets->GetClimbTime(2, 1, 10.0f), 6.0f);
    EXPECT_FLOAT_EQ(pets->GetClimbTime(0, 3, 10.0f), 10.0f);
    LoadPets(pettest::PetsWorkbook());
    EXPECT_EQ(TPetLibrary::GetInstance()->GetDigTime(2, 1, 4000), 4000) << "no percents: the base time";
}

TEST_F(PetLibraryTest, PerkValuesInterpolateBetweenTheirTwoEntries)
{
    TPetLibrary* pets = LoadPets(pettest::PetsWorkbook({{"perk_gem", "1,2"}, {"perk_egg", "3"}}));
    // Halfway up the levels, 5 of 10, gives halfway between the entries: 1 + (2 - 1) x 0.5 = 1.5.
    EXPECT_FLOAT_EQ(pets->GetPerkValue(kPerkGem, 5, 10), 1.5f);
    // Level 5 of 1 would run past the second entry, so the share is held at the full 2.
    EXPECT_FLOAT_EQ(pets->GetPerkValue(kPerkGem, 5, 1), 2.0f);
    EXPECT_FLOAT_EQ(pets->GetPerkValue(kPerkNone, 5, 10), 0.0f);
    // One entry leaves nothing to interpolate between, so the listed 3 is ignored and the perk
    // answers a neutral 1.
    EXPECT_FLOAT_EQ(pets->GetPerkValue(kPerkEgg, 5, 10), 1.0f) << "a one-entry list";
}

TEST_F(PetLibraryTest, FoodValuesAndTextsUseTheStringTable)
{
    // The string table and the items are written before LoadPets starts the game. The separator
    // has its own entry, so the joined text depends on this table and not on a fixed comma.
    WriteAsset("strings.xml", StringFile({{"windowtitle", "T"},
                                          {"likes_separator", " & "},
                                          {"apple", "Apples"},
                                          {"fish", "Fish"},
                                          {"pie", "Pie"},
                                          {"pet_climb_high", "climbs high"},
                                          {"pet_dig_high", "digs fast"},
                                          {"pet_energy_1", "lively"},
                                          {"pet_charm_2", "charming"},
                                          {"petbulletlist", "%1%/%2%/%3%/%4%/%5%"}}));
    WriteGoods();
    TPetLibrary* pets = LoadPets(pettest::PetsWorkbook(
        {{"likes_multiplier", "2"},
         {"energylevels", "50,150"},
         {"charmlevels", "1,2,3"},
         {"digslow", "10"},
         {"digmed", "5"}},
        {},
        {{"cat", pettest::SpeciesRows(
                     "cat", {{"likes", "apple,fish"}, {"dislikes", "pie"}, {"climbspeed", "3"}})}}));
    const TPetSpecies* cat = pets->FindSpecies("cat");
    EXPECT_EQ(pets->GetLikesText(cat), TSharedString("Apples & Fish"));
    EXPECT_EQ(pets->GetDislikesText(cat), TSharedString("Pie"));
    int reaction = 0;
    // The apple is worth 10 in the item table, and being liked doubles it to 20. The reaction, 1
    // for a liked food, comes back through the pointer.
    EXPECT_EQ(pets->GetFoodValue(cat, "apple", &reaction), 20);
    EXPECT_EQ(reaction, 1);
    // Row 4 (MaxHap 100, 5 x 1.5 power): energy index 1, charm the last index.
    EXPECT_EQ(pets->DescribeSpecies(cat), TSharedString("climbs high/digs fast/lively/charming/"));
}

// The columns are level, name, weight, least and greatest count. A row without a level continues
// the one above. Rows with no name, with weight 0 or with an unknown thing are left out.
TEST_F(PetLibraryTest, LootRowsNeedANameWeightAndCountAndAKnownThing)
{
    WriteGoods();
    // Complaints about unknown loot are written only in developer mode. The setting must come
    // before LoadPets, which starts the game.
    m_lateSettings = {{"cheatmode", "1"}};
    TPetLibrary* pets = LoadPets(pettest::PetsWorkbook(
        {},
        {{"1", "seed1", "5", "1", "1"},
         {"", "ruby", "0", "1", "1"},
         {"", "stone", "3", "1", "1"},
         {"", "pie", "3", "0", "2"},
         {"2", "egg", "1", "1", "1"},
         {"", "", "4", "1", "1"},
         {"", "top_tshirt_blue", "2", "1", "0"}},
        {{"cat", pettest::SpeciesRows("cat", {{"seed1", "daisyseed"}, {"gem1", "bogus"}})}}));
    ASSERT_EQ(pets->GetLootLevels().size(), 2u);
    // The ruby falls out for its weight of 0 and the stone because no such item exists. The pie
    // stays although its least count is 0.
    EXPECT_EQ(pets->GetLootLevels()[0].names, (std::vector<TSharedString>{"seed1", "pie"}));
    // The shirt is no item but is known as a recipe, so it passes. It stays with a greatest count
    // of 0, since its least count is 1.
    EXPECT_EQ(pets->GetLootLevels()[1].names, (std::vector<TSharedString>{"egg", "top_tshirt_blue"}));
    EXPECT_EQ(pets->GetLootLevels()[0].maxCounts, (std::vector<int>{1, 2}));
    const std::string log = Log();
    EXPECT_NE(log.find("Unknown item stone defined in animal loot table, level 1"), std::string::npos) << log;
    // A name that matches no item is reported, and so is one the species does not give at all, as
    // the check on seed2 shows.
    EXPECT_NE(log.find("ERROR: Pet cat has invalid type for gem1: bogus"), std::string::npos);
    EXPECT_NE(log.find("ERROR: Pet cat has invalid type for seed2: "), std::string::npos);
    EXPECT_EQ(log.find("invalid type for seed1"), std::string::npos);
    EXPECT_EQ(log.find("There is no egg defined in economy.xml for pet species cat"), std::string::npos);
}

TEST_F(PetLibraryTest, OutsideDeveloperModeOnlyTheUnknownPerkIsLogged)
{
    // With no items at all, the stone, the gem and the egg would each bring a complaint in
    // developer mode, so their absence from the log below comes from the mode and not from good
    // data.
    WriteEconomy({});
    TPetLibrary* pets = LoadPets(
        pettest::PetsWorkbook({}, {{"1", "stone", "3", "1", "1"}},
                              {{"dog", pettest::SpeciesRows("dog", {{"perk", "x"}, {"gem1", "no"}})}}));
    // The unknown perk does not stop the species from being loaded.
    ASSERT_NE(pets->FindSpecies("dog"), nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("ERROR: Unknown perk type x for animal dog"), std::string::npos);
    EXPECT_EQ(log.find("Unknown item stone"), std::string::npos);
    EXPECT_EQ(log.find("invalid type"), std::string::npos);
    EXPECT_EQ(log.find("no egg defined"), std::string::npos);
}

TEST_F(PetLibraryTest, AMissingEggIsLoggedInDeveloperMode)
{
    WriteEconomy({});
    m_lateSettings = {{"cheatmode", "1"}};
    LoadPets(pettest::PetsWorkbook());
    EXPECT_NE(Log().find("ERROR: There is no egg defined in economy.xml for pet species cat"),
              std::string::npos);
}

TEST_F(PetLibraryTest, FillInLootListStacksDropsAndMakesTheRightKinds)
{
    WriteGoods();
    // The least and greatest egg factors are equal in each pair, which fixes the egg's levels: 1
    // leaves climb and dig as they are, and 2 doubles charm.
    TPetLibrary* pets =
        LoadPets(pettest::PetsWorkbook({{"egg_min_dig_percent", "1"},
                                        {"egg_max_dig_percent", "1"},
                                        {"egg_min_climb_percent", "1"},
                                        {"egg_max_climb_percent", "1"},
                                        {"egg_min_charm_percent", "2"},
                                        {"egg_max_charm_percent", "2"}},
                                       {}, {{"cat", pettest::SpeciesRows("cat", {{"seed1", "daisyseed"}})}}));
    const TPetSpecies* cat = pets->FindSpecies("cat");
    std::vector<TLoot*> loot;
    // The word seed1 is a placeholder that the species fills in, here with daisyseed. Three of
    // them become three separate drops.
    pets->FillInLootList(loot, 3, "seed1", 0, 0, 0, 0, TVec2(100, 200), cat);
    ASSERT_EQ(loot.size(), 3u);
    EXPECT_EQ(loot[0]->GetName(), TSharedString("daisyseed"));
    EXPECT_EQ(loot[0]->GetKind(), TLoot::kItem);
    // The heights are 200, 170 and 140, so the third drop lies 60 above the first.
    EXPECT_EQ(loot[2]->GetPosition(), TVec2(100, 140)) << "each drop 30 above the last";
    Free(loot);
    pets->FillInLootList(loot, 1, "seed2", 0, 0, 0, 0, TVec2(), cat);
    EXPECT_TRUE(loot.empty()) << "the species names no seed2";
    // The pie is both item and recipe, and the recipe wins. The shirt's recipe is of the clothing
    // type and becomes a pattern. The second call adds to the list and does not replace it.
    pets->FillInLootList(loot, 1, "pie", 0, 0, 0, 0, TVec2(), cat);
    pets->FillInLootList(loot, 1, "top_tshirt_blue", 0, 0, 0, 0, TVec2(), cat);
    ASSERT_EQ(loot.size(), 2u);
    EXPECT_EQ(loot[0]->GetKind(), TLoot::kRecipe);
    EXPECT_EQ(loot[1]->GetKind(), TLoot::kPattern);
    Free(loot);
    // Egg levels: dig and climb from max(base, skill); charm doubled past the top is logged and clamped.
    pets->FillInLootList(loot, 1, "egg", 1, 2, 0, 3, TVec2(), cat);
    ASSERT_EQ(loot.size(), 1u);
    EXPECT_EQ(loot[0]->GetKind(), TLoot::kEgg);
    EXPECT_EQ(loot[0]->GetName(), TSharedString("cat"));
    int climb = 0, dig = 0, charm = 0;
    // The three levels travel in a single number on the loot and have to be unpacked before they
    // can be compared.
    EggLevelToAnimalLevel(loot[0]->GetEggLevel(), climb, dig, charm);
    EXPECT_EQ(climb, 1);
    EXPECT_EQ(dig, 2);
    EXPECT_EQ(charm, 3);
    Free(loot);
}

TEST_F(PetLibraryTest, RollLootSkipsKnownOrSwitchedOffRecipesAndCountsBetweenMinAndMax)
{
    WriteGoods();
    // Each level has only one entry, so what can drop is known and only the count is left to
    // chance.
    TPetLibrary* pets =
        LoadPets(pettest::PetsWorkbook({}, {{"1", "pie", "5", "1", "1"}, {"2", "ruby", "1", "2", "4"}},
                                       {{"cat", pettest::SpeciesRows("cat")}}));
    const TPetSpecies* cat = pets->FindSpecies("cat");
    std::vector<TLoot*> loot;
    // Without a world the drop switches are off: the only entry of level 0 is no candidate.
    pets->RollLoot(loot, 0, 0, 0, 0, 3, kPerkNone, TVec2(), cat, nullptr);
    EXPECT_TRUE(loot.empty());
    // The count is random, so the bounds are tried twenty times. The list is freed in each round,
    // as otherwise the sizes would add up.
    for (int i = 0; i < 20; ++i)
    {
        pets->RollLoot(loot, 7, 0, 0, 0, 3, kPerkNone, TVec2(), cat, nullptr);
        ASSERT_GE(loot.size(), 2u) << "a level past the table uses the last";
        ASSERT_LE(loot.size(), 4u);
        EXPECT_EQ(loot[0]->GetName(), TSharedString("ruby"));
        Free(loot);
    }
}

TEST_F(PetLibraryTest, TheSpeciesPerkScalesOnlyItsOwnLootWords)
{
    WriteGoods();
    // A worthless egg perk makes the egg's weight 0 for an egg-perk pet, and only for it.
    TPetLibrary* pets = LoadPets(pettest::PetsWorkbook(
        {{"perk_egg", "0,0"}}, {{"1", "egg", "50", "1", "1"}, {"", "ruby", "1", "1", "1"}},
        {{"cat", pettest::SpeciesRows("cat")}}));
    const TPetSpecies* cat = pets->FindSpecies("cat");
    std::vector<TLoot*> loot;
    // Counts the eggs that drop for a pet with another perk, the control for the rounds in which
    // none may appear.
    int eggs = 0;
    for (int i = 0; i < 30; ++i)
    {
        // Both perk entries are 0, so the egg's weight is 50 x 0 = 0 at any level and the ruby is
        // the only candidate left.
        pets->RollLoot(loot, 0, 0, 0, 0, 3, kPerkEgg, TVec2(), cat, nullptr);
        ASSERT_EQ(loot.size(), 1u);
        EXPECT_EQ(loot[0]->GetName(), TSharedString("ruby"));
        Free(loot);
        pets->RollLoot(loot, 0, 0, 0, 0, 3, kPerkGem, TVec2(), cat, nullptr);
        eggs += loot[0]->GetKind() == TLoot::kEgg ? 1 : 0;
        Free(loot);
    }
    // The egg has 50 parts of 51, so about 29 of 30 rolls should give one. The bound of 20 leaves
    // ample room for chance.
    EXPECT_GT(eggs, 20) << "50 to 1 without the egg perk";
}

TEST_F(PetLibraryTest, EggLevelsPackThreeBytesAndClampToTheLibraryMaxima)
{
    LoadPets(pettest::PetsWorkbook());
    // Climb takes the lowest byte, dig the next and charm the third: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(AnimalLevelToEggLevel(1, 2, 3), 1 | 2 << 8 | 3 << 16);
    // Values above the top index, 3, are clamped and reported, but a usable number is still
    // returned.
    EXPECT_EQ(AnimalLevelToEggLevel(9, 7, 3), 3 | 3 << 8 | 3 << 16);
    const std::string log = Log();
    EXPECT_NE(log.find("AnimalLevelToEggLevel: climb is 9"), std::string::npos);
    EXPECT_NE(log.find("AnimalLevelToEggLevel: dig is 7"), std::string::npos);
    int climb = 0, dig = 0, charm = 0;
    // Read from the low end, the bytes are 05 for climb, 01 for dig and 02 for charm. The 7F on
    // top must not leak into the charm level.
    EggLevelToAnimalLevel(0x7F020105, climb, dig, charm);
    EXPECT_EQ(climb, 3) << "5 clamped to the top index";
    EXPECT_EQ(dig, 1);
    EXPECT_EQ(charm, 2) << "the high byte is not read";
    EXPECT_NE(Log().find("EggLevelToAnimalLevel: climb is 5"), std::string::npos);
}
} // namespace

namespace
{
// The sample workbooks as the game ships them, read in developer mode.
TEST_F(PetLibraryTest, TheSamplePetsAreConsistentWithTheSampleItemTable)
{
    auto copy = [this](const char* name)
    {
        // Opened as binary so that the bytes arrive unchanged. A file that cannot be opened gives
        // an empty asset and no error here; the checks further down then fail.
        std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/assets/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        WriteAsset(name, text.str());
    };
    copy("config/economy.xml");
    copy("config/pets.xml");
    // Without developer mode most of these complaints would not be written, and finding none would
    // prove nothing.
    m_lateSettings = {{"cheatmode", "1"}};
    // The steps of LoadPets are repeated by hand, because that helper would write its own workbook
    // over the copied one.
    StartGame();
    Load();
    BuildFileIndex();
    TPetLibrary* pets = TPetLibrary::GetInstance();
    int units = 0;
    pets->Load(units);
    const std::string log = Log();
    // Each piece of text matches a whole group of complaints, so one search covers any species or
    // level that might be named in them.
    for (const char* complaint :
         {"ERROR: Pet ", "no egg defined", "animal loot table", "Unknown perk", "does not decay"})
        EXPECT_EQ(log.find(complaint), std::string::npos) << complaint;
    EXPECT_EQ(pets->GetMaxHappinessLevel(), 5);
    EXPECT_EQ(pets->GetMaxDigLevel(), 2);
    EXPECT_EQ(pets->GetMaxClimbLevel(), 2);
    // The number of bands follows the workbook: this one has three, so the unhappiest is 2, where
    // the test workbook has 3.
    EXPECT_EQ(pets->GetHappinessBand(0.0f), 2) << "three bands";
    EXPECT_EQ(pets->GetCollarLevels(), (std::vector<int>{1, 3, 6}));
    ASSERT_EQ(pets->GetLootLevels().size(), 2u);
    EXPECT_EQ(pets->GetLootLevels()[1].names,
              (std::vector<TSharedString>{"seed1", "gem1", "egg", "applepie"}));
    const TPetSpecies* rabbit = pets->FindSpecies("rabbit");
    const TPetSpecies* owl = pets->FindSpecies("owl");
    const TPetSpecies* cat = pets->FindSpecies("cat");
    // Stops the test if a species is missing, since the checks below read through all three
    // pointers.
    ASSERT_TRUE(rabbit && owl && cat);
    EXPECT_EQ(rabbit->perk, kPerkFlowerSeed);
    EXPECT_FALSE(rabbit->fly);
    EXPECT_TRUE(owl->fly);
    EXPECT_TRUE(owl->countsForMedal) << "the biologist owns an owl too";
    EXPECT_EQ(owl->perk, kPerkGem);
    EXPECT_FALSE(cat->despawn);
    EXPECT_EQ(cat->perk, kPerkSellScale);
    EXPECT_EQ(pets->CountSpecies(true), 3);
    for (const TPetSpecies* species : {rabbit, owl, cat})
    {
        EXPECT_EQ(species->levels.size(), 6u) << species->name.CStr();
        EXPECT_EQ(species->texture, TSharedString("coat"));
        // Index 5 is the last of the six rows. A positive time there means that happiness still
        // decays at the top level.
        EXPECT_GT(pets->GetHappinessDecayTime(false, species, 5), 0);
    }
}
} // namespace
