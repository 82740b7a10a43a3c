// The shops: reading the zone's workbook, prices, shop levels and their saved keys, the shopkeeper and the
// clip overlay.
#include "economywindowsupport.h"

#include "common/usersettings.h"
#include "economy/shop.h"
#include "vtlib/core/image/imagefixtures.h"
#include "world/model/animatedmodelsprite.h"
#include "world/town.h"

#include <cmath>

using namespace TS50;
using economytest::TEconomyWindowTest;

namespace
{
// Fixture for shops made directly from the zone's shop table, without a level object around them.
// StartWorld must run first, since the table belongs to the world's town.
class ShopTest : public TEconomyWindowTest
{
protected:
    const TShopTable* Shops() const { return TWorld::Get()->GetTown()->GetShops(); }
    // The index chooses the saved keys, as in shop_grass_3_level for index 3, while the type
    // chooses the stock and levels. The type must exist in the table, as the result of FindShop is
    // used without a check.
    std::unique_ptr<TShop> MakeShop(int index, const char* type = "general")
    {
        return std::make_unique<TShop>(index, nullptr, TVec2(300, 400), *Shops()->FindShop(type));
    }
    // A key that was never written reads as "-", so it cannot pass for a saved 0.
    std::string Saved(const std::string& key)
    {
        return Prefs()->GetString(key.c_str(), "-", Settings()->GetCurrentUser()).CStr();
    }
};
} // namespace

TEST_F(ShopTest, TheWorkbookGivesPriceListsAndShopTypesWithoutAHeader)
{
    // Adds a second sheet named general. Its texture "other" must not replace the first one's, and
    // the clash has to be logged.
    StartWorld(economytest::ShopBook({{"general", {{"texture", "other"}}}}));
    const TShopTable* shops = Shops();
    ASSERT_TRUE(shops);
    EXPECT_NE(Log().find("Shop general defined twice in zone grass"), std::string::npos);
    EXPECT_NE(Log().find("ERROR: Unknown item type ghost in shop type general."), std::string::npos);
    EXPECT_NE(Log().find("ERROR: Unknown item type redcollar in shop type general."), std::string::npos)
        << "a collar recipe is no pattern";
    const TShopType* general = shops->FindShop("general");
    ASSERT_TRUE(general);
    EXPECT_EQ(general->texture, TSharedString("shop_general"))
        << "the first row is read, and the first sheet kept";
    EXPECT_EQ(general->npcIcon, TSharedString("Bob"));
    EXPECT_FLOAT_EQ(general->standX, 10.0f);
    EXPECT_FLOAT_EQ(general->standY, -20.0f);
    // A sheet value of 180 stands for 6.2831855, so 90 gives about 3.1416. The usual conversion
    // from degrees would give half of that and fail here.
    EXPECT_FLOAT_EQ(general->direction, 90.0f * 6.2831855f / 180.0f);
    std::string items;
    // Packs each item as name:level:kind in sheet order. The rejected ghost and redcollar rows are
    // missing from the string, which shows that they were dropped and not merely logged.
    for (const TShopItem& item : general->items)
        items += std::string(item.name.CStr()) + ":" + std::to_string(item.level) + ":" +
                 std::to_string(item.kind) + " ";
    EXPECT_EQ(items,
              "apple:0:0 pie:0:1 top_tshirt_blue:-1:3 plot:0:2 bag:0:4 well:0:5 sword:1:0 appleseed:0:7 ");
    // Two steps make three levels, 0 to 2: 100 points lead to level 1 and 200 more to level 2.
    EXPECT_EQ(general->levelXP, (std::vector<int>{100, 200}));
    ASSERT_EQ(general->levelTexts.size(), 2u);
    EXPECT_EQ(general->levelTexts[1], TSharedString("general_level2"));
    EXPECT_EQ(general->levelDoneText, TSharedString("general_done"));
    EXPECT_FALSE(shops->FindShop("farmprices")) << "price sheets are no shops";

    EXPECT_EQ(shops->GetFarmPrice(1), 20) << "rows with an empty column A are skipped, and so is the header";
    // Prices count from 0, so 0 is the first and 1 the second, and anything beyond the list keeps
    // the last.
    EXPECT_EQ(shops->GetFarmPrice(0), 10);
    EXPECT_EQ(shops->GetFarmPrice(5), 20) << "the last price past the end";
    EXPECT_EQ(shops->GetBagPrice(1), 40);
    EXPECT_EQ(shops->GetWaterPrice(1), 0) << "an empty list";
}

TEST_F(ShopTest, AMissingWorkbookGivesNoShopsAndNoPrices)
{
    StartWorld();
    // The table exists even without a workbook, so callers can ask it for prices and get 0 without
    // testing for null.
    ASSERT_TRUE(Shops());
    EXPECT_TRUE(Shops()->GetTypes().empty());
    EXPECT_EQ(Shops()->GetBagPrice(1), 0);
    EXPECT_EQ(Inventory()->GetSeedLevelProgress(), 1.0f);
}

TEST_F(ShopTest, ExperienceRaisesTheLevelAndTheTopLevelKeepsNone)
{
    StartWorld(economytest::ShopBook({}));
    // The points to add, then the level and the remaining experience expected afterwards.
    struct TCase
    {
        int add;
        int level;
        int xp;
    };
    // With steps of 100 and 200, 350 points pay for both levels and the last 50 are dropped at the
    // top; 150 pay for one and keep 50. The case of 99 has to stay last, because the shop made
    // after the loop reads its saved values back.
    for (const TCase& c : {TCase{350, 2, 0}, TCase{100, 1, 0}, TCase{150, 1, 50}, TCase{99, 0, 99}})
    {
        // Both keys are reset before the shop is made, since it reads them on construction.
        Settings()->SetIntPreference("shop_grass_3_level", 0, false);
        Settings()->SetIntPreference("shop_grass_3_xp", 0, false);
        std::unique_ptr<TShop> shop = MakeShop(3);
        shop->AddExperience(c.add);
        EXPECT_EQ(shop->GetLevel(), c.level) << c.add;
        EXPECT_EQ(shop->GetExperience(), c.xp) << c.add;
        EXPECT_EQ(Saved("shop_grass_3_level"), std::to_string(c.level));
        EXPECT_EQ(Saved("shop_grass_3_xp"), std::to_string(c.xp));
    }
    std::unique_ptr<TShop> shop = MakeShop(3);
    EXPECT_EQ(shop->GetLevel(), 0) << "read back from the saved keys";
    EXPECT_EQ(shop->GetExperience(), 99);
    EXPECT_FLOAT_EQ(shop->GetLevelProgress(), 0.99f);
    EXPECT_EQ(shop->GetNextLevelXP(), 100);
    EXPECT_EQ(shop->GetLevelText(), TSharedString("general_level1"));
    // On top of the 99 this makes 1099: 300 pay for the two levels and the other 799 are lost.
    shop->AddExperience(1000);
    EXPECT_EQ(shop->GetLevel(), 2);
    EXPECT_FLOAT_EQ(shop->GetLevelProgress(), 1.0f);
    EXPECT_EQ(shop->GetNextLevelXP(), 0);
    EXPECT_EQ(shop->GetLevelText(), TSharedString("general_done"));
    shop->AddExperience(5);
    EXPECT_EQ(shop->GetExperience(), 0) << "the top level gathers nothing";

    // Index 3 has just been saved at level 2, so a 0 here can only come from separate keys.
    std::unique_ptr<TShop> other = MakeShop(4);
    EXPECT_EQ(other->GetLevel(), 0) << "each shop index has its own keys";
}

TEST_F(ShopTest, ATypeWithoutLevelsIsAlwaysDone)
{
    // The sheet has no level rows, so there is no step to fill: experience is dropped, the meter
    // reads full and the text is the one for a finished shop.
    StartWorld(
        economytest::ShopBook({{"bakery", {{"texture", "bakery"}, {"leveldonetext", "general_done"}}}}));
    std::unique_ptr<TShop> shop = MakeShop(0, "bakery");
    shop->AddExperience(50);
    EXPECT_EQ(shop->GetLevel(), 0);
    EXPECT_EQ(shop->GetExperience(), 0);
    EXPECT_FLOAT_EQ(shop->GetLevelProgress(), 1.0f);
    EXPECT_EQ(shop->GetLevelText(), TSharedString("general_done"));
    EXPECT_EQ(shop->GetRolloverText(), TSharedString("#####")) << "no store_bakery label";
}

TEST_F(ShopTest, TheBuildingCarriesItsClipOverlayAndItsShopkeeper)
{
    // Writes a solid white, fully opaque picture of the given size, so the test can work out
    // positions from known dimensions.
    auto picture = [&](const std::string& name, int w, int h)
    {
        TPngFixture f;
        f.width = uint32_t(w);
        f.height = uint32_t(h);
        f.colorType = PNG_COLOR_TYPE_RGBA;
        // Four bytes for each pixel: red, green, blue and alpha.
        f.rows.assign(size_t(w * h * 4), 255);
        WriteAsset(name, MakePng(f));
    };
    picture("buildings/shop_general.png", 200, 150);
    picture("buildings/shop_general_clip.png", 60, 40);
    // The tailor shares the general store's picture but has a shopkeeper. Its stand of 10, -20 and
    // direction of 180 come back in the checks on the keeper below.
    StartWorld(economytest::ShopBook({{"tailor",
                                       {{"texture", "shop_general"},
                                        {"npcgender", "female"},
                                        {"npcoutfit", "villager"},
                                        {"npcstand", "10", "-20"},
                                        {"npcdirection", "180"}}}}));
    std::unique_ptr<TShop> general = MakeShop(0);
    const TSpritePtr clip = general->GetClipOverlay();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetParent(), general->GetSprite().get());
    EXPECT_EQ(clip->GetDrawParams().flags, uint32_t(kDrawRegistration));
    // The overlay is held by its right edge, 60 being its full width, and put at (100, -75): half
    // of 200 to the right and half of 150 up, the top right corner of a building drawn around its
    // centre.
    EXPECT_FLOAT_EQ(clip->GetDrawParams().registration.x, 60.0f);
    EXPECT_FLOAT_EQ(clip->GetDrawParams().transform[2].x, 100.0f);
    EXPECT_FLOAT_EQ(clip->GetDrawParams().transform[2].y, -75.0f);
    EXPECT_FALSE(general->GetShopkeeper().GetSprite()) << "no gender or outfit, no shopkeeper";

    std::unique_ptr<TShop> tailor = MakeShop(1, "tailor");
    const auto keeper = tailor->GetShopkeeper().GetSprite();
    ASSERT_TRUE(keeper);
    EXPECT_EQ(keeper->GetParent(), tailor->GetSprite().get());
    EXPECT_FLOAT_EQ(keeper->GetDrawParams().transform[2].x, 10.0f);
    // Half the picture's height, 75, leads from the centre to the bottom edge, and the stand's -20
    // goes up again from there, to 55.
    EXPECT_FLOAT_EQ(keeper->GetDrawParams().transform[2].y, 75.0f - 20.0f)
        << "from the picture's bottom centre";
    EXPECT_NEAR(keeper->GetYaw(), 6.2831855f, 1e-5f);
    EXPECT_EQ(keeper->GetCamera(), TWorld::Get()->GetCharacterCamera());
}

// A damaged shop level or experience is read within the type's table, named once, so nothing reads past it.
TEST_F(ShopTest, ADamagedLevelOrExperienceIsReadWithinTheTable)
{
    StartWorld(economytest::ShopBook({}));
    // Saved texts, the values expected from reading them, and the log line. The level is limited
    // first because the limit for experience depends on it: 100 at level 0, 200 at level 1.
    const struct
    {
        const char* level;
        const char* xp;
        int readLevel, readXp;
        const char* logged;
    } cases[] = {
        {"-1", "0", 0, 0, "Saved shop_grass_3_level = -1 is outside 0 to 2: read as 0"},
        {"2147483647", "0", 2, 0, "Saved shop_grass_3_level = 2147483647 is outside 0 to 2: read as 2"},
        {"0", "2147483647", 0, 100, "Saved shop_grass_3_xp = 2147483647 is outside 0 to 100: read as 100"},
        {"1", "-5", 1, 0, "Saved shop_grass_3_xp = -5 is outside 0 to 200: read as 0"},
    };
    for (const auto& c : cases)
    {
        // Written as text straight into the preferences. Both keys are set for every case, so what
        // the previous shop saved does not carry over.
        Prefs()->SetString("shop_grass_3_level", c.level, Settings()->GetCurrentUser(), false);
        Prefs()->SetString("shop_grass_3_xp", c.xp, Settings()->GetCurrentUser(), false);
        std::unique_ptr<TShop> shop = MakeShop(3);
        EXPECT_EQ(shop->GetLevel(), c.readLevel) << c.logged;
        EXPECT_EQ(shop->GetExperience(), c.readXp) << c.logged;
        // These three calls look up the type's steps and texts with the corrected values. Their
        // results are not compared; they are there to show that the lookups hold at the limits.
        shop->AddExperience(10);
        shop->GetLevelProgress();
        shop->GetLevelText();
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.logged << "\n" << Log();
    }
}
