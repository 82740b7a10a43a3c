// The interface of world objects a tutorial tip can point at among several of their kind.
#pragma once

#include "core/base/vector.h"

// Implemented as an extra base by fruit on trees, loot, lumps, wild animals and flowers. Each implementer
// keeps a cleared flag beside its own data: false when made, set by ClearTarget and never cleared again.
class ITutorialTarget
{
public:
    virtual ~ITutorialTarget() = default;
    // 0 once cleared, else the world distance from the player to the object.
    virtual float GetDistanceToPlayer() = 0;
    // The object's world position (a tree's fruit: the tree's position plus the fruit's offset).
    virtual void GetTargetPosition(TS50::TVec2& position) = 0;
    // Marks the object as shown; it answers distance 0 from then on.
    virtual void ClearTarget() = 0;
};

// The cleared flag and distance rule every target shares; implementers add their position.
class TTutorialTargetFlag
{
public:
    bool IsTargetCleared() const { return m_cleared; }
    void SetTargetCleared() { m_cleared = true; }
    // 0 when cleared, else the length of position − player position.
    float DistanceFrom(const TS50::TVec2& position, const TS50::TVec2& player) const
    {
        return m_cleared ? 0.0f : (position - player).Length();
    }

private:
    bool m_cleared = false;
};
