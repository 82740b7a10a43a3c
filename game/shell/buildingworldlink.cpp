// The buildings' link answered by the world being played.
#include "shell/buildingworldlink.h"

#include "characters/player.h"
#include "shell/levelobjectworldlink.h"
#include "shell/world.h"

using namespace TS50;

namespace
{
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
        position = player->GetPosition();
        return true;
    }
    void RemovePlayerTarget() override { World().GetClickMarker().RemovePlayerTarget(); }
};
} // namespace

IBuildingLink& WorldBuildingLink()
{
    static TBuildingWorldLink link;
    return link;
}
