// The crop on one farm plot: watering, growth while wet, its pictures and countdown dial, harvest.
#pragma once

#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "core/render/texture.h"

#include <memory>

class TCircleTimer;
class TGarden;
struct TEconomyItem;

// Owned by its plot, which drives it once per world tick and saves it.
class TGardenPlant
{
public:
    // 0 planted (needs water), 1 growing (wet), 2 dry (needs water), 3 ready.
    enum
    {
        kPlanted = 0,
        kGrowing = 1,
        kDry = 2,
        kReady = 3
    };
    static constexpr int kWaterMs = 10000000;

    // A new plant in state 0, its growth time drawn and scaled by the garden's growth factor.
    TGardenPlant(TGarden& garden, const TEconomyItem* item, const TS50::TVec2& position);
    ~TGardenPlant();
    TGardenPlant(const TGardenPlant&) = delete;
    TGardenPlant& operator=(const TGardenPlant&) = delete;

    // The plant saved for the plot, or null when its item is unknown.
    static std::unique_ptr<TGardenPlant> Load(TGarden& garden, int plot, const TS50::TVec2& position);
    void Save(int plot) const;

    // True when the state changed in this call.
    bool Update(int ms, bool quiet);
    void Water();
    bool NeedsWater() const { return m_state == kPlanted || m_state == kDry; }
    // True when at least one item went into the bag.
    bool Harvest(int plot);
    bool HitTest(const TS50::TPoint& point) const;

    int GetState() const { return m_state; }
    TS50::TSharedString GetItemName() const;
    const TS50::TVec2& GetPosition() const { return m_position; }
    int GetGrowthLeft() const { return m_growLeft; }
    int GetGrowthTotal() const { return m_growTotal; }
    int GetWaterLeft() const { return m_waterLeft; }

    void SetGroundTexture(const TS50::TTexturePtr& texture);
    void SetPlantTexture(const TS50::TTexturePtr& texture);

    const TS50::TSpritePtr& GetPlantSprite() const { return m_plantSprite; }
    const TS50::TSpritePtr& GetGroundSprite() const { return m_groundSprite; }
    const TS50::TSpritePtr& GetShadowSprite() const { return m_shadowSprite; }
    const std::shared_ptr<TCircleTimer>& GetTimer() const { return m_timer; }

private:
    void UpdateTimer(bool quiet);
    int HalfMinTime() const;

    TGarden& m_garden;
    const TEconomyItem* m_item;
    TS50::TVec2 m_position;
    int m_state = kPlanted;
    int m_growTotal = 0;
    int m_growLeft = 0;
    int m_waterLeft = 0;
    TS50::TTexturePtr m_wet, m_seedBump, m_seed, m_sprout, m_harvest;
    TS50::TSpritePtr m_groundSprite, m_plantSprite, m_shadowSprite;
    std::shared_ptr<TCircleTimer> m_timer;
};

// Unhooks a sprite from its parent, if any.
void DetachSprite(const TS50::TSpritePtr& sprite);
// The dial of plants and flowers from the five "ui/plant_timer_" pictures.
std::shared_ptr<TCircleTimer> MakePlantTimer();
