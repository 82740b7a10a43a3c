// The item table's developer tools: the data check run after loading, and the unlock-all operations.
#include "economy/economy.h"

#include "characters/avatarlibrary.h"
#include "characters/outfit.h"
#include "common/gameutils.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/files/stringtable.h"
#include "economy/economylink.h"
#include "economy/inventory.h"

using namespace TS50;

namespace
{
// Checks the loaded tables against the texts, pictures and avatar art, and hands out recipes and
// clothes in bulk, all for cheat mode only. Validate compares in both directions: table entries
// that lack a label or icon, then icon files and avatar textures that no entry uses. It reports
// through the log and changes no table. The unlocks walk the same recipe maps but write to the
// inventory reached through the economy link, and do nothing without one.
const char* const kMissing = "#####";

TInventory* WorldInventory()
{
    IEconomyLink* link = GetEconomyLink();
    return link ? link->GetInventory() : nullptr;
}
} // namespace

void TEconomy::Validate()
{
    if (!TUserSettings::IsCheatMode())
        return;
    TStringTable* strings = TEngineApp::Get() ? TEngineApp::Get()->GetStringTable() : nullptr;
    if (strings)
    {
        // Quiet, so a missing label answers the marker without a log line of its own.
        const bool wasQuiet = strings->SetQuiet(true);
        // A label counts as missing when the look-up answers exactly the marker text.
        for (const auto& [name, item] : m_items)
            if (strings->GetString(name) == kMissing)
                LogMessage("ERROR: Economy item %s does not have an entry in strings.xml", name);
        for (const auto& [name, tree] : m_treeTypes)
            if (strings->GetString(tree.label) == kMissing)
                LogMessage("ERROR: Tree name %s does not have an entry in strings.xml", tree.label);
        for (const auto& recipes : m_recipes)
            for (const auto& [name, recipe] : recipes)
                if (strings->GetString(name) == kMissing)
                    LogMessage("ERROR: Recipe name %s does not have an entry in strings.xml", name);
        // The earlier setting goes back rather than plain false, so a table that was already quiet
        // stays so.
        strings->SetQuiet(wasQuiet);
    }
    for (const auto& [name, item] : m_items)
    {
        if (item.textureOverride.IsEmpty())
        {
            // Eggs are let off because their picture comes from the pets folder, with a default
            // egg behind it. An item with an override is checked under the override's folder
            // alone, the one the sprite path uses.
            if (item.source != kSourceEgg && !ImageFileExists(TSharedString("items/") + name + "/inventory"))
                LogMessage("ERROR: Item %s does not have an icon - the unknown icon will be used instead.",
                           name);
        }
        else if (!ImageFileExists(TSharedString("items/") + item.textureOverride + "/inventory"))
            LogMessage("ERROR: Item %s is using unknown override %s - the unknown icon will be used instead.",
                       name, item.textureOverride);
    }
    // Only recipes of the item type are checked here. Either the recipe's own folder or its
    // texture's folder is enough.
    for (const auto& [name, recipe] : m_recipes[kRecipeItem])
        if (!ImageFileExists(TSharedString("items/") + name + "/inventory") &&
            !ImageFileExists(TSharedString("items/") + recipe.GetTextureOrName() + "/inventory"))
            LogMessage("ERROR: Recipe %s does not have an icon - the unknown icon will be used instead.",
                       name);
    // The cursor starts empty and is both the position of the walk and the path of the current
    // file, so the loop body must not change it.
    TSharedString cursor;
    while (NextFileInFolder("items", cursor, true))
    {
        if (cursor.Find("inventory") < 0 || !HasImageExtension(cursor))
            continue;
        const int start = cursor.Find("items/");
        if (start < 0)
            continue;
        // Skips the six characters of "items/" wherever they stand in the path:
        // "items/apple/inventory.png" leaves "apple/inventory.png", and the cut at the slash
        // leaves "apple". A file lying directly in the folder has no slash left and is passed
        // over.
        TSharedString name = cursor.Substring(start + 6);
        const int slash = name.FindChar('/');
        if (slash < 0)
            continue;
        name = name.Substring(0, slash);
        // The "unknown" folder is the fallback picture and belongs to no item, so it must not be
        // reported.
        bool known = name == "unknown" || FindItem(name) || FindRecipe(kRecipeAny, name);
        // An icon may be used only as a recipe's texture, under a name that neither table has as a
        // key, so the texture names are searched as well.
        for (const auto& [recipeName, recipe] : m_recipes[kRecipeItem])
            known = known || recipe.GetTextureOrName() == name;
        if (!known)
            LogMessage(
                "ERROR: There is an inventory icon for %s, but that item is never defined in economy.xml. "
                "Maybe that asset should be deleted?",
                name);
    }
    CheckAvatarItems();
}

bool TEconomy::IsRecipeItemOrTexture(const TSharedString& name) const
{
    // Walks all four types in full when nothing matches, and runs once for each avatar texture;
    // that cost is borne only by the cheat mode check.
    for (const auto& recipes : m_recipes)
        for (const auto& [recipeName, recipe] : recipes)
            if (recipe.GetItemName() == name || recipe.GetTextureOrName() == name)
                return true;
    return false;
}

// Clothing art that no recipe makes can never reach a player.
void TEconomy::CheckAvatarItems() const
{
    // Peek is used so that the check does not create the library; without one it is skipped.
    const TAvatarLibrary* avatars = TAvatarLibrary::Peek();
    if (!avatars)
        return;
    for (int gender : {0, 1})
        for (const char* slot : {"top", "bot", "jacket", "held", "hat", "glasses"})
        {
            const TAvatarLibrary::TTextureMap* textures =
                avatars->GetSlotTextures(gender, GetOutfitSlotIndex(slot));
            if (!textures)
                continue;
            // Keyed model + ":" + texture set.
            for (const auto& [key, texture] : *textures)
            {
                const int colon = key.FindChar(':');
                if (colon < 0)
                    continue;
                // Rebuilds the goods name from its parts: key "tee:red" in slot "top" becomes
                // "top_tee_red", which is then compared with the recipes' item and texture names.
                const TSharedString name =
                    TSharedString(slot) + "_" + key.Substring(0, colon) + "_" + key.Substring(colon + 1);
                if (!IsRecipeItemOrTexture(name))
                    LogMessage("ERROR: There is an avatar item for %s, but it is not defined in economy.xml. "
                               "Maybe it "
                               "should be deleted?",
                               name);
            }
        }
}

void TEconomy::UnlockAll(int type, bool onlyAvailable)
{
    TInventory* inventory = WorldInventory();
    // Both conditions are tested before the first recipe is learned, so a refused call changes
    // nothing.
    if (!TUserSettings::IsCheatMode() || !inventory)
        return;
    for (const auto& [name, recipe] : GetRecipes(type))
    {
        if (onlyAvailable && !recipe.available)
            continue;
        // The type decides which store learns the name; RollDigLoot asks the same two stores, so
        // unlocked entries stop coming out of digs.
        if (type == kRecipeClothing || type == kRecipeBouquet)
            inventory->LearnPattern(name, false);
        else
            inventory->LearnRecipe(name, false);
    }
}

void TEconomy::UnlockAllClothes()
{
    TInventory* inventory = WorldInventory();
    if (!TUserSettings::IsCheatMode() || !inventory)
        return;
    TOutfit look;
    // The saved look is needed for its gender, which decides which art can be found below.
    TAvatarLibrary::LoadOutfit("player", look);
    TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
    for (int type : {kRecipeClothing, kRecipeBouquet})
        for (const auto& [name, recipe] : GetRecipes(type))
        {
            TSharedString slotName, model, texture;
            GetClothingParts(name, slotName, model, texture);
            const int slot = GetOutfitSlotIndex(slotName);
            // The slot index is tested before the art look-up, so a name whose slot lies past the
            // outfit's slots gives no piece.
            const TAvatarTexture* art =
                slot < kOutfitSlots ? avatars->FindTexture(look.gender, slotName, model, texture) : nullptr;
            // Recipes without art for this gender are skipped, so no piece is given that the
            // player's body could not show.
            if (!art)
                continue;
            // The piece carries the recipe's name, while model and texture come from the split and
            // may belong to the recipe's texture name instead.
            TClothingPart piece(name);
            piece.model = model;
            piece.texture = texture;
            // Fresh colours every time, so each run gives pieces the player may not own yet.
            avatars->RandomizeTints(*art, piece);
            inventory->AddClothing(slot, piece);
        }
}
