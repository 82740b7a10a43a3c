// A wild animal of the level: wanders about its home, is cooed at by the pet until befriended, then throws
// loot.
#pragma once

#include "animals/animal.h"
#include "common/clickable.h"
#include "common/tutorialtarget.h"

// Placed by the zoo or by a quest; it owns its record (wild, happiness from 0). State 0 wild, 1 just
// befriended, 2 befriended and roaming once the model is back on "idle1".
class TWildAnimal : public TAnimal, public IClickable, public ITutorialTarget
{
public:
    enum
    {
        kWild,
        kBefriended,
        kRoaming
    };

    TWildAnimal(int id, const TS50::TVec2& position, TAnimalStats* record);
    ~TWildAnimal() override;

    int Update(int dtMs) override;
    void OnHit(int amount, bool crit, bool miss) override;

    using TAnimal::HitTest;
    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;
    // It only moves in its update, which re-enters the grid whenever it moved.
    bool HitsOnlyInScreenRect() const override { return true; }

    float GetDistanceToPlayer() override;
    void GetTargetPosition(TS50::TVec2& position) override;
    void ClearTarget() override { m_tutorialCleared = true; }

    bool IsBefriended() const { return m_state != kWild; }
    int GetState() const { return m_state; }
    void SetWanders(bool wanders) { m_wanders = wanders; }
    bool Wanders() const { return m_wanders; }
    int GetId() const { return m_id; }
    const TS50::TVec2& GetHome() const { return m_home; }
    int GetWanderTimer() const { return m_wanderTimer; }
    void Befriend();

private:
    void DropBefriendLoot();
    // The charm-level gap to the player's pet is at least the library's warning.
    bool IsTooTough() const;
    void EnterHitGrid();
    void LeaveHitGrid(bool alsoRollover);

    bool m_tutorialCleared = false;
    TS50::TVec2 m_home;
    int m_wanderTimer = 5000;
    int m_state = kWild;
    int m_id;
    float m_decayCarry = 0.0f;
    bool m_wanders = true;
    bool m_inHitGrid = false;
    TS50::TSpritePtr m_befriendedMark;
};
