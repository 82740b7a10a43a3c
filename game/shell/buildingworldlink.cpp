// The buildings' link answered by the world being played.
#include "shell/buildingworldlink.h"

#include "characters/player.h"
#include "quests/tutorialmanager.h"
#include "world/world.h"

using namespace TS50;

namespace
{
// Installed only while a world exists, so every call finds one.
class TBuildingWorldLink : public IBuildingLink
{
public:
    TTileEngine* GetTileEngine() override { return World().GetTileEngine(); }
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
    void AddClickable(IClickable* object, int priority) override { World().AddClickable(object, priority); }
    void RemoveClickable(IClickable* object) override { World().RemoveClickable(object, true); }
    int AddTarget(IDestination* owner, const TVec2& position, int flags, bool withMarks) override
    {
        return World().GetClickMarker().AddTarget(owner, position, flags, withMarks);
    }
    void RemoveTargetsOf(IDestination* owner) override { World().GetClickMarker().RemoveTargetsOf(owner); }
    void RemovePlayerTarget() override { World().GetClickMarker().RemovePlayerTarget(); }
    void PostTutorialEvent(const char* event) override
    {
        if (TTutorialManager* tutorial = World().GetTutorialManager())
            tutorial->PostEvent(event);
    }

private:
    static TWorld& World() { return *TWorld::Get(); }
};
} // namespace

IBuildingLink& WorldBuildingLink()
{
    static TBuildingWorldLink link;
    return link;
}
