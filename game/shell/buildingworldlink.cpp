// The buildings' link answered by the world being played, with the makers of the town's shops and stable.
#include "shell/buildingworldlink.h"

#include "animals/stablebuilding.h"
#include "characters/player.h"
#include "core/files/xmlnode.h"
#include "economy/shop.h"
#include "shell/levelobjectworldlink.h"
#include "shell/world.h"

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Answers the buildings' questions from the current world and makes the shops and stables they ask
// for. The lookups are passed on to the world at the time of each call, and the class declares no
// data of its own. The two makers return a TTownBuilding in which one member owns the new object
// and a second, typed pointer refers to the same object, so the typed pointer is good only while
// the owner lives.
class TBuildingWorldLink : public TLevelObjectWorldLink<IBuildingLink>
{
public:
    const TS34::TXmlNode* GetTerrainSection(const TSharedString& name) override
    {
        return World().GetTerrainSection(name);
    }
    const TS34::TXmlNode* GetLevelSetup() override { return World().GetLevelSetup(); }
    float GetHitboxScale(int kind) override { return World().GetHitboxScale(kind); }
    bool GetPlayerPosition(TVec2& position) override
    {
        TPlayer* player = World().GetPlayer();
        if (!player)
            return false;
        // The caller's position is written only when there is a player; on false it keeps its old
        // value.
        position = player->GetPosition();
        return true;
    }
    void RemovePlayerTarget() override { World().GetClickMarker().RemovePlayerTarget(); }
    std::shared_ptr<const TShopTable> LoadShopTable(const TSharedString& zone) override
    {
        // Each call builds a new table for the zone; nothing is cached here, so a caller that
        // needs it again should hold on to the pointer.
        return std::make_shared<const TShopTable>(zone);
    }
    TTownBuilding MakeShop(const TShopTable& shops, int index, const TXmlNode& element,
                           const TXmlNode* levelSetup, const TVec2& position) override
    {
        TTownBuilding made;
        const TShopType* type = shops.FindShop(element.GetAttribute("type"));
        // An unknown type gives back the default result with no shop made, so the caller has to
        // check before using it.
        if (!type)
            return made;
        auto shop = std::make_unique<TShop>(index, levelSetup, position, *type);
        // The plain pointer and the name are taken before the move, because the local pointer is
        // empty afterwards.
        made.shop = shop.get();
        made.name = shop->GetName();
        made.building = std::move(shop);
        return made;
    }
    TTownBuilding MakeStable(const TXmlNode& element, const TXmlNode* levelSetup,
                             const TVec2& position) override
    {
        // The pen can be switched on by an attribute or by a child element; either one is enough.
        const bool pen = element.GetAttribute("pen") == "true" || element.GetChildValue("pen") == "true";
        // The pen's animals stroll about this offset from the pen's position.
        TVec2 penSpot;
        if (const TXmlNode* spot = element.FindChild("petpen"))
            penSpot = TVec2(static_cast<float>(spot->GetChildValue("x").ToFloat()),
                            static_cast<float>(spot->GetChildValue("y").ToFloat()));
        auto stable = std::make_unique<TStableBuilding>(position, levelSetup, pen, penSpot);
        TTownBuilding made;
        made.stable = stable.get();
        made.building = std::move(stable);
        return made;
    }
};
} // namespace

IBuildingLink& WorldBuildingLink()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid across worlds.
    static TBuildingWorldLink link;
    return link;
}
