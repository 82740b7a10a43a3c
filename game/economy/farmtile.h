// One farm plot of the garden: a dynamic tile the player plants, waters and harvests.
#pragma once

#include "characters/animwatcher.h"
#include "common/clickable.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "economy/gardenplant.h"
#include "world/dynamictile.h"

#include <memory>

// Joins the roles of click target, walking destination and animation watcher in one plot, so a
// click, the player's arrival and the end of an animation reach the same object. The chosen action
// waits in m_pending between those calls. The plot owns its plant and answers questions about
// growth from the plant's own state. The garden creates the plots, drives Update and locks or
// unlocks them by level.
class TGarden;

class TFarmTile : public IClickable, public IDestination, public IAnimWatcher
{
public:
    // The pending action.
    enum
    {
        kNone = 0,
        kPlant = 1,
        kHarvest = 2,
        kWater = 3
    };

    // Restores the plot's saved plant.
    TFarmTile(TGarden& garden, int index, const TDynamicTile::TDynamicTilePtr& tile, int level);
    // Locks itself and deletes its plant.
    ~TFarmTile() override;
    TFarmTile(const TFarmTile&) = delete;
    TFarmTile& operator=(const TFarmTile&) = delete;

    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;
    void OnArrive() override;
    void GetApproachPoint(TS50::TVec2& out, const TS50::TVec2& clicked) override;
    void OnAnimDone() override;

    void SetChosenSeed(const TS50::TSharedString& item);
    // The garden passes quiet as true when it hands on the time away, and false in its normal
    // updates.
    void Update(int ms, bool quiet);
    void Save();
    void LoadState();
    // The garden calls Lock or Unlock on every refresh, also when the plot is already in that
    // state, so both must bear repeats.
    void Lock();
    void Unlock();
    bool ContainsPoint(const TS50::TVec2& point) const;

    int GetIndex() const { return m_index; }
    int GetLevel() const { return m_level; }
    const TS50::TVec2& GetPosition() const { return m_position; }
    bool IsShown() const;
    bool HasPlantOf(const TS50::TSharedString& item) const;
    // An empty plot answers false here and in the two queries below.
    bool IsPlantReady() const { return m_plant && m_plant->GetState() == TGardenPlant::kReady; }
    bool IsPlantGrowing() const { return m_plant && m_plant->GetState() == TGardenPlant::kGrowing; }
    bool IsPlantUnwatered() const { return m_plant && m_plant->GetState() == TGardenPlant::kPlanted; }
    int GetPendingAction() const { return m_pending; }
    const TS50::TSharedString& GetChosenSeed() const { return m_chosenSeed; }
    // Null on an empty plot; the plot keeps ownership.
    TGardenPlant* GetPlant() const { return m_plant.get(); }
    const TS50::TSpritePtr& GetHighlight() const { return m_highlight; }

private:
    // The plot position moved down by half the tile texture's height.
    TS50::TVec2 GetPlantPoint() const;
    TS50::TSharedString PlantStatement(const char* format) const;

    TGarden& m_garden;
    int m_pending = kNone;
    TDynamicTile::TDynamicTilePtr m_tile;
    TS50::TVec2 m_position;
    // Place in the level layout, not in the garden's sorted list.
    int m_index;
    // The lowest garden level at which the garden unlocks this plot.
    int m_level;
    bool m_waterAnnounced = false;
    bool m_readyAnnounced = false;
    bool m_firstUpdate = true;
    TS50::TSharedString m_chosenSeed;
    TS50::TSpritePtr m_highlight;
    std::unique_ptr<TGardenPlant> m_plant;
};
