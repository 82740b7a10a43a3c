// Player statistics: the snapshot from the saved keys and recipes, the random picks, and the uncommitted
// counters.
#include "shelltestsupport.h"

#include "economy/economy.h"
#include "economy/inventory.h"
#include "shell/playerstats.h"
#include "support/savedfixture.h"
#include "support/workbook.h"

#include <set>

using namespace TS50;
using shelltest::TShellTest;

namespace
{
class PlayerStatsTest : public TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        StartGame();
        // A fixed seed gives the same picks on each run, so a failure can be repeated.
        m_platform->GetRandom().InitGenrand(42);
    }
    // A set drops repeated values, so equal sizes mean no statistic was picked twice. A wrong
    // count ends this helper but not the test that called it.
    static void ExpectDistinct(const std::vector<int>& picks, size_t count)
    {
        ASSERT_EQ(picks.size(), count);
        EXPECT_EQ(std::set<int>(picks.begin(), picks.end()).size(), count);
        for (int index : picks)
            EXPECT_TRUE(index >= 0 && index < eStat_Count) << index;
    }
};
} // namespace

TEST_F(PlayerStatsTest, ANewPlayerHasSixteenZerosAndStillGetsFourDistinctPicks)
{
    Settings()->CreateNewUser("Ann");
    TPlayerStats stats;
    for (int i = 0; i < eStat_Count; ++i)
        EXPECT_EQ(stats.GetValue(i), 0) << i;
    // Many rounds, because a repeated pick could stay hidden in a single random draw.
    for (int round = 0; round < 50; ++round)
    {
        std::vector<int> picks;
        stats.PickRandomStats(4, picks);
        ExpectDistinct(picks, 4);
    }
}

TEST_F(PlayerStatsTest, NonZeroStatisticsComeFirst)
{
    Settings()->CreateNewUser("Ann");
    Settings()->SetIntPreference("eStat_LumpsDug", 3, false);
    // Built after the preference is set, since the object holds the values read when it was
    // created.
    TPlayerStats lumps;
    int first = 0;
    for (int round = 0; round < 50; ++round)
    {
        std::vector<int> picks;
        lumps.PickRandomStats(4, picks);
        ExpectDistinct(picks, 4);
        // Only four draws of 13 in a row keep it out.
        first += picks[0] == eStat_LumpsDug;
    }
    // The one non-zero statistic came first in each of the 50 rounds.
    EXPECT_EQ(first, 50);

    // Together with the lumps above this makes four non-zero statistics. Two of them are read from
    // keys of other systems, stable_size and inv_money, not from a key of their own name.
    Settings()->SetIntPreference("eStat_FlowersPicked", 1, false);
    Settings()->SetIntPreference("stable_size", 2, false);
    Settings()->SetIntPreference("inv_money", 50, false);
    TPlayerStats four;
    // Money is in the list already, so three non-zero statistics remain for the three picks.
    std::vector<int> picks = {eStat_Money};
    // The list is appended to, and what it holds already is not taken again.
    four.PickRandomStats(3, picks);
    ExpectDistinct(picks, 4);
    EXPECT_EQ(picks[0], eStat_Money);
    // No non-zero statistic after a zero one (a pass whose start is the last non-zero one left takes none).
    bool zeroSeen = false;
    // Once a zero value has been seen, a non-zero one after it breaks the order.
    for (int index : picks)
    {
        const bool zero = four.GetValue(index) == 0;
        EXPECT_FALSE(zeroSeen && !zero) << index;
        zeroSeen = zeroSeen || zero;
    }
    // Without this check a list of zeros after the first entry would also pass the order test.
    EXPECT_NE(four.GetValue(picks[1]), 0);
}

TEST_F(PlayerStatsTest, TheSnapshotCountsLearnedRecipesAndPatternsTheEconomyKnows)
{
    // One item of each kind that the snapshot counts separately: food, collar, clothing and
    // bouquet.
    WriteAsset(
        "config/economy.xml",
        testsupport::EconomyWorkbook(
            {}, {{"pie", "Food"}, {"bell_collar", "Collar"}, {"scarf", "Clothing"}, {"posy", "Bouquet"}}));
    WriteClothingArt({"scarf_scarf_scarf", "posy_posy_posy"});
    ScanAvatarArt();
    int units = 0;
    GetEconomy()->Load(units);
    Settings()->CreateNewUser("Ann");
    const int user = Settings()->GetCurrentUser();
    // Writes a list the way it is saved: the count under the list's name, then the entries under
    // numbered names. Four recipes give inv_recipes = 4 and inv_recipes_0 = pie up to
    // inv_recipes_3.
    const auto learn = [&](const char* list, std::vector<const char*> names)
    {
        Settings()->SetIntPreference(list, static_cast<int>(names.size()), false);
        for (size_t i = 0; i < names.size(); ++i)
            Prefs()->SetString(TSharedString::Printf("%s_%d", list, static_cast<int>(i)), names[i], user,
                               false);
    };
    // The economy has no "mystery", so it adds to no count. The scarf is clothing and does not
    // count as a recipe.
    learn("inv_recipes", {"pie", "bell_collar", "mystery", "scarf"});
    learn("inv_patterns", {"scarf", "posy", "posy", "pie"});
    Settings()->SetIntPreference("inv_money", 75, false);
    Settings()->SetIntPreference("eStat_TasksCompleted", 9, false);
    TPlayerStats stats;
    EXPECT_EQ(stats.GetValue(eStat_RecipesLearned), 1);
    EXPECT_EQ(stats.GetValue(eStat_CollarsLearned), 1);
    // The scarf among the recipes is not counted here, or this would be 2. In the same way the pie
    // among the patterns leaves the recipe count at 1.
    EXPECT_EQ(stats.GetValue(eStat_PatternsLearned), 1);
    // The posy is saved twice and both entries count; repeats are not merged.
    EXPECT_EQ(stats.GetValue(eStat_BouquetsLearned), 2);
    EXPECT_EQ(stats.GetValue(eStat_Money), 75);
    EXPECT_EQ(stats.GetValue(eStat_TasksCompleted), 9);
    EXPECT_EQ(stats.GetStatText(eStat_Money), TSharedString("#####"));
}

TEST_F(PlayerStatsTest, CountersAreStoredPerUserOrInstallWideWithoutACommit)
{
    // No current user: the install-wide value.
    IncrementPlayerStat(eStat_LumpsDug);
    IncrementPlayerStat(eStat_LumpsDug);
    // User -1 stands for the whole installation.
    EXPECT_EQ(Prefs()->GetInt("eStat_LumpsDug", 0, -1), 2);
    Settings()->CreateNewUser("Ann");
    IncrementPlayerStat(eStat_LumpsDug);
    SetPlayerStat(eStat_TasksCompleted, 5);
    // Ann starts from her own zero, so this is 1 and not 3. The install-wide count stays at 2
    // below.
    EXPECT_EQ(Settings()->GetIntPreference("eStat_LumpsDug", 0), 1);
    EXPECT_EQ(TPlayerStats().GetValue(eStat_TasksCompleted), 5);
    EXPECT_EQ(Prefs()->GetInt("eStat_LumpsDug", 0, -1), 2);

    // Nothing reaches the file until the next commit.
    Settings()->CommitQueuedSaves();
    const std::string stored = ReadUserFile("prefsdb.dat");
    // Guards the comparison below, which two empty reads would also pass.
    ASSERT_FALSE(stored.empty());
    IncrementPlayerStat(eStat_FlowersPicked);
    SetPlayerStat(eStat_TasksCompleted, 6);
    EXPECT_EQ(ReadUserFile("prefsdb.dat"), stored);
    Settings()->CommitQueuedSaves();
    // Shows that the two changes were waiting and not lost.
    EXPECT_NE(ReadUserFile("prefsdb.dat"), stored);
}

// Learned-recipe and pattern counts at the end of int (a hand-edited save) end at the names saved, as the
// inventory reads them, so the loading screen comes.
TEST_F(PlayerStatsTest, DamagedLearnedCountsEndAtTheNamesSaved)
{
    // One food and one clothing item, so that each damaged list has a name the economy knows.
    WriteAsset("config/economy.xml",
               testsupport::EconomyWorkbook({}, {{"pie", "Food"}, {"shirt", "Clothing"}}));
    WriteClothingArt({"shirt_shirt_shirt"});
    ScanAvatarArt();
    int units = 0;
    GetEconomy()->Load(units);
    Settings()->CreateNewUser("Ann");
    // The saved counts go in before the snapshot is built, because its constructor is what has to
    // cope with them.
    ASSERT_TRUE(
        testsupport::WriteSavedFixture(*Prefs(), "learned-counts-max.sav", Settings()->GetCurrentUser()));
    TPlayerStats stats;
    // The count is first cut to 4096, and reading then stops at the first missing entry. Entry 0
    // is there and entry 1 is not, so one name is counted instead of 4096.
    EXPECT_EQ(stats.GetValue(eStat_RecipesLearned), 1);
    EXPECT_EQ(stats.GetValue(eStat_PatternsLearned), 1);
    // The first two lines are the two steps for the recipes: the limit, then the early end.
    for (const char* line : {"Saved inv_recipes = 2147483647 is outside 0 to 4096: read as 4096",
                             "Saved inv_recipes = 4096, but entry 1 is not saved: 1 entries read",
                             "Saved inv_patterns = 2147483647 is outside 0 to 4096: read as 4096"})
        EXPECT_NE(Log().find(line), std::string::npos) << line << "\n" << Log();
}
