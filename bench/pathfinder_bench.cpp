// Path finder and path mover benchmarks, with a reference finder that searches its open list linearly.
#include "world/pathfinder.h"
#include "world/pathmover.h"
#include "world/tileengine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

using TS50::TVec2;

namespace
{
// 64 × 32 tiles with the given share blocked at random (fixed seed), the corners kept free.
std::unique_ptr<TTileEngine> MakeGrid(int32_t side, double blocked)
{
    auto tiles = std::make_unique<TTileEngine>();
    tiles->SetTileSize(64, 32);
    tiles->Resize(side, side);
    // A fixed seed and one draw per cell, row by row, give the same grid for the same arguments in
    // each run. The draws lie in [0, 1), so a share of 0 blocks nothing and 0.3 blocks about three
    // cells in ten.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> share(0, 1);
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c)
            tiles->GetCell(r, c)->blocked = share(random) < blocked;
    // The full-grid searches run from the first corner to the last. A blocked goal could not be
    // reached, because blocked neighbours are not expanded. The free corners also guarantee that
    // RandomSearches finds a start.
    tiles->GetCell(0, 0)->blocked = false;
    tiles->GetCell(side - 1, side - 1)->blocked = false;
    return tiles;
}

struct TSearch
{
    TTileCoord start, goal;
};

// Only the start is checked for being free. A goal may be blocked, cut off or equal to the start,
// so the set also exercises failing and empty searches.
std::vector<TSearch> RandomSearches(const TTileEngine& tiles, size_t count)
{
    std::mt19937 random(11);
    // Both ends of an integer distribution are included, hence the - 1.
    std::uniform_int_distribution<int32_t> row(0, tiles.GetRows() - 1), column(0, tiles.GetColumns() - 1);
    std::vector<TSearch> searches;
    while (searches.size() < count)
    {
        // Braces evaluate from left to right, so the four draws go to start row, start column,
        // goal row and goal column in that fixed order.
        const TSearch s{{row(random), column(random)}, {row(random), column(random)}};
        if (!tiles.IsTileBlocked(s.start.row, s.start.column))
            searches.push_back(s);
    }
    return searches;
}

// The search as first written down: the same heap, but a node whose cost drops is found in the open list
// by walking it.
class TReferenceFinder
{
public:
    explicit TReferenceFinder(TTileEngine* tiles) : m_tiles(tiles) {}

    // Returns 0 when the goal is reached or is the start itself, 1 when the open list runs dry,
    // and 2 when the budget is used up. On 1 and 2 the path leads to the expanded or popped tile
    // nearest the goal by estimate, and it is empty if that is the start.
    int FindPath(TTileCoord start, TTileCoord goal, int budget)
    {
        m_open.clear();
        m_nodes.clear();
        m_path.clear();
        m_cutShort = false;
        m_best = nullptr;
        if (start == goal)
            return 0;
        m_goal = goal;
        auto node = std::make_unique<TNode>();
        node->tile = start;
        node->h = Distance(start, goal);
        // The start skips the heap and is closed from the beginning. Its g is 0 and no route can
        // cost less, so Relax cannot reopen it or give it a parent, and the parent chains end
        // here.
        node->closed = true;
        m_start = m_best = node.get();
        m_nodes[Key(start)] = std::move(node);
        Expand(m_start, nullptr);
        int result = 1;
        for (int i = 0; !m_open.empty(); ++i)
        {
            TNode* q = Pop();
            q->closed = true;
            q->open = false;
            // Strictly greater, so among tiles with equal estimates the one popped first stays the
            // best.
            if (m_best->h > q->h)
                m_best = q;
            // Tested before the budget, so a goal popped on the very step that exhausts the budget
            // still counts as found.
            if (q->tile == m_goal)
            {
                Build(q);
                return 0;
            }
            // A budget of 0 means no limit. With 100, the nodes popped at i = 0 to 99 are expanded
            // and the one at i = 100 ends the search. The start's own expansion is not counted.
            const bool exhausted = budget > 0 && i >= budget;
            if (!exhausted)
                Expand(q, q->parent);
            else
                result = 2;
            // Tested after the expansion, because q may have been the last open node and still
            // have added neighbours.
            if (exhausted || m_open.empty())
            {
                m_cutShort = i >= budget;
                Build(m_best);
                break;
            }
        }
        return result;
    }

    const std::vector<TTileCoord>& GetPath() const { return m_path; }
    bool WasCutShort() const { return m_cutShort; }

private:
    // g is the cost from the start, h the estimate to the goal and f their sum, by which the heap
    // is ordered. A node is never open and closed at once: Pop's caller swaps the flags one way
    // and Relax the other.
    struct TNode
    {
        TNode* parent = nullptr;
        float g = 0, f = 0;
        TTileCoord tile;
        bool closed = false, open = false;
        float h = 0;
    };

    // Row in the upper 16 bits, column in the lower: row 2, column 5 gives 131077. Both must lie
    // in 0 to 65535 or keys would collide, so Expand tests the grid bounds before it builds a key.
    static uint32_t Key(const TTileCoord& t) { return (uint32_t(t.row) << 16) | uint32_t(t.column); }

    // Longer side plus half the shorter, in pixels, which avoids a square root: 64 across and 32
    // down give 80, where the straight line is about 71.6. The same measure prices the steps and
    // estimates the rest, so the two are comparable.
    float Distance(const TTileCoord& a, const TTileCoord& b) const
    {
        const TVec2 pa = m_tiles->TileToPoint(a.row, a.column), pb = m_tiles->TileToPoint(b.row, b.column);
        const float dx = std::fabs(pa.x - pb.x), dy = std::fabs(pa.y - pb.y);
        return dy < dx ? dx + dy / 2 : dy + dx / 2;
    }

    // The excluded node is the parent of the current one, as stepping straight back cannot give a
    // shorter route. The order of the eight directions decides which of several equal nodes enters
    // the heap first, and so can change the path.
    void Expand(TNode* current, const TNode* excluded)
    {
        for (int32_t d = 0; d < 8; ++d)
        {
            const TTileCoord n = m_tiles->GetNeighbour(current->tile.row, current->tile.column, d);
            // The bounds come first, so IsTileBlocked is not asked about a tile outside the grid.
            if (!m_tiles->IsInGrid(n.row, n.column) || m_tiles->IsTileBlocked(n.row, n.column))
                continue;
            if (excluded && excluded->tile == n)
                continue;
            // The lookup inserts an empty slot for a tile not seen before. The goal is fixed
            // during a search, so h is computed once, when the node is made.
            std::unique_ptr<TNode>& slot = m_nodes[Key(n)];
            if (!slot)
            {
                slot = std::make_unique<TNode>();
                slot->tile = n;
                slot->h = Distance(n, m_goal);
            }
            Relax(slot.get(), current);
        }
    }

    // Offers a node a route through from. A closed node is reopened only by a strictly cheaper
    // route, while an open one also accepts an equal cost and then changes its parent. This tie
    // rule affects the path and so the comparison with the other finder.
    void Relax(TNode* node, TNode* from)
    {
        const float g = Distance(node->tile, from->tile) + from->g;
        if (node->closed)
        {
            if (!(g < node->g))
                return;
            node->closed = false;
        }
        // The open flag matters here: a new node still has g = 0, and comparing against that would
        // reject its first route.
        if (node->open && g > node->g)
            return;
        node->g = g;
        node->parent = from;
        node->f = g + node->h;
        if (node->open)
        {
            // The linear walk. It needs no end test because the open flag guarantees that the node
            // is in the list.
            size_t i = 0;
            while (m_open[i] != node)
                ++i;
            // The new f is not above the old one, so the node can only move towards the top.
            SiftUp(i);
            return;
        }
        node->open = true;
        m_open.push_back(node);
        SiftUp(m_open.size() - 1);
    }

    // Needs a non-empty heap. The last entry fills the hole at the top and then sinks to its
    // place. With a single entry the top is simply removed.
    TNode* Pop()
    {
        TNode* top = m_open.front();
        m_open.front() = m_open.back();
        m_open.pop_back();
        if (!m_open.empty())
            SiftDown(0);
        return top;
    }

    // The parent of index i is (i - 1) / 2, so index 5 compares with 2 and then with 0. Equal
    // costs do not swap.
    void SiftUp(size_t i)
    {
        while (i > 0 && m_open[i]->f < m_open[(i - 1) / 2]->f)
        {
            std::swap(m_open[i], m_open[(i - 1) / 2]);
            i = (i - 1) / 2;
        }
    }

    void SiftDown(size_t i)
    {
        for (;;)
        {
            const size_t left = 2 * i + 1, right = left + 1;
            if (left >= m_open.size())
                return;
            // The right child is taken only if it exists and is strictly cheaper, so ties go left.
            // Pop order among equal costs depends on this.
            const size_t child = right < m_open.size() && m_open[right]->f < m_open[left]->f ? right : left;
            if (!(m_open[child]->f < m_open[i]->f))
                return;
            std::swap(m_open[i], m_open[child]);
            i = child;
        }
    }

    // Follows the parents back, so the path is stored goal first and leaves out the start tile.
    void Build(const TNode* from)
    {
        for (const TNode* n = from; n && n != m_start; n = n->parent)
            m_path.push_back(n->tile);
    }

    TTileEngine* m_tiles;
    TTileCoord m_goal;
    std::vector<TTileCoord> m_path;
    // Borrowed pointers. The nodes belong to m_nodes, whose unique_ptrs keep their addresses
    // stable while the map grows, and both containers are emptied together at the next search.
    std::vector<TNode*> m_open;
    std::unordered_map<uint32_t, std::unique_ptr<TNode>> m_nodes;
    bool m_cutShort = false;
    TNode* m_start = nullptr;
    TNode* m_best = nullptr;
};

// Reads steps until the first invalid one and reverses them, to match the goal-first order of the
// reference's path.
std::vector<TTileCoord> PathOf(const TPathFinder& finder)
{
    std::vector<TTileCoord> path;
    for (int i = 0; finder.GetPathStep(i).IsValid(); ++i)
        path.push_back(finder.GetPathStep(i));
    return {path.rbegin(), path.rend()};
}

// Both finders give the same result codes, cut-short flags and paths for the searches.
bool SameAsReference(TTileEngine* tiles, const std::vector<TSearch>& searches, int budget)
{
    // Both finders are kept across all the searches, so state left over from an earlier search
    // would show up as a difference too.
    TPathFinder finder(tiles);
    TReferenceFinder reference(tiles);
    for (const TSearch& s : searches)
    {
        const int a = finder.FindPath(s.start.row, s.start.column, s.goal.row, s.goal.column, budget, false);
        const int b = reference.FindPath(s.start, s.goal, budget);
        if (a != b || finder.WasCutShort() != reference.WasCutShort() ||
            PathOf(finder) != reference.GetPath())
            return false;
    }
    return true;
}

// Arg 0: the finder; arg 1: the reference. 10k searches over a 200 × 200 grid, 30 % blocked, at budget 100.
void BM_PathFinderBudget100(benchmark::State& state)
{
    auto tiles = MakeGrid(200, 0.3);
    const std::vector<TSearch> searches = RandomSearches(*tiles, 10000);
    // Runs before the timed loop and on finders of its own, so it neither costs measured time nor
    // warms up the ones measured below.
    if (!SameAsReference(tiles.get(), searches, 100))
        state.SkipWithError("the finder and the reference differ");
    TPathFinder finder(tiles.get());
    TReferenceFinder reference(tiles.get());
    for (auto _ : state)
        for (const TSearch& s : searches)
        {
            if (state.range(0) == 0)
                benchmark::DoNotOptimize(
                    finder.FindPath(s.start.row, s.start.column, s.goal.row, s.goal.column, 100, false));
            else
                benchmark::DoNotOptimize(reference.FindPath(s.start, s.goal, 100));
        }
    // Rate and invert together give seconds per search: a pass over the 10,000 searches that takes
    // 50 ms shows as 5 µs.
    state.counters["per_search"] = benchmark::Counter(
        double(searches.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PathFinderBudget100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A search without a budget from one corner of the 200 × 200 grid to the other.
void BM_PathFinderFullGrid(benchmark::State& state)
{
    auto tiles = MakeGrid(200, 0.3);
    const std::vector<TSearch> corner{{{0, 0}, {199, 199}}};
    if (!SameAsReference(tiles.get(), corner, 0))
        state.SkipWithError("the finder and the reference differ");
    TPathFinder finder(tiles.get());
    TReferenceFinder reference(tiles.get());
    // Filled by the finder's branch only, so the counter reads 0 for the reference.
    size_t nodes = 0;
    for (auto _ : state)
    {
        if (state.range(0) == 0)
        {
            benchmark::DoNotOptimize(finder.FindPath(0, 0, 199, 199, 0, false));
            nodes = finder.GetNodeCount();
        }
        else
            benchmark::DoNotOptimize(reference.FindPath({0, 0}, {199, 199}, 0));
    }
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_PathFinderFullGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Nodes made per second by a corner-to-corner search over an open 1000 × 1000 grid and one 30 % blocked.
void BM_PathFinderNodesPerSecond(benchmark::State& state)
{
    auto tiles = MakeGrid(1000, double(state.range(0)) / 100);
    TPathFinder finder(tiles.get());
    size_t nodes = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(finder.FindPath(0, 0, 999, 999, 0, false));
        // Summed over the iterations, since the rate divides the total by the whole elapsed time.
        nodes += finder.GetNodeCount();
    }
    state.counters["nodes_per_s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PathFinderNodesPerSecond)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(3);

// 200 walkers over an open 200 × 200 grid, 1000 ticks of 16 ms, with easing at both ends. Arg 0: a walker
// that stops picks a new target up to 400 pixels away (so the searches of new walks dominate); arg 1: each
// walker crosses 3000 pixels along its row, longer than the 1000 ticks last, so the time is the walking
// itself and its re-plans (the walks start outside the timing).
void BM_PathMoverWalkers(benchmark::State& state)
{
    auto tiles = MakeGrid(200, 0);
    const bool wander = state.range(0) == 0;
    std::mt19937 random(3);
    // Starts keep 3001 pixels free on the right, so the target of the 3000-pixel walk still lies
    // inside the world.
    std::uniform_real_distribution<float> x(0, tiles->GetWorldWidth() - 3001),
        y(0, tiles->GetWorldHeight() - 1);
    // Picks a point up to 400 pixels away on each axis and clamps it into the world, so near an
    // edge the target may be closer.
    auto near = [&](const TVec2& p)
    {
        std::uniform_real_distribution<float> offset(-400, 400);
        return TVec2(std::fmin(std::fmax(p.x + offset(random), 0), tiles->GetWorldWidth() - 1),
                     std::fmin(std::fmax(p.y + offset(random), 0), tiles->GetWorldHeight() - 1));
    };
    std::vector<std::unique_ptr<TPathMover>> movers;
    std::vector<TVec2> starts, positions;
    for (int i = 0; i < 200; ++i)
    {
        movers.push_back(std::make_unique<TPathMover>(tiles.get()));
        starts.emplace_back(x(random), y(random));
    }
    size_t walks = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Each iteration starts from the same positions, but the generator runs on, so wandering
        // walkers get different targets from one iteration to the next.
        positions = starts;
        for (size_t i = 0; i < movers.size(); ++i)
        {
            movers[i]->ClearState();
            movers[i]->StartMove(positions[i],
                                 wander ? near(positions[i]) : TVec2(positions[i].x + 3000, positions[i].y));
        }
        state.ResumeTiming();
        for (int tick = 0; tick < 1000; ++tick)
            for (size_t i = 0; i < movers.size(); ++i)
            {
                const int walk = movers[i]->Update(16, 150, positions[i], 20, 20, 1);
                // Any result other than walking or searching ends the walk, whether it arrived or
                // not. The state is cleared and a nearby target is set at once, so the walker is
                // busy again on the next tick.
                if (walk != TPathMover::kWalking && walk != TPathMover::kSearching)
                {
                    movers[i]->ClearState();
                    movers[i]->StartMove(positions[i], near(positions[i]));
                    ++walks;
                }
            }
    }
    // Averaged over the iterations, this is the number of walks restarted in one run of 1000
    // ticks. The first walk of each walker is not in it.
    state.counters["new_walks"] = benchmark::Counter(double(walks), benchmark::Counter::kAvgIterations);
    // Seconds per tick for all 200 walkers together: an iteration of 20 ms shows as 20 µs.
    state.counters["per_tick"] =
        benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PathMoverWalkers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
