// The path finder: a budgeted, resumable A* search over the ground's tile grid.
#include "world/pathfinder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Fibonacci hashing spreads the packed row and column over the table.
size_t Slot(uint32_t key, size_t mask)
{
    return size_t((key * 2654435769u) >> 7) & mask;
}
} // namespace

// The tile engine is borrowed: it must outlive the finder and is used without a null check.
TPathFinder::TPathFinder(TTileEngine* tiles) : m_tiles(tiles) {}

TPathFinder::~TPathFinder() = default;

float TPathFinder::Distance(const TTileCoord& a, const TTileCoord& b) const
{
    const TS50::TVec2 pa = m_tiles->TileToPoint(a.row, a.column);
    const TS50::TVec2 pb = m_tiles->TileToPoint(b.row, b.column);
    const float dx = std::fabs(pa.x - pb.x), dy = std::fabs(pa.y - pb.y);
    // The longer axis counts fully and the shorter by half: dx 30 and dy 10 give 35.
    return dy < dx ? dx + dy / 2 : dy + dx / 2;
}

void TPathFinder::Reset()
{
    m_open.Clear();
    // Emptying just the slots in use keeps a table grown by a long search cheap to reset.
    const size_t mask = m_slots.size() - 1;
    for (size_t n = 0; n < m_used; ++n)
    {
        // Probes by node address and walks past null slots, because nodes removed earlier in this
        // loop may have left gaps in the chain.
        size_t i = Slot(Key(m_pool[n].tile.row, m_pool[n].tile.column), mask);
        while (m_slots[i] != &m_pool[n])
            i = (i + 1) & mask;
        m_slots[i] = nullptr;
    }
    m_used = 0;
    m_path.clear();
    m_cutShort = false;
    m_start = nullptr;
    m_best = nullptr;
}

int TPathFinder::FindPath(int32_t startRow, int32_t startColumn, int32_t goalRow, int32_t goalColumn,
                          int budget, bool resumable)
{
    Reset();
    const TTileCoord start{startRow, startColumn};
    const TTileCoord goal{goalRow, goalColumn};
    if (start == goal)
        return kReached;
    m_goal = goal;
    // m_goal has to be set first, since NodeOf computes h from it.
    m_start = NodeOf(start);
    // With g at 0 and closed, the start can never be reopened by Relax, so parent chains end
    // there.
    m_start->closed = true;
    m_best = m_start;
    // The start is expanded without asking whether it is blocked, so a search can leave a blocked
    // tile.
    Expand(m_start, nullptr);
    return Search(budget, resumable);
}

int TPathFinder::Search(int budget, bool resumable)
{
    int result = kExhaustedOpen;
    for (int i = 0; !m_open.IsEmpty(); ++i)
    {
        TNode* q = m_open.Pop();
        q->closed = true;
        q->open = false;
        // Only a strictly smaller estimate replaces the best node; among equals the first one
        // popped stays.
        if (!m_best || m_best->h > q->h)
            m_best = q;
        if (q->tile == m_goal)
        {
            BuildPath(q);
            return kReached;
        }
        // With a budget of 2, the pops at i = 0 and 1 are expanded and the one at i = 2 meets the
        // limit. The goal test comes before this, so a goal popped at the limit still counts.
        const bool exhausted = budget > 0 && i >= budget;
        // A resumable search expands even the last popped node, as it has left the open list and
        // its neighbours would otherwise be lost to the next call.
        if (!exhausted || resumable)
            Expand(q, q->parent);
        if (exhausted && resumable)
            return kPaused;
        if (exhausted)
            result = kOutOfBudget;
        if (exhausted || m_open.IsEmpty())
        {
            if (i >= budget)
                m_cutShort = true;
            BuildPath(m_best);
            break;
        }
    }
    return result;
}

void TPathFinder::Expand(TNode* current, const TNode* excluded)
{
    for (int32_t direction = 0; direction < 8; ++direction)
    {
        const TTileCoord n = m_tiles->GetNeighbour(current->tile.row, current->tile.column, direction);
        // The grid test must come first so that IsTileBlocked is asked only about tiles of the
        // grid. A blocked goal is never entered, so such a search ends at the best node.
        if (!m_tiles->IsInGrid(n.row, n.column) || m_tiles->IsTileBlocked(n.row, n.column))
            continue;
        if (excluded && excluded->tile == n)
            continue;
        Relax(NodeOf(n), current);
    }
}

TPathFinder::TNode* TPathFinder::NodeOf(const TTileCoord& tile)
{
    // Kept at most half full.
    if (2 * (m_used + 1) > m_slots.size())
        Grow();
    // Taken after Grow, which changes the table size. The half-empty table guarantees that the
    // probe below meets a null slot.
    const size_t mask = m_slots.size() - 1;
    const uint32_t key = Key(tile.row, tile.column);
    size_t i = Slot(key, mask);
    for (; m_slots[i]; i = (i + 1) & mask)
        if (m_slots[i]->tile == tile)
            return m_slots[i];
    // The pool is a deque because growing it at the end leaves the nodes in place; the table, the
    // heap and the parent links all hold their addresses.
    if (m_used == m_pool.size())
        m_pool.emplace_back();
    TNode* node = &m_pool[m_used++];
    *node = TNode();
    node->tile = tile;
    node->h = Distance(tile, m_goal);
    m_slots[i] = node;
    return node;
}

void TPathFinder::Grow()
{
    // Sizes are powers of two from 64 up, as the mask needs. 32 nodes fit in 64 slots; the 33rd
    // makes 2 * 33 = 66 and doubles the table.
    std::vector<TNode*> slots(std::max<size_t>(64, 2 * m_slots.size()), nullptr);
    const size_t mask = slots.size() - 1;
    for (size_t n = 0; n < m_used; ++n)
    {
        size_t i = Slot(Key(m_pool[n].tile.row, m_pool[n].tile.column), mask);
        while (slots[i])
            i = (i + 1) & mask;
        slots[i] = &m_pool[n];
    }
    m_slots.swap(slots);
}

void TPathFinder::Relax(TNode* node, TNode* from)
{
    const float g = Distance(node->tile, from->tile) + from->g;
    if (node->closed)
    {
        // A closed node is opened again only by a strictly cheaper way.
        if (!(g < node->g))
            return;
        node->closed = false;
    }
    // An equal cost passes, so the later parent wins. A new node is neither open nor closed, and
    // its initial g of 0 is never compared.
    if (node->open && g > node->g)
        return;
    node->g = g;
    node->parent = from;
    node->f = g + node->h;
    if (node->open)
        m_open.Decreased(node);
    else
        m_open.Push(node);
}

void TPathFinder::BuildPath(const TNode* from)
{
    // Start A, then B, then C is stored as C, B. The start tile is left out, so a best node equal
    // to the start gives an empty path.
    for (const TNode* n = from; n && n != m_start; n = n->parent)
        m_path.push_back(n->tile);
}

TTileCoord TPathFinder::GetPathEnd() const
{
    return m_path.empty() ? TTileCoord() : m_path.front();
}

TTileCoord TPathFinder::GetPathStep(int i) const
{
    if (i < 0 || size_t(i) >= m_path.size())
        return TTileCoord();
    // Stored backwards, so step 0 is the last element.
    return m_path[m_path.size() - 1 - size_t(i)];
}

TTileCoord TPathFinder::PeekNextStep() const
{
    return m_path.empty() ? TTileCoord() : m_path.back();
}

TTileCoord TPathFinder::PopNextStep()
{
    if (m_path.empty())
        return TTileCoord();
    const TTileCoord step = m_path.back();
    m_path.pop_back();
    return step;
}

void TPathOpenList::Push(TPathNode* node)
{
    node->open = true;
    m_heap.push_back(node);
    node->heapIndex = m_heap.size() - 1;
    SiftUp(node->heapIndex);
}

TPathNode* TPathOpenList::Pop()
{
    // The list must not be empty. The caller clears the node's open flag.
    TPathNode* top = m_heap.front();
    TPathNode* last = m_heap.back();
    m_heap.pop_back();
    if (!m_heap.empty())
    {
        Place(0, last);
        SiftDown(0);
    }
    return top;
}

// Moves within the heap go through here, which keeps heapIndex true for Decreased.
void TPathOpenList::Place(size_t i, TPathNode* node)
{
    m_heap[i] = node;
    node->heapIndex = i;
}

void TPathOpenList::SiftUp(size_t i)
{
    // The node is held aside while larger parents slide down, and is written once at its final
    // place.
    TPathNode* node = m_heap[i];
    while (i > 0)
    {
        const size_t parent = (i - 1) / 2;
        if (!(node->f < m_heap[parent]->f))
            break;
        Place(i, m_heap[parent]);
        i = parent;
    }
    Place(i, node);
}

void TPathOpenList::SiftDown(size_t i)
{
    TPathNode* node = m_heap[i];
    const size_t size = m_heap.size();
    for (;;)
    {
        const size_t left = 2 * i + 1, right = left + 1;
        if (left >= size)
            break;
        // The bound is tested first, as the last parent may have only a left child.
        const size_t child = right < size && m_heap[right]->f < m_heap[left]->f ? right : left;
        if (!(m_heap[child]->f < node->f))
            break;
        Place(i, m_heap[child]);
        i = child;
    }
    Place(i, node);
}
