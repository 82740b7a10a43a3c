// Flowers: planting a dropped seed, growing, ripening and rotting, time away, picking by ground, saving and
// restoring.
#include "gardentestsupport.h"

#include "common/circletimer.h"
#include "core/gamestate/gamestate.h"
#include "economy/flower.h"
#include "economy/flowermanager.h"
#include "shell/playerstats.h"
#include "support/savedfixture.h"

#include <gtest/gtest.h>

using namespace TS50;
using gardentest::Item;
using gardentest::TGardenTest;

namespace
{
// Runs TFlowerManager without a walking player: the tests call PlantAt, OnArrive and OnAnimDone
// themselves and read the outcome from m_link, which keeps the bag, the walk targets, the player
// actions, the hit grid and the script statements. Flowers are saved in the preferences, outside
// the manager, so building a second manager in the same test restores what the first one left.
class FlowerTest : public TGardenTest
{
protected:
    void SetUp() override
    {
        TGardenTest::SetUp();
        // Daisy seeds grow 10 s (seed stage above 5 s) and stay fresh 20 s; on grass the pick's upper bound
        // is multiplied by 2 twice.
        WriteEconomy({Item({{"Comm", "daisy_seed"},
                            {"Source", "Shop"},
                            {"Min Time", "10"},
                            {"Max Time", "10"},
                            {"Min Rot", "20"},
                            {"Max Rot", "20"},
                            {"Tile Info", "grass-2, sand-5, grass-2"}}),
                      Item({{"Comm", "daisy"},
                            {"Source", "Flower"},
                            {"Plant Source", "daisy_seed"},
                            {"Rarity", "1"},
                            {"Min Qty", "1"},
                            {"Max Qty", "2"}}),
                      Item({{"Comm", "odd_seed"}, {"Source", "Shop"}})});
        // The art must be on disk before BuildFileIndex runs, and the level is loaded only after
        // that. Seed, sprout and harvest each have their own picture, because the tests check
        // which of these sprites hangs under the flower's root.
        WriteSolid("items/daisy/seed.png", 8, 8, 0xFFFFFFFFu);
        WriteSolid("items/daisy/sprout.png", 8, 10, 0xFFFFFFFFu);
        WriteSolid("items/daisy/harvest.png", 10, 20, 0xFFFFFFFFu);
        WriteSolid("items/daisy/shadow.png", 10, 4, 0x80000000u);
        BuildFileIndex();
        LoadLevel();
        // Planting takes one seed from the bag, so three seeds cover the tests that sow daisies
        // without refilling it.
        m_link.bag["daisy_seed"] = 3;
    }
    void TearDown() override
    {
        // The manager was built on the base fixture's m_link, so it has to go before the base
        // takes its own state down.
        m_manager.reset();
        TGardenTest::TearDown();
    }
    TFlowerManager& MakeManager()
    {
        // Without this reset, the assignment below would construct the new manager while the old
        // one still lived and destroy the old one afterwards. Resetting first makes a second call
        // behave like leaving the level and coming back.
        m_manager.reset();
        m_manager = std::make_unique<TFlowerManager>(m_link);
        int units = 0;
        EXPECT_TRUE(m_manager->Load(units));
        return *m_manager;
    }
    // A seed dropped at the point and planted.
    TFlower* Sow(const TVec2& point, const char* seed = "daisy_seed")
    {
        // PlantAt only queues a request, OnArrive starts on the one at the front, and OnAnimDone
        // creates the flower. The 4 is the bag slot the seed is taken from. The newest flower is
        // last in the list; null means that the manager holds none.
        m_manager->PlantAt(point, seed, 4);
        m_manager->OnArrive();
        m_manager->OnAnimDone();
        return m_manager->GetFlowers().empty() ? nullptr : m_manager->GetFlowers().back().get();
    }
    std::unique_ptr<TFlowerManager> m_manager;
};
} // namespace

TEST_F(FlowerTest, ADroppedSeedIsPlantedWhenThePlayerArrivesWithIt)
{
    TFlowerManager& manager = MakeManager();
    // Game state counters are compared with their value before the test's actions, so a count that
    // does not start at 0 does no harm.
    const int planted = TGameState::Get()->GetState("FlowersPlanted").ToInt();
    manager.PlantAt(TVec2(200, 100), "daisy_seed", 4);
    manager.PlantAt(TVec2(300, 100), "daisy_seed", 5);
    EXPECT_EQ(manager.GetRequestCount(), 2u);
    ASSERT_EQ(m_link.targets.size(), 2u);
    EXPECT_EQ(m_link.targets.front().flags, 17);

    manager.OnArrive();
    ASSERT_EQ(m_link.actions.size(), 1u);
    EXPECT_EQ(m_link.actions[0].action, 2);
    // The player turns toward a point just below the seed's own y: 100 + 1 = 101.
    EXPECT_EQ(m_link.actions[0].toward.y, 101.0f);
    EXPECT_EQ(m_link.Take(),
              (std::vector<std::string>{"OnPlantFlower(200.000000, 100.000000,'daisy_seed', 0);"}));
    manager.OnAnimDone();
    ASSERT_EQ(manager.GetFlowers().size(), 1u);
    TFlower* flower = manager.GetFlowers()[0].get();
    // With nothing restored, ids start at 1, not at 0.
    EXPECT_EQ(flower->GetId(), 1);
    EXPECT_EQ(flower->GetFlowerName(), TSharedString("daisy")) << "the flower is chosen at planting";
    // Min Time and Max Time are both 10 s, so the random growing time can only be 10000 ms.
    EXPECT_EQ(flower->GetTimer(), 10000);
    EXPECT_EQ(m_link.bag["daisy_seed"], 2);
    EXPECT_EQ(m_link.removedSlots, (std::vector<int>{4}));
    EXPECT_EQ(TGameState::Get()->GetState("FlowersPlanted").ToInt(), planted + 1);
    EXPECT_EQ(manager.GetRequestCount(), 1u) << "the second walk is still queued";
    EXPECT_EQ(m_link.grid.at(flower), 100);
    EXPECT_EQ(flower->GetSeedSprite()->GetParent(), flower->GetRoot().get());

    // The seed left the bag before the second arrival: nothing planted, the request dropped.
    m_link.bag["daisy_seed"] = 0;
    manager.OnArrive();
    EXPECT_EQ(manager.GetRequestCount(), 0u);
    // An animation that ends after its request was dropped must change nothing.
    manager.OnAnimDone();
    EXPECT_EQ(manager.GetFlowers().size(), 1u);
    EXPECT_TRUE(m_link.Take().empty());
}

TEST_F(FlowerTest, FlowersRipenRotAndAreSavedEveryTick)
{
    TFlowerManager& manager = MakeManager();
    TFlower* flower = Sow(TVec2(200, 100));
    ASSERT_NE(flower, nullptr);
    m_link.Take();
    EXPECT_EQ(flower->HitTest(TPoint(200, 98)), 4) << "a growing flower is rollover only";

    // 6 of the 10 s pass: 4000 ms remain, which is below the 5 s bound of the seed stage, so the
    // sprout replaces the seed and the dial stands at 0.6. The preferences are checked with no
    // separate save call. Their keys count from the position in the list, so the flower with id 1
    // is saved as entry 0.
    manager.Update(6000, false);
    EXPECT_EQ(flower->GetSproutSprite()->GetParent(), flower->GetRoot().get());
    EXPECT_EQ(flower->GetSeedSprite()->GetParent(), nullptr);
    EXPECT_FLOAT_EQ(flower->GetCountdown()->GetProgress(), 0.6f);
    EXPECT_EQ(PrefInt("flowers_village"), 1);
    EXPECT_EQ(PrefInt("flower_village_0_timer"), 4000);
    EXPECT_EQ(PrefString("flower_village_0_flower"), "daisy");
    EXPECT_EQ(PrefInt("flower_village_0_y"), 100);

    // Ripening uses only the part of the step before it: 1 s of freshness goes this update.
    manager.Update(5000, false);
    EXPECT_EQ(flower->GetState(), TFlower::kReady);
    EXPECT_EQ(flower->GetTimer(), 20000 - 4000);
    EXPECT_EQ(flower->GetCountdown()->GetParent(), nullptr);
    EXPECT_EQ(flower->GetHarvestSprite()->GetParent(), flower->GetRoot().get());
    EXPECT_EQ(m_link.Take(), (std::vector<std::string>{"OnFlowerReady(200.000000, 100.000000,'daisy',1);"}));
    EXPECT_EQ(flower->HitTest(TPoint(200, 95)), 5);
    EXPECT_EQ(flower->GetCursorMode(false), 3);
    EXPECT_TRUE(manager.HasReadyFlower());
    std::vector<ITutorialTarget*> targets;
    manager.GetReadyFlowerTargets(targets);
    EXPECT_EQ(targets.size(), 1u);

    // Time away never rots.
    manager.Update(100000, true);
    EXPECT_EQ(flower->GetState(), TFlower::kReady);
    // The 100 s away took nothing from the freshness: the 16000 ms left before it run out exactly
    // in this step. The same update removes the flower from the list, the hit grid and the save.
    manager.Update(16000, false);
    EXPECT_FALSE(manager.HasFlowers());
    EXPECT_EQ(m_link.Take(), (std::vector<std::string>{"OnFlowerRotten(200.000000, 100.000000,1);"}));
    EXPECT_EQ(PrefInt("flowers_village"), 0);
    EXPECT_EQ(m_link.grid.size(), 0u);
}

TEST_F(FlowerTest, TimeAwayRipensQuietlyAndRestoredFlowersTakeTheirPositionsAsIds)
{
    MakeManager();
    Sow(TVec2(200, 100));
    Sow(TVec2(300, 140));
    // Leaves 9000 ms on both timers and saves them for the next manager.
    m_manager->Update(1000, false);
    m_link.Take();

    TFlowerManager& manager = MakeManager();
    ASSERT_EQ(manager.GetFlowers().size(), 2u);
    EXPECT_EQ(manager.GetFlowers()[0]->GetId(), 0);
    EXPECT_EQ(manager.GetFlowers()[1]->GetId(), 1);
    EXPECT_EQ(manager.GetFlowers()[1]->GetPosition().x, 300.0f);
    EXPECT_EQ(manager.GetFlowers()[1]->GetTimer(), 9000);
    // 50 s is far more than the 9 s left, yet the excess is not taken from the freshness and no
    // statement runs.
    manager.Update(50000, true);
    EXPECT_EQ(manager.GetFlowers()[0]->GetState(), TFlower::kReady);
    EXPECT_EQ(manager.GetFlowers()[0]->GetTimer(), 20000) << "freshness counts from the first normal update";
    EXPECT_TRUE(m_link.Take().empty());
    TFlower* third = Sow(TVec2(400, 100));
    ASSERT_NE(third, nullptr);
    // The next id is the restored count plus one, 2 + 1 = 3, so id 2 stays unused.
    EXPECT_EQ(third->GetId(), 3) << "new ids continue after the restored count";
}

TEST_F(FlowerTest, PicksMultiplyTheUpperBoundByEveryMatchingGroundEntry)
{
    TFlowerManager& manager = MakeManager();
    // The expected range rests on the grass entries, so the test stops here if the ground at this
    // point is something else.
    ASSERT_EQ(m_tiles->GetTypeNameAt(TVec2(200, 100)), TSharedString("grass"));
    Frames(2);
    std::set<int> seen;
    const int picked = TGameState::Get()->GetState("FlowersPicked").ToInt();
    for (int i = 0; i < 30; ++i)
    {
        m_link.bag["daisy_seed"] = 1;
        TFlower* flower = Sow(TVec2(200, 100));
        ASSERT_NE(flower, nullptr);
        manager.Update(10000, false);
        ASSERT_EQ(flower->GetState(), TFlower::kReady);
        // Emptying the daisies first makes the bag's count after the pick equal to this pick's
        // yield.
        m_link.bag.erase("daisy");
        flower->OnArrive();
        EXPECT_TRUE(flower->IsPicking());
        manager.Update(100000, false);
        EXPECT_EQ(flower->GetState(), TFlower::kReady) << "a flower being picked stands still";
        flower->OnAnimDone();
        seen.insert(m_link.bag["daisy"]);
        // An update of no time lets the manager drop the picked flower without ageing anything.
        manager.Update(0, false);
    }
    // Min 1, upper 2 x 2 x 2 = 8: 1 to 7. Thirty random picks reach both ends of that range only most of the
    // time, so the test asks for values near each end, which a wrong bound would not give.
    EXPECT_GE(*seen.begin(), 1);
    EXPECT_LE(*seen.begin(), 2);
    // No matching entry would give only 1, and a single one an upper bound of 4, so at most 3. A
    // value of 5 or more needs both grass entries.
    EXPECT_GE(*seen.rbegin(), 5);
    EXPECT_LE(*seen.rbegin(), 7);
    EXPECT_EQ(TGameState::Get()->GetState("FlowersPicked").ToInt(), picked + 30);
    EXPECT_FALSE(manager.HasFlowers());
    EXPECT_NE(manager.GetLastPickTime(), 0u);
    TPlayerStats stats;
    EXPECT_EQ(stats.GetValue(eStat_FlowersPicked), 30);
}

TEST_F(FlowerTest, AFullBagLeavesTheFlowerReady)
{
    TFlowerManager& manager = MakeManager();
    TFlower* flower = Sow(TVec2(200, 100));
    manager.Update(10000, false);
    m_link.Take();
    m_link.capacity = 0;
    flower->OnArrive();
    flower->OnAnimDone();
    EXPECT_FALSE(flower->IsPicking());
    EXPECT_EQ(manager.GetFlowers().size(), 1u);
    EXPECT_EQ(flower->GetState(), TFlower::kReady);
    EXPECT_EQ(m_link.Take(),
              (std::vector<std::string>{"OnFlowerPick(200.000000, 100.000000, 'daisy', 0,1);"}));

    // A growing flower's walk ends without effect.
    m_link.capacity = 100;
    TFlower* young = Sow(TVec2(300, 100));
    // The click queues a walk even though the flower is not ripe; its state decides only on
    // arrival.
    young->OnClick(TS50::TPoint());
    EXPECT_EQ(m_link.targets.back().owner, young);
    young->OnArrive();
    EXPECT_FALSE(young->IsPicking());
}

TEST_F(FlowerTest, AnUnknownSeedRipensAndRotsInItsFirstNormalUpdate)
{
    TFlowerManager& manager = MakeManager();
    m_link.bag["odd_seed"] = 1;
    // No item names odd_seed as its Plant Source, so the flower has no name, and the seed's row
    // gives no times. Nothing holds back either stage, and one 10 ms update runs both statements,
    // ready before rotten.
    TFlower* flower = Sow(TVec2(200, 100), "odd_seed");
    ASSERT_NE(flower, nullptr);
    EXPECT_EQ(flower->GetFlowerName(), TSharedString(""));
    EXPECT_FALSE(flower->IsSeedStage());
    m_link.Take();
    manager.Update(10, false);
    EXPECT_FALSE(manager.HasFlowers());
    EXPECT_EQ(m_link.Take(), (std::vector<std::string>{"OnFlowerReady(200.000000, 100.000000,'',1);",
                                                       "OnFlowerRotten(200.000000, 100.000000,1);"}));
}

// A flower count at the end of int (a hand-edited save) ends at the first flower not saved, named once, so
// the level's load ends.
TEST_F(FlowerTest, ADamagedFlowerCountEndsAtTheFlowersSaved)
{
    // The zone is part of the preference keys, so it must match the fixture's "flowers_grass"
    // before the manager loads.
    m_link.zone = "grass";
    ASSERT_TRUE(
        testsupport::WriteSavedFixture(*Prefs(), "flowers-count-max.sav", Settings()->GetCurrentUser()));
    TFlowerManager& manager = MakeManager();
    // The count is first cut to 4096, then reading stops at entry 1, the first one missing, which
    // leaves entry 0.
    ASSERT_EQ(manager.GetFlowers().size(), 1u);
    EXPECT_EQ(manager.GetFlowers()[0]->GetPosition().x, 300.0f);
    EXPECT_NE(Log().find("Saved flowers_grass = 2147483647 is outside 0 to 4096: read as 4096"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("Saved flowers_grass = 4096, but entry 1 is not saved: 1 entries read"),
              std::string::npos)
        << Log();
    MakeManager();
    // The first and the last occurrence being the same means the message is there once. That it is
    // there at all was checked after the first load.
    EXPECT_EQ(Log().find("Saved flowers_grass = 2147483647"), Log().rfind("Saved flowers_grass = 2147483647"))
        << "named once";
}
