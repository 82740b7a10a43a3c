// The path finder: a budgeted, resumable A* search over the ground's tile grid.
#include "world/pathfinder.h"

#include <cmath>
#include <utility>

TPathFinder::TPathFinder(TTileEngine* tiles) : m_tiles(tiles) {}

TPathFinder::~TPathFinder() = default;

float TPathFinder::Distance(const TTileCoord& a, const TTileCoord& b) const
{
    const TS50::TVec2 pa = m_tiles->TileToPoint(a.row, a.column);
    const TS50::TVec2 pb = m_tiles->TileToPoint(b.row, b.column);
    const float dx = std::fabs(pa.x - pb.x), dy = std::fabs(pa.y - pb.y);
    return dy < dx ? dx + dy / 2 : dy + dx / 2;
}

void TPathFinder::Reset()
{
    m_open.clear();
    m_nodes.clear();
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
    auto node = std::make_unique<TNode>();
    node->tile = start;
    node->h = Distance(start, goal);
    node->closed = true;
    m_start = node.get();
    m_best = m_start;
    m_nodes[Key(startRow, startColumn)] = std::move(node);
    Expand(m_start, nullptr);
    return Search(budget, resumable);
}

int TPathFinder::Search(int budget, bool resumable)
{
    int result = kExhaustedOpen;
    for (int i = 0; !m_open.empty(); ++i)
    {
        TNode* q = Pop();
        q->closed = true;
        q->open = false;
        if (!m_best || m_best->h > q->h)
            m_best = q;
        if (q->tile == m_goal)
        {
            BuildPath(q);
            return kReached;
        }
        const bool exhausted = budget > 0 && i >= budget;
        if (!exhausted || resumable)
            Expand(q, q->parent);
        if (exhausted && resumable)
            return kPaused;
        if (exhausted)
            result = kOutOfBudget;
        if (exhausted || m_open.empty())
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
        if (!m_tiles->IsInGrid(n.row, n.column) || m_tiles->IsTileBlocked(n.row, n.column))
            continue;
        if (excluded && excluded->tile == n)
            continue;
        std::unique_ptr<TNode>& slot = m_nodes[Key(n.row, n.column)];
        if (!slot)
        {
            slot = std::make_unique<TNode>();
            slot->tile = n;
            slot->h = Distance(n, m_goal);
        }
        Relax(slot.get(), current);
    }
}

void TPathFinder::Relax(TNode* node, TNode* from)
{
    const float g = Distance(node->tile, from->tile) + from->g;
    if (node->closed)
    {
        if (!(g < node->g))
            return;
        node->closed = false;
    }
    if (node->open && g > node->g)
        return;
    node->g = g;
    node->parent = from;
    node->f = g + node->h;
    if (node->open)
        SiftUp(node->heapIndex);
    else
        Push(node);
}

void TPathFinder::Push(TNode* node)
{
    node->open = true;
    m_open.push_back(node);
    node->heapIndex = m_open.size() - 1;
    SiftUp(node->heapIndex);
}

TPathFinder::TNode* TPathFinder::Pop()
{
    TNode* top = m_open.front();
    TNode* last = m_open.back();
    m_open.pop_back();
    if (!m_open.empty())
    {
        Place(0, last);
        SiftDown(0);
    }
    return top;
}

void TPathFinder::Place(size_t i, TNode* node)
{
    m_open[i] = node;
    node->heapIndex = i;
}

void TPathFinder::SiftUp(size_t i)
{
    TNode* node = m_open[i];
    while (i > 0)
    {
        const size_t parent = (i - 1) / 2;
        if (!(node->f < m_open[parent]->f))
            break;
        Place(i, m_open[parent]);
        i = parent;
    }
    Place(i, node);
}

void TPathFinder::SiftDown(size_t i)
{
    TNode* node = m_open[i];
    const size_t size = m_open.size();
    for (;;)
    {
        const size_t left = 2 * i + 1, right = left + 1;
        if (left >= size)
            break;
        const size_t child = right < size && m_open[right]->f < m_open[left]->f ? right : left;
        if (!(m_open[child]->f < node->f))
            break;
        Place(i, m_open[child]);
        i = child;
    }
    Place(i, node);
}

void TPathFinder::BuildPath(const TNode* from)
{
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
