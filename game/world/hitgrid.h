// The hit grid: clickable objects in 200-pixel cells, front first, so a point asks one cell.
#pragma once

#include "core/base/point.h"
#include "core/base/rect.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class IClickable;

// Cells over the level, each listing the objects whose rectangles touch it in descending priority (objects
// lower on the screen pass a higher priority, as they are drawn in front). It does not own the objects.
class THitGrid
{
public:
    // columns = width / cell + 1, rows = height / cell + 1; the grid keeps that size.
    THitGrid(int cellSize, int levelWidth, int levelHeight);

    // The cell of a point, clamped into the grid.
    int CellIndex(const TS50::TPoint& point) const;
    // Lists the object under its current rectangle; an object already listed moves.
    void Insert(IClickable* object, int priority);
    // Unlisted objects are ignored.
    void Remove(IClickable* object);
    // Lists every object that keeps its hits in its rectangle again under its current rectangle (after the
    // hit-box scales change); the others keep theirs, and every cell keeps its order.
    void RefreshBoundedRects();
    // Asks the objects of the point's cell in order (only the filter when one is given): the first flag-1
    // answer wins at once, else the first flag-2 answer, else the last rollover-only answer. Objects whose
    // hits lie in their rectangle are passed over without asking when the point misses it.
    int HitTest(const TS50::TPoint& point, IClickable** found, IClickable* filter) const;

    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    // The objects of one cell in order (tests and benchmarks).
    std::vector<IClickable*> GetCell(int column, int row) const;
    bool Contains(IClickable* object) const { return m_listings.count(object) != 0; }

private:
    struct TEntry
    {
        IClickable* object;
        int priority;
        // Also in the cell's scan.
        bool scanned;
    };
    // Inclusive edges a point must lie within for the entry's object to be asked: all the plane for an
    // object whose hits are not confined to its rectangle.
    struct TBounds
    {
        int32_t left, top, right, bottom;
    };
    static bool IsWholePlane(const TBounds& b);
    static bool Inside(const TBounds& b, const TS50::TPoint& p)
    {
        return (b.left <= p.x) & (p.x <= b.right) & (b.top <= p.y) & (p.y <= b.bottom);
    }
    // The entries list the cell; the scan holds, in the same order, those that may answer a point of it
    // (an object whose hits lie in a rectangle that misses the cell never can), with their bounds apart so
    // that a hit test reads one contiguous run.
    struct TCell
    {
        std::vector<TEntry> entries;
        std::vector<TBounds> bounds;
        std::vector<IClickable*> scan;
        // Scanned entries with bounds of their own; a cell without any is asked straight through.
        size_t bounded = 0;
    };
    // Where an object is listed: its rectangle and priority, and when it was last inserted, which orders
    // objects of equal priority.
    struct TListing
    {
        TS50::TRect rect;
        int priority;
        uint64_t sequence;
    };
    // Lists a new object, or one just taken out of its cells, under that rectangle.
    void AddToCells(IClickable* object, int priority, const TS50::TRect& rect);
    // Every cell the stepping over the rectangle visits loses every entry of the object.
    void RemoveFromCells(IClickable* object, const TS50::TRect& rect);
    // The points of the plane that fall into the cell (border cells take everything beyond the border).
    TBounds CellArea(size_t index) const;
    template <typename TVisit> void ForEachCell(const TS50::TRect& rect, TVisit visit);

    int m_cellSize;
    int m_columns;
    int m_rows;
    std::vector<TCell> m_cells;
    std::unordered_map<IClickable*, TListing> m_listings;
    uint64_t m_nextSequence = 0;
};
