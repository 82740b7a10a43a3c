// The little map's link answered by the world being played.
#include "shell/minimapworldlink.h"

#include "characters/npcmanager.h"
#include "characters/player.h"
#include "quests/rewardscene.h"
#include "shell/world.h"
#include "world/minimap.h"
#include "world/pathmover.h"

using namespace TS50;

namespace
{
// Installed only while a world exists, so every call finds one.
class TMiniMapWorldLink : public IMiniMapLink
{
public:
    TTileEngine* GetTileEngine() override { return World().GetTileEngine(); }
    TRollover* GetRollover() override { return World().GetRollover(); }
    void AddMarkers(std::vector<TMiniMapMarker>& markers) override
    {
        // The manager and the player are each checked for null, so a world that lacks one still
        // gets the other's markers.
        if (TNPCManager* npcs = World().GetNPCManager())
            npcs->AddMiniMapMarkers(markers);
        if (TPlayer* player = World().GetPlayer())
            player->AddMiniMapMarker(markers);
    }
    bool RefusesClicks() override
    {
        // A speech bubble refuses clicks merely by existing, while a reward scene refuses them
        // only as long as it is showing.
        const TRewardScene* scene = World().GetRewardScene();
        return World().GetSpeechBubble() != nullptr || (scene && scene->IsShowing());
    }
    IDestination* GetGround() override { return &World(); }
    void WalkPlayer(IDestination* destination, const TVec2& target, int flags) override
    {
        // The target is handed over before the mover is told to search at once. Without a player
        // or a path mover the target is still added and only the search request is skipped.
        World().GetClickMarker().AddTarget(destination, target, flags, false);
        if (TPlayer* player = World().GetPlayer())
            if (TPathMover* mover = player->GetPathMover())
                mover->SetSearchAtOnce(true);
    }
    void CloseFloatingWindows() override { World().CloseFloatingWindows(); }

private:
    // Looked up afresh on each call, so the link keeps no world pointer that could outlive its
    // world.
    static TWorld& World() { return *TWorld::Get(); }
};
} // namespace

IMiniMapLink& WorldMiniMapLink()
{
    // Built on the first call and kept until the program ends; callers share this one object and
    // must not delete it.
    static TMiniMapWorldLink link;
    return link;
}
