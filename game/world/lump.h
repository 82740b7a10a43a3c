// One place of the level where a mound grows, waits to be dug by the pet and goes away again.
#pragma once

#include "common/clickable.h"
#include "common/tutorialtarget.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "core/render/texture.h"

#include <vector>

class TAnimalStats;
class TLoot;

// The lump manager's pictures per lump level (0-based): the mound, its shadow and the mound's lowest opaque
// pixel row.
struct TLumpPictures
{
    std::vector<TS50::TTexturePtr> lumps;
    std::vector<TS50::TTexturePtr> shadows;
    std::vector<int> footRows;
};

// Inactive (0), growing and invisible (1) or ready, shown and clickable (2). Saved in the per-user keys
// "lump_<level>_<index>_state", "_level" and "_timer" at every change.
class TLump : public IClickable, public IDestination, public ITutorialTarget
{
public:
    enum
    {
        kInactive = 0,
        kGrowing = 1,
        kReady = 2
    };

    TLump(int index, const TS50::TVec2& position, int minLevel, int maxLevel);
    ~TLump() override;
    TLump(const TLump&) = delete;
    TLump& operator=(const TLump&) = delete;

    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;
    // Its sprites are made before it is shown and stay until it leaves the grid.
    bool HitsOnlyInScreenRect() const override { return true; }

    void OnArrive() override;
    void GetApproachPoint(TS50::TVec2& out, const TS50::TVec2& clicked) override;

    float GetDistanceToPlayer() override;
    void GetTargetPosition(TS50::TVec2& position) override { position = m_position; }
    void ClearTarget() override { m_cleared = true; }

    int GetLevel() const { return m_level; }
    int GetState() const { return m_state; }
    int GetTimer() const { return m_timer; }
    int GetIndex() const { return m_index; }
    const TS50::TVec2& GetPosition() const { return m_position; }
    float GetApproachY() const { return m_approachY; }
    bool IsInactive() const { return m_state == kInactive; }
    bool IsReady() const { return m_state == kReady; }
    bool IsBeingDug() const { return m_beingDug; }
    void SetBeingDug() { m_beingDug = true; }
    void ClearBeingDug() { m_beingDug = false; }
    const TS50::TSpritePtr& GetSprite() const { return m_sprite; }
    const TS50::TSpritePtr& GetShadow() const { return m_shadow; }

    void Activate(bool growingFirst, const TLumpPictures& pictures);
    void MakeReady();
    // False when its ready time ran out; the manager then deactivates it.
    bool Advance(unsigned elapsedMs);
    void Deactivate();
    void Load(const TLumpPictures& pictures);
    void Save() const;
    // Rolls what the digging animal finds at the lump's level into new loot objects (the caller owns them);
    // answers the dig's happiness cost.
    int DigUp(std::vector<TLoot*>& loot, TAnimalStats& digger);

private:
    void CreateSprites(const TLumpPictures& pictures);
    void Show();
    void ReleaseSprites();
    bool GetHitRect(TS50::TRect& rect) const;

    int m_state = kInactive;
    bool m_beingDug = false;
    TS50::TVec2 m_position;
    int m_minLevel, m_maxLevel;
    int m_level = 0;
    TS50::TSpritePtr m_sprite;
    TS50::TSpritePtr m_shadow;
    float m_approachY = 0.0f;
    int m_timer = 0;
    int m_index;
    bool m_cleared = false;
};
