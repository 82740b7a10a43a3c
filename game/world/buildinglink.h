// What the town, a building and a portal ask of the level, the player, the click marker and the areas whose
// buildings stand in the town: one narrow seam.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "world/levelobjectlink.h"

#include <memory>

class TBuilding;
class TShop;
class TShopTable;
class TStableBuilding;
namespace TS34
{
class TXmlNode;
}

// A building the link made for the town, which owns it and lists it by its kind: the building and, as the
// same object, its shop or stable building (the other null), with the name a shop is found by.
struct TTownBuilding
{
    std::unique_ptr<TBuilding> building;
    TShop* shop = nullptr;
    TStableBuilding* stable = nullptr;
    TS50::TSharedString name;
};

class IBuildingLink : public ILevelObjectLink
{
public:
    // A section of the layout's "terrain" and the level's set-up element, each null when missing.
    virtual const TS34::TXmlNode* GetTerrainSection(const TS50::TSharedString& name) = 0;
    virtual const TS34::TXmlNode* GetLevelSetup() = 0;
    // The scale of a hit rectangle of the kind (the world's hit-box kinds).
    virtual float GetHitboxScale(int kind) = 0;
    // False without a player.
    virtual bool GetPlayerPosition(TS50::TVec2& position) = 0;
    virtual void RemovePlayerTarget() = 0;

    // The zone's shop types and prices, which the town keeps while it stands; shared, so that it is let go
    // by the code that made it.
    virtual std::shared_ptr<const TShopTable> LoadShopTable(const TS50::TSharedString& zone) = 0;
    // The shop of the layout element's "type" at that layout index; no building when the zone has no such
    // shop.
    virtual TTownBuilding MakeShop(const TShopTable& shops, int index, const TS34::TXmlNode& element,
                                   const TS34::TXmlNode* levelSetup, const TS50::TVec2& position) = 0;
    // The layout element's stable or, with its "pen" set, the pen.
    virtual TTownBuilding MakeStable(const TS34::TXmlNode& element, const TS34::TXmlNode* levelSetup,
                                     const TS50::TVec2& position) = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetBuildingLink(IBuildingLink* link);
// The link of the level being played; null between levels.
IBuildingLink* GetBuildingLink();
