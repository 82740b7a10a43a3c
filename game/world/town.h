// The town: the buildings of the level's layout section "buildings", one loading step.
#pragma once

#include "common/loadingstep.h"
#include "core/base/sharedstring.h"

#include <memory>
#include <vector>

class TBuilding;
class TPortal;
class TShop;
class TShopTable;
class TStableBuilding;

// Owns every building in layout order; the shops, stable buildings and portals are also listed by kind. The
// shops and stable buildings belong to the areas above the world, which make them through the building link.
class TTown : public ILoadingStep
{
public:
    TTown();
    ~TTown() override;

    int GetWeight() override { return 1; }
    // Adds one unit and reads the layout's buildings in one call.
    bool Load(int& units) override;
    void Update(unsigned dtMs);
    // Brings the stable buildings up to date as the level is entered (from the level the player came from).
    void OnEnterLevel(const TS50::TSharedString& entry);

    const std::vector<std::unique_ptr<TBuilding>>& GetBuildings() const { return m_buildings; }
    const std::vector<TStableBuilding*>& GetStableBuildings() const { return m_stableBuildings; }
    const std::vector<TPortal*>& GetPortals() const { return m_portals; }
    // The zone's shop types and prices; none before loading.
    const TShopTable* GetShops() const { return m_shopTable.get(); }
    TShop* FindShop(const TS50::TSharedString& name) const;
    TPortal* FindPortal(const TS50::TSharedString& zone) const;
    bool IsPortalEnabled(const TS50::TSharedString& zone) const;
    // Opens every portal to that zone.
    void EnablePortal(const TS50::TSharedString& zone);

private:
    std::shared_ptr<const TShopTable> m_shopTable;
    std::vector<std::unique_ptr<TBuilding>> m_buildings;
    std::vector<TShop*> m_shops;
    // Beside each shop, the name it is found by.
    std::vector<TS50::TSharedString> m_shopNames;
    std::vector<TStableBuilding*> m_stableBuildings;
    // The same stable buildings seen as buildings, which the town brings up to date.
    std::vector<TBuilding*> m_stableBases;
    std::vector<TPortal*> m_portals;
};
