// Loading the item and recipe table: the header search, conversions, later and first rows, recipe checks,
// trees, dig loot.
#include "economytestsupport.h"

#include "characters/avatarlibrary.h"

using namespace TS50;
using economytest::Recipe;
using economytest::Row;
using economytest::TEconomyTest;

namespace
{
// Writes small workbooks cell by cell, loads them through the fixture and compares the resulting
// tables and log with exact values. Item lays the named cells out in the order of ItemColumns, so
// a row spells out only the cells its test is about. Settings, workbook and art have to be in
// place before Load reads them, and the log is looked at afterwards. Item names are the link
// between the sheets: recipes, trees and dig loot refer to them, and a name that is not known is
// dropped from the list that uses it.
std::vector<std::string> Item(economytest::TFields fields)
{
    return Row(economytest::ItemColumns(), fields);
}
} // namespace

TEST_F(TEconomyTest, ItemCellsConvertAsTheTableSays)
{
    // Fractions are chosen so that cutting off and rounding give different results. Counts, times
    // and rarity are cut off, costs and rewards are rounded. A test with whole numbers only would
    // pass with either rule.
    WriteEconomy({Item({{"Comm", "apple"},
                        {"Source", "Tree"},
                        {"Plant Source", "appletree"},
                        {"Tags", "sweet, fruit,"},
                        {"Rarity", "0.255"},
                        {"Min Qty", "2"},
                        {"Max Qty", "5.9"},
                        {"Min Time", "1.9"},
                        {"Max Time", "3"},
                        {"Min Rot", "10"},
                        {"Max Rot", "20"},
                        {"Hap C", "1.4"},
                        {"Gold C", "2.5"},
                        {"Time C", "0.5"},
                        {"Hap R", "4"},
                        {"Gold R", "2.5"},
                        {"Friend R", "7.49"},
                        {"Texture Override", "redapple"},
                        {"Zone", "grass"},
                        {"Zone Sell Scale", "0.5"},
                        {"Tile Info", "grass-1.5, sand-0.5,bad"}}),
                  Item({{"Comm", "pebble"}, {"Source", "garden"}, {"Tile Info", "grass"}}),
                  Item({{"Comm", "ore"}, {"Source", "Lump"}, {"Tags", "a, b,,c"}}),
                  Item({{"Comm", "bare"}})});
    TEconomy* economy = Load();
    const TEconomyItem* apple = economy->FindItem("apple");
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->source, kSourceTree);
    EXPECT_EQ(apple->plantSource, TSharedString("appletree"));
    // The blank after the comma is trimmed, and the comma at the end does not add an empty third
    // tag.
    EXPECT_EQ(Texts(apple->tags), (std::vector<std::string>{"sweet", "fruit"}));
    // Rarity is kept in hundredths and cut off: 0.255 is 25.5 hundredths, stored as 25.
    EXPECT_EQ(apple->rarity, 25);
    EXPECT_EQ(apple->minCount, 2);
    EXPECT_EQ(apple->maxCount, 5);
    // The cell is cut to whole seconds before it becomes milliseconds, so 1.9 gives 1000 and not
    // 1900.
    EXPECT_EQ(apple->minTime, 1000);
    EXPECT_EQ(apple->maxTime, 3000);
    EXPECT_EQ(apple->minRotTime, 10000);
    EXPECT_EQ(apple->maxRotTime, 20000);
    // Costs and rewards go to the nearest whole number with halves going up: 1.4 gives 1, 2.5
    // gives 3 and 0.5 gives 1. Friend R at 7.49 stays at 7.
    EXPECT_EQ(apple->happinessCost, 1);
    EXPECT_EQ(apple->goldCost, 3);
    EXPECT_EQ(apple->timeCost, 1);
    EXPECT_EQ(apple->happinessReward, 4);
    EXPECT_EQ(apple->goldReward, 3);
    EXPECT_EQ(apple->friendshipReward, 7);
    EXPECT_EQ(apple->textureOverride, TSharedString("redapple"));
    EXPECT_EQ(apple->zone, TSharedString("grass"));
    EXPECT_FLOAT_EQ(apple->zoneSellScale, 0.5f);
    // Each entry is a name and a number joined by a dash. The third, "bad", has no number and
    // leaves no entry. The size is asserted first because the lines below index into the list.
    ASSERT_EQ(apple->tileInfo.size(), 2u);
    EXPECT_EQ(apple->tileInfo[0].name, TSharedString("grass"));
    EXPECT_FLOAT_EQ(apple->tileInfo[0].value, 1.5f);
    EXPECT_EQ(apple->tileInfo[1].name, TSharedString("sand"));
    EXPECT_FLOAT_EQ(apple->tileInfo[1].value, 0.5f);

    const TEconomyItem* pebble = economy->FindItem("pebble");
    ASSERT_NE(pebble, nullptr);
    EXPECT_EQ(pebble->source, kSourceGarden) << "source texts are matched with their case";
    // A lone name without a dash and number is dropped here too, even when it is the only entry of
    // the cell.
    EXPECT_TRUE(pebble->tileInfo.empty());
    // An empty tag between two commas is kept, unlike the one after a closing comma, so code that
    // walks the tags can meet an empty text.
    EXPECT_EQ(Texts(economy->FindItem("ore")->tags), (std::vector<std::string>{"a", "b", "", "c"}));
    const TEconomyItem* bare = economy->FindItem("bare");
    ASSERT_NE(bare, nullptr);
    // A row without a Source ends up as a garden item, so this is also the value behind an unset
    // cell. Numbers left out become 0 and lists stay empty.
    EXPECT_EQ(bare->source, kSourceGarden);
    EXPECT_EQ(bare->goldReward, 0);
    EXPECT_TRUE(bare->tags.empty());
    EXPECT_EQ(economy->FindItem("Apple"), nullptr) << "names are exact";
}

TEST_F(TEconomyTest, RowsAboveTheHeaderAndRowsWithoutLvlAreIgnoredAndALaterRowReplaces)
{
    const std::vector<std::string> columns = economytest::ItemColumns();
    // The second row has Lvl in its second cell only and must not be taken for the header. If it
    // were, the real column row below it would be read as an item and the table would hold more
    // than one entry. Below the header, a row needs both a Lvl and a Comm cell to count.
    WriteAsset("config/economy.xml",
               testsupport::WorkbookXml({{"whatever",
                                          {{"notes", "ghost"},
                                           {"Comm", "Lvl"},
                                           columns,
                                           Item({{"Comm", "carrot"}, {"Gold R", "1"}}),
                                           Item({{"Lvl", ""}, {"Comm", "skipped"}}),
                                           Item({{"Comm", ""}, {"Gold R", "9"}}),
                                           Item({{"Comm", "carrot"}, {"Gold R", "4"}})}},
                                         {"items", {columns, Item({{"Comm", "second"}})}}}));
    TEconomy* economy = Load();
    ASSERT_EQ(economy->GetItems().size(), 1u) << "the first worksheet is the item sheet, whatever its name";
    // Both carrot rows are valid, with 1 and then 4 gold, and the lower row wins. Recipes follow
    // the opposite rule and keep the first.
    EXPECT_EQ(economy->FindItem("carrot")->goldReward, 4);
    EXPECT_EQ(economy->FindItem("skipped"), nullptr);
    EXPECT_EQ(economy->FindItem("ghost"), nullptr);
    // The garden list holds the carrot once although two rows define it, so replacing an item must
    // not add its name a second time.
    EXPECT_EQ(economy->GetGardenItems(), (std::vector<TSharedString>{"carrot"}));
}

TEST_F(TEconomyTest, AMissingWorkbookOrSheetGivesEmptyTablesWithoutAMessage)
{
    TEconomy* economy = Load();
    EXPECT_TRUE(economy->GetItems().empty());
    EXPECT_TRUE(economy->GetDigLootLevels().empty());
    // With no levels there is nothing to clamp a level number to, so the cost and both lump times
    // answer 0 for whatever level is asked.
    EXPECT_EQ(economy->GetDigHappinessCost(0), 0);
    EXPECT_EQ(economy->RollLumpLifeTime(0), 0);
    EXPECT_EQ(economy->RollLumpRegrowTime(3), 0);
    // The three results start with values other than empty and 0, so the checks below prove that
    // RollDigLoot resets them even when it finds no loot.
    TSharedString name = "x";
    int count = 5, cost = 5;
    economy->RollDigLoot(0, name, count, cost, nullptr, 1.0f);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cost, 0);

    // Now the workbook exists but has an item sheet only. The items load, and the absent recipe
    // sheet counts as empty, not as an error.
    WriteEconomy({Item({{"Comm", "apple"}})});
    economy = Load();
    EXPECT_NE(economy->FindItem("apple"), nullptr);
    EXPECT_TRUE(economy->GetRecipes(0).empty());
    EXPECT_EQ(Log().find("ERROR"), std::string::npos) << Log();
}

TEST_F(TEconomyTest, RecipesAreCheckedInOrderAndTheFirstOfANameWithinATypeStays)
{
    // Each row sets up one rule. The second pie collides with the first because Food and Item
    // share type 0, while the collar pie lives in type 2. The hat has an unknown type, the stew
    // has unknown ingredients around a known one, and the nameless row has a type that would be
    // reported if it were looked at. The clothing and bouquet rows at the end test the check for
    // avatar art.
    WriteEconomy(
        {Item({{"Comm", "apple"}, {"Gold R", "3"}}), Item({{"Comm", "pear"}, {"Gold R", "4"}})},
        {Recipes({Recipe({{"Name", "pie"},
                          {"Type", "Food"},
                          {"Colors", "2,0,,3"},
                          {"Tags", "sweet, baked"},
                          {"HAP TOTAL", "12"},
                          {"FRIEND TOTAL", "7"},
                          {"RECIPE C", "40"},
                          {"CASHx", "1.5"},
                          {"AREA", "startup"}},
                         {{"apple", "2"}, {"pear", "1"}}),
                  Recipe({{"Name", "pie"}, {"Type", "Item"}, {"HAP TOTAL", "99"}}, {{"apple", "1"}}),
                  Recipe({{"Name", "pie"}, {"Type", "Collar"}, {"Tags", "maxxp=5"}}, {{"apple", "1"}}),
                  Recipe({{"Name", "hat"}, {"Type", "Hat"}}, {}),
                  Recipe({{"Name", "stew"}, {"Type", "Item"}, {"CASHx", ""}},
                         {{"ghost", "1"}, {"apple", "1"}, {"ghost2", "2"}}),
                  Recipe({{"Name", ""}, {"Type", "Nonsense"}}, {}),
                  Recipe({{"Name", "top_tshirt_blue"}, {"Type", "Clothing"}}, {{"apple", "1"}}),
                  Recipe({{"Name", "posy"}, {"Type", "Bouquet"}, {"Texture", "held_bouquet_daisy"}}, {}),
                  Recipe({{"Name", "top_vest_red"}, {"Type", "Clothing"}}, {}),
                  Recipe({{"Name", "held_bouquet_rose"}, {"Type", "Bouquet"}}, {})})});
    // The vest has art for the female body only; the rose has none.
    WriteAsset("3d/avatar/f_top_vest.dae", "");
    // The texture file carries the whole recipe name between the body prefix and "_0", while the
    // model file above leaves out the colour. Only files with the prefix f_ are written, which
    // makes the vest fail for one body and pass for the other.
    WriteAsset("3d/avatar/textures/f_top_vest_red_0.png", "");
    // The art is written before the index is built and the game started, so it can be found by the
    // time Load checks the recipes against it.
    BuildFileIndex();
    StartGame();
    TEconomy* economy = Load();

    const TRecipe* pie = economy->FindRecipe(0, "pie");
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->happinessTotal, 12) << "the first definition within a type stays";
    EXPECT_EQ(pie->friendshipTotal, 7);
    EXPECT_EQ(pie->recipePrice, 40);
    EXPECT_FLOAT_EQ(pie->cashFactor, 1.5f);
    // The pie is the row with "startup" in its AREA cell; recipes without that cell count as
    // available. GetRecipeNames leaves out the unavailable ones when its last argument is true.
    EXPECT_FALSE(pie->available);
    // Colours are counted from 1 in the sheet and from 0 in memory, with -1 for none. So "2,0,,3"
    // becomes 1, -1, -1, 2: a 0 and an empty place both give -1, and the empty place keeps its
    // position.
    EXPECT_EQ(pie->colours, (std::vector<int>{1, -1, -1, 2}));
    EXPECT_EQ(Texts(pie->tags), (std::vector<std::string>{"sweet", "baked"}));
    ASSERT_EQ(pie->ingredients.size(), 2u);
    EXPECT_EQ(pie->ingredients[1].name, TSharedString("pear"));
    EXPECT_EQ(pie->ingredients[1].count, 1);
    // The row has no Texture cell, so the recipe's own name stands in for it.
    EXPECT_EQ(pie->GetTextureOrName(), TSharedString("pie"));
    // The same name as a collar is its own recipe; the look-up of any type answers the lower type.
    ASSERT_NE(economy->FindRecipe(2, "pie"), nullptr);
    EXPECT_EQ(economy->FindRecipe(4, "pie"), pie);
    EXPECT_NE(economy->FindCollarModifier("pie"), nullptr);
    // The effect comes from the collar's Tags cell: "maxxp=5" turns 1 into 6 for modifier 2.
    EXPECT_FLOAT_EQ(economy->FindCollarModifier("pie")->Apply(2, 1.0f), 6.0f);
    // A name that is no collar gives null, even if an item has it, so callers have to test the
    // result.
    EXPECT_EQ(economy->FindCollarModifier("apple"), nullptr);

    EXPECT_EQ(economy->FindRecipe(4, "hat"), nullptr);
    const TRecipe* stew = economy->FindRecipe(0, "stew");
    ASSERT_NE(stew, nullptr);
    EXPECT_FLOAT_EQ(stew->cashFactor, 0.0f) << "an empty CASHx cell gives 0";
    // Unknown ingredients are taken out one by one and the recipe itself survives with what is
    // left, here one of three.
    ASSERT_EQ(stew->ingredients.size(), 1u);
    EXPECT_EQ(stew->ingredients[0].name, TSharedString("apple"));
    EXPECT_NE(economy->FindRecipe(1, "top_tshirt_blue"), nullptr);
    EXPECT_NE(economy->FindRecipe(3, "posy"), nullptr);
    // Art for one body is not enough: a recipe stays only if both the male and the female version
    // exist.
    EXPECT_EQ(economy->FindRecipe(4, "top_vest_red"), nullptr);
    EXPECT_EQ(economy->FindRecipe(4, "held_bouquet_rose"), nullptr);

    std::set<TSharedString> names;
    economy->GetRecipeNames(4, names, true);
    EXPECT_EQ(names, (std::set<TSharedString>{"pie", "posy", "stew", "top_tshirt_blue"}))
        << "the collar pie is available";
    // The set is emptied between calls so that names from the previous call cannot mix with the
    // next result.
    names.clear();
    economy->GetRecipeNames(0, names, true);
    // Within type 0 the pie is the unavailable one, so only the stew is left. In the call for any
    // type the name came back through the collar.
    EXPECT_EQ(names, (std::set<TSharedString>{"stew"}));
    names.clear();
    economy->GetRecipeNames(0, names, false);
    EXPECT_EQ(names, (std::set<TSharedString>{"pie", "stew"}));

    const std::string log = Log();
    // One message for three pies: the Item row repeats the Food row within type 0, and the collar
    // is no repeat.
    EXPECT_EQ(Count(log, "ERROR: Recipe for pie is defined more than once."), 1u) << log;
    EXPECT_NE(log.find("ERROR: Uknown recipe type Hat for item hat"), std::string::npos) << log;
    // This fixes the order of the checks: the name is tested before the type, otherwise the
    // unknown type would be logged.
    EXPECT_EQ(log.find("Nonsense"), std::string::npos) << "a row without a name is dropped silently";
    EXPECT_NE(log.find("ERROR: Recipe for top_vest_red exists, but the male version does not exist"),
              std::string::npos);
    EXPECT_EQ(log.find("ERROR: Recipe for top_vest_red exists, but the female"), std::string::npos);
    EXPECT_NE(log.find("ERROR: Recipe for held_bouquet_rose exists, but the male version does not exist"),
              std::string::npos);
    EXPECT_NE(log.find("ERROR: Recipe for held_bouquet_rose exists, but the female version does not exist"),
              std::string::npos);
    // Unknown ingredients go last to first.
    const size_t second = log.find("ERROR: Recipe stew uses unknown ingredient ghost2");
    // The line end belongs to the search text. Without it "ghost" would also match inside the
    // ghost2 message, both positions would be equal and the comparison below would fail.
    const size_t first = log.find("ERROR: Recipe stew uses unknown ingredient ghost\n");
    ASSERT_NE(second, std::string::npos) << log;
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_LT(second, first);
}

TEST_F(TEconomyTest, WithoutTheLvlHeaderThereAreNoItemsAndEveryIngredientIsUnknown)
{
    // The first sheet says "Level" where the loader looks for "Lvl", so its apple row is never
    // read. The recipe sheet does not depend on that header and loads as usual, now with no item
    // to refer to.
    WriteAsset("config/economy.xml",
               testsupport::WorkbookXml(
                   {{"items", {{"Level", "Comm"}, {"1", "apple"}}},
                    Recipes({Recipe({{"Name", "pie"}, {"Type", "Food"}}, {{"apple", "2"}, {"pie", "1"}}),
                             Recipe({{"Name", "tart"}, {"Type", "Food"}}, {{"pear", "1"}})})}));
    TEconomy* economy = Load();
    EXPECT_TRUE(economy->GetItems().empty());
    ASSERT_NE(economy->FindRecipe(0, "pie"), nullptr);
    // The pie lists itself, and that entry stays while the apple goes. The ingredient check
    // therefore has to accept recipe names, the recipe's own included.
    ASSERT_EQ(economy->FindRecipe(0, "pie")->ingredients.size(), 1u) << "a recipe is a known ingredient";
    // A recipe that loses its last ingredient is still kept, with an empty list.
    EXPECT_TRUE(economy->FindRecipe(0, "tart")->ingredients.empty());
    EXPECT_NE(Log().find("ERROR: Recipe pie uses unknown ingredient apple"), std::string::npos);
    EXPECT_NE(Log().find("ERROR: Recipe tart uses unknown ingredient pear"), std::string::npos);
}

TEST_F(TEconomyTest, TreeTypesCarryTheirFruitInNameOrder)
{
    // Tree cells are read by position, as the header names just two of the seventeen columns. The
    // row without a name is skipped, and the short palm rows show what cells left out turn into.
    // The plum stands above the apple so that row order and name order differ.
    WriteEconomy(
        {Item({{"Comm", "plum"}, {"Source", "Tree"}, {"Plant Source", "orchard"}, {"Rarity", "0.5"}}),
         Item({{"Comm", "apple"}, {"Source", "Tree"}, {"Plant Source", "orchard"}, {"Rarity", "2"}}),
         Item({{"Comm", "fig"}, {"Source", "Tree"}, {"Plant Source", "jungle"}})},
        {{"trees",
          {{"name", "label"},
           {"orchard", "tree_orchard", "appletree", "2", "3", "6", "10", "20", "1.5", "45", "4", "60", "8",
            "50", "spare", "1", "2"},
           {"", "blank"},
           {"palm", "tree_palm"},
           {"palm", "tree_palm2", "palmtree"}}}});
    TEconomy* economy = Load();
    const TTreeType* orchard = economy->FindTreeType("orchard");
    ASSERT_NE(orchard, nullptr);
    EXPECT_EQ(orchard->label, TSharedString("tree_orchard"));
    EXPECT_EQ(orchard->texture, TSharedString("appletree"));
    EXPECT_EQ(orchard->climbLevel, 2);
    EXPECT_EQ(orchard->minCapacity, 3);
    EXPECT_EQ(orchard->maxCapacity, 6);
    EXPECT_EQ(orchard->minFruitDelay, 10000);
    EXPECT_EQ(orchard->maxFruitDelay, 20000);
    // Here the fraction of a second is kept, 1.5 giving 1500, unlike the item times, which are cut
    // to whole seconds first.
    EXPECT_EQ(orchard->swayPeriod, 1500);
    // The sheet's degrees are doubled and turned into radians: 45 becomes 90 degrees, about
    // 1.5708.
    EXPECT_NEAR(orchard->swayAmplitude, 45.0f * 2.0f * 3.1415927f / 180.0f, 1e-6f);
    // The four cells come in the order left, right, top, bottom: 4, 60, 8, 50.
    EXPECT_EQ(orchard->fruitArea.left, 4);
    EXPECT_EQ(orchard->fruitArea.right, 60);
    EXPECT_EQ(orchard->fruitArea.top, 8);
    EXPECT_EQ(orchard->fruitArea.bottom, 50);
    EXPECT_EQ(orchard->extraText, TSharedString("spare"));
    EXPECT_FLOAT_EQ(orchard->extraB, 2.0f);
    // The fruit list is built from the items whose Plant Source names this tree. Each entry pairs
    // the item name with its rarity in hundredths, so 2 gives 200 and 0.5 gives 50.
    ASSERT_EQ(orchard->fruit.size(), 2u);
    EXPECT_EQ(orchard->fruit[0], std::make_pair(TSharedString("apple"), 200));
    EXPECT_EQ(orchard->fruit[1], std::make_pair(TSharedString("plum"), 50));
    ASSERT_NE(economy->FindTreeType("palm"), nullptr);
    EXPECT_EQ(economy->FindTreeType("palm")->label, TSharedString("tree_palm2")) << "a later row replaces";
    EXPECT_EQ(economy->FindTreeType("palm")->climbLevel, 0);
    EXPECT_EQ(economy->FindTreeType(""), nullptr);
    EXPECT_NE(
        Log().find("ERROR: Tree item fig uses tree type jungle, but there is no such tree type defined."),
        std::string::npos)
        << Log();
    EXPECT_NE(economy->FindItem("fig"), nullptr) << "the item stays";
}

TEST_F(TEconomyTest, DigLootLevelsFollowTheFirstColumnAndKeepOnlyKnownEntries)
{
    // Needed for the message about the unknown name to be logged at all; it must be set before
    // Load.
    m_lateSettings = {{"cheatmode", "1"}};
    // The first iron row has no level and no level row above it, so it belongs nowhere. Further
    // down, rows with an empty first cell add loot to the level last named. The second ruby row,
    // with counts from 0 to 0, adds no entry, and the jump from 1 to 3 leaves level 2 without a
    // row.
    WriteEconomy({Item({{"Comm", "iron"}, {"Source", "Lump"}}), Item({{"Comm", "ruby"}, {"Source", "Lump"}})},
                 {Recipes({Recipe({{"Name", "pie"}, {"Type", "Food"}}, {})}),
                  {"digloot",
                   {{"level", "min", "max"},
                    {"", "1", "2", "3", "4", "5", "iron", "10", "1", "2"},
                    {"1", "10", "20", "30", "40", "3", "iron", "10", "1", "2"},
                    {"", "", "", "", "", "", "ruby", "5", "0", "1"},
                    {"", "", "", "", "", "", "pie", "5", "1", "1"},
                    {"", "", "", "", "", "", "ghost", "5", "1", "1"},
                    {"", "", "", "", "", "", "ghost0", "0", "1", "1"},
                    {"", "", "", "", "", "", "ruby", "5", "0", "0"},
                    {"1", "99", "99", "99", "99", "99", "", "", "", ""},
                    {"3", "5", "5", "6", "8", "7", "ruby", "1", "1", "1"}}}});
    TEconomy* economy = Load();
    const auto& levels = economy->GetDigLootLevels();
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].minVisibleTime, 10000);
    EXPECT_EQ(levels[0].maxVisibleTime, 20000);
    EXPECT_EQ(levels[0].minRegrowTime, 30000);
    EXPECT_EQ(levels[0].maxRegrowTime, 40000);
    EXPECT_EQ(levels[0].happinessCost, 3) << "a repeated level number continues the level";
    // Entries keep the order of their rows, and a recipe such as the pie is as valid as an item.
    EXPECT_EQ(levels[0].names, (std::vector<TSharedString>{"iron", "ruby", "pie"}));
    // The counts run parallel to the names: the 0 in the middle belongs to the ruby. A dropped row
    // must leave no trace in either list, or the two would shift against each other.
    EXPECT_EQ(levels[0].minCounts, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(levels[1].names.empty()) << "levels are made empty up to the one named";
    EXPECT_EQ(levels[2].happinessCost, 7);
    EXPECT_EQ(levels[2].names, (std::vector<TSharedString>{"ruby"}));
    // A level outside the table is moved to the nearest end: -4 reads the first level, 9 the
    // third. Callers count levels from 0, the sheet from 1.
    EXPECT_EQ(economy->GetDigHappinessCost(-4), 3);
    EXPECT_EQ(economy->GetDigHappinessCost(9), 7);
    EXPECT_EQ(economy->RollLumpLifeTime(2), 5000) << "an empty range gives its minimum";
    EXPECT_NE(Log().find("Unknown item ghost defined in dig loot table, level 1"), std::string::npos)
        << Log();
    EXPECT_EQ(Log().find("ghost0"), std::string::npos) << "weight 0 is dropped before the name is looked at";
}

TEST_F(TEconomyTest, UnknownDigLootNamesAreLoggedOnlyInDeveloperMode)
{
    WriteEconomy({}, {{"digloot", {{"level"}, {"1", "1", "2", "3", "4", "5", "ghost", "10", "1", "2"}}}});
    TEconomy* economy = Load();
    // The level itself is made although its only entry is dropped. The cheatmode setting decides
    // about the message, not about what is loaded.
    ASSERT_EQ(economy->GetDigLootLevels().size(), 1u);
    EXPECT_TRUE(economy->GetDigLootLevels()[0].names.empty());
    EXPECT_EQ(Log().find("Unknown item"), std::string::npos);
}
