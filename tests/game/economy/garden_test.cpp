// The garden: its growth-factor table, plots from the layout, the plant, water and harvest flow, growth and
// time away.
#include "gardentestsupport.h"

#include "common/circletimer.h"
#include "core/gamestate/gamestate.h"
#include "economy/farmtile.h"
#include "economy/garden.h"
#include "economy/gardenplant.h"
#include "shell/playerstats.h"

#include <gtest/gtest.h>

using namespace TS50;
using gardentest::Item;
using gardentest::TGardenTest;

namespace
{
// Builds the growth table's workbook: one sheet named "water" with its header row. Cells are
// passed as text so that a test can also leave them empty.
std::string Table(const std::vector<std::pair<std::string, std::string>>& rows)
{
    testsupport::TSheetRows sheet = {{"Level", "Factor"}};
    for (const auto& [a, b] : rows)
        sheet.push_back({a, b});
    return testsupport::WorkbookXml({{"water", sheet}});
}

// Runs TGarden on m_link, with the tests in the player's place. A test loads the level, adds farms
// to the layout and only then calls MakeGarden, because the plots are made from the layout during
// the load. After that, OnArrive and OnAnimDone on a plot stand for the walk's end and the
// animation's end, and which action they carry out depends on the plot's state. Plants are saved
// under the zone and the plot's index, so a new garden can pick them up.
class GardenTest : public TGardenTest
{
protected:
    void SetUp() override
    {
        TGardenTest::SetUp();
        // Carrots grow 100 s (Min Time 100 s, half 50 s) and give 2 or 3.
        WriteEconomy({Item({{"Comm", "carrot"},
                            {"Source", "Garden"},
                            {"Gold C", "7"},
                            {"Min Time", "100"},
                            {"Max Time", "100"},
                            {"Min Qty", "2"},
                            {"Max Qty", "4"}}),
                      Item({{"Comm", "stone"}, {"Source", "Lump"}})});
        // A garden at water level 0 uses the factor 1.0, so a carrot's growth total is its plain
        // 100 s, 100000 ms. Tests that need another factor overwrite this table before they make
        // their garden.
        WriteAsset(TGarden::kTable, Table({{"0", "1.0"}, {"1", "0.5"}}));
        WriteSolid("items/carrot/seed.png", 8, 8, 0xFF00FF00u);
        WriteSolid("items/carrot/sprout.png", 8, 12, 0xFF00FF00u);
        // Opaque in x 4..11, y 10..19 of 16 x 20.
        WritePicture("items/carrot/harvest.png", 16, 20,
                     [](int x, int y) { return x >= 4 && x < 12 && y >= 10 ? 0xFFFF8000u : 0u; });
        WriteSolid("plants/wet.png", 20, 10, 0x800000FFu);
        WriteSolid("plants/seedbump.png", 10, 6, 0xFF806040u);
        BuildFileIndex();
    }
    void TearDown() override
    {
        // The garden saves its plots when it is destroyed, so it must go while the base fixture is
        // still up.
        m_garden.reset();
        TGardenTest::TearDown();
    }
    TGarden& MakeGarden()
    {
        // The assignment destroys a previous garden after the new one is constructed but before
        // Load runs, so what the old one saves on its way out is there to be read.
        m_garden = std::make_unique<TGarden>(m_link);
        int units = 0;
        EXPECT_TRUE(m_garden->Load(units));
        EXPECT_EQ(units, 1);
        return *m_garden;
    }
    // The plot of the index.
    TFarmTile* Plot(int index)
    {
        // The list is sorted by position on the screen, so an index from the layout is not a place
        // in it. A farm that was skipped at load gives null.
        for (const auto& farm : m_garden->GetFarms())
            if (farm->GetIndex() == index)
                return farm.get();
        return nullptr;
    }
    // Plants carrot on the plot through the seed choice, the walk's end and the animation's end.
    void Plant(TFarmTile* plot)
    {
        // Choosing the seed reserves its price and sends the player off, the arrival pays, and the
        // plant appears only when the animation ends.
        plot->SetChosenSeed("carrot");
        plot->OnArrive();
        plot->OnAnimDone();
    }
    void WaterPlot(TFarmTile* plot)
    {
        // Puts the walk target in directly instead of clicking the plot. The arrival then waters
        // because the plant is dry; on a ripe plant the same three calls harvest.
        m_link.AddPlayerTarget(plot, plot->GetPosition(), 1);
        plot->OnArrive();
        plot->OnAnimDone();
    }
    std::unique_ptr<TGarden> m_garden;
};

int State(const char* key)
{
    return TGameState::Get()->GetState(key).ToInt();
}
} // namespace

TEST_F(GardenTest, GrowthFactorsComeFromTheUsedRowsInOrder)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> rows;
        std::vector<float> factors;
    } cases[] = {
        {{}, {}},
        // The first cell does not number the level; negative values drop the row; empty cells read 0.
        {{{"5", "2.0"}, {"-1", "3.0"}, {"0", "-1"}, {"", ""}, {"1", "0.25"}}, {2.0f, 0.0f, 0.25f}},
    };
    LoadLevel();
    for (const Case& c : cases)
    {
        WriteAsset(TGarden::kTable, Table(c.rows));
        BuildFileIndex();
        TGarden& garden = MakeGarden();
        EXPECT_EQ(garden.GetGrowthFactors(), c.factors);
    }
    // The garden of the last case is still in place. Its water level is 0, which takes the first
    // factor kept, although that row's own first cell says 5.
    EXPECT_FLOAT_EQ(m_garden->GetGrowthFactor(), 2.0f);
    EXPECT_TRUE(m_garden->CanUpgradeWater());
    m_garden->UpgradeWater();
    // Three factors mean that two upgrades reach the last one.
    m_garden->UpgradeWater();
    EXPECT_FALSE(m_garden->CanUpgradeWater());
    // UpgradeWater does not stop at the end of the table: the level saved goes on to 3, and only
    // the lookup is held at the last factor.
    m_garden->UpgradeWater();
    EXPECT_FLOAT_EQ(m_garden->GetGrowthFactor(), 0.25f) << "past the end the last factor holds";
    EXPECT_EQ(PrefInt("gar_water_level"), 3);

    WriteAsset(TGarden::kTable, Table({}));
    BuildFileIndex();
    // The saved water level is still 3 here, and with no factors at all the lookup gives 0.
    EXPECT_FLOAT_EQ(MakeGarden().GetGrowthFactor(), 0.0f);
    EXPECT_FALSE(m_garden->CanUpgradeWater());
}

TEST_F(GardenTest, PlotsComeFromTheLayoutSortedAndLockedByLevel)
{
    LoadLevel();
    AddFarm(96, 32, 0);
    AddFarm(500, 500, 0); // no dynamic tile: skipped, keeps its index
    AddFarm(112, 56, 0);
    AddFarm(96, 48, 1);
    // A layout child that is not a farm makes no plot.
    m_farms.AddChild("gate");
    TGarden& garden = MakeGarden();
    ASSERT_EQ(garden.GetFarms().size(), 3u);
    std::vector<int> order;
    for (const auto& farm : garden.GetFarms())
        order.push_back(farm->GetIndex());
    // The indexes follow the layout, with 1 used up by the farm that has no tile. The y values 56,
    // 48 and 32 belong to 2, 3 and 0.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 0})) << "descending y";
    EXPECT_EQ(Plot(2)->GetPosition().y, 56.0f);

    // Level 1 is above the garden level: hidden and out of the hit grid.
    EXPECT_FALSE(Plot(3)->IsShown());
    EXPECT_EQ(m_link.grid.count(Plot(3)), 0u);
    EXPECT_TRUE(Plot(0)->IsShown());
    EXPECT_EQ(m_link.grid.at(Plot(2)), 56);
    EXPECT_TRUE(garden.HasLockedFarms());
    // The point lies on the locked plot 3; the second argument decides whether locked plots are
    // found too.
    EXPECT_FALSE(garden.FindFarmAt(TVec2(84, 48), false));
    EXPECT_TRUE(garden.FindFarmAt(TVec2(84, 48), true));
    EXPECT_EQ(garden.GetFirstBaseFarm(), Plot(2)) << "the lowest plot of level 0";

    EXPECT_EQ(Plot(0)->HitTest(TPoint(96, 32)), 5);
    EXPECT_EQ(Plot(0)->HitTest(TPoint(96, 60)), 0);
    EXPECT_EQ(Plot(0)->GetCursorMode(false), 1);
    EXPECT_EQ(Plot(0)->GetCursorMode(true), 0);
    TVec2 approach;
    Plot(0)->GetApproachPoint(approach, TVec2(1, 1));
    // The player stands 20 above the plot: 32 - 20 = 12.
    EXPECT_EQ(approach.y, 12.0f);

    // The upgrade shows plot 3 and puts it into the hit grid at once, with no reload. This level
    // is saved for the zone, while the water level's key names no zone.
    garden.UpgradeGarden();
    EXPECT_TRUE(Plot(3)->IsShown());
    EXPECT_EQ(m_link.grid.count(Plot(3)), 1u);
    EXPECT_FALSE(garden.HasLockedFarms());
    EXPECT_EQ(PrefInt("gar_level_village"), 1);
}

TEST_F(GardenTest, PlantingReservesPaysAndPlantsOnTheAnimationsEnd)
{
    LoadLevel();
    AddFarm(96, 32, 0);
    TGarden& garden = MakeGarden();
    TFarmTile* plot = Plot(0);
    m_link.money = 50;

    // An empty plot opens the seed menu.
    plot->OnClick(TS50::TPoint());
    EXPECT_EQ(m_link.seedMenus, (std::vector<TFarmTile*>{plot}));
    EXPECT_EQ(m_link.Take(), (std::vector<std::string>{"OnFarmClick(96.000000, 32.000000);"}));

    // An unknown seed does nothing.
    plot->SetChosenSeed("turnip");
    EXPECT_TRUE(m_link.targets.empty());
    EXPECT_EQ(m_link.pending, 0);

    plot->SetChosenSeed("carrot");
    // The price of 7 is only set aside while the player walks. The money itself changes on
    // arrival, 50 - 7 = 43, and the reservation returns to 0 at the same moment, so the price is
    // never counted twice.
    EXPECT_EQ(m_link.pending, -7);
    ASSERT_EQ(m_link.targets.size(), 1u);
    EXPECT_EQ(m_link.targets.front().flags, 1);

    // A second click while walking there only reports the click.
    plot->OnClick(TS50::TPoint());
    EXPECT_EQ(m_link.targets.size(), 1u);
    EXPECT_EQ(m_link.Take(), (std::vector<std::string>{"OnFarmClick(96.000000, 32.000000);"}));

    plot->OnArrive();
    EXPECT_EQ(m_link.pending, 0);
    EXPECT_EQ(m_link.money, 43);
    // The plot remembers what the animation is for, since OnAnimDone is not told; it is cleared
    // once the plant stands.
    EXPECT_EQ(plot->GetPendingAction(), TFarmTile::kPlant);
    ASSERT_EQ(m_link.actions.size(), 1u);
    EXPECT_EQ(m_link.actions[0].action, 2);
    EXPECT_EQ(m_link.Take(), (std::vector<std::string>{"OnPlantGarden(96.000000, 32.000000,'carrot');"}));

    const int planted = State("PlantsPlanted");
    plot->OnAnimDone();
    ASSERT_NE(plot->GetPlant(), nullptr);
    EXPECT_EQ(State("PlantsPlanted"), planted + 1);
    // The experience gained equals the seed's price and is counted for the zone.
    EXPECT_EQ(m_link.seedExperience["village"], 7);
    EXPECT_TRUE(m_link.targets.empty());
    EXPECT_EQ(plot->GetPendingAction(), TFarmTile::kNone);
    EXPECT_EQ(plot->GetPlant()->GetPosition().y, 40.0f) << "half the tile texture below the plot";
    EXPECT_EQ(plot->GetPlant()->GetGrowthTotal(), 100000);
    EXPECT_TRUE(plot->IsPlantUnwatered());
    EXPECT_TRUE(garden.HasPlantOf("carrot"));
    // Planting saves the plot by itself; no update has run yet.
    EXPECT_EQ(PrefInt("gar_village_0"), 1);
    EXPECT_EQ(PrefString("gar_village_0_type"), "carrot");
    EXPECT_EQ(PrefInt("gar_village_0_grow"), 100000);
}

TEST_F(GardenTest, PlantsGrowOnlyWhileWetAndAreHarvestedFromMinUpToMax)
{
    LoadLevel();
    AddFarm(96, 32, 0);
    TGarden& garden = MakeGarden();
    TFarmTile* plot = Plot(0);
    Plant(plot);
    m_link.Take();

    garden.Update(1000);
    EXPECT_EQ(m_link.Take(),
              (std::vector<std::string>{"OnPlantNeedsWater(96.000000, 32.000000,'carrot',0,1);"}));
    EXPECT_EQ(plot->GetPlant()->GetGrowthLeft(), 100000) << "no growth before watering";
    EXPECT_EQ(plot->GetCursorMode(false), 2);
    EXPECT_EQ(plot->GetPlant()->GetTimer()->GetParent(), nullptr) << "no dial before the first growth step";

    const int watered = State("PlantsWatered");
    WaterPlot(plot);
    EXPECT_EQ(State("PlantsWatered"), watered + 1);
    EXPECT_TRUE(plot->IsPlantGrowing());
    EXPECT_EQ(m_link.actions.back().action, 3);
    EXPECT_EQ(m_link.Take(),
              (std::vector<std::string>{"OnWaterPlant(96.000000, 32.000000,'carrot',0,true);"}));
    EXPECT_EQ(PrefInt("gar_village_0_water"), TGardenPlant::kWaterMs);

    // A growing plant's click never walks the player.
    plot->OnClick(TS50::TPoint());
    // The click waters again on the spot: the statement ends in false here, and in true when the
    // player walked.
    EXPECT_TRUE(m_link.targets.empty());
    EXPECT_EQ(m_link.Take(), (std::vector<std::string>{"OnWaterPlant(96.000000, 32.000000,'carrot',0,false);",
                                                       "OnFarmClick(96.000000, 32.000000);"}));
    EXPECT_EQ(plot->HitTest(TPoint(96, 32)), 6);

    // 100000 - 49000 leaves 51000, still above the half of 50000, so there is no sprout yet. The
    // next 2000 ms cross the half, and the statement runs once.
    garden.Update(49000);
    EXPECT_EQ(plot->GetPlant()->GetGrowthLeft(), 51000);
    EXPECT_NE(plot->GetPlant()->GetTimer()->GetParent(), nullptr);
    EXPECT_FLOAT_EQ(plot->GetPlant()->GetTimer()->GetProgress(), 0.49f);
    EXPECT_TRUE(m_link.Take().empty());
    garden.Update(2000);
    EXPECT_EQ(m_link.Take(), (std::vector<std::string>{"OnPlantSprout(96.000000,40.000000);"}));

    // Only 49000 ms are left, so the step overshoots; the plant ripens and the rest has no effect.
    garden.Update(60000);
    EXPECT_TRUE(plot->IsPlantReady());
    EXPECT_EQ(plot->GetPlant()->GetTimer()->GetParent(), nullptr) << "a ripe plant shows no dial";
    EXPECT_EQ(m_link.Take(), (std::vector<std::string>{"OnPlantReady(96.000000, 32.000000,'carrot',0,0);"}));
    EXPECT_EQ(PrefInt("gar_village_0_state"), 3);
    // The harvest box is the opaque part of the ripe picture standing on the plant point (96, 40).
    EXPECT_TRUE(plot->GetPlant()->HitTest(TPoint(92, 30)));
    EXPECT_FALSE(plot->GetPlant()->HitTest(TPoint(91, 30)));
    EXPECT_FALSE(plot->GetPlant()->HitTest(TPoint(92, 29)));

    // Watering a ripe plant does nothing.
    plot->GetPlant()->Water();
    EXPECT_TRUE(plot->IsPlantReady());

    // A full bag leaves the plant ready.
    m_link.capacity = 0;
    m_link.AddPlayerTarget(plot, plot->GetPosition(), 1);
    plot->OnArrive();
    plot->OnAnimDone();
    EXPECT_TRUE(plot->IsPlantReady());
    EXPECT_EQ(m_link.Take(), (std::vector<std::string>{"OnHarvest(96.000000, 40.000000, 0, 'carrot', 0);"}));

    m_link.capacity = 100;
    const int harvested = State("PlantsHarvested");
    m_link.AddPlayerTarget(plot, plot->GetPosition(), 1);
    plot->OnArrive();
    plot->OnAnimDone();
    EXPECT_EQ(plot->GetPlant(), nullptr);
    EXPECT_EQ(State("PlantsHarvested"), harvested + 1);
    // Max Qty is an exclusive bound: 2 up to 4 gives 2 or 3.
    EXPECT_TRUE(m_link.bag["carrot"] == 2 || m_link.bag["carrot"] == 3) << m_link.bag["carrot"];
    EXPECT_EQ(PrefInt("gar_village_0"), 0);
    TPlayerStats stats;
    EXPECT_EQ(stats.GetValue(eStat_PlantsHarvested), 1);
}

TEST_F(GardenTest, HarvestCountsStayBelowMaxQty)
{
    LoadLevel();
    AddFarm(96, 32, 0);
    // Replaces the table from SetUp. The index is built again before the garden reads it.
    WriteAsset(TGarden::kTable, Table({{"0", "0"}}));
    BuildFileIndex();
    TGarden& garden = MakeGarden();
    std::set<int> seen;
    for (int i = 0; i < 40; ++i)
    {
        Plant(Plot(0));
        WaterPlot(Plot(0));
        garden.Update(10);
        ASSERT_TRUE(Plot(0)->IsPlantReady()) << "a factor of 0 ripens in the first growing update";
        // Cleared before each harvest, so the bag holds this yield alone.
        m_link.bag.clear();
        m_link.AddPlayerTarget(Plot(0), Plot(0)->GetPosition(), 1);
        Plot(0)->OnArrive();
        Plot(0)->OnAnimDone();
        seen.insert(m_link.bag["carrot"]);
    }
    // Only two yields are possible, so forty harvests are enough to ask for the exact set, which a
    // yield of 4 would break.
    EXPECT_EQ(seen, (std::set<int>{2, 3}));
}

TEST_F(GardenTest, APlantDryingMidStepGrowsOnlyByTheWetPart)
{
    LoadLevel();
    AddFarm(96, 32, 0);
    // A factor of 200 makes the growth total 100000 x 200 = 20000000, far too long for the plant
    // to ripen before the water runs out.
    WriteAsset(TGarden::kTable, Table({{"0", "200"}}));
    BuildFileIndex();
    m_link.globals["timerflashrate"] = 0.0f;
    TGarden& garden = MakeGarden();
    Plant(Plot(0));
    WaterPlot(Plot(0));
    TGardenPlant* plant = Plot(0)->GetPlant();
    ASSERT_EQ(plant->GetGrowthTotal(), 20000000);
    // Stops 100 ms before the plant dries. Of the following 1000 ms only those 100 count as
    // growth, so the total grown is exactly kWaterMs and the other 900 are lost.
    garden.Update(TGardenPlant::kWaterMs - 100);
    garden.Update(1000);
    EXPECT_EQ(plant->GetState(), TGardenPlant::kDry);
    EXPECT_EQ(plant->GetGrowthLeft(), 20000000 - TGardenPlant::kWaterMs);
    // A flash period of 0 gives a steady warning.
    for (int i = 0; i < 3; ++i)
    {
        // A frame passes between the updates, so a warning that did flash would have the chance to
        // change.
        Frames(1);
        garden.Update(10);
        EXPECT_TRUE(plant->GetTimer()->IsWarning());
        EXPECT_FALSE(plant->GetTimer()->IsProgressHidden());
    }
    WaterPlot(Plot(0));
    garden.Update(10);
    EXPECT_FALSE(plant->GetTimer()->IsWarning());
}

TEST_F(GardenTest, TimeAwayMovesPlantsQuietlyAndTheFirstUpdateAnnounces)
{
    LoadLevel();
    AddFarm(96, 32, 0);
    AddFarm(112, 56, 0);
    {
        TGarden& garden = MakeGarden();
        Plant(Plot(0));
        // Only plot 0 is watered, so time away can ripen it while plot 1 stays dry; the two then
        // announce different things.
        WaterPlot(Plot(0));
        Plant(Plot(1));
        garden.Update(10);
    }
    m_garden.reset(); // the level ends: every plot saved
    // Throws away the statements of the first garden, so that the check after the time away sees
    // only new ones.
    m_link.Take();

    TGarden& garden = MakeGarden();
    ASSERT_NE(Plot(0)->GetPlant(), nullptr);
    EXPECT_TRUE(Plot(0)->IsPlantGrowing());
    EXPECT_EQ(Plot(0)->GetPlant()->GetGrowthLeft(), 100000 - 10);
    garden.AdvanceOffline(200000);
    EXPECT_TRUE(Plot(0)->IsPlantReady());
    EXPECT_TRUE(m_link.Take().empty()) << "time away runs no statement";
    // What happened during the time away is held back until this first normal update. Plot 1 at y
    // 56 speaks before plot 0 at y 32, in the order of the sorted list.
    garden.Update(10);
    EXPECT_EQ(m_link.Take(),
              (std::vector<std::string>{"OnPlantNeedsWater(112.000000, 56.000000,'carrot',1,1);",
                                        "OnPlantReady(96.000000, 32.000000,'carrot',0,1);"}))
        << "plots lowest on the screen first";
}

TEST_F(GardenTest, SavedPlantsOfUnknownItemsAreNotRestoredAndSkippedFarmsKeepTheirKeys)
{
    LoadLevel();
    AddFarm(96, 32, 0);
    AddFarm(112, 56, 0);
    // Writes a save by hand: plot 0 is marked as planted, with a type the item table does not
    // have.
    Prefs()->SetInt("gar_village_0", 1, Settings()->GetCurrentUser(), false);
    Prefs()->SetString("gar_village_0_type", "mandrake", Settings()->GetCurrentUser(), false);
    MakeGarden();
    EXPECT_EQ(Plot(0)->GetPlant(), nullptr);
    Plant(Plot(1));
    // Destroying the garden saves its plots, and the empty plot 0 overwrites the mark written by
    // hand.
    m_garden.reset();
    EXPECT_EQ(PrefInt("gar_village_0"), 0);

    // The first farm is lost from the layout: the second keeps index 1 and its plant.
    m_farms.Clear();
    // This farm has no tile and makes no plot, but it still takes index 0. If skipped farms were
    // not counted, the second would become plot 0, read the empty entry and lose its carrot.
    AddFarm(500, 500, 0);
    AddFarm(112, 56, 0);
    MakeGarden();
    ASSERT_NE(Plot(1), nullptr);
    EXPECT_TRUE(Plot(1)->HasPlantOf("carrot"));
}
