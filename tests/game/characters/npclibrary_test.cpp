// The villagers' library: the records of config/npcs.xml, rewards, the friendship scale and its Lua queries.
#include "../shell/shelltestsupport.h"
#include "characters/npclibrary.h"
#include "economy/economy.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
// Builds one worksheet from rows of plain strings. The texts go in unescaped, so a cell must not
// hold characters that XML reserves, such as an ampersand or an opening angle bracket.
std::string Sheet(const char* name, const std::vector<std::vector<std::string>>& rows)
{
    std::string text = std::string("<Worksheet ss:Name=\"") + name + "\"><Table>\n";
    for (const auto& row : rows)
    {
        text += "<Row>";
        // An empty string still writes a cell, which keeps the ones after it in their columns.
        for (const std::string& cell : row)
            text += cell.empty() ? "<Cell/>" : "<Cell><Data>" + cell + "</Data></Cell>";
        text += "</Row>\n";
    }
    return text + "</Table></Worksheet>\n";
}

// Fifteen named columns. The rewards follow to their right without a heading, as pairs of a name
// and an amount, so a new column here shifts them in the rows below.
const std::vector<std::string> kHeader = {"Name",  "Key",      "Gender", "Outfit",   "Facing",
                                          "Speed", "Radius",   "Min",    "Max",      "Fps",
                                          "Likes", "Dislikes", "LikeX",  "DislikeX", "Note"};

class NPCLibraryTest : public shelltest::TShellTest
{
protected:
    void TearDown() override
    {
        // The library is a singleton and would carry its records into the next test. It goes
        // before the shell is torn down, and Destroy has to accept a second call because the first
        // test has already made one.
        TNPCLibrary::Destroy();
        TShellTest::TearDown();
    }
};
} // namespace

TEST_F(NPCLibraryTest, RowsBecomeRecordsWithTheirTastesAndLegalRewards)
{
    // Molly's row ends in four reward pairs: money 50, nothing 3, money 0 and an empty name with
    // 5. The row after hers has an empty name and yields no record, and silas stops after the
    // outfit.
    WriteAsset("config/npcs.xml", "<?xml version=\"1.0\"?>\n<Workbook>" +
                                      Sheet("npcs", {kHeader,
                                                     {"molly",
                                                      "npc_molly",
                                                      "female",
                                                      "molly",
                                                      "90",
                                                      "1.5",
                                                      "2",
                                                      "1.5",
                                                      "4",
                                                      "12",
                                                      "apple, red rose,",
                                                      "onion",
                                                      "2",
                                                      "0.5",
                                                      "baker",
                                                      "money",
                                                      "50",
                                                      "nothing",
                                                      "3",
                                                      "money",
                                                      "0",
                                                      "",
                                                      "5"},
                                                     {""},
                                                     {"silas", "npc_silas", "male", "silas"}}) +
                                      Sheet("levels", {{"Label", "Points", "Text"},
                                                       {"friend", "10", "friendship_1"},
                                                       {"", "20", "skipped"},
                                                       {"pal", "30", "friendship_2"},
                                                       {"best", "60", ""}}) +
                                      "</Workbook>");
    StartGame();
    TNPCLibrary* library = TNPCLibrary::GetInstance();
    int units = 0;
    EXPECT_TRUE(library->Load(units));
    EXPECT_EQ(units, 1);
    const TNPCInfo* molly = library->GetInfo("molly");
    ASSERT_NE(molly, nullptr);
    EXPECT_EQ(molly->gender, TSharedString("female"));
    EXPECT_FLOAT_EQ(molly->facing, 90.0f * 6.2831855f / 180.0f);
    // The sheet gives the pauses in seconds and the record keeps milliseconds, so 1.5 becomes 1500
    // and 4 becomes 4000.
    EXPECT_EQ(molly->wanderPauseMin, 1500);
    EXPECT_EQ(molly->wanderPauseMax, 4000);
    // Spaces are dropped even inside a name, which turns "red rose" into "redrose". The comma at
    // the end adds no empty entry.
    EXPECT_EQ(molly->likes, (std::vector<TSharedString>{"apple", "redrose"}));
    EXPECT_EQ(molly->dislikes, (std::vector<TSharedString>{"onion"}));
    EXPECT_FLOAT_EQ(molly->dislikeFactor, 0.5f);
    EXPECT_EQ(molly->note, TSharedString("baker"));
    // Money is paid; an unknown name is logged and left out; a zero amount or an empty name is ignored.
    ASSERT_EQ(molly->rewards.size(), 1u);
    EXPECT_EQ(molly->rewards[0].kind, 2);
    EXPECT_EQ(molly->rewards[0].amount, 50);
    EXPECT_NE(
        Log().find("ERROR: Illegal NPC reward nothing given for NPC molly. NPC Rewards can only be money, "
                   "patterns, or recipes."),
        std::string::npos);
    // A row that breaks off early is still a record, and its missing taste cells give empty lists.
    ASSERT_NE(library->GetInfo("silas"), nullptr);
    EXPECT_TRUE(library->GetInfo("silas")->likes.empty());
    EXPECT_EQ(library->GetInfo(""), nullptr);

    // Four rows follow the heading, but the one without a label does not count, which leaves
    // thresholds at 10, 30 and 60. The last row counts although its text is empty.
    EXPECT_EQ(library->GetLevelCount(), 3);
    for (auto [points, level] : {std::pair{9, 0}, {10, 1}, {59, 2}, {60, 3}, {500, 3}})
        EXPECT_EQ(library->GetLevel(points), level) << points;
    // 45 points are level 2, which begins at 30, so 15 of them lie within the level.
    EXPECT_EQ(library->GetPointsIntoLevel(45), 15);
    EXPECT_EQ(library->GetLevelSpan(0), 10);
    // From 10 to 30 is 20 points. Had the unlabelled row at 20 been kept, the span would be 10.
    EXPECT_EQ(library->GetLevelSpan(1), 20);
    // The last level has no next threshold, so its span is 0. Code that divides by a span has to
    // handle this case first.
    EXPECT_EQ(library->GetLevelSpan(3), 0);
    // A level beyond the table is held at the last threshold, and below, a negative one is held at
    // the first text. Level 3 equals the number of rows and gets the closing text instead.
    EXPECT_EQ(library->GetLevelThreshold(5), 60);
    EXPECT_EQ(library->GetLevelText(-2), TSharedString("friendship_1"));
    EXPECT_EQ(library->GetLevelText(3), TSharedString("friendship_done"));

    // The Lua queries read the saved points of the current user.
    ASSERT_TRUE(Lua("gUp = AtLeastOneFriendshipLevelUp() gShare = NPCFriendshipPercent()"));
    EXPECT_EQ(Global("gUp"), "false");
    EXPECT_EQ(Global("gShare"), "0");
    Settings()->SetIntPreference("npc_molly_friendship", 75, false);
    ASSERT_TRUE(Lua("gUp = AtLeastOneFriendshipLevelUp() gShare = NPCFriendshipPercent()"));
    EXPECT_EQ(Global("gUp"), "true");
    // Molly is past the top threshold of 60 and silas has no points, so the share is one of two
    // villagers. Her 15 points beyond 60 add nothing, otherwise the result would be 0.625.
    EXPECT_EQ(Global("gShare"), "0.5");
    // Gone with the library, the queries answer nothing.
    TNPCLibrary::Destroy();
    ASSERT_TRUE(Lua("gUp = AtLeastOneFriendshipLevelUp()"));
    // The variable held true before, so nil shows that the query ran and returned no value.
    EXPECT_EQ(Global("gUp"), "nil");
}

TEST_F(NPCLibraryTest, WithoutAWorkbookEveryLookupAnswersNothing)
{
    StartGame();
    TNPCLibrary* library = TNPCLibrary::GetInstance();
    int units = 0;
    // A missing workbook still counts as loaded, so whoever waits for Load to finish is not held
    // up by it.
    EXPECT_TRUE(library->Load(units));
    EXPECT_EQ(library->GetInfo("molly"), nullptr);
    EXPECT_EQ(library->GetLevel(100), 0);
    EXPECT_EQ(library->GetLevelThreshold(2), 0);
    // With no levels at all, level 0 is also the end of the table, yet the answer is empty and not
    // the closing text.
    EXPECT_TRUE(library->GetLevelText(0).IsEmpty());
}

TEST_F(NPCLibraryTest, TheSampleWorkbookHoldsFourVillagersAndThreeLevels)
{
    // The rewards name recipes and patterns of the shipped item table.
    for (const char* file : {"config/npcs.xml", "config/economy.xml"})
    {
        // The files are read from the source tree as raw bytes and copied into the test's own
        // assets, so the real tables are tested without being touched.
        std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/assets/" + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        WriteAsset(file, text.str());
    }
    StartGame();
    int units = 0;
    // The economy comes first because reward names are looked up in it. Loaded the other way
    // round, recipes and patterns would be unknown and be dropped as illegal.
    GetEconomy()->Load(units);
    TNPCLibrary* library = TNPCLibrary::GetInstance();
    library->Load(units);
    EXPECT_EQ(library->GetInfos().size(), 4u);
    for (const char* name : {"molly", "silas", "fern", "bram"})
    {
        const TNPCInfo* info = library->GetInfo(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(info->outfitName, TSharedString(name));
        // A reward that is refused is left out of the list, so a misspelled recipe or pattern in
        // the workbook would bring this count below three.
        EXPECT_EQ(info->rewards.size(), 3u) << name;
    }
    EXPECT_EQ(library->GetLevelCount(), 3);
    EXPECT_EQ(Log().find("Illegal NPC reward"), std::string::npos);
    // The fixture's own TearDown names just the library, so the economy loaded here is released by
    // the test itself.
    DestroyEconomy();
}
