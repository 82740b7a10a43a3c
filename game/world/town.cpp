// The town: reading the buildings, their tick and the portal queries.
#include "world/town.h"

#include "common/levellink.h"
#include "core/files/xmlnode.h"
#include "world/building.h"
#include "world/buildinglink.h"
#include "world/portal.h"

using namespace TS50;
using TS34::TXmlNode;

// Builds the level's buildings from the layout in a single Load, then ticks them and answers shop
// and portal queries. Shops and stables are made through the building link, portals here.
// Ownership moves into m_buildings, while the lists by kind keep plain pointers into it, so a
// pointer taken from those lists is good only while the town lives.
TTown::TTown() = default;

TTown::~TTown()
{
    // The plain pointers go before m_buildings deletes what they point to, and the town lets go of
    // the shop table after the shops made from it.
    m_shops.clear();
    m_shopNames.clear();
    m_stableBuildings.clear();
    m_stableBases.clear();
    m_portals.clear();
    m_buildings.clear();
    m_shopTable.reset();
}

bool TTown::Load(int& units)
{
    units += 1;
    IBuildingLink* link = GetBuildingLink();
    m_shopTable = link ? link->LoadShopTable(GetCurLevel()) : nullptr;
    const TXmlNode* section = link ? link->GetTerrainSection("buildings") : nullptr;
    const TXmlNode* setup = link ? link->GetLevelSetup() : nullptr;
    // Buildings are numbered by their place in the layout, so one that is not built (a shop type the zone
    // lacks) does not shift the saved keys of the ones after it.
    int layoutIndex = 0;
    // Without a link the section is null, so the town stays empty and loading still succeeds.
    for (size_t i = 0; section && i < section->GetChildCount(); ++i)
    {
        const TXmlNode* element = section->GetChild(i);
        const TSharedString kind = element->GetName();
        // Taken before any skip below: in the order stable, shop, shop, the last shop gets index 2
        // even if the first shop is not built.
        const int index = layoutIndex;
        if (kind == "shop" || kind == "stable" || kind == "portal")
            ++layoutIndex;
        const TVec2 position(static_cast<float>(element->GetAttribute("x").ToFloat()),
                             static_cast<float>(element->GetAttribute("y").ToFloat()));
        if (kind == "shop" && m_shopTable)
        {
            // The link needs no check here, since a shop table can only have come from it.
            TTownBuilding shop = link->MakeShop(*m_shopTable, index, *element, setup, position);
            if (!shop.building || !shop.shop)
                continue;
            m_shops.push_back(shop.shop);
            m_shopNames.push_back(shop.name);
            m_buildings.push_back(std::move(shop.building));
        }
        else if (kind == "stable" && link)
        {
            TTownBuilding stable = link->MakeStable(*element, setup, position);
            if (!stable.building || !stable.stable)
                continue;
            // Both pointers are stored before the move, which leaves stable.building null.
            m_stableBuildings.push_back(stable.stable);
            m_stableBases.push_back(stable.building.get());
            m_buildings.push_back(std::move(stable.building));
        }
        else if (kind == "portal")
        {
            auto portal = std::make_unique<TPortal>(position, setup, element->GetAttribute("type"));
            m_portals.push_back(portal.get());
            m_buildings.push_back(std::move(portal));
        }
    }
    return true;
}

void TTown::Update(unsigned dtMs)
{
    for (const std::unique_ptr<TBuilding>& building : m_buildings)
        building->Update(dtMs);
}

void TTown::OnEnterLevel(const TSharedString&)
{
    for (TBuilding* stable : m_stableBases)
        stable->Update(0);
}

TShop* TTown::FindShop(const TSharedString& name) const
{
    // The two lists grow together in Load, so one index serves both; the first of two equal names
    // wins.
    for (size_t i = 0; i < m_shops.size(); ++i)
        if (m_shopNames[i] == name)
            return m_shops[i];
    return nullptr;
}

TPortal* TTown::FindPortal(const TSharedString& zone) const
{
    for (TPortal* portal : m_portals)
        if (portal->GetZone() == zone)
            return portal;
    return nullptr;
}

bool TTown::IsPortalEnabled(const TSharedString& zone) const
{
    // With several portals to one zone, the first in layout order answers for them.
    const TPortal* portal = FindPortal(zone);
    return portal && portal->IsEnabled();
}

void TTown::EnablePortal(const TSharedString& zone)
{
    for (TPortal* portal : m_portals)
        if (portal->GetZone() == zone)
            portal->Enable();
}
