// Loot lying in the world: an egg, item, recipe or pattern, thrown in an arc or placed, picked up by the
// player before it vanishes.
#pragma once

#include "characters/animwatcher.h"
#include "common/clickable.h"
#include "common/tutorialtarget.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

// The world's loot lists own it; removing it hands it to the list the next world update deletes.
class TLoot : public IClickable, public IDestination, public IAnimWatcher, public ITutorialTarget
{
public:
    enum
    {
        kEgg = 0,
        kItem = 1,
        kRecipe = 2,
        kPattern = 3
    };

    // With placeNow the loot lies (clickable, its life running) at once; otherwise it waits to be thrown.
    TLoot(int id, int kind, const TS50::TSharedString& name, const TS50::TVec2& position, bool placeNow,
          int eggLevel);
    ~TLoot() override;
    TLoot(const TLoot&) = delete;
    TLoot& operator=(const TLoot&) = delete;

    // Speed in world units a second; the factors shape the arc (rise) and the growth towards mid-flight.
    void Throw(const TS50::TVec2& from, const TS50::TVec2& to, float speed, float scaleFactor,
               float arcFactor);
    virtual void Update(unsigned dtMs);
    void Land();
    void Remove();

    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;
    // Only lying loot is in the grid, and it lies still.
    bool HitsOnlyInScreenRect() const override { return true; }
    void OnArrive() override;
    void GetApproachPoint(TS50::TVec2& out, const TS50::TVec2& clicked) override;
    void OnAnimDone() override;
    float GetDistanceToPlayer() override;
    void GetTargetPosition(TS50::TVec2& position) override;
    void ClearTarget() override;

    int GetId() const { return m_id; }
    int GetKind() const { return m_kind; }
    const TS50::TSharedString& GetName() const { return m_name; }
    const TS50::TVec2& GetPosition() const { return m_position; }
    int GetEggLevel() const { return m_eggLevel; }
    bool IsFlying() const { return m_flying; }
    float GetProgress() const { return m_progress; }
    int GetLife() const { return m_life; }
    const TS50::TVec2& GetFlightEnd() const { return m_end; }
    const TS50::TSpritePtr& GetSprite() const { return m_sprite; }

private:
    void RunStatement(const TS50::TSharedString& statement) const;
    TS50::TSharedString PickupStatement(bool taken) const;
    TS50::TVec2 SpritePosition() const;

    TS50::TVec2 m_position;
    int m_kind;
    TS50::TSharedString m_name;
    int m_eggLevel;
    TS50::TSpritePtr m_sprite;
    bool m_flying = false;
    TS50::TVec2 m_start, m_end, m_velocity;
    float m_progress = 0.0f;
    float m_scaleFactor = 1.0f, m_arcFactor = 1.0f;
    int m_id;
    int m_life = 0;
    TTutorialTargetFlag m_cleared;
    bool m_inGrid = false;
    bool m_removed = false;
};
