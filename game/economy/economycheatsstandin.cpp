// Stand-in of the economy's developer unlocks until the developer checks land: each learns every recipe of its kind into the world's inventory.
#include "economy/economy.h"

#include "economy/economyfake.h"
#include "world/world.h"

void TEconomy::LearnAll(int type)
{
    TWorld* world = TWorld::Get();
    TInventory* inventory = world ? world->GetInventory() : nullptr;
    if (!inventory)
        return;
    for (const auto& [name, recipe] : GetRecipes(type))
    {
        if (type == kRecipeClothing || type == kRecipeBouquet)
            inventory->LearnPattern(name, false);
        else
            inventory->LearnRecipe(name, false);
    }
}

void TEconomy::GiveAllClothes() { ++m_clothesGiven; }
