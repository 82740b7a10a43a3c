// Stand-in of the pet's feeding perk and of the reward picture, until the pets and the icon window land.
#include "characters/npcstandin.h"

#include "economy/economy.h"

using namespace TS50;

float GetPetFeedingFactor() { return 1.0f; }

TTexturePtr RenderRewardIcon(const TRewardEntry& entry)
{
    TEconomy* economy = TEconomy::Peek();
    if (entry.kind != TRewardEntry::kRecipe || !economy)
        return nullptr;
    return economy->GetItemSprite(entry.name, true, true);
}
