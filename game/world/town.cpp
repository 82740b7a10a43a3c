// The town: reading the buildings, their tick and the portal queries.
#include "world/town.h"

#include "animals/stablebuilding.h"
#include "common/levellink.h"
#include "core/files/xmlnode.h"
#include "economy/shop.h"
#include "world/building.h"
#include "world/buildinglink.h"
#include "world/portal.h"

using namespace TS50;
using TS34::TXmlNode;

TTown::TTown() = default;

TTown::~TTown()
{
    m_shops.clear();
    m_stableBuildings.clear();
    m_portals.clear();
    m_buildings.clear();
    m_shopTable.reset();
}

bool TTown::Load(int& units)
{
    units += 1;
    IBuildingLink* link = GetBuildingLink();
    m_shopTable = std::make_unique<TShopTable>(GetCurLevel());
    const TXmlNode* section = link ? link->GetTerrainSection("buildings") : nullptr;
    const TXmlNode* setup = link ? link->GetLevelSetup() : nullptr;
    // Buildings are numbered by their place in the layout, so one that is not built (a shop type the zone
    // lacks) does not shift the saved keys of the ones after it.
    int layoutIndex = 0;
    for (size_t i = 0; section && i < section->GetChildCount(); ++i)
    {
        const TXmlNode* element = section->GetChild(i);
        const TSharedString kind = element->GetName();
        const int index = layoutIndex;
        if (kind == "shop" || kind == "stable" || kind == "portal")
            ++layoutIndex;
        const TVec2 position(static_cast<float>(element->GetAttribute("x").ToFloat()),
                             static_cast<float>(element->GetAttribute("y").ToFloat()));
        if (kind == "shop")
        {
            const TShopType* type = m_shopTable->FindShop(element->GetAttribute("type"));
            if (!type)
                continue;
            auto shop = std::make_unique<TShop>(index, setup, position, *type);
            m_shops.push_back(shop.get());
            m_buildings.push_back(std::move(shop));
        }
        else if (kind == "stable")
        {
            const bool pen =
                element->GetAttribute("pen") == "true" || element->GetChildValue("pen") == "true";
            // The pen's animals stroll about this offset from the pen's position.
            TVec2 penSpot;
            if (const TXmlNode* spot = element->FindChild("petpen"))
                penSpot = TVec2(static_cast<float>(spot->GetChildValue("x").ToFloat()),
                                static_cast<float>(spot->GetChildValue("y").ToFloat()));
            auto stable = std::make_unique<TStableBuilding>(position, setup, pen, penSpot);
            m_stableBuildings.push_back(stable.get());
            m_buildings.push_back(std::move(stable));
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
    for (TStableBuilding* stable : m_stableBuildings)
        stable->Update(0);
}

TShop* TTown::FindShop(const TSharedString& name) const
{
    for (TShop* shop : m_shops)
        if (shop->GetName() == name)
            return shop;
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
    const TPortal* portal = FindPortal(zone);
    return portal && portal->IsEnabled();
}

void TTown::EnablePortal(const TSharedString& zone)
{
    for (TPortal* portal : m_portals)
        if (portal->GetZone() == zone)
            portal->Enable();
}
