// The item table's developer tools: the data check's messages in order, only in developer mode, and the
// unlock-all operations.
#include "../world/worldloadsupport.h"
#include "economytestsupport.h"

#include "economy/inventory.h"
#include "shell/world.h"

using namespace TS50;
using economytest::Recipe;
using economytest::Row;
using economytest::TEconomyTest;

namespace
{
// Builds a full table row from just the columns a case cares about, so each test names only the
// fields that matter to it.
std::vector<std::string> Item(economytest::TFields fields)
{
    return Row(economytest::ItemColumns(), fields);
}

// Fixture whose table has a deliberate gap for most of the messages the data check can give.
class EconomyCheckTest : public TEconomyTest
{
protected:
    void WriteTable()
    {
        // Only apple and pie have labels, so the other names are free to trigger the messages
        // about missing entries.
        WriteAsset("strings.xml", StringFile({{"windowtitle", "Check"}, {"apple", "Apple"}, {"pie", "Pie"}}));
        // The files hold a single letter, as the check goes by their paths. The stray picture
        // belongs to no item, and loose has a file that is not an inventory picture, so it must
        // not be reported.
        for (const char* file :
             {"items/apple/inventory.png", "items/unknown/inventory.png", "items/stray/inventory.png",
              "items/pietex/inventory.png", "items/apple/world.png", "items/loose/other.png"})
            WriteAsset(file, "x");
        // hen is an egg, painted names art that is not there, and pie borrows its picture from
        // pietex. top_vest_red is marked as a startup pattern, which the unlock test expects to be
        // left out.
        WriteEconomy(
            {Item({{"Comm", "apple"}}), Item({{"Comm", "nolabel"}}),
             Item({{"Comm", "hen"}, {"Source", "Egg"}}),
             Item({{"Comm", "painted"}, {"Texture Override", "missingart"}})},
            {{"trees", {{"name"}, {"oak", "tree_oak"}}},
             Recipes({Recipe({{"Name", "pie"}, {"Type", "Food"}, {"Texture", "pietex"}}, {}),
                      Recipe({{"Name", "stew"}, {"Type", "Food"}}, {}),
                      Recipe({{"Name", "top_tshirt_blue"}, {"Type", "Clothing"}}, {}),
                      Recipe({{"Name", "top_vest_red"}, {"Type", "Clothing"}, {"AREA", "startup"}}, {}),
                      Recipe({{"Name", "posy"}, {"Type", "Bouquet"}}, {}),
                      Recipe({{"Name", "redcollar"}, {"Type", "Collar"}}, {})})});
    }
};
} // namespace

TEST_F(EconomyCheckTest, TheDataCheckReportsInItsOrderOnlyInDeveloperMode)
{
    WriteTable();
    Load();
    EXPECT_EQ(Log().find("ERROR: Economy item"), std::string::npos) << "developer mode is off";
    EXPECT_EQ(Log().find("ERROR: There is"), std::string::npos);
    // The check runs while the game loads, so switching the mode on needs a stop and a second
    // Load, with the setting put in place before it.
    StopGame();

    m_lateSettings = {{"cheatmode", "1"}};
    Load();
    const std::string log = Log();
    const std::vector<std::string> expected = {
        "ERROR: Economy item hen does not have an entry in strings.xml",
        "ERROR: Economy item nolabel does not have an entry in strings.xml",
        "ERROR: Tree name tree_oak does not have an entry in strings.xml",
        "ERROR: Recipe name stew does not have an entry in strings.xml",
        "ERROR: Item nolabel does not have an icon - the unknown icon will be used instead.",
        "ERROR: Item painted is using unknown override missingart - the unknown icon will be used instead.",
        "ERROR: Recipe stew does not have an icon - the unknown icon will be used instead.",
        "ERROR: There is an inventory icon for stray, but that item is never defined in economy.xml. Maybe "
        "that "
        "asset should be deleted?",
    };
    // Each search starts where the last message was found, which proves the order as well as the
    // presence. Other lines in between go unnoticed, so messages that must not appear are checked
    // one by one afterwards.
    size_t at = 0;
    for (const std::string& line : expected)
    {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("Item hen does not have an icon"), std::string::npos) << "eggs are pictured elsewhere";
    EXPECT_EQ(log.find("icon for unknown"), std::string::npos);
    EXPECT_EQ(log.find("icon for pietex"), std::string::npos) << "a food recipe's texture";
    EXPECT_EQ(log.find("icon for loose"), std::string::npos);
    EXPECT_EQ(log.find("Recipe pie does not have an icon"), std::string::npos);
    EXPECT_EQ(log.find("strings.xml: "), std::string::npos) << "the labels are looked up quietly";
}

TEST_F(EconomyCheckTest, UnlocksLearnEveryRecipeOfTheirKindOnlyInDeveloperMode)
{
    WriteTable();
    StartGame();
    Settings()->CreateNewUser("Ann");
    Load();
    worldtest::CreateLoadedWorld("grass");
    TInventory* inventory = TWorld::Get()->GetInventory();
    TEconomy* economy = GetEconomy();
    economy->UnlockAllFoodRecipes();
    EXPECT_TRUE(inventory->GetRecipes().empty()) << "developer mode is off";

    // The unlock calls ask for the mode at the moment they run, so unlike the data check they need
    // no new Load.
    SetConfig("cheatmode", "1");
    economy->UnlockAllFoodRecipes();
    economy->UnlockAllCollarRecipes();
    economy->UnlockAllClothingPatterns();
    // The second call is deliberate: patterns already known must not be added again.
    economy->UnlockAllClothingPatterns();
    economy->UnlockAllBouquetPatterns();
    // The bag keeps the order of learning: food first, then the collar. The patterns likewise have
    // the shirt before the posy.
    EXPECT_EQ(inventory->GetRecipes(), (std::vector<TSharedString>{"pie", "stew", "redcollar"}));
    EXPECT_EQ(inventory->GetPatterns(), (std::vector<TSharedString>{"top_tshirt_blue", "posy"}))
        << "the startup pattern is not unlocked, and nothing twice";
    // This test created the world itself, so it also takes it down before the fixture cleans up.
    TWorld::Destroy();
}

TEST_F(EconomyCheckTest, AvatarArtNoRecipeMakesIsReportedPerBodyInSlotOrder)
{
    WriteAsset("strings.xml", StringFile({{"windowtitle", "Check"}}));
    // The bouquet names the daisy art as its texture; the shirt is a recipe's own item.
    WriteEconomy(
        {}, {Recipes({Recipe({{"Name", "top_tshirt_blue"}, {"Type", "Clothing"}}, {}),
                      Recipe({{"Name", "flowers"}, {"Type", "Bouquet"}, {"Texture", "held_bouquet_daisy"}},
                             {})})});
    // Art for one body or both, and art of slots the check leaves alone (hair, and a made-up slot).
    for (const char* art : {"f_hat_beret", "all_glasses_round", "m_bot_shorts", "all_hair_long"})
        WriteAsset(std::string("3d/avatar/") + art + ".dae", "");
    for (const char* texture :
         {"f_hat_beret_green", "all_glasses_round_gold", "m_bot_shorts_tan", "all_hair_long_brown"})
        WriteAsset(std::string("3d/avatar/textures/") + texture + "_0.png", "");
    const std::string prefix = "ERROR: There is an avatar item for ";
    const std::string suffix = ", but it is not defined in economy.xml. Maybe it should be deleted?";
    Load();
    EXPECT_EQ(Log().find(prefix), std::string::npos) << "developer mode is off";
    StopGame();

    m_lateSettings = {{"cheatmode", "1"}};
    Load();
    const std::string log = Log();
    // Female body first, then male; within each, top, bot, jacket, held, hat, glasses.
    const std::vector<std::string> expected = {"hat_beret_green", "glasses_round_gold", "bot_shorts_tan",
                                               "glasses_round_gold"};
    size_t at = 0;
    for (const std::string& name : expected)
    {
        const size_t found = log.find(prefix + name + suffix, at);
        ASSERT_NE(found, std::string::npos) << name << "\n" << log;
        // The search moves one character past the match; starting at the match itself would find
        // the same glasses line again and accept a single report for both bodies.
        at = found + 1;
    }
    // The total must be exactly four, which also shows that the hair got no report.
    EXPECT_EQ(Count(log, prefix), expected.size()) << log;
}
