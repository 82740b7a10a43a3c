// One fruit hanging on a tree: clicked to send the pet, aged until it rots, let fall to become loot.
#pragma once

#include "common/clickable.h"
#include "common/tutorialtarget.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "world/treelink.h"

#include <memory>

class TTree;

// Owned by its tree. The sprite is a child of the trunk while hanging and joins the object layer while it
// falls; the offset counts from the trunk foot.
class TTreeItem : public IClickable, public IDestination, public ITutorialTarget
{
public:
    TTreeItem(const TFruitKind& kind, TTree* tree, float lifeScale, const TS50::TVec2& offset,
              const TS50::TSpritePtr& parent);
    ~TTreeItem() override;
    TTreeItem(const TTreeItem&) = delete;
    TTreeItem& operator=(const TTreeItem&) = delete;

    // The saved fruit of that number, none when its item is not in the item table.
    static std::unique_ptr<TTreeItem> Load(TTree* tree, int treeIndex, int number,
                                           const TS50::TSpritePtr& parent);
    void Save(int treeIndex, int number) const;

    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;
    // Hangs still under a trunk that never moves, and leaves the grid when it starts to fall.
    bool HitsOnlyInScreenRect() const override { return true; }

    void OnArrive() override;
    void GetApproachPoint(TS50::TVec2& out, const TS50::TVec2& clicked) override;

    float GetDistanceToPlayer() override;
    void GetTargetPosition(TS50::TVec2& position) override;
    void ClearTarget() override { m_cleared = true; }

    const TS50::TSharedString& GetItemName() const;
    int GetLife() const { return m_life; }
    void SetLife(int life) { m_life = life; }
    bool IsGone() const { return m_life <= 0; }
    const TS50::TSpritePtr& GetSprite() const { return m_sprite; }
    const TS50::TVec2& GetOffset() const { return m_offset; }
    float GetLandingOffset() const { return m_landingOffset; }
    // Nothing while the pet is on its way to it.
    void Age(unsigned elapsedMs);
    const TFruitKind& GetKind() const { return m_kind; }
    // Out of the grid and the marker, into the object layer, with its landing point chosen.
    void StartFalling();

private:
    // The fruit's rectangle under the trunk, scaled by the fruit hit box; empty when not hanging.
    bool GetHangingRect(TS50::TRect& rect) const;
    bool PetMayClimb() const;

    TS50::TSpritePtr m_sprite;
    TFruitKind m_kind;
    TTree* m_tree;
    TS50::TVec2 m_offset;
    int m_life = 0;
    float m_landingOffset = 0.0f;
    bool m_cleared = false;
};
