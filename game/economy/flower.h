// One flower on open ground: grows from a seed, ripens, is picked or rots.
#pragma once

#include "characters/animwatcher.h"
#include "common/clickable.h"
#include "common/tutorialtarget.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

#include <memory>

// Describes a flower that the manager owns and that the player can click, walk to and pick, and
// that the tutorial can point at. Update moves it from growing to ripe to rotten, with one timer
// serving first growth and then rot. Picking runs from OnClick through OnArrive to OnAnimDone, and
// m_picking halts ageing during the animation. A flower is either planted from a seed or made
// empty and filled by Load, which must set its data before SetupSprites.
class IGardenLink;
class TCircleTimer;
class TFlowerManager;

class TFlower : public IClickable, public IDestination, public IAnimWatcher, public ITutorialTarget
{
public:
    enum
    {
        // These numbers are written to the save, so changing them would alter the meaning of
        // stored flowers.
        kGrowing = 0,
        kReady = 1,
        kRotten = 2
    };

    // A new growing flower of the seed; the flower that grows is drawn now.
    TFlower(TFlowerManager& manager, int id, const TS50::TSharedString& seed, const TS50::TVec2& position);
    // An empty flower for Load.
    TFlower(TFlowerManager& manager, int id);
    ~TFlower() override;
    // The hit grid and the player's targets refer to the flower by address, so it can't be copied.
    TFlower(const TFlower&) = delete;
    TFlower& operator=(const TFlower&) = delete;

    // False once rotten.
    bool Update(int ms, bool quiet);
    void Save(int index) const;
    static std::unique_ptr<TFlower> Load(TFlowerManager& manager, int index);
    void SetupSprites();
    bool IsSeedStage() const;

    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;
    void OnArrive() override;
    void GetApproachPoint(TS50::TVec2& out, const TS50::TVec2& clicked) override;
    void OnAnimDone() override;
    float GetDistanceToPlayer() override;
    void GetTargetPosition(TS50::TVec2& position) override;
    void ClearTarget() override;

    int GetState() const { return m_state; }
    int GetId() const { return m_id; }
    int GetTimer() const { return m_timer; }
    int GetGrowthTotal() const { return m_growTotal; }
    bool IsPicking() const { return m_picking; }
    const TS50::TSharedString& GetType() const { return m_type; }
    const TS50::TSharedString& GetFlowerName() const { return m_flower; }
    const TS50::TVec2& GetPosition() const { return m_position; }
    const TS50::TSpritePtr& GetRoot() const { return m_root; }
    const TS50::TSpritePtr& GetSeedSprite() const { return m_seedSprite; }
    const TS50::TSpritePtr& GetSproutSprite() const { return m_sproutSprite; }
    const TS50::TSpritePtr& GetHarvestSprite() const { return m_harvestSprite; }
    const std::shared_ptr<TCircleTimer>& GetCountdown() const { return m_countdown; }

private:
    IGardenLink& Link() const;
    void Attach(const TS50::TSpritePtr& sprite);
    void StartRot();

    TFlowerManager& m_manager;
    int m_state = kGrowing;
    // The seed's item name, which looks up growing and rotting times; m_flower names the item that
    // is harvested.
    TS50::TSharedString m_type;
    TS50::TSharedString m_flower;
    TS50::TVec2 m_position;
    // The growing time drawn at planting, kept only to work out the countdown's progress.
    int m_growTotal = 0;
    // Time left to ripen while growing, then time left until rotting.
    int m_timer = 0;
    int m_id;
    bool m_picking = false;
    bool m_inGrid = false;
    TS50::TSpritePtr m_root, m_seedSprite, m_sproutSprite, m_harvestSprite, m_shadowSprite;
    std::shared_ptr<TCircleTimer> m_countdown;
    TTutorialTargetFlag m_cleared;
    // What the last Save wrote, so that a save under the same index writes only what changed.
    struct TSaved
    {
        // No list index is negative, so the first Save writes everything.
        int index = -1;
        int state = 0, timer = 0, growTotal = 0;
    };
    // Mutable because Save is const yet must remember what it wrote.
    mutable TSaved m_saved;
};
