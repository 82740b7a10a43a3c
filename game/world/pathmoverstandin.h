// Stand-in of the path mover until the path finder lands: walks straight from the start to the target.
#pragma once

#include "core/base/vector.h"

class TTileEngine;

// The walk states the owner reads every frame: 0 idle, 1 arrived, 2 walking, 3 stopped, 4 waiting for a
// search. A start or target outside the grid stops the walk at once; a target in the start's tile arrives
// at once; otherwise the walker heads straight for the target.
class TPathMover
{
public:
    enum
    {
        kIdle,
        kArrived,
        kWalking,
        kStopped,
        kSearching
    };

    explicit TPathMover(TTileEngine* tiles) : m_tiles(tiles) {}

    int GetState() const { return m_state; }
    void ClearState() { m_state = kIdle; }
    TS50::TVec2 GetDestination() const { return m_end; }
    void SetSearchAtOnce(bool atOnce) { m_searchAtOnce = atOnce; }
    void SetDistanceBudget(float budget) { m_budget = budget; }
    void StartMove(const TS50::TVec2& from, const TS50::TVec2& to);
    // Moves the position toward the target at the speed (pixels per second); the eases are not applied.
    int Update(unsigned dtMs, float speed, TS50::TVec2& position, float easeStart, float easeEnd, float minimum);
    // The target while walking, the position otherwise.
    TS50::TVec2 PointAlongPath(float distance) const;

private:
    bool InGrid(const TS50::TVec2& point) const;

    TTileEngine* m_tiles;
    int m_state = kIdle;
    TS50::TVec2 m_position;
    TS50::TVec2 m_end;
    float m_budget = 0.0f;
    bool m_searchAtOnce = false;
    bool m_firstStep = false;
};
