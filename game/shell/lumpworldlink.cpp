// The lumps' link answered by the world being played, with the roll of what a dig turns up.
#include "shell/lumpworldlink.h"

#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "characters/player.h"
#include "core/base/log.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "economy/loot.h"
#include "quests/questmanager.h"
#include "shell/levelobjectworldlink.h"
#include "shell/world.h"

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Adds no data of its own: the world, the player and the pet are fetched anew in each call, so one
// link can serve one world after another.
class TLumpWorldLink : public TLevelObjectWorldLink<ILumpLink>
{
public:
    const TXmlNode* GetLevelSetup() override { return World().GetLevelSetup(); }
    const TXmlNode* GetLayoutSection(const TSharedString& name) override
    {
        return World().GetLayoutSection(name);
    }
    float GetLumpHitboxScale() override { return World().GetHitboxScale(kHitboxLump); }
    int RollLumpRegrowTime(int level) override { return GetEconomy()->RollLumpRegrowTime(level); }
    int RollLumpLifeTime(int level) override { return GetEconomy()->RollLumpLifeTime(level); }
    int RollDigLoot(TAnimalStats& digger, int level, const TVec2& position,
                    std::vector<TLoot*>& loot) override;
    // The leading :: is needed: without it the name would find this method, which takes no pet.
    int GetPetDigSkill() override { return ::GetPetDigSkill(PlayerPet()); }
    float GetPetDigOffset() override
    {
        const TPet* pet = PlayerPet();
        return pet && pet->GetSpecies() ? pet->GetSpecies()->digOffset : 0.0f;
    }
    // Without a pet the request is dropped, and the lump is not told.
    void SendPetToDig(TLump* lump) override
    {
        if (TPet* pet = PlayerPet())
            pet->StartDig(lump);
    }
    TVec2 GetPlayerPosition() override
    {
        TPlayer* player = World().GetPlayer();
        return player ? player->GetPosition() : TVec2();
    }
};

// Settles the find in stages: a quest's choice or the economy's table, then the chance of finding
// nothing, then the kind of loot. New objects are appended to the caller's vector, and extra is
// returned on every path, even when no loot is made.
int TLumpWorldLink::RollDigLoot(TAnimalStats& digger, int level, const TVec2& position,
                                std::vector<TLoot*>& loot)
{
    TWorld& world = World();
    TSharedString name;
    int count = 0;
    int extra = 0;
    TQuestManager* quests = world.GetQuestManager();
    TInventory* inventory = world.GetInventory();
    TEconomy* economy = GetEconomy();
    // A quest that waits for a find chooses it before the table is rolled.
    if (!quests || !quests->ChooseLumpLoot(level, name, count, extra))
    {
        // A factor of 1 leaves the digger without an advantage; only the metal perk replaces it.
        float perk = 1.0f;
        TPetLibrary* pets = TPetLibrary::GetInstance();
        if (digger.GetSpecies() && digger.GetSpecies()->perk == kPerkMetal)
        {
            const TPet* pet = PlayerPet();
            // The level of the player's pet comes first; the digger's own counts only when the
            // player has no pet.
            const int digLevel = pet ? pet->GetStats()->GetDigLevel() : digger.GetDigLevel();
            perk = pets->GetPerkValue(4, digLevel, pets->GetMaxDigLevel());
        }
        economy->RollDigLoot(level, name, count, extra, inventory, perk);
    }
    if (name.IsEmpty())
        return extra;
    // Applies to a quest's choice as well as to a rolled find, and may bring the count down to
    // nothing.
    count = TPetLibrary::GetInstance()->ApplyDigNothingChance(digger.GetHappinessFraction(), count);
    if (count <= 0)
        return extra;
    // These values stand when a recipe is already known or the name is undefined; made stays 0 and
    // the loop below creates nothing.
    int kind = -1;
    int made = 0;
    // Recipes are looked up before items, so a name held by both counts as a recipe. Its count is
    // then ignored: a roll of 3 still gives one.
    if (const TRecipe* recipe = economy->FindRecipe(kRecipeAny, name))
    {
        // A recipe or pattern comes out once, and only while it is still to be learned.
        if (recipe->type == kRecipeItem || recipe->type == kRecipeCollar)
        {
            // Without an inventory the recipe counts as not yet learned.
            if (!inventory || !inventory->HasRecipe(name))
                kind = 2, made = 1;
        }
        else if (!inventory || !inventory->HasPattern(name))
            kind = 3, made = 1;
    }
    else if (economy->FindItem(name))
        kind = 1, made = count;
    else
        LogMessage("ERROR: Digging up undefined loot: %s", name);
    // An item with a count of 3 becomes three separate objects at the same position, each with its
    // own loot id.
    for (int i = 0; i < made; ++i)
        loot.push_back(new TLoot(world.NextLootId(), kind, name, position, false, 0));
    return extra;
}
} // namespace

ILumpLink& WorldLumpLink()
{
    // Built on the first call and kept until the program ends, so the reference may be held across
    // changes of world.
    static TLumpWorldLink link;
    return link;
}
