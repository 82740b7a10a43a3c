// The item and recipe table's look-ups and its answers about goods: prices, gift worth, pictures, dig loot.
#include "economy/economy.h"
#include "economy/inventory.h"

#include "characters/avatarlibrary.h"
#include "common/gameutils.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "economy/economylink.h"

#include <algorithm>
#include <memory>

using namespace TS50;

namespace
{
// Answers questions about goods from tables held in maps keyed by name and owned by one lazily
// made instance, which also registers itself as the item catalog. Most answers start at FindItem
// or FindRecipe and fall back to null, 0 or an empty name when nothing matches. Selling prices
// recurse through a recipe's ingredients, gift worth goes through one shared taste step, and digs
// filter, weigh and draw from a clamped loot level. The tables are only read here; the one thing
// the const methods change is the record of recipe cycles already logged.
std::unique_ptr<TEconomy> g_economy;

uint32_t RandomWord()
{
    // Without an engine app the word is 0, so a roll built on it gives its lowest value.
    TEngineApp* app = TEngineApp::Get();
    return app ? app->Random() : 0u;
}

// A time from lo up to, not including, hi; lo when the range is empty.
int RollRange(int lo, int hi)
{
    if (lo >= hi)
        return lo;
    // With lo 10 and hi 15 the remainder is 0 to 4, so the result is 10 to 14. The guard above
    // also keeps the divisor from being zero.
    return lo + static_cast<int>(RandomWord() % static_cast<uint32_t>(hi - lo));
}

bool Contains(const std::vector<TSharedString>& list, const TSharedString& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Whether a taste list names the gift or one of its tags.
bool Matches(const std::vector<TSharedString>& taste, const TSharedString& name,
             const std::vector<TSharedString>& tags)
{
    // An entry may be either a goods name or a tag, so one list can hold single items and whole
    // groups.
    for (const TSharedString& entry : taste)
        if (entry == name || Contains(tags, entry))
            return true;
    return false;
}

// The world feature a recipe of the type needs before it can come out of a dig.
const char* DropFeature(int type)
{
    switch (type)
    {
    case kRecipeItem:
        return "droprecipes";
    case kRecipeCollar:
        return "dropcollarpatterns";
    case kRecipeClothing:
        return "droppatterns";
    default:
        return "dropbouquetpattnerns";
    }
}

bool IsFeatureOn(const char* feature)
{
    // Without a link the feature counts as off, which keeps recipes out of digs.
    IEconomyLink* link = GetEconomyLink();
    return link && link->IsEnabled(feature);
}
} // namespace

bool TEconomyItem::HasTag(const TSharedString& tag) const
{
    return Contains(tags, tag);
}

TEconomy* TEconomy::Get()
{
    if (!g_economy)
    {
        // The instance must exist before it is registered, because the catalog link is given its
        // raw pointer.
        g_economy = std::make_unique<TEconomy>();
        SetItemCatalog(g_economy.get());
    }
    return g_economy.get();
}
TEconomy* TEconomy::Peek()
{
    return g_economy.get();
}
void DestroyEconomy()
{
    // The catalog is unhooked first, so it never holds a pointer to a deleted economy.
    SetItemCatalog(nullptr);
    g_economy.reset();
}

const TEconomyItem* TEconomy::FindItem(const TSharedString& name) const
{
    // The pointer leads into the map's own entry. Adding other entries does not move it, but
    // erasing this one or clearing the map ends it.
    auto found = m_items.find(name);
    return found == m_items.end() ? nullptr : &found->second;
}

int TEconomy::GetRecipeType(const TSharedString& name) const
{
    const TRecipe* recipe = FindRecipe(kRecipeAny, name);
    return recipe ? recipe->type : -1;
}

bool TEconomy::IsQuestItem(const TSharedString& name) const
{
    const TEconomyItem* item = FindItem(name);
    return item && item->source == kSourceQuest;
}

const TRecipe* TEconomy::FindRecipe(int type, const TSharedString& name) const
{
    if (type == kRecipeAny)
    {
        // Each pass calls back with a concrete type from 0 to 3, so the recursion is one level
        // deep.
        for (int each = 0; each < 4; ++each)
            if (const TRecipe* recipe = FindRecipe(each, name))
                return recipe;
        return nullptr;
    }
    // Keeps the index inside the four recipe maps; other types simply find nothing.
    if (type < 0 || type > 3)
        return nullptr;
    auto found = m_recipes[type].find(name);
    return found == m_recipes[type].end() ? nullptr : &found->second;
}

const std::map<TSharedString, TRecipe>& TEconomy::GetRecipes(int type) const
{
    // The result is a reference, so the empty answer must outlive the call; a local map would
    // leave it dangling.
    static const std::map<TSharedString, TRecipe> kNone;
    return type >= 0 && type < 4 ? m_recipes[type] : kNone;
}

const TTreeType* TEconomy::FindTreeType(const TSharedString& name) const
{
    auto found = m_treeTypes.find(name);
    return found == m_treeTypes.end() ? nullptr : &found->second;
}

const TCollarModifier* TEconomy::FindCollarModifier(const TSharedString& name) const
{
    auto found = m_collarModifiers.find(name);
    return found == m_collarModifiers.end() ? nullptr : &found->second;
}

bool TEconomy::IsFlowerSeed(const TSharedString& name) const
{
    return m_flowers.count(name) != 0;
}

TSharedString TEconomy::PickFlower(const TSharedString& seed) const
{
    auto found = m_flowers.find(seed);
    // An empty flower list is turned away here, so the weighted pick is never asked to choose from
    // nothing.
    if (found == m_flowers.end() || found->second.empty())
        return TSharedString();
    std::vector<int> weights;
    for (const TSharedString& flower : found->second)
    {
        const TEconomyItem* item = FindItem(flower);
        // A flower missing from the item table still gets an entry, with weight 0, because the
        // picked index is used directly on the flower list and both must stay the same length.
        weights.push_back(item ? item->rarity : 0);
    }
    const int picked = PickWeightedIndex(weights);
    return found->second[static_cast<size_t>(picked)];
}

void TEconomy::GetRecipeNames(int type, std::set<TSharedString>& names, bool onlyAvailable) const
{
    for (int each = 0; each < 4; ++each)
    {
        if (type != kRecipeAny && type != each)
            continue;
        // Names are added to what the caller's set already holds; a name found under several types
        // appears once.
        for (const auto& [name, recipe] : m_recipes[each])
            if (!onlyAvailable || recipe.available)
                names.insert(name);
    }
}

const TDigLootLevel* TEconomy::GetDigLootLevel(int level) const
{
    // An empty table must leave before the clamp, whose upper bound would otherwise be -1.
    if (m_digLoot.empty())
        return nullptr;
    const int last = static_cast<int>(m_digLoot.size()) - 1;
    // With four levels, 7 gives the last one (index 3) and -2 gives the first.
    return &m_digLoot[static_cast<size_t>(std::clamp(level, 0, last))];
}

int TEconomy::GetDigHappinessCost(int level) const
{
    const TDigLootLevel* loot = GetDigLootLevel(level);
    return loot ? loot->happinessCost : 0;
}

int TEconomy::RollLumpLifeTime(int level) const
{
    const TDigLootLevel* loot = GetDigLootLevel(level);
    return loot ? RollRange(loot->minVisibleTime, loot->maxVisibleTime) : 0;
}

int TEconomy::RollLumpRegrowTime(int level) const
{
    const TDigLootLevel* loot = GetDigLootLevel(level);
    return loot ? RollRange(loot->minRegrowTime, loot->maxRegrowTime) : 0;
}

int TEconomy::GetSellPrice(const TSharedString& name, int count, const TSharedString& zone,
                           float factor) const
{
    // A fresh set for each outside call: it holds the recipes now being priced, so one query
    // cannot affect the next.
    std::set<TSharedString> visited;
    return GetSellPrice(name, count, zone, factor, visited);
}

int TEconomy::GetSellPrice(const TSharedString& name, int count, const TSharedString& zone, float factor,
                           std::set<TSharedString>& visited) const
{
    const float value = GetSellValue(name, zone, visited);
    // Adding a half before the cut rounds to the nearest whole: 3 pieces worth 2.5 at factor 1
    // come to 7.5, which gives 8.
    return static_cast<int>(static_cast<float>(count) * value * factor + 0.5f);
}

float TEconomy::GetSellValue(const TSharedString& name, const TSharedString& zone,
                             std::set<TSharedString>& visited) const
{
    // Items are tried before recipes, so a name in both tables sells at its item price.
    if (const TEconomyItem* item = FindItem(name))
    {
        float value = static_cast<float>(item->goldReward);
        // Goods with a home zone earn a bonus elsewhere: a reward of 10 with a scale of 0.5 sells
        // for 15 outside that zone and 10 within it. Goods without a zone get no bonus.
        if (!item->zone.IsEmpty() && !(item->zone == zone))
            value += static_cast<float>(item->goldReward) * item->zoneSellScale;
        return value;
    }
    const TRecipe* recipe = FindRecipe(kRecipeAny, name);
    if (!recipe)
        return 0.0f;
    // A recipe met again while its own ingredients are priced needs itself: that path prices 0.
    if (!visited.insert(name).second)
    {
        // The logged set outlives the query, so repeated price requests do not fill the log with
        // the same recipe.
        if (m_cyclesLogged.insert(name).second)
            LogMessage("ERROR: Recipe %s needs itself; it is priced 0 there", name);
        return 0.0f;
    }
    float sum = 0.0f;
    // Each ingredient is rounded to a whole before it is summed, and the outer factor is held back
    // at 1 so that it applies once, to the finished goods. Two pieces at 10 and one at 5 make 25;
    // a cash factor of 1.5 then gives 37.5, which the caller rounds.
    for (const TIngredient& ingredient : recipe->ingredients)
        sum += static_cast<float>(GetSellPrice(ingredient.name, ingredient.count, zone, 1.0f, visited));
    // Only recipes on the current path may stay in the set. Without this, an ingredient shared by
    // two branches would look like a cycle and price 0 the second time.
    visited.erase(name);
    return sum * recipe->cashFactor;
}

int TEconomy::AdjustForTaste(int value, const TSharedString& name, const std::vector<TSharedString>* tags,
                             const std::vector<TSharedString>& likes,
                             const std::vector<TSharedString>& dislikes, float likeFactor,
                             float dislikeFactor, int& reaction) const
{
    reaction = 0;
    // Null tags mean that neither table knew the name, so the taste lists are not consulted even
    // if they mention it.
    if (!tags)
        return value;
    if (Matches(dislikes, name, *tags))
    {
        reaction = -1;
        // The fraction is dropped, not rounded: 7 at a factor of 1.5 becomes 10.
        return static_cast<int>(static_cast<float>(value) * dislikeFactor);
    }
    if (Matches(likes, name, *tags))
    {
        reaction = 1;
        return static_cast<int>(static_cast<float>(value) * likeFactor);
    }
    return value;
}

int TEconomy::GetFriendshipReward(const TSharedString& name, const std::vector<TSharedString>& likes,
                                  const std::vector<TSharedString>& dislikes, float likeFactor,
                                  float dislikeFactor, int& reaction, float extraFactor) const
{
    int value = 0;
    const std::vector<TSharedString>* tags = nullptr;
    // Recipes come before items here, the reverse of the selling price, so a name in both tables
    // uses the recipe's total and tags.
    if (const TRecipe* recipe = FindRecipe(kRecipeAny, name))
    {
        value = recipe->friendshipTotal;
        tags = &recipe->tags;
    }
    else if (const TEconomyItem* item = FindItem(name))
    {
        value = item->friendshipReward;
        tags = &item->tags;
    }
    const int adjusted =
        AdjustForTaste(value, name, tags, likes, dislikes, likeFactor, dislikeFactor, reaction);
    // This is a second cut after the one for taste: 5 liked at 1.5 becomes 7, and an extra factor
    // of 1.5 makes that 10, where a single cut would give 11. The reaction is already set and does
    // not depend on this factor.
    return static_cast<int>(static_cast<float>(adjusted) * extraFactor);
}

int TEconomy::GetHappinessReward(const TSharedString& name, const std::vector<TSharedString>& likes,
                                 const std::vector<TSharedString>& dislikes, float likeFactor,
                                 float dislikeFactor, int& reaction) const
{
    int value = 0;
    const std::vector<TSharedString>* tags = nullptr;
    if (const TRecipe* recipe = FindRecipe(kRecipeAny, name))
    {
        value = recipe->happinessTotal;
        tags = &recipe->tags;
    }
    else if (const TEconomyItem* item = FindItem(name))
    {
        value = item->happinessReward;
        tags = &item->tags;
    }
    return AdjustForTaste(value, name, tags, likes, dislikes, likeFactor, dislikeFactor, reaction);
}

TSharedString TEconomy::GetItemSpritePath(const TSharedString& name, bool noWorld, bool small) const
{
    // From here on the override stands in for the name, so the folder, egg and recipe look-ups
    // below all use it.
    TSharedString working = name;
    const TEconomyItem* item = FindItem(name);
    if (item && !item->textureOverride.IsEmpty())
        working = item->textureOverride;
    const TSharedString base = TSharedString("items/") + working;
    // The order is small if asked for, then world unless barred, then inventory. A missing small
    // picture therefore falls through to the larger ones.
    if (small && ImageFileExists(base + "/small"))
        return base + "/small";
    if (!noWorld && ImageFileExists(base + "/world"))
        return base + "/world";
    if (ImageFileExists(base + "/inventory"))
        return base + "/inventory";
    const TEconomyItem* workingItem = FindItem(working);
    // The source is that of the item the override names, if there is one. An egg ends here with
    // its own picture or the default egg and never reaches the recipe's texture.
    if (workingItem && workingItem->source == kSourceEgg)
    {
        const TSharedString egg = TSharedString("pets/") + working + "_egg";
        return ImageFileExists(egg) ? egg : TSharedString("pets/default_egg");
    }
    if (const TRecipe* recipe = FindRecipe(kRecipeAny, working))
    {
        const TSharedString& picture = recipe->GetTextureOrName();
        if (!picture.IsEmpty() && ImageFileExists(TSharedString("items/") + picture + "/inventory"))
            return TSharedString("items/") + picture + "/inventory";
    }
    return "items/unknown/inventory";
}

TTexturePtr TEconomy::GetItemSprite(const TSharedString& name, bool noWorld, bool small) const
{
    return GetTexture(GetItemSpritePath(name, noWorld, small));
}

void TEconomy::GetClothingParts(const TSharedString& name, TSharedString& slot, TSharedString& model,
                                TSharedString& texture) const
{
    const TRecipe* recipe = FindRecipe(kRecipeAny, name);
    // A recipe's texture name, when it has one, is what gets split; a name without a recipe is
    // split as it stands.
    const TSharedString source =
        recipe && !recipe->GetTextureOrName().IsEmpty() ? recipe->GetTextureOrName() : name;
    SplitAvatarItemName(source, slot, model, texture);
}

void TEconomy::RollDigLoot(int level, TSharedString& name, int& count, int& happinessCost,
                           const TInventory* inventory, float metalsFactor) const
{
    // The outputs are cleared first, so an early return cannot leave the caller with values from
    // an earlier dig.
    name = TSharedString();
    count = 0;
    happinessCost = 0;
    const TDigLootLevel* loot = GetDigLootLevel(level);
    if (!loot)
        return;
    // Set before any filtering, so a dig that yields nothing still reports its cost.
    happinessCost = loot->happinessCost;
    // These three lists grow together: position n in each describes the same candidate, and the
    // stored index leads back to the loot level's own lists after entries were skipped.
    std::vector<size_t> candidates;
    std::vector<int> weights, counts;
    for (size_t i = 0; i < loot->names.size(); ++i)
    {
        const TSharedString& entry = loot->names[i];
        if (const TRecipe* recipe = FindRecipe(kRecipeAny, entry))
        {
            if (!IsFeatureOn(DropFeature(recipe->type)))
                continue;
            // Clothing and bouquets are known as patterns, the other types as recipes, so the
            // inventory has to be asked differently. With no inventory nothing counts as known.
            const bool pattern = recipe->type == kRecipeClothing || recipe->type == kRecipeBouquet;
            if (inventory && (pattern ? inventory->HasPattern(entry) : inventory->HasRecipe(entry)))
                continue;
        }
        int weight = loot->weights[i];
        const TEconomyItem* item = FindItem(entry);
        // Scaling drops the fraction: weight 5 at a factor of 1.5 counts as 7, and weight 1 at 0.5
        // as 0.
        if (item && item->HasTag("metals"))
            weight = static_cast<int>(static_cast<float>(weight) * metalsFactor);
        int drawn = loot->minCounts[i];
        // Both ends are included, unlike in RollRange: from 2 to 4 the remainder is 0 to 2, giving
        // 2, 3 or 4. The count is drawn for each candidate before the pick, so the number of
        // random words used depends on the whole list, not on the winner.
        if (loot->minCounts[i] < loot->maxCounts[i])
            drawn += static_cast<int>(RandomWord() %
                                      static_cast<uint32_t>(loot->maxCounts[i] - loot->minCounts[i] + 1));
        candidates.push_back(i);
        weights.push_back(weight);
        counts.push_back(drawn);
    }
    if (candidates.empty())
        return;
    const size_t picked = static_cast<size_t>(PickWeightedIndex(weights));
    name = loot->names[candidates[picked]];
    count = counts[picked];
}
