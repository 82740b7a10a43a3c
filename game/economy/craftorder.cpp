// What a craft order does to the bag: the ingredients spent and given back, and the goods of a finished one.
#include "economy/craftorder.h"

#include "characters/avatarlibrary.h"
#include "characters/outfit.h"
#include "common/playercounters.h"
#include "core/base/log.h"
#include "core/gamestate/gamestate.h"
#include "economy/economy.h"
#include "economy/iconwindow.h"
#include "economy/inventory.h"

#include <memory>

using namespace TS50;

namespace
{
// Moves goods in and out of the bag for a craft: ingredients are taken per unit, and finishing
// adds the product, refunds units that could not be made, and counts the rest. FinishCraft takes
// no ingredients itself, so its refunds presume they were already spent. The result carries the
// amount made, a kind number and a rendered picture.
void BumpCounter(const char* name)
{
    TGameState::Get()->SetState(TSharedString("++") + name, TSharedString());
}
} // namespace

// Takes the ingredients of a single unit, so an order of several units needs one call for each.
void SpendIngredients(TInventory& inventory, const TRecipe& recipe)
{
    for (size_t i = 0; i < recipe.ingredients.size(); ++i)
    {
        const TIngredient& ingredient = recipe.ingredients[i];
        // The last argument is true only for the final ingredient: three ingredients pass false,
        // false, true.
        inventory.RemoveItem(TItemAmount(ingredient.name, -1), -1, ingredient.count,
                             i + 1 == recipe.ingredients.size());
    }
}

// Refunds whole units and logs whatever the bag cannot hold; zero or negative units do nothing.
void GiveBackIngredients(TInventory& inventory, const TRecipe& recipe, int units)
{
    if (units <= 0)
        return;
    for (const TIngredient& ingredient : recipe.ingredients)
    {
        const int count = units * ingredient.count;
        const int added = inventory.AddItem(TItemAmount(ingredient.name, -1), count, TVec2(-1.0f, -1.0f));
        // With 2 units of an ingredient needing 3, count is 6; if 4 fit, the log reports 2 of 6.
        if (added < count)
            LogMessage("Error: %d of %d %s given back from crafting %s did not fit into the bag",
                       count - added, count, ingredient.name, recipe.GetItemName());
    }
}

// Unlike GiveBackIngredients, this neither checks units nor logs a shortfall, so callers must pass
// a positive number.
void ReturnIngredients(TInventory& inventory, const TRecipe& recipe, int units)
{
    for (const TIngredient& ingredient : recipe.ingredients)
        inventory.AddItem(TItemAmount(ingredient.name, -1), ingredient.count * units, TVec2(-1.0f, -1.0f));
}

TCraftResult FinishCraft(TInventory* inventory, const TRecipe& recipe, const int tints[4], int count,
                         int gender, const TVec2& at)
{
    TCraftResult result;
    result.item = recipe.GetItemName();
    // Assumes full success; the branches below lower it when less is made.
    result.made = count;
    // The result's picture, kept as the last craft's for the effects that show it.
    auto icon = std::make_unique<TIconWindow>();
    icon->SetSize(32, 32);
    switch (recipe.type)
    {
    case kRecipeItem:
    case kRecipeCollar:
    {
        const bool collar = recipe.type == kRecipeCollar;
        if (inventory)
        {
            // If 3 of 5 fit, made becomes 3 and 2 units are refunded. Without an inventory, made
            // stays at count and the counters still rise.
            result.made = inventory->AddItem(TItemAmount(recipe.GetItemName(), -1), count, at);
            // What did not fit gives its ingredients back.
            GiveBackIngredients(*inventory, recipe, count - result.made);
        }
        for (int i = 0; i < result.made; ++i)
        {
            BumpCounter(collar ? "CollarsMade" : "RecipesMade");
            IncrementPlayerStat(collar ? eStat_CollarsMade : eStat_FoodCooked);
        }
        if (collar)
            icon->SetCollar(recipe.GetItemName());
        else
            icon->SetItem(TItemAmount(recipe.GetItemName(), -1));
        // These kinds are 0 clothing, 1 item, 2 collar and 3 bouquet, which differ from the menu's
        // mode numbers.
        result.kind = collar ? 2 : 1;
        break;
    }
    case kRecipeClothing:
    case kRecipeBouquet:
    {
        const bool bouquet = recipe.type == kRecipeBouquet;
        TSharedString slot, model, texture;
        if (TEconomy* economy = TEconomy::Peek())
            economy->GetClothingParts(recipe.GetItemName(), slot, model, texture);
        TAvatarLibrary* avatars = TAvatarLibrary::Peek();
        // The art must exist for this gender before anything is added, since the same recipe can
        // be drawable on one body only.
        const bool drawn = avatars && avatars->FindTexture(gender, slot, model, texture) != nullptr;
        if (drawn && inventory)
        {
            TClothingPart piece(recipe.GetItemName());
            piece.model = model;
            piece.texture = texture;
            for (int t = 0; t < 4; ++t)
                piece.tints[t] = tints[t];
            for (int i = 0; i < count; ++i)
                inventory->AddClothing(GetOutfitSlotIndex(slot), piece);
            icon->SetClothing(GetOutfitSlotIndex(slot), piece, false);
        }
        else
        {
            // A piece the player's body has no art for is not made: its ingredients come back.
            result.made = 0;
            if (inventory)
                GiveBackIngredients(*inventory, recipe, count);
        }
        for (int i = 0; i < result.made; ++i)
        {
            BumpCounter(bouquet ? "BouquetsMade" : "ClothingMade");
            IncrementPlayerStat(bouquet ? eStat_BouquetsMade : eStat_ClothesMade);
        }
        result.kind = bouquet ? 3 : 0;
        break;
    }
    default:
        break;
    }
    // Rendered on every path, even when nothing was made.
    result.icon = icon->RenderToTexture();
    return result;
}
