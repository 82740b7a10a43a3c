// The path finder: a budgeted, resumable A* search over the ground's tile grid.
#pragma once

#include "world/tileengine.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// A node of one search; the finder owns them all.
struct TPathNode
{
    TPathNode* parent = nullptr;
    float g = 0, f = 0;
    TTileCoord tile;
    bool closed = false, open = false;
    float h = 0;
    // The node's place in the open list while it is open.
    size_t heapIndex = 0;
};

// The open list: a binary min-heap by f. Ties stay where they are: a node moves up only past a strictly
// greater f, and going down it follows the left child when both children are equal. Every node keeps its
// own place in the heap, so a node whose f dropped is sifted up without a search for it.
class TPathOpenList
{
public:
    bool IsEmpty() const { return m_heap.empty(); }
    size_t GetSize() const { return m_heap.size(); }
    void Clear() { m_heap.clear(); }
    void Push(TPathNode* node);
    TPathNode* Pop();
    // The node's f dropped (or stayed) while it was open.
    void Decreased(TPathNode* node) { SiftUp(node->heapIndex); }

private:
    void SiftUp(size_t i);
    void SiftDown(size_t i);
    void Place(size_t i, TPathNode* node);

    std::vector<TPathNode*> m_heap;
};

// Best-first search over the eight neighbours of each tile, never entering a blocked tile. The step cost
// and the estimate are the same distance between tile centres: dx + dy / 2 when dy < dx, else dy + dx / 2.
// Result codes: 0 goal reached (or start equals goal); 1 the open list ran empty (path to the best node) or
// nothing was left to do; 2 the budget ran out (path to the best node); 3 the budget ran out in the resumable
// mode (no path yet; call Search again). The path runs from the end tile back to the next step.
class TPathFinder
{
public:
    enum
    {
        kReached,
        kExhaustedOpen,
        kOutOfBudget,
        kPaused
    };

    explicit TPathFinder(TTileEngine* tiles);
    ~TPathFinder();
    TPathFinder(const TPathFinder&) = delete;
    TPathFinder& operator=(const TPathFinder&) = delete;

    // Starts a new search; a budget of 0 or less has no limit.
    int FindPath(int32_t startRow, int32_t startColumn, int32_t goalRow, int32_t goalColumn, int budget,
                 bool resumable);
    // Continues the current search; the budget counts the pops of this call. The path is appended to.
    int Search(int budget, bool resumable);

    // Drops the path and the search state.
    void Clear() { Reset(); }
    bool IsPathEmpty() const { return m_path.empty(); }
    TTileCoord GetPathEnd() const;
    // Step i counted from the next step.
    TTileCoord GetPathStep(int i) const;
    TTileCoord PeekNextStep() const;
    TTileCoord PopNextStep();
    bool WasCutShort() const { return m_cutShort; }
    // Tests and benchmarks.
    size_t GetNodeCount() const { return m_used; }
    float Distance(const TTileCoord& a, const TTileCoord& b) const;

private:
    using TNode = TPathNode;

    static uint32_t Key(int32_t row, int32_t column) { return (uint32_t(row) << 16) | uint32_t(column); }
    void Reset();
    // The node of the tile, made (with h) on first sight; the start node is made the same way.
    TNode* NodeOf(const TTileCoord& tile);
    void Grow();
    void Expand(TNode* current, const TNode* excluded);
    void Relax(TNode* node, TNode* from);
    void BuildPath(const TNode* from);

    TTileEngine* m_tiles;
    TTileCoord m_goal;
    std::vector<TTileCoord> m_path;
    TPathOpenList m_open;
    // The nodes by packed key: an open-addressed table (linear probing) over a pool that is reused by the
    // next search, so a search allocates nothing once the pool and table have grown to its size.
    std::vector<TNode*> m_slots;
    std::deque<TNode> m_pool;
    size_t m_used = 0;
    bool m_cutShort = false;
    TNode* m_start = nullptr;
    TNode* m_best = nullptr;
};
