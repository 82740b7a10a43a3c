// Stand-in of the path mover: a straight walk to the target over the grid.
#include "world/pathmoverstandin.h"

#include "world/tileengine.h"

#include <cmath>

using namespace TS50;

// Moves a point in a straight line from start to target, without looking at the tiles in between.
// StartMove checks both ends and sets up the walk; each Update then advances an inner position and
// copies it to the caller's. Once the state is no longer walking, Update leaves the caller's
// position alone.
bool TPathMover::InGrid(const TVec2& point) const
{
    if (!m_tiles)
        return true;
    const TTileCoord tile = m_tiles->PointToTile(point.x, point.y);
    return tile.IsValid() && m_tiles->IsInGrid(tile.row, tile.column);
}

void TPathMover::StartMove(const TVec2& from, const TVec2& to)
{
    // Zero means no limit, so a budget has to be set after StartMove, not before.
    m_budget = 0.0f;
    m_position = from;
    m_end = to;
    m_firstStep = true;
    if (!InGrid(from) || !InGrid(to))
    {
        m_end = from;
        m_state = kStopped;
        return;
    }
    m_state = kWalking;
}

int TPathMover::Update(unsigned dtMs, float speed, TVec2& position, float, float, float)
{
    if (m_state != kWalking)
        return m_state;
    if (m_firstStep)
    {
        m_firstStep = false;
        const bool sameTile = m_tiles && m_tiles->PointToTile(m_position.x, m_position.y) ==
                                             m_tiles->PointToTile(m_end.x, m_end.y);
        if (sameTile)
        {
            m_state = kArrived;
            return m_state;
        }
    }
    const float dx = m_end.x - m_position.x, dy = m_end.y - m_position.y;
    const float left = std::sqrt(dx * dx + dy * dy);
    float step = speed * static_cast<float>(dtMs) / 1000.0f;
    // At speed 100 and 50 ms the step is 5; a budget of 3 cuts it to 3, is then used up and stops
    // the walk.
    if (m_budget > 0.0f && step >= m_budget)
        step = m_budget;
    if (step >= left)
    {
        m_position = m_end;
        m_state = kArrived;
    }
    else if (left > 0.0f)
        m_position = TVec2(m_position.x + dx / left * step, m_position.y + dy / left * step);
    if (m_budget > 0.0f && m_state == kWalking)
    {
        m_budget -= step;
        if (m_budget <= 0.0f)
            m_state = kStopped;
    }
    position = m_position;
    return m_state;
}

TVec2 TPathMover::PointAlongPath(float) const
{
    return m_state == kWalking ? m_end : m_position;
}
