// The dragged items' link answered by the world being played.
#include "shell/dragworldlink.h"

#include "quests/tutorialmanager.h"
#include "shell/mousewatcher.h"
#include "shell/world.h"

using namespace TS50;

namespace
{
// Installed only while a world exists, so every call finds one.
class TDragWorldLink : public IDragLink
{
public:
    TSharedString GetDropBlock() override
    {
        TTutorialManager* tutorial = World().GetTutorialManager();
        // Without a tutorial the answer is a default-made string, not an error.
        return tutorial ? tutorial->GetDropBlock() : TSharedString();
    }
    TInventory* GetInventory() override { return World().GetInventory(); }
    TPlayer* GetPlayer() override { return World().GetPlayer(); }
    TNPCManager* GetNPCManager() override { return World().GetNPCManager(); }
    TGarden* GetGarden() override { return World().GetGarden(); }
    TFlowerManager* GetFlowerManager() override { return World().GetFlowerManager(); }
    TTileEngine* GetTileEngine() override { return World().GetTileEngine(); }
    TStable* GetStable() override { return World().GetStable(); }
    // True only when the window is a TMouseBlockBitmap and its mask is not set at the point;
    // another kind of window answers false.
    bool IsMaskClearAt(TWindow& game, const TPoint& client) override
    {
        const TMouseBlockBitmap* mask = TMouseBlockBitmap::Cast(&game);
        return mask && !mask->GetMaskAt(client);
    }

private:
    // Dereferenced without a check, so the link must not be called before a world is made or after
    // it is gone.
    static TWorld& World() { return *TWorld::Get(); }
};
} // namespace

IDragLink& WorldDragLink()
{
    // The link stores no world and looks it up on each call, so the same object stays good when
    // one level's world replaces another's.
    static TDragWorldLink link;
    return link;
}
