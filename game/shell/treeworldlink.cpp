// The trees' link answered by the world being played.
#include "shell/treeworldlink.h"

#include "characters/player.h"
#include "economy/loot.h"
#include "quests/tutorialmanager.h"
#include "world/world.h"

using namespace TS50;

namespace
{
// Installed only while a world exists, so every call finds one.
class TTreeWorldLink : public ITreeLink
{
public:
    TTileEngine* GetTileEngine() override { return World().GetTileEngine(); }
    const TS34::TXmlNode* GetTerrainSection(const TSharedString& name) override
    {
        return World().GetTerrainSection(name);
    }
    float GetGlobalFloat(const TSharedString& key, float defaultValue) override
    {
        return World().GetGlobalFloat(key, defaultValue);
    }
    float GetFruitDropSpeed() override { return World().GetFruitDropSpeed(); }
    float GetFruitHitboxScale() override { return World().GetHitboxScale(TWorld::kHitboxFruit); }
    void DropLoot(const TSharedString& item, const TVec2& position) override
    {
        TWorld& world = World();
        world.AddLoot(new TLoot(world.NextLootId(), 1, item, position, true, 0));
    }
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

ITreeLink& WorldTreeLink()
{
    static TTreeWorldLink link;
    return link;
}
