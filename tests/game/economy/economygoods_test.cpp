// The item and recipe table's answers: sell prices, gift worth, pictures, clothing parts, flowers, dig loot
// and lump times.
#include "economytestsupport.h"

#include "core/base/mersennetwister.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "shell/world.h"

using namespace TS50;
using economytest::Recipe;
using economytest::Row;
using economytest::TEconomyTest;

namespace
{
// Builds an item row from the named columns alone, so a test can leave out the fields it does not
// use.
std::vector<std::string> Item(economytest::TFields fields)
{
    return Row(economytest::ItemColumns(), fields);
}

// Fixture for what the table answers once it is loaded. Tests of random results compare the
// economy's picks with a second generator that runs in step with the game's.
class EconomyGoodsTest : public TEconomyTest
{
protected:
    // Gives both generators the same seed. From then on the test has to draw from m_reference
    // exactly as often, and in the same order, as the economy draws from the platform's generator,
    // or later expectations no longer match.
    void Seed(uint32_t seed)
    {
        m_platform->GetRandom().InitGenrand(seed);
        m_reference.InitGenrand(seed);
    }
    TMersenneTwister m_reference;
};
} // namespace

TEST_F(EconomyGoodsTest, SellPricesFollowZonesIngredientsAndTheFactor)
{
    // cake and feast build on each other, both exists as item and recipe, loop needs itself, and
    // ring and band need one another.
    WriteEconomy(
        {Item({{"Comm", "berry"}, {"Gold R", "5"}, {"Zone", "grass"}, {"Zone Sell Scale", "0.5"}}),
         Item({{"Comm", "nut"}, {"Gold R", "3"}}), Item({{"Comm", "honey"}, {"Gold R", "4"}}),
         Item({{"Comm", "both"}, {"Gold R", "2"}})},
        {Recipes(
            {Recipe({{"Name", "cake"}, {"Type", "Food"}, {"CASHx", "1.5"}}, {{"nut", "2"}, {"honey", "1"}}),
             Recipe({{"Name", "feast"}, {"Type", "Food"}, {"CASHx", "2"}}, {{"cake", "2"}, {"berry", "1"}}),
             Recipe({{"Name", "both"}, {"Type", "Food"}, {"CASHx", "10"}}, {{"nut", "1"}}),
             Recipe({{"Name", "loop"}, {"Type", "Food"}, {"CASHx", "1"}}, {{"loop", "1"}}),
             Recipe({{"Name", "ring"}, {"Type", "Food"}, {"CASHx", "1"}}, {{"nut", "1"}, {"band", "1"}}),
             Recipe({{"Name", "band"}, {"Type", "Collar"}, {"CASHx", "1"}}, {{"ring", "1"}})})});
    TEconomy* economy = Load();
    EXPECT_EQ(economy->GetSellPrice("berry", 3, "grass", 1.0f), 15);
    // Outside its own zone the berry gains its scale on top: 3 × 5 × 1.5 = 22.5, rounded to 23. At
    // home the scale plays no part and the price is 15.
    EXPECT_EQ(economy->GetSellPrice("berry", 3, "tropics", 1.0f), 23);
    // The last argument multiplies the price: 5 × 1.5 = 7.5, rounded to 8.
    EXPECT_EQ(economy->GetSellPrice("berry", 1, "grass", 1.5f), 8);
    EXPECT_EQ(economy->GetSellPrice("nut", 1, "", 1.0f), 3)
        << "an item without a zone sells the same anywhere";
    // A recipe's price is the sum of its ingredients times CASHx: (2 × 3 + 4) × 1.5 = 15.
    EXPECT_EQ(economy->GetSellPrice("cake", 1, "grass", 1.0f), 15);
    EXPECT_EQ(economy->GetSellPrice("cake", 2, "grass", 1.0f), 30);
    // Recipes can be ingredients too: two cakes at 15 and a berry at 5 make 35, doubled to 70. In
    // the tropics the berry is rounded to 8 before it is added, so 38 × 2 = 76 rather than 75.
    EXPECT_EQ(economy->GetSellPrice("feast", 1, "grass", 1.0f), 70);
    EXPECT_EQ(economy->GetSellPrice("feast", 1, "tropics", 1.0f), 76)
        << "ingredients are priced in the same zone";
    // The recipe of the same name would have given 3 × 10 = 30.
    EXPECT_EQ(economy->GetSellPrice("both", 1, "grass", 1.0f), 2) << "the item comes first";
    EXPECT_EQ(economy->GetSellPrice("nothing", 4, "grass", 1.0f), 0);

    // A recipe needing itself, directly or through another, prices that path 0 and is logged once.
    EXPECT_EQ(economy->GetSellPrice("loop", 1, "grass", 1.0f), 0);
    EXPECT_EQ(economy->GetSellPrice("loop", 5, "grass", 1.0f), 0);
    // ring is a nut at 3 plus a band. Pricing the band leads back to ring, which counts as 0
    // there, so the band adds nothing. Starting from band, the inner ring is worth its nut alone,
    // again 3.
    EXPECT_EQ(economy->GetSellPrice("ring", 1, "grass", 1.0f), 3);
    EXPECT_EQ(economy->GetSellPrice("band", 1, "grass", 1.0f), 3);
    const std::string log = Log();
    // loop was priced twice and ring is reached from band as well, yet each name is logged a
    // single time.
    EXPECT_EQ(Count(log, "ERROR: Recipe loop needs itself"), 1u) << log;
    EXPECT_EQ(Count(log, "ERROR: Recipe ring needs itself"), 1u) << log;
    EXPECT_EQ(Count(log, "ERROR: Recipe band needs itself"), 1u) << log;
}

TEST_F(EconomyGoodsTest, DislikedBeatsLikedAndRecipesAreAskedFirst)
{
    WriteEconomy({Item({{"Comm", "apple"}, {"Tags", "fruit,sweet"}, {"Friend R", "10"}, {"Hap R", "8"}}),
                  Item({{"Comm", "pie"}, {"Tags", "plain"}, {"Friend R", "1"}, {"Hap R", "1"}})},
                 {Recipes({Recipe({{"Name", "pie"},
                                   {"Type", "Food"},
                                   {"Tags", "sweet"},
                                   {"FRIEND TOTAL", "20"},
                                   {"HAP TOTAL", "30"}},
                                  {{"apple", "1"}})})});
    TEconomy* economy = Load();
    using TList = std::vector<TSharedString>;
    // Starts at 9, which is none of the answers 1, 0 and -1, so the first check shows that the
    // call really sets it.
    int reaction = 9;
    EXPECT_EQ(economy->GetFriendshipReward("apple", TList{"fruit"}, TList{}, 1.5f, 0.5f, reaction, 1.0f), 15);
    EXPECT_EQ(reaction, 1);
    // A name counts like a tag: the apple is liked by name and disliked through its sweet tag. The
    // dislike wins, and 10 × 0.5 gives 5.
    EXPECT_EQ(
        economy->GetFriendshipReward("apple", TList{"apple"}, TList{"sweet"}, 1.5f, 0.5f, reaction, 1.0f), 5);
    EXPECT_EQ(reaction, -1);
    // Neither list matches, so only the last factor applies: 10 × 2 = 20.
    EXPECT_EQ(economy->GetFriendshipReward("apple", TList{"meat"}, TList{"sour"}, 1.5f, 0.5f, reaction, 2.0f),
              20);
    EXPECT_EQ(reaction, 0);
    // 10 × 1.5 × 1.25 is 18.75 and the answer is 18: rewards are cut off, where sell prices are
    // rounded.
    EXPECT_EQ(economy->GetFriendshipReward("apple", TList{"fruit"}, TList{}, 1.5f, 0.5f, reaction, 1.25f), 18)
        << "15 × 1.25 truncated";
    // pie is both item and recipe. The item row has worth 1 and the disliked tag plain; the recipe
    // has 20 and the liked tag sweet, so 20 × 2 = 40 shows which one was used.
    EXPECT_EQ(economy->GetFriendshipReward("pie", TList{"sweet"}, TList{"plain"}, 2.0f, 0.5f, reaction, 1.0f),
              40)
        << "the recipe's total and tags";
    EXPECT_EQ(reaction, 1);
    EXPECT_EQ(economy->GetHappinessReward("pie", TList{}, TList{"sweet"}, 2.0f, 0.5f, reaction), 15);
    EXPECT_EQ(reaction, -1);
    EXPECT_EQ(economy->GetHappinessReward("apple", TList{}, TList{}, 2.0f, 0.5f, reaction), 8);
    EXPECT_EQ(economy->GetFriendshipReward("stone", TList{"stone"}, TList{}, 2.0f, 0.5f, reaction, 1.0f), 0);
    EXPECT_EQ(reaction, 0) << "an unknown name has no tags and is neither liked nor disliked";
    // Without a tag list the name is not compared either: stone is in the liked list, but the 7
    // comes back unchanged.
    EXPECT_EQ(economy->AdjustForTaste(7, "stone", nullptr, TList{"stone"}, TList{}, 2.0f, 0.5f, reaction), 7);
}

TEST_F(EconomyGoodsTest, PicturesAreFoundInTheirOrderAndFallBackToUnknown)
{
    // The files contain only a letter, because the test asks for paths and loads no picture.
    for (const char* file : {"items/full/small.png", "items/full/world.png", "items/full/inventory.png",
                             "items/inv/inventory.jpg", "items/art/inventory.png", "pets/hen_egg.png",
                             "items/top_tshirt_blue/inventory.png", "items/special/inventory.png"})
        WriteAsset(file, "x");
    // Each row stands for one way to find a picture: its own folder, an override, an egg, a
    // recipe's texture, or none at all.
    WriteEconomy({Item({{"Comm", "full"}}), Item({{"Comm", "inv"}}),
                  Item({{"Comm", "painted"}, {"Texture Override", "art"}}),
                  Item({{"Comm", "hen"}, {"Source", "Egg"}}), Item({{"Comm", "duck"}, {"Source", "Egg"}}),
                  Item({{"Comm", "lost"}})},
                 {Recipes({Recipe({{"Name", "top_tshirt_blue"}, {"Type", "Clothing"}}, {}),
                           Recipe({{"Name", "gift"}, {"Type", "Food"}, {"Texture", "special"}}, {})})});
    TEconomy* economy = Load();
    struct TCase
    {
        const char* name;
        // small asks for the small picture first; noWorld leaves the world picture out of the
        // search, so the inventory picture is next.
        bool noWorld, small;
        const char* path;
    };
    // The answers carry no file extension, which is why the jpg of inv is found like a png. hen
    // has an egg picture of its own, while duck falls back to the shared one.
    const TCase cases[] = {
        {"full", false, true, "items/full/small"},
        {"full", false, false, "items/full/world"},
        {"full", true, false, "items/full/inventory"},
        {"inv", false, true, "items/inv/inventory"},
        {"painted", false, false, "items/art/inventory"},
        {"hen", false, false, "pets/hen_egg"},
        {"duck", false, false, "pets/default_egg"},
        {"top_tshirt_blue", false, false, "items/top_tshirt_blue/inventory"},
        {"gift", false, false, "items/special/inventory"},
        {"lost", false, false, "items/unknown/inventory"},
        {"nothing", false, false, "items/unknown/inventory"},
    };
    for (const TCase& test : cases)
        EXPECT_EQ(std::string(economy->GetItemSpritePath(test.name, test.noWorld, test.small).CStr()),
                  test.path)
            << test.name;
}

TEST_F(EconomyGoodsTest, ClothingPartsSplitTheRecipeTextureOrTheName)
{
    WriteEconomy(
        {},
        {Recipes({Recipe({{"Name", "posy"}, {"Type", "Bouquet"}, {"Texture", "held_bouquet_daisy"}}, {})})});
    TEconomy* economy = Load();
    TSharedString slot, model, texture;
    // This name is not in the table, so it is split itself: the first part is the slot, the second
    // the model and the last the texture. The long in the middle is dropped.
    economy->GetClothingParts("top_tshirt_long_blue", slot, model, texture);
    EXPECT_EQ(std::string(slot.CStr()) + "|" + model.CStr() + "|" + texture.CStr(), "top|tshirt|blue");
    // posy has no parts to split; its recipe's texture held_bouquet_daisy is split instead.
    economy->GetClothingParts("posy", slot, model, texture);
    EXPECT_EQ(std::string(slot.CStr()) + "|" + model.CStr() + "|" + texture.CStr(), "held|bouquet|daisy");
}

TEST_F(EconomyGoodsTest, FlowersGrowFromTheirSeedByRarity)
{
    // A seed is whatever name a flower gives as its Plant Source; roseseed has no row of its own
    // and still grows roses and lilies. carrot has no source and beet an unknown one, and both are
    // expected among the garden items.
    WriteEconomy(
        {Item({{"Comm", "daisyseed"}, {"Source", "Shop"}}),
         Item({{"Comm", "tulip"}, {"Source", "Flower"}, {"Plant Source", "daisyseed"}}),
         Item({{"Comm", "daisy"}, {"Source", "Flower"}, {"Plant Source", "daisyseed"}}),
         Item({{"Comm", "rose"}, {"Source", "Flower"}, {"Plant Source", "roseseed"}, {"Rarity", "1"}}),
         Item({{"Comm", "lily"}, {"Source", "Flower"}, {"Plant Source", "roseseed"}, {"Rarity", "3"}}),
         Item({{"Comm", "carrot"}}), Item({{"Comm", "beet"}, {"Source", "Nonsense"}})});
    TEconomy* economy = Load();
    EXPECT_TRUE(economy->IsFlowerSeed("daisyseed"));
    EXPECT_FALSE(economy->IsFlowerSeed("daisy"));
    EXPECT_TRUE(economy->PickFlower("carrot").IsEmpty());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(economy->PickFlower("daisyseed"), TSharedString("daisy"))
            << "rarity 0 everywhere: the first by name";
    // Sorted by name, not in the table's order, where carrot comes first.
    EXPECT_EQ(economy->GetGardenItems(), (std::vector<TSharedString>{"beet", "carrot"}));

    // lily (300) before rose (100) in name order: a word below 300 picks lily.
    Seed(5);
    for (int i = 0; i < 20; ++i)
    {
        // Rarity times 100 is the weight, so the draw runs over 300 + 100 = 400: 299 still gives a
        // lily and 300 is the first rose. Each pick uses one draw.
        const uint32_t word = m_reference.Next() % 400u;
        EXPECT_EQ(economy->PickFlower("roseseed"), TSharedString(word < 300 ? "lily" : "rose"));
    }
}

TEST_F(EconomyGoodsTest, DigLootSkipsSwitchedOffAndKnownRecipesAndScalesMetals)
{
    // A digloot row holds the level, the life time range, the regrow time range, the cost, then a
    // name with its weight and its lowest and highest count. Rows with an empty level add further
    // candidates to the level above.
    WriteEconomy({Item({{"Comm", "iron"}, {"Source", "Lump"}, {"Tags", "metals"}}),
                  Item({{"Comm", "ruby"}, {"Source", "Lump"}, {"Tags", "gems"}})},
                 {Recipes({Recipe({{"Name", "pie"}, {"Type", "Food"}}, {}),
                           Recipe({{"Name", "top_tshirt_blue"}, {"Type", "Clothing"}}, {}),
                           Recipe({{"Name", "redcollar"}, {"Type", "Collar"}}, {}),
                           Recipe({{"Name", "posy"}, {"Type", "Bouquet"}}, {})}),
                  {"digloot",
                   {{"level"},
                    {"1", "5", "9", "20", "30", "4", "pie", "100", "1", "1"},
                    {"", "", "", "", "", "", "top_tshirt_blue", "100", "1", "1"},
                    {"", "", "", "", "", "", "redcollar", "100", "1", "1"},
                    {"", "", "", "", "", "", "posy", "100", "1", "1"},
                    {"2", "5", "5", "6", "6", "2", "iron", "10", "1", "3"},
                    {"", "", "", "", "", "", "ruby", "10", "0", "2"}}}});
    StartGame();
    Settings()->CreateNewUser("Ann");
    // The switches for recipe drops belong to the world, so one must exist before they can be
    // turned on.
    TWorld::Create("grass", "");
    TEconomy* economy = Load();
    // A separate bag that starts without recipes, so the test alone decides what counts as known.
    TInventory inventory(false);
    TSharedString name;
    int count = 0, cost = 0;

    // Every recipe switched off: nothing, and still the level's cost.
    for (int i = 0; i < 10; ++i)
    {
        economy->RollDigLoot(0, name, count, cost, &inventory, 1.0f);
        EXPECT_TRUE(name.IsEmpty());
        EXPECT_EQ(count, 0);
        EXPECT_EQ(cost, 4);
    }
    // With the switches on, all four kinds of recipe may drop.
    for (const char* feature : {"droprecipes", "droppatterns", "dropcollarpatterns", "dropbouquetpattnerns"})
        TWorld::Get()->Enable(feature);
    std::set<TSharedString> seen;
    // Four candidates of equal weight: the chance that 200 rolls miss one of them is far below one
    // in a billion, so no seed is needed.
    for (int i = 0; i < 200; ++i)
    {
        economy->RollDigLoot(0, name, count, cost, &inventory, 1.0f);
        seen.insert(name);
    }
    EXPECT_EQ(seen, (std::set<TSharedString>{"pie", "posy", "redcollar", "top_tshirt_blue"}));
    // Known recipes and patterns never come out, each looked up in its own list.
    inventory.LearnRecipe("pie", false);
    inventory.LearnRecipe("redcollar", false);
    inventory.LearnPattern("top_tshirt_blue", false);
    // This puts the posy into the recipe list on purpose. A bouquet is looked up among the
    // patterns, so it must keep dropping until LearnPattern is called for it.
    inventory.LearnRecipe("posy", false);
    seen.clear();
    for (int i = 0; i < 100; ++i)
    {
        economy->RollDigLoot(0, name, count, cost, &inventory, 1.0f);
        seen.insert(name);
    }
    EXPECT_EQ(seen, (std::set<TSharedString>{"posy"})) << "a bouquet is a pattern, not a recipe";
    inventory.LearnPattern("posy", false);
    // All candidates are known now, so the roll gives an empty name, as it did with the switches
    // off.
    economy->RollDigLoot(0, name, count, cost, &inventory, 1.0f);
    EXPECT_TRUE(name.IsEmpty());

    // Level 2 (and above, clamped): iron 10 × factor, ruby 10; every count drawn before the pick.
    for (const float factor : {2.5f, 0.0f, 1.0f})
    {
        // Seeding again for each factor starts both generators level.
        Seed(77);
        for (int i = 0; i < 30; ++i)
        {
            // The levels count from 0, so 5 is beyond the table's two and is answered by the last
            // one.
            economy->RollDigLoot(5, name, count, cost, &inventory, factor);
            // The highest count is included: iron gives 1 to 3 and ruby 0 to 2. Both draws are
            // made even though one is thrown away, because the economy draws a count for each
            // candidate before it picks.
            const int ironCount = 1 + static_cast<int>(m_reference.Next() % 3u);
            const int rubyCount = static_cast<int>(m_reference.Next() % 3u);
            const uint32_t ironWeight = static_cast<uint32_t>(10.0f * factor);
            const uint32_t word = m_reference.Next() % (ironWeight + 10u);
            const bool iron = word < ironWeight;
            EXPECT_EQ(name, TSharedString(iron ? "iron" : "ruby")) << factor;
            EXPECT_EQ(count, iron ? ironCount : rubyCount) << factor;
            EXPECT_EQ(cost, 2);
        }
    }
}

TEST_F(EconomyGoodsTest, LumpTimesExcludeTheirMaximumAndAllZeroWeightsGiveTheFirst)
{
    // The ruby's weight is 0 in the table and the iron is a metal, so a metal factor of 0 brings
    // the total down to nothing.
    WriteEconomy({Item({{"Comm", "iron"}, {"Source", "Lump"}, {"Tags", "metals"}}),
                  Item({{"Comm", "ruby"}, {"Source", "Lump"}})},
                 {{"digloot",
                   {{"level"},
                    {"1", "5", "8", "20", "22", "1", "iron", "10", "2", "2"},
                    {"", "", "", "", "", "", "ruby", "0", "1", "1"}}}});
    TEconomy* economy = Load();
    Seed(3);
    for (int i = 0; i < 20; ++i)
    {
        // The table's 5 and 8 become 5000 and 8000, and the draw is taken modulo the difference of
        // 3000, so the results run from 5000 to 7999.
        EXPECT_EQ(economy->RollLumpLifeTime(0), 5000 + static_cast<int>(m_reference.Next() % 3000u));
        // Regrowing uses the next pair, 20 and 22, for 20000 to 21999. The calls alternate with
        // one draw each, so their order has to match the reference.
        EXPECT_EQ(economy->RollLumpRegrowTime(0), 20000 + static_cast<int>(m_reference.Next() % 2000u));
    }
    TSharedString name;
    int count = 0, cost = 0;
    // No bag is passed here; this level holds only items, so there is no recipe to look up as
    // known.
    economy->RollDigLoot(0, name, count, cost, nullptr, 0.0f);
    EXPECT_EQ(name, TSharedString("iron")) << "with every weight 0 the first candidate is picked";
    // Lowest and highest count are both 2, so the result is fixed and the roll needs no seed.
    EXPECT_EQ(count, 2);
}
