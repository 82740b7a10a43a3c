// The garden of the current level: its farm plots, water and garden levels and growth factors.
#pragma once

#include "common/loadingstep.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <map>
#include <memory>
#include <vector>

class IGardenLink;
class TFarmTile;

// A loading step of the world (after the zoo, before the flowers), owned for the level and updated once per
// world tick. It owns the plots; each plot owns at most one plant.
class TGarden : public ILoadingStep
{
public:
    static constexpr const char* kTable = "config/gardening.xml";

    explicit TGarden(IGardenLink& link);
    // Saves every plot, then deletes it.
    ~TGarden() override;
    TGarden(const TGarden&) = delete;
    TGarden& operator=(const TGarden&) = delete;

    int GetWeight() override { return 1; }
    bool Load(int& units) override;

    void Update(int ms);
    // Time spent away from the level: every plot updated once, quietly (steps beyond the int range are cut).
    void AdvanceOffline(unsigned ms);
    // The time last handed to AdvanceOffline.
    unsigned GetOfflineTime() const { return m_offlineMs; }

    float GetGrowthFactor() const;
    bool CanUpgradeWater() const;
    void UpgradeWater();
    void UpgradeGarden();
    bool HasLockedFarms() const;
    void RefreshFarms();
    bool FindFarmAt(const TS50::TVec2& point, bool anyPlot) const;
    TFarmTile* GetFirstBaseFarm() const;
    bool HasPlantOf(const TS50::TSharedString& item) const;
    TS50::TRect GetHarvestRect(const TS50::TSharedString& item) const;
    // The dry dial's blinking period ("timerflashrate"); 0 or below is a steady warning.
    int GetFlashPeriod() const { return m_flashPeriod; }

    int GetWaterLevel() const { return m_waterLevel; }
    int GetGardenLevel() const { return m_gardenLevel; }
    const std::vector<float>& GetGrowthFactors() const { return m_factors; }
    const std::vector<std::unique_ptr<TFarmTile>>& GetFarms() const { return m_farms; }
    IGardenLink& GetLink() const { return m_link; }

private:
    void ReadFactors();
    void BuildHarvestBoxes();
    void CreateFarms();

    IGardenLink& m_link;
    std::vector<std::unique_ptr<TFarmTile>> m_farms;
    int m_waterLevel = 0;
    int m_gardenLevel = 0;
    int m_flashPeriod = 0;
    unsigned m_offlineMs = 0;
    std::vector<float> m_factors;
    std::map<TS50::TSharedString, TS50::TRect> m_harvestBoxes;
};
