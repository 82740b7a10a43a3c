// The hit grid's cells, ordering and one-cell hit test, and the click marker's queues, tickets and marks.
#include "world/hitgrid.h"

#include "common/clickable.h"
#include "economy/inventory.h"
#include "shell/fxmanager.h"
#include "shell/world.h"
#include "world/clickmarker.h"
#include "world/tileengine.h"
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
    bool HitsOnlyInScreenRect() const override { return bounded; }
    int flags;
    TRect rect;
    int asked = 0;
    bool bounded = false;
};

// Answers its flags only inside its rectangle, and says so.
class TBounded : public TFixed
{
public:
    TBounded(int flags, const TRect& rect) : TFixed(flags, rect) { bounded = true; }
    int HitTest(const TPoint& point) override
    {
        ++asked;
        return rect.Contains(point) ? flags : 0;
    }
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
    TFixed first(2, TRect(10, 10, 20, 20)), second(2, TRect(10, 10, 20, 20)),
        blocker(1, TRect(10, 10, 20, 20));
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

TEST(HitGridTest, ObjectsWhoseHitsLieInTheirRectangleAreAskedOnlyInsideIt)
{
    THitGrid grid(200, 1000, 700);
    TBounded box(2, TRect(10, 10, 50, 50));
    TFixed anywhere(4, TRect(100, 100, 120, 120)); // answers wherever it is asked, and does not say otherwise
    TBounded empty(1, TRect(30, 30, 30, 30));
    grid.Insert(&box, 9);
    grid.Insert(&anywhere, 5);
    grid.Insert(&empty, 7);
    struct TCase
    {
        TPoint point;
        int result;
        IClickable* winner;
        int boxAsked;
    };
    // Right and bottom edges are outside; the empty rectangle never takes a point.
    const TCase cases[] = {{TPoint(10, 10), 2, &box, 1},      {TPoint(49, 49), 2, &box, 1},
                           {TPoint(50, 20), 4, &anywhere, 0}, {TPoint(20, 50), 4, &anywhere, 0},
                           {TPoint(30, 30), 2, &box, 1},      {TPoint(150, 150), 4, &anywhere, 0}};
    for (const TCase& c : cases)
    {
        box.asked = anywhere.asked = empty.asked = 0;
        IClickable* found = nullptr;
        EXPECT_EQ(grid.HitTest(c.point, &found, nullptr), c.result) << c.point.x << "," << c.point.y;
        EXPECT_EQ(found, c.winner) << c.point.x << "," << c.point.y;
        EXPECT_EQ(box.asked, c.boxAsked) << c.point.x << "," << c.point.y;
        EXPECT_EQ(anywhere.asked, 1) << c.point.x << "," << c.point.y;
        EXPECT_EQ(empty.asked, 0);
    }
    // Through the filter too; a move takes the new rectangle.
    IClickable* found = nullptr;
    EXPECT_EQ(grid.HitTest(TPoint(60, 60), &found, &box), 0);
    EXPECT_EQ(box.asked, 0);
    box.rect = TRect(55, 55, 70, 70);
    grid.Insert(&box, 9);
    EXPECT_EQ(grid.HitTest(TPoint(60, 60), &found, &box), 2);
    EXPECT_EQ(found, &box);
    EXPECT_EQ(grid.HitTest(TPoint(20, 20), &found, &box), 0);
}

// Hit boxes rescaled in place: the bounded objects move to their new rectangles, the others stay listed where
// they were, and objects of equal priority keep their order in every cell.
TEST(HitGridTest, RefreshingListsBoundedObjectsUnderTheirNewRectanglesInTheSameOrder)
{
    THitGrid grid(200, 1000, 700);
    TBounded first(1, TRect(100, 100, 150, 150));
    TBounded second(1, TRect(120, 120, 160, 160));
    TFixed unbounded(4, TRect(20, 20, 40, 40));
    grid.Insert(&first, 3);
    grid.Insert(&unbounded, 3);
    grid.Insert(&second, 3);
    // Grown across the cell border, shrunk, and moved without a re-insert.
    first.rect = TRect(50, 50, 450, 260);
    second.rect = TRect(125, 125, 130, 130);
    unbounded.rect = TRect(600, 600, 610, 610);
    grid.RefreshBoundedRects();

    EXPECT_EQ(grid.GetCell(0, 0), (std::vector<IClickable*>{&first, &unbounded, &second}));
    EXPECT_EQ(grid.GetCell(2, 1), (std::vector<IClickable*>{&first}));
    IClickable* found = nullptr;
    EXPECT_EQ(grid.HitTest(TPoint(440, 250), &found, nullptr), 1) << "only inside the grown rectangle";
    EXPECT_EQ(found, &first);
    found = nullptr;
    second.asked = 0;
    EXPECT_EQ(grid.HitTest(TPoint(155, 155), &found, &second), 0) << "outside the shrunk one";
    EXPECT_EQ(second.asked, 0);
    EXPECT_EQ(grid.GetCell(3, 3), (std::vector<IClickable*>{})) << "the unbounded object stays at its insert";
    // An insert after the refresh still goes behind its equals.
    TBounded later(1, TRect(10, 10, 20, 20));
    grid.Insert(&later, 3);
    EXPECT_EQ(grid.GetCell(0, 0), (std::vector<IClickable*>{&first, &unbounded, &second, &later}));
}

TEST(HitGridTest, ABoundedObjectAnswersInEveryCellItsRectangleReachesAndBeyondTheBorder)
{
    // The grid is 6 x 4 cells of 200; points outside it fall into the border cells.
    struct TCase
    {
        TRect rect;
        TPoint point;
        int result;
    };
    const TCase cases[] = {
        {TRect(150, 150, 200, 200), TPoint(199, 199), 2},       // the last pixel before the cell edge
        {TRect(150, 150, 200, 200), TPoint(200, 200), 0},       // right and bottom edges are outside
        {TRect(150, 150, 201, 201), TPoint(200, 200), 2},       // one pixel into the next cell
        {TRect(390, 10, 420, 30), TPoint(400, 20), 2},          // reaching back across a cell edge
        {TRect(-100, -100, -50, -50), TPoint(-60, -60), 2},     // above and left of the grid
        {TRect(5000, 2000, 5100, 2100), TPoint(5050, 2050), 2}, // below and right of it
        {TRect(-100, 900, 5000, 950), TPoint(700, 920), 2},     // a wide strip below the grid
    };
    for (const TCase& c : cases)
    {
        THitGrid grid(200, 1000, 700);
        TBounded box(2, c.rect);
        grid.Insert(&box, 0);
        IClickable* found = nullptr;
        EXPECT_EQ(grid.HitTest(c.point, &found, nullptr), c.result) << c.point.x << "," << c.point.y;
        EXPECT_EQ(found, c.result ? &box : nullptr) << c.point.x << "," << c.point.y;
    }
}

TEST(HitGridTest, ALongCellKeepsItsOrderAndStopsAtTheFirstFlagOne)
{
    // 150 objects in one cell, more than the scan takes at a time, half of them saying where they hit.
    THitGrid grid(200, 1000, 700);
    std::vector<std::unique_ptr<TFixed>> objects;
    for (int i = 0; i < 150; ++i)
    {
        objects.push_back(i % 2 ? std::make_unique<TFixed>(4, TRect(10, 10, 20, 20))
                                : std::make_unique<TBounded>(4, TRect(10, 10, 20, 20)));
        grid.Insert(objects.back().get(), 1000 - i);
    }
    IClickable* found = nullptr;
    EXPECT_EQ(grid.HitTest(TPoint(15, 15), &found, nullptr), 4);
    EXPECT_EQ(found, objects[149].get()) << "the last rollover-only answer";
    objects[100]->flags = 2;
    objects[130]->flags = 2;
    EXPECT_EQ(grid.HitTest(TPoint(15, 15), &found, nullptr), 2);
    EXPECT_EQ(found, objects[100].get()) << "the first flag-2 answer";
    objects[70]->flags = 1;
    for (auto& object : objects)
        object->asked = 0;
    EXPECT_EQ(grid.HitTest(TPoint(15, 15), &found, nullptr), 1);
    EXPECT_EQ(found, objects[70].get());
    EXPECT_EQ(objects[69]->asked, 1);
    EXPECT_EQ(objects[71]->asked, 0) << "nothing after a flag-1 answer is asked";
    // Removing from the middle keeps the rest in order.
    grid.Remove(objects[70].get());
    grid.Remove(objects[100].get());
    EXPECT_EQ(grid.HitTest(TPoint(15, 15), &found, nullptr), 2);
    EXPECT_EQ(found, objects[130].get());
    const std::vector<IClickable*> cell = grid.GetCell(0, 0);
    ASSERT_EQ(cell.size(), 148u);
    EXPECT_EQ(cell[70], objects[71].get());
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
    EXPECT_EQ(world->GetFXManager()->GetEffect("pawprint0"), nullptr)
        << "deleting the mark removes its effect";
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

// A rectangle far larger than the level (a model drawn through a damaged camera) is listed in every cell in
// a bounded number of steps, answers everywhere, and leaves again.
TEST(HitGridTest, AHugeRectangleIsListedInEveryCellWithoutWalkingIt)
{
    const TRect rects[] = {TRect(-2147483647, -2147483647, 2147483647, 2147483647),
                           TRect(-2000000000, 50, -1999999000, 60),
                           TRect(1999999000, 1999999000, 2000000000, 2000000000),
                           TRect(-1000000000, -1000000000, 1000000000, 1000000000)};
    for (const TRect& rect : rects)
    {
        THitGrid grid(200, 1000, 700);
        TBounded huge(2, rect);
        grid.Insert(&huge, 0);
        int cells = 0;
        for (int column = 0; column < grid.GetColumns(); ++column)
            for (int row = 0; row < grid.GetRows(); ++row)
            {
                const std::vector<IClickable*> cell = grid.GetCell(column, row);
                cells += std::count(cell.begin(), cell.end(), &huge) > 0 ? 1 : 0;
                EXPECT_LE(cell.size(), 16u) << "a few listings at most, however large";
            }
        const bool everywhere = rect.left < 0 && rect.right > 1000 && rect.top < 0 && rect.bottom > 700;
        if (everywhere)
        {
            EXPECT_EQ(cells, grid.GetColumns() * grid.GetRows());
            IClickable* found = nullptr;
            EXPECT_EQ(grid.HitTest(TPoint(500, 300), &found, nullptr), 2);
        }
        else
            EXPECT_GE(cells, 1) << "the nearest border cells";
        grid.Remove(&huge);
        for (int column = 0; column < grid.GetColumns(); ++column)
            for (int row = 0; row < grid.GetRows(); ++row)
                EXPECT_TRUE(grid.GetCell(column, row).empty());
    }
}
