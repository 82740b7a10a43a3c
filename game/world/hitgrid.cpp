// The hit grid: ordered cell lists of clickable objects and the one-cell hit test.
#include "world/hitgrid.h"

#include "common/clickable.h"

#include <algorithm>
#include <limits>
#include <utility>

using namespace TS50;

THitGrid::THitGrid(int cellSize, int levelWidth, int levelHeight)
    : m_cellSize(std::max(1, cellSize)), m_columns(std::max(0, levelWidth) / m_cellSize + 1),
      m_rows(std::max(0, levelHeight) / m_cellSize + 1), m_cells(static_cast<size_t>(m_columns * m_rows))
{
}

int THitGrid::CellIndex(const TPoint& point) const
{
    const int column = std::clamp(point.x / m_cellSize, 0, m_columns - 1);
    const int row = std::clamp(point.y / m_cellSize, 0, m_rows - 1);
    return row * m_columns + column;
}

template <typename TVisit> void THitGrid::ForEachCell(const TRect& rect, TVisit visit)
{
    // From the rectangle's own corner to one cell past its far edges: every touched cell, whatever the
    // alignment. Steps are taken in 64 bits so a huge rectangle cannot wrap, and the stepping stays within
    // two cells of the grid: every point beyond falls into a border cell, so a rectangle far larger than
    // the level (a damaged camera) visits each cell a few times rather than for ever.
    const long long cell = m_cellSize;
    const auto span = [cell](long long from, long long to, long long count)
    {
        const long long lowest = -2 * cell, highest = count * cell + 2 * cell;
        // The same alignment, moved to within a cell of the lowest, but never past the far end.
        if (from < lowest && from <= to)
            from += std::min(lowest - from, to - from) / cell * cell;
        return std::pair<long long, long long>(from, std::min(to, std::max(highest, from)));
    };
    const auto [firstX, lastX] = span(rect.left, static_cast<long long>(rect.right) + cell, m_columns);
    const auto [firstY, lastY] = span(rect.top, static_cast<long long>(rect.bottom) + cell, m_rows);
    for (long long x = firstX; x <= lastX; x += cell)
        for (long long y = firstY; y <= lastY; y += cell)
        {
            const TPoint point(static_cast<int>(std::clamp<long long>(x, -(1LL << 30), 1LL << 30)),
                               static_cast<int>(std::clamp<long long>(y, -(1LL << 30), 1LL << 30)));
            visit(m_cells[static_cast<size_t>(CellIndex(point))]);
        }
}

bool THitGrid::IsWholePlane(const TBounds& b)
{
    return b.left == std::numeric_limits<int32_t>::min() && b.top == std::numeric_limits<int32_t>::min() &&
           b.right == std::numeric_limits<int32_t>::max() && b.bottom == std::numeric_limits<int32_t>::max();
}

THitGrid::TBounds THitGrid::CellArea(size_t index) const
{
    const int column = static_cast<int>(index % static_cast<size_t>(m_columns));
    const int row = static_cast<int>(index / static_cast<size_t>(m_columns));
    const auto low = [this](int n) { return n == 0 ? std::numeric_limits<int32_t>::min() : n * m_cellSize; };
    const auto high = [this](int n, int count)
    { return n == count - 1 ? std::numeric_limits<int32_t>::max() : (n + 1) * m_cellSize - 1; };
    return TBounds{low(column), low(row), high(column, m_columns), high(row, m_rows)};
}

void THitGrid::Insert(IClickable* object, int priority)
{
    if (!object)
        return;
    // An object listed already keeps its map entry and moves.
    const auto [it, added] = m_listings.try_emplace(object);
    if (!added)
        RemoveFromCells(object, it->second.rect);
    // Cleared first: an object that answers nothing is listed with an empty rectangle.
    TRect rect;
    object->GetScreenRect(rect);
    it->second = TListing{rect, priority, m_nextSequence++};
    AddToCells(object, priority, rect);
}

void THitGrid::RefreshBoundedRects()
{
    // Taken out and put back in the order they were last inserted, so ties of priority stay as they were.
    std::vector<std::pair<IClickable*, TListing*>> listed;
    listed.reserve(m_listings.size());
    for (auto& [object, listing] : m_listings)
        listed.emplace_back(object, &listing);
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a.second->sequence < b.second->sequence; });
    for (const auto& [object, listing] : listed)
        RemoveFromCells(object, listing->rect);
    for (const auto& [object, listing] : listed)
    {
        if (object->HitsOnlyInScreenRect())
        {
            TRect rect;
            object->GetScreenRect(rect);
            listing->rect = rect;
        }
        listing->sequence = m_nextSequence++;
        AddToCells(object, listing->priority, listing->rect);
    }
}

void THitGrid::AddToCells(IClickable* object, int priority, const TRect& rect)
{
    const bool bounded = object->HitsOnlyInScreenRect();
    const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
    const TBounds bounds =
        bounded && !empty ? TBounds{rect.left, rect.top, rect.right - 1, rect.bottom - 1}
                          : TBounds{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
    ForEachCell(rect,
                [&](TCell& cell)
                {
                    const TBounds area = CellArea(static_cast<size_t>(&cell - m_cells.data()));
                    const bool scanned =
                        !bounded || (!empty && bounds.left <= area.right && area.left <= bounds.right &&
                                     bounds.top <= area.bottom && area.top <= bounds.bottom);
                    // Before the first entry of a lower priority; the scan keeps the same order.
                    size_t at = 0, before = 0;
                    for (; at < cell.entries.size() && cell.entries[at].priority >= priority; ++at)
                        before += cell.entries[at].scanned ? 1 : 0;
                    cell.entries.insert(cell.entries.begin() + static_cast<std::ptrdiff_t>(at),
                                        TEntry{object, priority, scanned});
                    if (!scanned)
                        return;
                    cell.bounds.insert(cell.bounds.begin() + static_cast<std::ptrdiff_t>(before), bounds);
                    cell.scan.insert(cell.scan.begin() + static_cast<std::ptrdiff_t>(before), object);
                    cell.bounded += bounded ? 1 : 0;
                });
}

void THitGrid::Remove(IClickable* object)
{
    const auto found = m_listings.find(object);
    if (found == m_listings.end())
        return;
    RemoveFromCells(object, found->second.rect);
    m_listings.erase(found);
}

void THitGrid::RemoveFromCells(IClickable* object, const TRect& rect)
{
    ForEachCell(rect,
                [&](TCell& cell)
                {
                    cell.entries.erase(std::remove_if(cell.entries.begin(), cell.entries.end(),
                                                      [&](const TEntry& e) { return e.object == object; }),
                                       cell.entries.end());
                    size_t kept = 0;
                    for (size_t i = 0; i < cell.scan.size(); ++i)
                        if (cell.scan[i] != object)
                        {
                            cell.scan[kept] = cell.scan[i];
                            cell.bounds[kept] = cell.bounds[i];
                            ++kept;
                        }
                        else if (!IsWholePlane(cell.bounds[i]))
                            --cell.bounded;
                    cell.scan.resize(kept);
                    cell.bounds.resize(kept);
                });
}

int THitGrid::HitTest(const TPoint& point, IClickable** found, IClickable* filter) const
{
    int result = 0;
    IClickable* best = nullptr;
    // Answers whether the search is over.
    const auto ask = [&](IClickable* object)
    {
        const int flags = object->HitTest(point);
        if (flags & 1)
        {
            result = flags;
            best = object;
            return true;
        }
        if ((flags & (2 | 4)) && !(result & 2))
        {
            result = flags;
            best = object;
        }
        return false;
    };
    const TCell& cell = m_cells[static_cast<size_t>(CellIndex(point))];
    const size_t size = cell.scan.size();
    if (cell.bounded == 0)
    {
        for (IClickable* object : cell.scan)
            if ((!filter || object == filter) && ask(object))
                break;
    }
    else if (filter)
    {
        for (size_t i = 0; i < size; ++i)
            if (cell.scan[i] == filter && Inside(cell.bounds[i], point) && ask(filter))
                break;
    }
    else
    {
        // In runs of 64: a branch-free pass marks the entries whose bounds hold the point, then only those
        // are asked, in order. Most entries of a busy cell miss, and marking without a branch apiece keeps
        // mispredictions and a chain from one entry to the next out of the scan.
        bool decided = false;
        for (size_t start = 0; start < size && !decided; start += 64)
        {
            const size_t end = std::min(size, start + 64);
            uint64_t marked = 0;
            for (size_t i = start; i < end; ++i)
                marked |= uint64_t(Inside(cell.bounds[i], point)) << (i - start);
            for (; marked != 0 && !decided; marked &= marked - 1)
                decided = ask(cell.scan[start + size_t(__builtin_ctzll(marked))]);
        }
    }
    if (found && best)
        *found = best;
    return result;
}

std::vector<IClickable*> THitGrid::GetCell(int column, int row) const
{
    std::vector<IClickable*> objects;
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return objects;
    for (const TEntry& entry : m_cells[static_cast<size_t>(row * m_columns + column)].entries)
        objects.push_back(entry.object);
    return objects;
}
