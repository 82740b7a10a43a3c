// The hit grid: ordered cell lists of clickable objects and the one-cell hit test.
#include "world/hitgrid.h"

#include "world/clickable.h"

#include <algorithm>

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
    // alignment. Steps are taken in 64 bits so a huge rectangle cannot wrap.
    for (long long x = rect.left; x <= static_cast<long long>(rect.right) + m_cellSize; x += m_cellSize)
        for (long long y = rect.top; y <= static_cast<long long>(rect.bottom) + m_cellSize; y += m_cellSize)
        {
            const TPoint point(static_cast<int>(std::clamp<long long>(x, -(1LL << 30), 1LL << 30)),
                               static_cast<int>(std::clamp<long long>(y, -(1LL << 30), 1LL << 30)));
            visit(m_cells[static_cast<size_t>(CellIndex(point))]);
        }
}

void THitGrid::Insert(IClickable* object, int priority)
{
    if (!object)
        return;
    Remove(object);
    // Cleared first: an object that answers nothing is listed with an empty rectangle.
    TRect rect;
    object->GetScreenRect(rect);
    m_rects[object] = rect;
    ForEachCell(rect,
                [&](std::vector<TEntry>& cell)
                {
                    const auto at = std::find_if(cell.begin(), cell.end(),
                                                 [&](const TEntry& e) { return e.priority < priority; });
                    cell.insert(at, TEntry{priority, object});
                });
}

void THitGrid::Remove(IClickable* object)
{
    const auto found = m_rects.find(object);
    if (found == m_rects.end())
        return;
    const TRect rect = found->second;
    m_rects.erase(found);
    ForEachCell(rect,
                [&](std::vector<TEntry>& cell)
                {
                    cell.erase(std::remove_if(cell.begin(), cell.end(),
                                              [&](const TEntry& e) { return e.object == object; }),
                               cell.end());
                });
}

int THitGrid::HitTest(const TPoint& point, IClickable** found, IClickable* filter) const
{
    int result = 0;
    IClickable* best = nullptr;
    for (const TEntry& entry : m_cells[static_cast<size_t>(CellIndex(point))])
    {
        if (filter && entry.object != filter)
            continue;
        const int flags = entry.object->HitTest(point);
        if (flags & 1)
        {
            result = flags;
            best = entry.object;
            break;
        }
        if ((flags & (2 | 4)) && !(result & 2))
        {
            result = flags;
            best = entry.object;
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
    for (const TEntry& entry : m_cells[static_cast<size_t>(row * m_columns + column)])
        objects.push_back(entry.object);
    return objects;
}
