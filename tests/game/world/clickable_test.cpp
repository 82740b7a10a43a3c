// Tests of the level's objects that keep their hits inside their rectangles: the hit grid passes them over
// by the rectangle of their last insert, so each must re-insert after every change that moves it.
#include "../animals/animalworldtestsupport.h"

#include "animals/stablebuilding.h"
#include "economy/loot.h"
#include "economy/shop.h"
#include "support/workbook.h"
#include "world/forest.h"
#include "world/hitgrid.h"
#include "world/lump.h"
#include "world/lumpmanager.h"
#include "world/portal.h"
#include "world/town.h"
#include "world/tree.h"
#include "world/treeitem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;

namespace
{
// Two lump places, a shop, a stable, a portal and an apple tree, with hit boxes of every kind scaled
// differently, so a rectangle read under the wrong kind shows.
class BoundedHitsTest : public animaltest::TAnimalWorldTest
{
protected:
    void SetUp() override
    {
        TAnimalWorldTest::SetUp();
        WriteAsset("config/global.xml",
                   "<global><fruitdropspeed>100</fruitdropspeed><fruitdropminheight>10</fruitdropminheight>"
                   "<fruitdropmaxheight>10</fruitdropmaxheight><hitbox><fruit>1.5</fruit><lump>1.2</lump>"
                   "<wildanimal>1.4</wildanimal><loot>2</loot><building>0.8</building><portal>1.6</portal>"
                   "</hitbox></global>");
        WriteAsset("levels/test/shops.xml",
                   testsupport::WorkbookXml({{"shop_general", {{"texture", "shop_general"}}}}));
        WriteAsset(
            "levels/test/lumps.xml",
            testsupport::WorkbookXml({{"lumps", {{"Label", "Level", "Picture"}, {"small", "1", "mound1"}}}}));
        WriteSolid("buildings/stable.png", 100, 100, 0xFF885533u);
        // The open portal's picture is larger than the closed one's.
        WriteSolid("buildings/portal_tropics_on.png", 160, 120, 0xFF44AAFFu);
        std::string lumps = "<lumps>";
        for (int x : {300, 500})
            lumps += "<lump><minlevel>1</minlevel><maxlevel>1</maxlevel><x>" + std::to_string(x) +
                     "</x><y>1000</y></lump>";
        SetLayout("<lumps><maxlumps>2</maxlumps><starton>1</starton></lumps>",
                  "<buildings><shop type=\"shop_general\" x=\"400\" y=\"300\"/><stable x=\"1000\" y=\"300\"/>"
                  "<portal type=\"portal_tropics_off\" x=\"1600\" y=\"300\"/></buildings>"
                  "<trees><tree><type>appletree</type><x>1200</x><y>900</y></tree></trees>",
                  lumps + "</lumps>");
    }
    TWorld* OpenLevel()
    {
        if (!m_app)
            StartGame();
        SetPref("lumps_enabled", 1);
        SetPref("forest_enabled", 1);
        return OpenWorld();
    }
    static std::string Describe(const TRect& r)
    {
        return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
               ", " + std::to_string(r.bottom) + ")";
    }
    // The object opts in, answers on the inner corners and the middle of the rectangle it gives now and is
    // found there by the grid, and answers nothing, to itself or through the grid, just outside it.
    static void ExpectFoundExactlyInItsRect(IClickable* object, const std::string& label)
    {
        SCOPED_TRACE(label);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->HitsOnlyInScreenRect());
        THitGrid* grid = TWorld::Get()->GetHitGrid();
        ASSERT_TRUE(grid->Contains(object));
        TRect r;
        object->GetScreenRect(r);
        ASSERT_GT(r.Width(), 4) << Describe(r);
        ASSERT_GT(r.Height(), 4) << Describe(r);
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        // One pixel in from the near edges and two from the far ones: a scale of 1 may trim a pixel there.
        const TPoint inside[] = {{r.left + 1, r.top + 1},
                                 {r.right - 2, r.top + 1},
                                 {r.left + 1, r.bottom - 2},
                                 {r.right - 2, r.bottom - 2},
                                 {cx, cy}};
        for (const TPoint& p : inside)
        {
            EXPECT_NE(object->HitTest(p), 0) << p.x << ", " << p.y << " in " << Describe(r);
            IClickable* found = nullptr;
            EXPECT_NE(grid->HitTest(p, &found, object), 0) << p.x << ", " << p.y << " in " << Describe(r);
            EXPECT_EQ(found, object) << p.x << ", " << p.y << " in " << Describe(r);
        }
        const TPoint outside[] = {{r.left - 1, cy},     {r.right, cy},           {cx, r.top - 1},
                                  {cx, r.bottom},       {r.left - 1, r.top - 1}, {r.right, r.bottom},
                                  {r.right, r.top - 1}, {r.left - 1, r.bottom}};
        for (const TPoint& p : outside)
        {
            EXPECT_EQ(object->HitTest(p), 0) << p.x << ", " << p.y << " outside " << Describe(r);
            IClickable* found = nullptr;
            EXPECT_EQ(grid->HitTest(p, &found, object), 0)
                << p.x << ", " << p.y << " outside " << Describe(r);
            EXPECT_EQ(found, nullptr);
        }
    }
};
} // namespace

TEST_F(BoundedHitsTest, StandingObjectsAreFoundOnTheirRectanglesAndNowhereElse)
{
    TWorld* world = OpenLevel();
    TTown* town = world->GetTown();
    ASSERT_EQ(town->GetStableBuildings().size(), 1u);
    TTree* tree = world->GetForest()->GetTrees().at(0).get();
    tree->SpawnFruit(1.0f);
    ASSERT_FALSE(tree->GetHangingFruit().empty());
    TLumpManager* lumps = world->GetLumpManager();
    ASSERT_EQ(lumps->GetActive().size(), 1u);
    TLump* readyAtStart = lumps->GetActive()[0].get();
    ASSERT_TRUE(readyAtStart->IsReady());
    // The second place starts growing, out of sight, and comes up once its regrow time is over.
    lumps->Update(0);
    ASSERT_EQ(lumps->GetActive().size(), 2u);
    TLump* grown = lumps->GetActive()[1].get();
    EXPECT_FALSE(world->GetHitGrid()->Contains(grown)) << "not clickable while it grows";
    lumps->Update(31000);
    ASSERT_TRUE(grown->IsReady());

    auto* placed = new TLoot(world->NextLootId(), TLoot::kItem, "apple", TVec2(700, 1100), true, 0);
    world->AddLoot(placed);
    auto* thrown = new TLoot(world->NextLootId(), TLoot::kItem, "apple", TVec2(900, 1100), false, 0);
    world->AddLoot(thrown);
    // Grown to 1.5 times its size at the top of the arc; it lands at its normal size.
    thrown->Throw(TVec2(900, 1100), TVec2(900, 1200), 100.0f, 0.01f, 0.5f);
    world->Update(500);
    world->Update(500);
    ASSERT_FALSE(thrown->IsFlying());

    struct TCase
    {
        const char* label;
        IClickable* object;
    };
    const TCase cases[] = {{"shop", town->FindShop("shop_general")},
                           {"stable", town->GetStableBuildings()[0]},
                           {"closed portal, under the portal hit box", town->FindPortal("tropics")},
                           {"tree trunk", tree},
                           {"hanging fruit", tree->GetHangingFruit().front().get()},
                           {"lump ready at the start", readyAtStart},
                           {"lump that grew", grown},
                           {"placed loot", placed},
                           {"thrown loot after landing", thrown}};
    for (const auto& [label, object] : cases)
        ExpectFoundExactlyInItsRect(object, label);
}

// The developer command reads config/global.xml again: the listed objects take their new boxes at once, so
// a click in a grown box but outside the old one hits, also in cells the old box never reached.
TEST_F(BoundedHitsTest, HitBoxesScaledAgainByTheReloadAreFoundOnTheirNewRectangles)
{
    TWorld* world = OpenLevel();
    TTown* town = world->GetTown();
    TLump* lump = world->GetLumpManager()->GetActive().at(0).get();
    IClickable* stable = town->GetStableBuildings().at(0);
    IClickable* portal = town->FindPortal("tropics");
    TRect before;
    stable->GetScreenRect(before);

    WriteAsset(
        "config/global.xml",
        "<global><hitbox><lump>2.5</lump><building>3</building><portal>0.5</portal></hitbox></global>");
    world->LoadGlobalConfig();
    TRect after;
    stable->GetScreenRect(after);
    ASSERT_LT(after.left, before.left - 50);
    const TPoint grownOnly(after.left + 2, after.top + 2);
    ASSERT_FALSE(before.Contains(grownOnly));
    IClickable* found = nullptr;
    EXPECT_NE(world->GetHitGrid()->HitTest(grownOnly, &found, nullptr), 0);
    EXPECT_EQ(found, stable);

    const std::pair<const char*, IClickable*> cases[] = {{"grown stable", stable},
                                                         {"grown shop", town->FindShop("shop_general")},
                                                         {"shrunk portal", portal},
                                                         {"grown lump", lump}};
    for (const auto& [label, object] : cases)
        ExpectFoundExactlyInItsRect(object, label);
}

TEST_F(BoundedHitsTest, APortalIsFoundOnItsOpenPictureWhetherItOpensNowOrFromItsSavedWay)
{
    TWorld* world = OpenLevel();
    TPortal* portal = world->GetTown()->FindPortal("tropics");
    ASSERT_NE(portal, nullptr);
    TRect closed;
    portal->GetScreenRect(closed);
    world->GetTown()->EnablePortal("tropics");
    TRect open;
    portal->GetScreenRect(open);
    ASSERT_GT(open.Width(), closed.Width()) << "the test needs the open picture to be wider";
    ExpectFoundExactlyInItsRect(portal, "opened while standing");

    // The next visit builds the portal open.
    world = OpenLevel();
    portal = world->GetTown()->FindPortal("tropics");
    ASSERT_TRUE(portal->IsEnabled());
    ExpectFoundExactlyInItsRect(portal, "opened from its saved way");
}

TEST_F(BoundedHitsTest, ThePetIsFoundWhereverItWasPutWalkedOrTeleported)
{
    TWorld* world = OpenLevel();
    // Put down from outside its update: its next update takes it to the new place in the grid.
    TPet* pet = MakePet(0, TVec2(800, 700));
    pet->Update(0);
    ExpectFoundExactlyInItsRect(pet, "placed");

    // Too far from the player, it walks back to him.
    const TVec2 start = pet->GetPosition();
    for (int tick = 0; tick < 5; ++tick)
        pet->Update(100);
    ASSERT_NE(pet->GetPosition(), start);
    ExpectFoundExactlyInItsRect(pet, "walking");

    // Teleported beside the player far away: found there before its next update.
    world->GetPlayer()->SetPosition(TVec2(2000, 1100));
    pet->FollowPlayer(true);
    ASSERT_GT(pet->GetPosition().x, 1800.0f);
    ExpectFoundExactlyInItsRect(pet, "teleported");
}

TEST_F(BoundedHitsTest, AWildAnimalIsFoundWhereItStandsAndWhereItWalked)
{
    OpenLevel();
    std::unique_ptr<TWildAnimal> wild = MakeWild(1, TVec2(1600, 1000));
    ExpectFoundExactlyInItsRect(wild.get(), "standing");
    wild->WalkTo(TVec2(1900, 1000));
    for (int tick = 0; tick < 10; ++tick)
        wild->Update(100);
    ASSERT_GT(wild->GetPosition().x, 1650.0f);
    ExpectFoundExactlyInItsRect(wild.get(), "walked");
}
