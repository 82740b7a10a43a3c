// The path mover: walks one character along a tile path with eased starts and stops.
#pragma once

#include "core/base/vector.h"
#include "world/pathfinder.h"

#include <memory>

class TTileEngine;

// Turns a start and a target point into a tile path and moves a position along the tile centres, easing
// the speed over given distances at both ends. The owner reads the state every frame and acknowledges an
// arrival or a stop with ClearState. Time in milliseconds, speed in world pixels per second.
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

    explicit TPathMover(TTileEngine* tiles);
    ~TPathMover();
    TPathMover(const TPathMover&) = delete;
    TPathMover& operator=(const TPathMover&) = delete;

    int GetState() const { return m_state; }
    void ClearState() { m_state = kIdle; }
    TS50::TVec2 GetDestination() const { return m_endPoint; }
    // The next StartMove searches without a budget.
    void SetSearchAtOnce(bool atOnce) { m_searchAtOnce = atOnce; }
    // Limits the current walk's remaining length; StartMove resets it.
    void SetDistanceBudget(float budget) { m_distanceBudget = budget; }
    void SetIncrementalMode(bool incremental, int budget)
    {
        m_incremental = incremental;
        m_incrementalBudget = budget;
    }
    // Answers the state the walk is left in.
    int StartMove(const TS50::TVec2& from, const TS50::TVec2& to);
    // Advances the walk and writes the new position; answers the state.
    int Update(unsigned dtMs, float speed, TS50::TVec2& position, float easeStart, float easeEnd,
               float minimum);
    // The first centre of the remaining steps at which the way from the position reaches the distance, else
    // the last centre; the position when no step is left.
    TS50::TVec2 PointAlongPath(float distance) const;

    // Tests and benchmarks.
    float GetDistanceWalked() const { return m_distanceWalked; }
    TS50::TVec2 GetWaypoint() const { return m_waypoint; }
    const TPathFinder& GetPathFinder() const { return *m_finder; }

private:
    void BeginWalk();
    void NextWaypoint();
    void Advance(unsigned dtMs, float speed);
    bool InGrid(const TTileCoord& tile) const;

    TTileEngine* m_tiles;
    int m_state = kIdle;
    TTileCoord m_startTile, m_goalTile;
    TTileCoord m_currentTile;
    TS50::TVec2 m_waypoint;
    TS50::TVec2 m_startPoint;
    TS50::TVec2 m_position;
    TS50::TVec2 m_direction;
    TS50::TVec2 m_endPoint;
    TS50::TVec2 m_targetPoint;
    float m_distanceWalked = 0.0f;
    float m_straightDistance = 0.0f;
    std::unique_ptr<TPathFinder> m_finder;
    int m_incrementalBudget = 0;
    bool m_firstStepPending = false;
    bool m_searchAtOnce = false;
    bool m_incremental = false;
    float m_distanceBudget = 0.0f;
};

// The eased speed: the speed times the minimum factor, plus the speed minus the factor times the sine ease
// of t (0 at t = 0, 1 at t = 1).
float EasedSpeed(float speed, float minimum, float t);
