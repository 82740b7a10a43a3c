// The path mover: walks one character along a tile path with eased starts and stops.
#include "world/pathmover.h"

#include "world/tileengine.h"

#include <algorithm>
#include <cmath>

using namespace TS50;

namespace
{
// Turns a move between two points into a new position per update. StartMove maps both points to
// tiles and starts the path search; a finished search leads through BeginWalk to walking, while a
// paused one is continued by Update. Update then picks the eased speed, and Advance spends the
// elapsed time segment by segment, asking NextWaypoint for each new heading. m_state steers all of
// this: waypoints are chosen and distance is covered only while it is kWalking.
constexpr float kPi = 3.1415927f;
// The expansions a walk's search may spend before it settles for the closest tile reached.
constexpr int kSearchBudget = 100;

float Length(const TVec2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

TVec2 Minus(const TVec2& a, const TVec2& b)
{
    return TVec2(a.x - b.x, a.y - b.y);
}
} // namespace

float EasedSpeed(float speed, float minimum, float t)
{
    // Shifts and scales the sine so that t from 0 to 1 gives a smooth 0 to 1, with 0.5 at the
    // middle and a flat slope at both ends.
    const float e = (std::sin(t * kPi - kPi / 2) + 1) / 2;
    return speed * minimum + (speed - minimum) * e;
}

// A null tile engine is accepted: InGrid then fails, and StartMove stops before the finder would
// use it.
TPathMover::TPathMover(TTileEngine* tiles) : m_tiles(tiles), m_finder(std::make_unique<TPathFinder>(tiles)) {}

TPathMover::~TPathMover() = default;

bool TPathMover::InGrid(const TTileCoord& tile) const
{
    return m_tiles && tile.IsValid() && m_tiles->IsInGrid(tile.row, tile.column);
}

int TPathMover::StartMove(const TVec2& from, const TVec2& to)
{
    m_distanceBudget = 0.0f;
    // A new target given during a walk keeps the distance covered, so the character does not ease
    // in again.
    if (m_state != kWalking)
        m_distanceWalked = 0.0f;
    m_state = kIdle;
    m_startPoint = m_position = from;
    m_targetPoint = to;
    m_startTile = m_tiles ? m_tiles->PointToTile(from.x, from.y) : TTileCoord();
    m_goalTile = m_tiles ? m_tiles->PointToTile(to.x, to.y) : TTileCoord();
    m_currentTile = m_startTile;
    if (!InGrid(m_startTile) || !InGrid(m_goalTile))
    {
        // Nothing of an earlier walk is left to follow.
        m_finder->Clear();
        m_endPoint = from;
        m_straightDistance = 0.0f;
        m_state = kStopped;
    }
    else
    {
        // Searching at once means no limit, so even a resumable search cannot pause. Otherwise the
        // incremental budget applies to each call, or the fixed one to the whole search.
        const int budget = m_searchAtOnce ? 0 : m_incremental ? m_incrementalBudget : kSearchBudget;
        const int result = m_finder->FindPath(m_startTile.row, m_startTile.column, m_goalTile.row,
                                              m_goalTile.column, budget, m_incremental);
        if (result == TPathFinder::kPaused)
            m_state = kSearching;
        else
            BeginWalk();
    }
    // Stays set while the search is paused, so the first waypoint is chosen only once a path
    // exists.
    m_firstStepPending = true;
    return m_state;
}

void TPathMover::BeginWalk()
{
    // An empty path also arises when both points share a tile; NextWaypoint then reports arrival
    // without any movement.
    if (m_finder->IsPathEmpty())
        m_endPoint = m_startPoint;
    else if (m_finder->GetPathEnd() == m_goalTile)
        m_endPoint = m_targetPoint;
    else
    {
        const TTileCoord end = m_finder->GetPathEnd();
        m_endPoint = m_tiles->TileToPoint(end.row, end.column);
    }
    m_straightDistance = Length(Minus(m_endPoint, m_startPoint));
    m_state = kWalking;
}

void TPathMover::NextWaypoint()
{
    if (m_state != kWalking)
        return;
    // m_currentTile is the tile of the waypoint just reached, so this holds only after the last
    // segment.
    if (m_currentTile == m_goalTile)
    {
        m_state = kArrived;
        return;
    }
    TTileCoord next;
    // A negative x marks that no corner is used.
    TVec2 corner(-1.0f, -1.0f);
    if (m_firstStepPending)
    {
        // Only peeked, so the step stays on the path. When no corner is needed, the next call pops
        // the same tile again; its centre is about where the walker then stands, and Advance moves
        // on.
        next = m_finder->PeekNextStep();
        // A first step across a corner of the start tile: head for that corner first, 1 pixel inside it,
        // so the walker never cuts through the two tiles beside the corner.
        const float hw = float(m_tiles->GetTileWidth()) / 2, hh = float(m_tiles->GetTileHeight()) / 2;
        // Offsets for directions 0, 2, 4 and 6. A tile of 64 by 32 gives (0, -15), (31, 0), (0,
        // 15) and (-31, 0).
        const TVec2 offsets[4] = {TVec2(0, -hh + 1), TVec2(hw - 1, 0), TVec2(0, hh - 1), TVec2(-hw + 1, 0)};
        for (int side = 0; side < 4 && next.IsValid(); ++side)
            if (m_tiles->GetNeighbour(m_startTile.row, m_startTile.column, 2 * side) == next)
            {
                const TVec2 c = m_tiles->TileToPoint(m_startTile.row, m_startTile.column);
                corner = TVec2(c.x + offsets[side].x, c.y + offsets[side].y);
                next = m_startTile;
                break;
            }
    }
    else
        next = m_finder->PopNextStep();

    if (!next.IsValid())
    {
        // Set first, so that each early return below leaves the walk stopped. Only a path that was
        // cut short is worth a second search from here.
        m_state = kStopped;
        if (!m_finder->WasCutShort())
            return;
        const TTileCoord here = m_tiles->PointToTile(m_position.x, m_position.y);
        if (!InGrid(here))
            return;
        m_finder->FindPath(here.row, here.column, m_goalTile.row, m_goalTile.column, kSearchBudget, false);
        if (m_finder->IsPathEmpty())
        {
            m_endPoint = m_position;
            return;
        }
        const TTileCoord end = m_finder->GetPathEnd();
        const TVec2 endPoint = end == m_goalTile ? m_targetPoint : m_tiles->TileToPoint(end.row, end.column);
        // The new end must be strictly nearer to the target than the walker is, or repeated
        // searches could send it back and forth without end.
        if (!(Length(Minus(endPoint, m_targetPoint)) < Length(Minus(m_position, m_targetPoint))))
            return;
        m_endPoint = endPoint;
        next = m_finder->PopNextStep();
        m_state = kWalking;
    }

    m_currentTile = next;
    m_waypoint = corner.x >= 0 ? corner : m_tiles->TileToPoint(next.row, next.column);
    // The last segment leads to the exact point asked for, not to the tile's centre.
    if (next == m_goalTile)
        m_waypoint = m_targetPoint;
    const TVec2 way = Minus(m_waypoint, m_position);
    const float length = Length(way);
    // A zero length would divide by zero; Advance takes the zero direction as a waypoint already
    // reached.
    m_direction = length > 0 ? TVec2(way.x / length, way.y / length) : TVec2(0, 0);
}

void TPathMover::Advance(unsigned dtMs, float speed)
{
    // Each pass walks one segment; what a pass leaves of dt goes on to the next waypoint.
    for (;;)
    {
        // At speed 100, 40 ms give a step of 4. With the waypoint 2 ahead, fraction becomes 0.5
        // and 20 ms are left for the next segment.
        const float step = speed * float(dtMs) / 1000.0f;
        float next[2] = {m_position.x + m_direction.x * step, m_position.y + m_direction.y * step};
        const float position[2] = {m_position.x, m_position.y};
        const float waypoint[2] = {m_waypoint.x, m_waypoint.y};
        const float direction[2] = {m_direction.x, m_direction.y};
        bool reached = direction[0] == 0 && direction[1] == 0;
        float fraction = 0.0f;
        for (int axis = 0; axis < 2; ++axis)
        {
            if (direction[axis] == 0)
                continue;
            // The side is judged from the position before the step, so a step of any size that
            // passes the waypoint is noticed and clamped to it.
            const bool ahead = waypoint[axis] >= position[axis];
            if ((ahead && next[axis] >= waypoint[axis]) || (!ahead && next[axis] <= waypoint[axis]))
            {
                reached = true;
                const float moved = next[axis] - position[axis];
                if (moved != 0)
                    fraction = std::max(fraction, (waypoint[axis] - position[axis]) / moved);
                next[axis] = waypoint[axis];
            }
        }
        m_position = TVec2(next[0], next[1]);
        if (!reached)
            return;
        NextWaypoint();
        if (m_state != kWalking)
            return;
        // Rounds down to whole milliseconds; a remainder below one is dropped, which also ends the
        // loop.
        dtMs = unsigned((1.0f - fraction) * float(dtMs));
        if (dtMs == 0)
            return;
    }
}

int TPathMover::Update(unsigned dtMs, float speed, TVec2& position, float easeStart, float easeEnd,
                       float minimum)
{
    if (m_state == kSearching)
    {
        if (m_finder->Search(m_incrementalBudget, true) == TPathFinder::kPaused)
            return m_state;
        // Any result but a pause starts the walk, and this same update already moves.
        BeginWalk();
    }
    // On a short way the two ramps share the distance: 50 pixels with ramps of 40 and 40 become 25
    // and 25.
    if (m_straightDistance < easeStart + easeEnd)
        easeStart = easeEnd = m_straightDistance / 2;
    // The strict test also keeps a zero easeStart from being a divisor.
    if (easeStart > m_distanceWalked)
        speed = EasedSpeed(speed, minimum, m_distanceWalked / easeStart);
    else if (!m_finder->WasCutShort())
    {
        // A path cut short skips this slowing, since its end is only provisional and NextWaypoint
        // may search on from there.
        const float remaining =
            m_distanceBudget != 0 ? m_distanceBudget : Length(Minus(m_endPoint, m_position));
        if (easeEnd > remaining)
            speed = EasedSpeed(speed, minimum, remaining / easeEnd);
    }
    if (m_firstStepPending)
    {
        // Must run before the flag is cleared, because NextWaypoint reads it to choose the corner.
        NextWaypoint();
        m_firstStepPending = false;
    }
    // Here the caller's position is left untouched.
    if (m_state != kWalking)
        return m_state;

    const TVec2 old = m_position;
    Advance(dtMs, speed);
    // The straight line between both ends of the update, so a bend taken within it counts slightly
    // less than the way walked.
    const float moved = Length(Minus(m_position, old));
    m_distanceWalked += moved;
    position = m_position;
    if (m_distanceBudget > 0)
    {
        // Checked after the move, so the last step may run past the budget.
        m_distanceBudget -= moved;
        if (m_distanceBudget <= 0)
            m_state = kStopped;
    }
    return m_state;
}

TVec2 TPathMover::PointAlongPath(float distance) const
{
    if (m_finder->IsPathEmpty())
        return m_position;
    TVec2 from = m_position, centre = m_position;
    float sum = 0.0f;
    // Returns the first tile centre at or beyond the distance, never a point between centres:
    // centres at 30 and 60 with distance 50 give the second. Past the end, the last centre is
    // returned.
    for (int i = 0;; ++i)
    {
        const TTileCoord step = m_finder->GetPathStep(i);
        if (!step.IsValid())
            return centre;
        centre = m_tiles->TileToPoint(step.row, step.column);
        sum += Length(Minus(centre, from));
        if (sum >= distance)
            return centre;
        from = centre;
    }
}
