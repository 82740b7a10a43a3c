// The trees' link answered by the world being played.
#include "shell/treeworldlink.h"

#include "animals/animalstats.h"
#include "animals/pet.h"
#include "characters/player.h"
#include "common/gameutils.h"
#include "economy/economy.h"
#include "economy/loot.h"
#include "shell/levelobjectworldlink.h"
#include "shell/world.h"

using namespace TS50;

namespace
{
// Answers what trees and fruit ask by looking up the current world, the economy or the player's
// pet at the moment of each call. The class adds no fields of its own, so one object can serve
// every level; TWorld::Create installs it and TWorld::Destroy takes it away. DropLoot,
// SendPetToClimb and PickFruit change the game, while the other methods only read from it.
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
    const TTreeType* FindTreeType(const TSharedString& name) override
    {
        return GetEconomy()->FindTreeType(name);
    }
    bool FindFruit(const TSharedString& item, TFruitKind& kind) override
    {
        const TEconomyItem* found = GetEconomy()->FindItem(item);
        // An unknown item leaves the caller's kind untouched, so its fields mean something only
        // after a true result.
        if (!found)
            return false;
        kind.name = found->name;
        kind.minRotTime = found->minRotTime;
        kind.maxRotTime = found->maxRotTime;
        kind.happinessCost = found->happinessCost;
        return true;
    }
    TTexturePtr GetFruitPicture(const TSharedString& item) override
    {
        return GetEconomy()->GetItemSprite(item, false, false);
    }
    void DropLoot(const TSharedString& item, const TVec2& position) override
    {
        TWorld& world = World();
        world.AddLoot(new TLoot(world.NextLootId(), 1, item, position, true, 0));
    }
    // The leading :: is needed: inside the class the member's own name hides the free function.
    int GetPetClimbHeight() override { return ::GetPetClimbHeight(PlayerPet()); }
    void SendPetToClimb(TTree* tree) override
    {
        if (TPet* pet = PlayerPet())
            pet->StartClimb(tree);
    }
    TFruitPick PickFruit(TAnimalStats& picker, const TFruitKind& fruit, int climbHeight) override
    {
        // The happiness is spent before the roll, so a pick that leaves the pet unhappy already uses the
        // unhappy pet's chance of eating.
        picker.AddHappiness(-fruit.happinessCost);
        TFruitPick pick;
        const int r = static_cast<int>(RandomBelow(100));
        // The chance is cut to a whole percentage: 0.25 gives 25, so a roll below 25 eats the
        // fruit and any other roll drops it and earns climbing experience instead.
        if (r < static_cast<int>(picker.GetFruitDropChance() * 100.0f))
            pick.food = picker.EatFruit(fruit.name);
        else
        {
            picker.AddClimbXp(climbHeight);
            pick.fell = true;
        }
        return pick;
    }
    TVec2 GetPlayerPosition() override
    {
        TPlayer* player = World().GetPlayer();
        return player ? player->GetPosition() : TVec2();
    }
};
} // namespace

// The link is built on the first call and lasts until the program ends, so its address stays valid
// across levels.
ITreeLink& WorldTreeLink()
{
    static TTreeWorldLink link;
    return link;
}
