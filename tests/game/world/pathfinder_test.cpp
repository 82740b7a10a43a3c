// The path finder: step costs, ways over small grids, the budget, the resumable mode and appended paths.
#include "tilegridsupport.h"
#include "world/pathfinder.h"
#include "world/tileengine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using worldtest::MakeGrid;
using worldtest::MakeOpenGrid;

// Runs searches over small text grids and checks the result code, the end of the path and the
// steps, which are collected by index until an invalid coordinate marks the end. FindPath starts a
// search and Search carries it on. The codes seen here are 0 for a goal reached, 1 for one that
// cannot be reached, 2 for a budget used up and 3 for a resumable search that has paused. Reading
// by index leaves the path in place, while popping consumes it. The last test exercises the open
// list alone, because its order among equal nodes decides which of several equal ways is found.
std::vector<TTileCoord> Steps(const TPathFinder& finder)
{
    std::vector<TTileCoord> steps;
    for (int i = 0; finder.GetPathStep(i).IsValid(); ++i)
        steps.push_back(finder.GetPathStep(i));
    return steps;
}

// Asks the engine for the eight neighbours instead of comparing coordinates, because a step can
// change the row by two: south of (0, 1) is (2, 1).
bool AreNeighbours(const TTileEngine& tiles, const TTileCoord& a, const TTileCoord& b)
{
    for (int32_t d = 0; d < 8; ++d)
        if (tiles.GetNeighbour(a.row, a.column, d) == b)
            return true;
    return false;
}

// Every step is a free neighbour of the one before it.
void ExpectWalkable(const TTileEngine& tiles, const TTileCoord& start, const std::vector<TTileCoord>& steps)
{
    // The start is only the point to walk from and is not itself checked for being free. An empty
    // list passes.
    TTileCoord at = start;
    for (const TTileCoord& step : steps)
    {
        EXPECT_TRUE(AreNeighbours(tiles, at, step))
            << at.row << "," << at.column << " -> " << step.row << "," << step.column;
        EXPECT_FALSE(tiles.IsTileBlocked(step.row, step.column)) << step.row << "," << step.column;
        at = step;
    }
}

} // namespace

TEST(PathFinder, StepCostsFollowTheTileCentres)
{
    auto tiles = MakeOpenGrid(10, 10);
    TPathFinder finder(tiles.get());
    // Straight steps cost 32 or 64 and diagonals 40. Two diagonals cost 80, more than either
    // straight step, which is why the ways below prefer straight steps.
    const float expected[8] = {32, 40, 64, 40, 32, 40, 64, 40};
    // One even and one odd row, since the costs must not depend on which kind of row a step starts
    // from.
    for (const TTileCoord from : {TTileCoord{4, 4}, TTileCoord{5, 4}})
        for (int32_t d = 0; d < 8; ++d)
            EXPECT_EQ(finder.Distance(from, tiles->GetNeighbour(from.row, from.column, d)), expected[d])
                << from.row << " direction " << d;
}

TEST(PathFinder, WaysOverSmallGrids)
{
    struct Case
    {
        const char* name;
        // One string per row, where # is a blocked tile.
        std::vector<std::string> grid;
        TTileCoord start, goal;
        // Zero means no limit.
        int budget;
        int result;
        // True when a path exists but ends short of the goal. The walled-in start has result 1 and
        // still expects false, because it has no path at all.
        bool cutShort;
        // The coordinate (-1, -1) stands for no path.
        TTileCoord end;
        std::vector<TTileCoord> steps; // checked when not empty
    } cases[] = {
        {"east takes E steps, not NE and SE",
         {"....", "....", "....", "...."},
         {2, 0},
         {2, 3},
         0,
         0,
         false,
         {2, 3},
         {{2, 1}, {2, 2}, {2, 3}}},
        {"south takes S steps",
         {"...", "...", "...", "...", "...", "..."},
         {0, 1},
         {4, 1},
         0,
         0,
         false,
         {4, 1},
         {{2, 1}, {4, 1}}},
        {"around a wall",
         {"...#...", "...#...", "...#...", "...#...", "...#...", "...#...", ".......", "......."},
         {2, 1},
         {2, 5},
         0,
         0,
         false,
         {2, 5},
         {}},
        // (1, 3) and (3, 3) lie equally close; the one popped first stays the best.
        {"a wall cuts the goal off: the closest tile reached",
         {"....#...", "....#...", "....#...", "....#...", "....#..."},
         {2, 1},
         {2, 6},
         0,
         1,
         true,
         {1, 3},
         {}},
        {"a blocked goal: its nearest free neighbour",
         {".....", ".....", ".....", ".....", "..#..", ".....", ".....", "....."},
         {0, 0},
         {4, 2},
         0,
         1,
         true,
         {2, 2},
         {}},
        {"a walled-in start has nothing to do",
         {".....", ".....", "..#..", ".##..", ".#.#.", ".##..", "..#..", "....."},
         {4, 2},
         {0, 4},
         0,
         1,
         false,
         {-1, -1},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto tiles = MakeGrid(c.grid);
        // A fresh finder for each case keeps an earlier path from leaking into the next one.
        TPathFinder finder(tiles.get());
        EXPECT_EQ(finder.FindPath(c.start.row, c.start.column, c.goal.row, c.goal.column, c.budget, false),
                  c.result);
        EXPECT_EQ(finder.WasCutShort(), c.cutShort);
        EXPECT_EQ(finder.GetPathEnd(), c.end);
        const std::vector<TTileCoord> steps = Steps(finder);
        ExpectWalkable(*tiles, c.start, steps);
        // Exact steps are compared only where the case lists them; the other cases settle for a
        // walkable way with the right end.
        if (!c.steps.empty())
        {
            EXPECT_EQ(steps, c.steps);
        }
        // A case without a path leaves the list empty, and back() and front() must not be called
        // on it.
        if (!steps.empty())
        {
            EXPECT_EQ(steps.back(), c.end);
            EXPECT_EQ(finder.PeekNextStep(), steps.front());
        }
    }
}

TEST(PathFinder, StartOnTheGoalMakesNoNode)
{
    auto tiles = MakeOpenGrid(4, 4);
    TPathFinder finder(tiles.get());
    // Being there already counts as reached, so the result is 0 even though the path stays empty.
    EXPECT_EQ(finder.FindPath(1, 1, 1, 1, 0, false), 0);
    EXPECT_TRUE(finder.IsPathEmpty());
    EXPECT_EQ(finder.GetNodeCount(), 0u);
    // With no path, the accessors from here on answer with an invalid coordinate, which is what a
    // caller has to test for.
    EXPECT_FALSE(finder.GetPathEnd().IsValid());
    EXPECT_FALSE(finder.PeekNextStep().IsValid());
    EXPECT_FALSE(finder.PopNextStep().IsValid());
    EXPECT_FALSE(finder.GetPathStep(0).IsValid());
}

TEST(PathFinder, BudgetCutsTheWayShortTowardTheGoal)
{
    // The grid is large enough that a budget of 20 runs out well before the far corner.
    auto tiles = MakeOpenGrid(60, 60);
    TPathFinder finder(tiles.get());
    EXPECT_EQ(finder.FindPath(0, 0, 59, 59, 20, false), 2);
    EXPECT_TRUE(finder.WasCutShort());
    const std::vector<TTileCoord> steps = Steps(finder);
    ASSERT_FALSE(steps.empty());
    ExpectWalkable(*tiles, {0, 0}, steps);
    // A partial way is useful only if it makes progress, so its end must lie closer to the goal
    // than the start did.
    EXPECT_LT(finder.Distance(finder.GetPathEnd(), {59, 59}), finder.Distance({0, 0}, {59, 59}));

    // A new search forgets the cut.
    EXPECT_EQ(finder.FindPath(0, 0, 4, 0, 20, false), 0);
    EXPECT_FALSE(finder.WasCutShort());
}

TEST(PathFinder, ResumedSearchPausesThenGivesTheSameWay)
{
    // The wall fills column 6 from row 2 to row 8, between the start (5, 1) and the goal (5, 9),
    // so the search needs a detour and several slices.
    const std::vector<std::string> grid = {
        "..........", "..........", "......#...", "......#...", "......#...", "......#...",
        "......#...", "......#...", "......#...", "..........", "..........", "..........",
    };
    auto tiles = MakeGrid(grid);
    TPathFinder whole(tiles.get());
    ASSERT_EQ(whole.FindPath(5, 1, 5, 9, 0, false), 0);

    TPathFinder resumed(tiles.get());
    std::vector<int> results{resumed.FindPath(5, 1, 5, 9, 10, true)};
    // The cap of 100 slices ends the loop if the search keeps pausing; the last result is then
    // still 3 and the check for 0 fails.
    while (results.back() == 3 && results.size() < 100)
        results.push_back(resumed.Search(10, true));
    // More than two results means that the search paused at least twice before it finished.
    ASSERT_GT(results.size(), 2u);
    EXPECT_EQ(results.back(), 0);
    for (size_t i = 0; i + 1 < results.size(); ++i)
        EXPECT_EQ(results[i], 3) << i;
    EXPECT_FALSE(resumed.WasCutShort());
    // Slicing must not change the order in which nodes are explored, so the steps have to match
    // those of the unbroken search exactly.
    EXPECT_EQ(Steps(resumed), Steps(whole));

    // Popping walks the way from the next step to the end.
    const std::vector<TTileCoord> steps = Steps(whole);
    // The steps were copied beforehand because each pop removes one from the finder.
    for (const TTileCoord& step : steps)
        EXPECT_EQ(whole.PopNextStep(), step);
    EXPECT_TRUE(whole.IsPathEmpty());
}

TEST(PathFinder, SearchAppendsToTheCutShortPath)
{
    auto tiles = MakeOpenGrid(30, 30);
    TPathFinder finder(tiles.get());
    ASSERT_EQ(finder.FindPath(0, 0, 29, 29, 5, false), 2);
    const std::vector<TTileCoord> first = Steps(finder);
    const TTileCoord firstEnd = finder.GetPathEnd();
    // No new FindPath is made, so the finder still has the start and goal of the cut search, and
    // this time there is no limit.
    EXPECT_EQ(finder.Search(0, false), 0);
    // The new steps go in front of the old ones, so the end of the path does not move.
    EXPECT_EQ(finder.GetPathEnd(), firstEnd);
    const std::vector<TTileCoord> all = Steps(finder);
    // This also keeps the unsigned subtraction below from wrapping and makes extra - 1 a valid
    // index.
    ASSERT_GT(all.size(), first.size());
    // The new way (start to goal) is walked first, then the old one to its end.
    const size_t extra = all.size() - first.size();
    EXPECT_EQ(std::vector<TTileCoord>(all.begin() + long(extra), all.end()), first);
    EXPECT_EQ(all[extra - 1], TTileCoord({29, 29}));
    // Only the new part is walked. After the goal the old steps begin again beside the start, and
    // that jump is not a step between neighbours.
    ExpectWalkable(*tiles, {0, 0}, std::vector<TTileCoord>(all.begin(), all.begin() + long(extra)));
}

TEST(PathFinder, OpenNodesOfEqualFPopInTheHeapsOwnOrder)
{
    struct Case
    {
        const char* name;
        std::vector<float> f; // pushed in this order, named a, b, c...
        // For "all equal", popping a moves d to the root, where it stays on the tie; popping d
        // moves c there, and b is left, giving adcb.
        std::string popped;
    } cases[] = {
        // A push never passes an equal parent; the last node refills the root and stays on a tie.
        {"all equal", {1, 1, 1, 1}, "adcb"},
        // The refilled root goes down the left of two equal children.
        {"equal children", {1, 2, 2, 9}, "abcd"},
        {"a smaller f still overtakes", {3, 3, 1, 3, 2}, "cedab"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The list stores pointers to the nodes, so the vector gets its full size first and does
        // not reallocate while they are in use.
        std::vector<TPathNode> nodes(c.f.size());
        TPathOpenList open;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            // The value is set before the push, since Push places the node by it.
            nodes[i].f = c.f[i];
            open.Push(&nodes[i]);
        }
        std::string popped;
        while (!open.IsEmpty())
            popped += char('a' + (open.Pop() - nodes.data()));
        EXPECT_EQ(popped, c.popped);
    }

    // A node whose f drops to a tie with the root stays below it; below the root it moves up.
    std::vector<TPathNode> nodes(3);
    TPathOpenList open;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].f = float(i + 1);
        open.Push(&nodes[i]);
    }
    nodes[2].f = 1;
    // The list cannot notice a changed f by itself, so Decreased has to follow the assignment to
    // restore the order.
    open.Decreased(&nodes[2]);
    EXPECT_EQ(open.Pop(), &nodes[0]);
    // After the first pop, node 2 is the root with f 1 and node 1 lies below it with f 2. Lowering
    // node 1 to 0.5 takes it past the root, so it comes out next.
    nodes[1].f = 0.5f;
    open.Decreased(&nodes[1]);
    EXPECT_EQ(open.Pop(), &nodes[1]);
    EXPECT_EQ(open.Pop(), &nodes[2]);
}
