// One fruit tree of the level: trunk, leaf crown and shadow, fruit grown on a timer, shaken by the pet.
#pragma once

#include "common/clickable.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

#include <list>
#include <memory>
#include <vector>

class IDestination;
class ITutorialTarget;
class TAnimalStats;
class TTreeItem;
struct TTreeType;

// Made by the forest; only hovered itself, its fruit take the clicks. Keeps its state in the per-user keys
// "tree_<level>_<index>_..." and starts empty when the layout moved or retyped it.
class TTree : public IClickable
{
public:
    TTree(int index, float x, float y, const TTreeType* type, bool loadSaved);
    ~TTree() override;
    TTree(const TTree&) = delete;
    TTree& operator=(const TTree&) = delete;

    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;
    // The trunk never moves; the swinging crown is not hit.
    bool HitsOnlyInScreenRect() const override { return true; }

    const TS50::TVec2& GetPosition() const { return m_position; }
    int GetClimbHeight() const;
    TS50::TVec2 GetClimbBase() const { return TS50::TVec2(0.0f, 0.0f); }
    TS50::TVec2 GetClimbTarget(IDestination* destination, float extraHeight) const;
    bool HasFruit(IDestination* destination) const;
    void SetShaking(bool on);
    bool IsShaking() const { return m_shaking; }
    // The picking animal pays for the fruit and eats it or lets it fall; true when it was let fall.
    bool PickFruit(IDestination* destination, TAnimalStats& picker);
    TS50::TVec2 GetApproachPoint() const;
    void CollectFruitTargets(std::vector<ITutorialTarget*>& targets,
                             const TS50::TSharedString& itemName) const;

    void SpawnFruit(float lifeScale);
    void SpawnInitialFruit();
    void Update(unsigned elapsedMs);
    void ApplyOfflineTime(unsigned msAway);
    void Save() const;

    const TS50::TSpritePtr& GetSprite() const { return m_trunk; }
    const TS50::TSpritePtr& GetLeaves() const { return m_leaves; }
    const TS50::TSpritePtr& GetShadow() const { return m_shadow; }
    const TTreeType* GetType() const { return m_type; }
    int GetIndex() const { return m_index; }
    int GetFruitLimit() const { return m_fruitLimit; }
    int GetSpawnCountdown() const { return m_spawnCountdown; }
    int GetShakeTimer() const { return m_shakeTimer; }
    const std::list<std::unique_ptr<TTreeItem>>& GetHangingFruit() const { return m_hanging; }
    const std::list<std::unique_ptr<TTreeItem>>& GetDroppedFruit() const { return m_dropped; }

private:
    void Load();
    void ResetSpawnCountdown();
    // Moves a falling fruit down; true once it has landed.
    bool UpdateFall(TTreeItem& fruit, unsigned elapsedMs);
    void RedrawLeaves();

    TS50::TVec2 m_position;
    const TTreeType* m_type;
    TS50::TSpritePtr m_trunk;
    TS50::TSpritePtr m_leaves;
    TS50::TSpritePtr m_shadow;
    std::list<std::unique_ptr<TTreeItem>> m_hanging;
    std::list<std::unique_ptr<TTreeItem>> m_dropped;
    int m_fruitLimit = 0;
    int m_spawnCountdown = 0;
    int m_shakeTimer = 0;
    bool m_shaking = false;
    int m_index;
    int32_t m_w = 0, m_h = 0;
};
