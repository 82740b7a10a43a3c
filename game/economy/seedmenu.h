// The seed menu: the seeds the zone's seed shop sells at the player's seed level, for an empty farm plot.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/window.h"
#include "economy/inventory.h"

#include <vector>

class TFarmTile;

// Window type "SeedMenu", made by "scripts/seedmenu.lua" when an empty plot is clicked. Binds "DoChoice"
// and "IsValidChoice" (the window built last owns them) and listens to the money, so unaffordable seeds
// are marked at once.
class TSeedMenu : public TS50::TWindow, public IMoneyUpdate
{
public:
    TSeedMenu();
    ~TSeedMenu() override;

    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    static TSeedMenu* Cast(TS50::TWindow* window) { return TS50::WindowCast<TSeedMenu>(window); }
    const char* GetClassName() const override { return "TSeedMenu"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void OnMoneyUpdate() override { Refresh(); }

    // The plot hands itself over right after the script built the menu.
    void SetFarmTile(TFarmTile* plot) { m_plot = plot; }
    TFarmTile* GetFarmTile() const { return m_plot; }
    void Refresh();
    void RefreshMeter();
    // Hands the seed to the plot; nothing for an index outside the offer or before the plot is known.
    void DoChoice(int index);
    // False for a seed the item table does not know; else whether money and pending money cover its price.
    bool IsValidChoice(int index);

    const std::vector<TS50::TSharedString>& GetSeeds() const { return m_seeds; }
    int GetSlotCount() const { return m_slotCount; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    void FillSlot(TS50::TWindow* slot, int index);

    int m_slotCount = 0;
    std::vector<TS50::TSharedString> m_seeds;
    TFarmTile* m_plot = nullptr;
};
