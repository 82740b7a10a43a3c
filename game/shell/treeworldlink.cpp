// The trees' link answered by the world being played.
#include "shell/treeworldlink.h"

#include "characters/player.h"
#include "economy/loot.h"
#include "shell/levelobjectworldlink.h"
#include "shell/world.h"

using namespace TS50;

namespace
{
class TTreeWorldLink : public TLevelObjectWorldLink<ITreeLink>
{
public:
    const TS34::TXmlNode* GetTerrainSection(const TSharedString& name) override
    {
        return World().GetTerrainSection(name);
    }
    float GetGlobalFloat(const TSharedString& key, float defaultValue) override
    {
        return World().GetGlobalFloat(key, defaultValue);
    }
    float GetFruitDropSpeed() override { return World().GetFruitDropSpeed(); }
    float GetFruitHitboxScale() override { return World().GetHitboxScale(kHitboxFruit); }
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
};
} // namespace

ITreeLink& WorldTreeLink()
{
    static TTreeWorldLink link;
    return link;
}
