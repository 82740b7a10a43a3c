// The lumps' link answered by the world being played.
#include "shell/lumpworldlink.h"

#include "characters/player.h"
#include "quests/tutorialmanager.h"
#include "world/world.h"

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Installed only while a world exists, so every call finds one.
class TLumpWorldLink : public ILumpLink
{
public:
    TTileEngine* GetTileEngine() override { return World().GetTileEngine(); }
    const TXmlNode* GetLevelSetup() override { return World().GetLevelSetup(); }
    const TXmlNode* GetLayoutSection(const TSharedString& name) override
    {
        return World().GetLayoutSection(name);
    }
    float GetLumpHitboxScale() override { return World().GetHitboxScale(TWorld::kHitboxLump); }
    int NextLootId() override { return World().NextLootId(); }
    TPet* GetPlayerPet() override
    {
        TPlayer* player = World().GetPlayer();
        return player ? player->GetPet() : nullptr;
    }
    TVec2 GetPlayerPosition() override
    {
        TPlayer* player = World().GetPlayer();
        return player ? player->GetPosition() : TVec2();
    }
    TQuestManager* GetQuestManager() override { return World().GetQuestManager(); }
    TInventory* GetInventory() override { return World().GetInventory(); }
    void AddClickable(IClickable* object, int priority) override { World().AddClickable(object, priority); }
    void RemoveClickable(IClickable* object) override { World().RemoveClickable(object, true); }
    int AddTarget(IDestination* owner, const TVec2& position, int flags, bool withMarks) override
    {
        return World().GetClickMarker().AddTarget(owner, position, flags, withMarks);
    }
    bool HasPetTargetFor(IDestination* owner) override
    {
        return World().GetClickMarker().HasPetTargetFor(owner);
    }
    void RemoveTargetsOf(IDestination* owner) override { World().GetClickMarker().RemoveTargetsOf(owner); }
    void PostTutorialEvent(const char* event) override
    {
        if (TTutorialManager* tutorial = World().GetTutorialManager())
            tutorial->PostEvent(event);
    }

private:
    static TWorld& World() { return *TWorld::Get(); }
};
} // namespace

ILumpLink& WorldLumpLink()
{
    static TLumpWorldLink link;
    return link;
}
