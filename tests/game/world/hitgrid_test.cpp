// The hit grid's cells, ordering and one-cell hit test, and the click marker's queues, tickets and marks.
#include "world/hitgrid.h"

#include "economy/inventory.h"
#include "shell/fxmanager.h"
#include "world/clickable.h"
#include "world/clickmarker.h"
#include "world/tileengine.h"
#include "world/world.h"
#include "worldtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
class TFixed : public IClickable
{
public:
    TFixed(int flags, const TRect& rect) : flags(flags), rect(rect) {}
    int HitTest(const TPoint&) override
    {
        ++asked;
        return flags;
    }
    int GetCursorMode(bool) override { return 0; }
    void GetRollover(TRolloverInfo&) override {}
    void OnClick(const TPoint&) override {}
    void GetScreenRect(TRect& out) override { out = rect; }
    int flags;
    TRect rect;
    int asked = 0;
};

// An object that answers nothing for its rectangle.
class TSilent : public TFixed
{
public:
    TSilent() : TFixed(1, TRect()) {}
    void GetScreenRect(TRect&) override {}
};

class TDestination : public IDestination
{
public:
    void OnArrive() override {}
    void GetApproachPoint(TVec2& out, const TVec2& clicked) override { out = clicked; }
};
} // namespace

TEST(HitGridTest, TheGridCoversTheLevelAndObjectsListInEveryCellTheyTouchAndOneBeyond)
{
    THitGrid grid(200, 1000, 700);
    EXPECT_EQ(grid.GetColumns(), 6);
    EXPECT_EQ(grid.GetRows(), 4);
    EXPECT_EQ(grid.CellIndex(TPoint(-50, 5000)), 3 * 6 + 0) << "clamped into the border cells";
    TFixed middle(2, TRect(150, 150, 250, 250));
    TFixed corner(2, TRect(0, 0, 100, 100));
    grid.Insert(&middle, 0);
    grid.Insert(&corner, 0);
    for (int column = 0; column < 6; ++column)
        for (int row = 0; row < 4; ++row)
        {
            const bool listed = column <= 1 && row <= 1;
            const std::vector<IClickable*> cell = grid.GetCell(column, row);
            EXPECT_EQ(std::count(cell.begin(), cell.end(), &middle), listed ? 1 : 0) << column << "," << row;
            EXPECT_EQ(std::count(cell.begin(), cell.end(), &corner), listed ? 1 : 0) << column << "," << row;
        }
    // Moving re-inserts: the old cells lose it.
    middle.rect = TRect(650, 450, 700, 500);
    grid.Insert(&middle, 0);
    EXPECT_EQ(grid.GetCell(0, 0), std::vector<IClickable*>{&corner});
    EXPECT_EQ(grid.GetCell(3, 2), std::vector<IClickable*>{&middle});
    grid.Remove(&middle);
    grid.Remove(&middle);
    EXPECT_TRUE(grid.GetCell(3, 2).empty());
    // An object that answers no rectangle is listed with an empty one.
    TSilent silent;
    grid.Insert(&silent, 0);
    EXPECT_TRUE(grid.Contains(&silent));
    EXPECT_EQ(grid.GetCell(0, 0).size(), 2u);
}

TEST(HitGridTest, TheFirstFlagOneWinsAtOnceElseTheFirstTwoElseTheLastFour)
{
    struct TCase
    {
        std::vector<int> flags; // in priority order, highest first
        int result;
        int winner;
    };
    const TCase cases[] = {
        {{2, 2}, 2, 0}, {{4, 4}, 4, 1}, {{4, 2, 4}, 2, 1}, {{2, 1}, 1, 1}, {{5, 2}, 5, 0}, {{0, 0}, 0, -1},
    };
    for (const TCase& c : cases)
    {
        THitGrid grid(200, 1000, 700);
        std::vector<std::unique_ptr<TFixed>> objects;
        for (size_t i = 0; i < c.flags.size(); ++i)
        {
            objects.push_back(std::make_unique<TFixed>(c.flags[i], TRect(10, 10, 20, 20)));
            // Inserted lowest priority first, so that the order comes from the priorities.
            grid.Insert(objects.back().get(), 100 - int(i));
        }
        IClickable* found = nullptr;
        EXPECT_EQ(grid.HitTest(TPoint(15, 15), &found, nullptr), c.result);
        EXPECT_EQ(found, c.winner < 0 ? nullptr : objects[size_t(c.winner)].get());
    }
    // Equal priorities keep their order of insertion; a filter asks nobody else.
    THitGrid grid(200, 1000, 700);
    TFixed first(2, TRect(10, 10, 20, 20)), second(2, TRect(10, 10, 20, 20)), blocker(1, TRect(10, 10, 20, 20));
    grid.Insert(&first, 5);
    grid.Insert(&second, 5);
    grid.Insert(&blocker, 9);
    IClickable* found = nullptr;
    EXPECT_EQ(grid.HitTest(TPoint(15, 15), &found, &second), 2);
    EXPECT_EQ(found, &second);
    EXPECT_EQ(blocker.asked, 0);
    grid.Remove(&blocker);
    EXPECT_EQ(grid.HitTest(TPoint(15, 15), &found, nullptr), 2);
    EXPECT_EQ(found, &first);
}

class ClickMarkerTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        WriteSolid("ui/checkmark.png", 8, 8, 0xFF00FF00u);
        WriteSolid("fx/pawprint.png", 8, 8, 0xFF884400u);
        WriteAsset("fx/grab.lua", "function Update() end");
        WriteAsset("fx/paw.lua", "function Update() end");
        StartGame();
        TWorld::Create("nowhere", "");
    }
    void TearDown() override
    {
        TWorld::Destroy();
        TWorldTest::TearDown();
    }
};

TEST_F(ClickMarkerTest, EachOwnerQueuesOnceButEveryCallSpendsATicket)
{
    TWorld* world = TWorld::Get();
    TClickMarker& marker = world->GetClickMarker();
    TDestination loot, lump, tree;
    EXPECT_EQ(marker.AddTarget(&loot, TVec2(10, 20), 17, true), 0);
    EXPECT_EQ(marker.AddTarget(&loot, TVec2(30, 40), 17, true), 1);
    EXPECT_EQ(marker.GetPlayerQueueLength(), 1u);
    EXPECT_EQ(marker.GetNextTicket(), 2);
    // The mark's effect is named after its ticket.
    EXPECT_NE(world->GetFXManager()->GetEffect("pawprint0"), nullptr);
    EXPECT_EQ(world->GetFXManager()->GetEffect("pawprint1"), nullptr);
    marker.NextPlayerTarget();
    int ticket = -1;
    IDestination* owner = nullptr;
    TVec2 at;
    ASSERT_TRUE(marker.GetPlayerTarget(&ticket, &owner, &at));
    EXPECT_EQ(ticket, 0);
    EXPECT_EQ(owner, &loot);
    EXPECT_EQ(at, TVec2(10, 20)) << "a second click neither moves nor renews the mark";
    // The pet's targets: a lump it already goes for is not queued again.
    marker.AddTarget(&lump, TVec2(50, 60), 2, true);
    marker.NextPetTarget();
    marker.AddTarget(&lump, TVec2(50, 60), 2, true);
    marker.AddTarget(&tree, TVec2(70, 80), 2, true);
    EXPECT_EQ(marker.GetPetQueueLength(), 1u);
    EXPECT_EQ(marker.PeekPetTarget(), &tree);
    EXPECT_TRUE(marker.HasPetTargetFor(&lump));
    EXPECT_TRUE(marker.HasPlayerTargetFor(&loot));
    // Removing an owner's targets takes its current and queued ones, of both kinds.
    marker.AddTarget(&tree, TVec2(70, 80), 1, false);
    marker.RemoveTargetsOf(&tree);
    EXPECT_FALSE(marker.HasPetTargetFor(&tree));
    EXPECT_FALSE(marker.HasPlayerTargetFor(&tree));
    EXPECT_TRUE(marker.HasPetTargetFor(&lump));
    marker.RemovePlayerTarget();
    EXPECT_EQ(world->GetFXManager()->GetEffect("pawprint0"), nullptr) << "deleting the mark removes its effect";
}

TEST_F(ClickMarkerTest, FlagSixteenDropsAGroundWalkAndFlagFourReleasesReservedMoney)
{
    TWorld* world = TWorld::Get();
    TClickMarker& marker = world->GetClickMarker();
    TDestination shop, loot;
    marker.AddTarget(world, TVec2(5, 5), 5, false);
    marker.NextPlayerTarget();
    marker.AddTarget(&shop, TVec2(1, 1), 1, false);
    marker.AddTarget(&loot, TVec2(9, 9), 17, true);
    EXPECT_FALSE(marker.HasPlayerTarget()) << "the walk over open ground was dropped";
    EXPECT_EQ(marker.GetPlayerQueueLength(), 2u);
    marker.NextPlayerTarget();
    IDestination* owner = nullptr;
    ASSERT_TRUE(marker.GetPlayerTarget(nullptr, &owner, nullptr));
    EXPECT_EQ(owner, &shop) << "queued behind the others";
    const int money = world->GetInventory()->GetMoney();
    world->GetInventory()->AddPendingMoney(-30);
    marker.AddTarget(world, TVec2(3, 3), 5, false);
    EXPECT_EQ(world->GetInventory()->GetMoney(), money) << "the reserved money is released";
    EXPECT_EQ(marker.GetPlayerQueueLength(), 1u);
    EXPECT_FALSE(marker.HasPlayerTarget());
}
