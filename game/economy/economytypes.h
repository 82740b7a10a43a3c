// The records of the item and recipe table: items, recipes with their ingredients, dig-loot levels, and the
// tree types the world's trees are made of.
#pragma once

#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "world/treetype.h"

#include <utility>
#include <vector>

// Where an item comes from (the items sheet's "Source" text).
enum EItemSource
{
    kSourceGarden = 0,
    kSourceTree = 1,
    kSourceLump = 2,
    kSourceAnimal = 3,
    kSourceShop = 4,
    kSourceFlower = 5,
    kSourceEgg = 6,
    kSourceQuest = 7,
};

// The four kinds of recipe; kRecipeAny only in look-ups.
enum ERecipeType
{
    kRecipeItem = 0,
    kRecipeClothing = 1,
    kRecipeCollar = 2,
    kRecipeBouquet = 3,
    kRecipeAny = 4,
};

// One entry of an item's "Tile Info": a tile name and its factor.
struct TTileInfo
{
    TS50::TSharedString name;
    float value = 0.0f;
};

// One thing that can lie in the bag. Times are in milliseconds.
struct TEconomyItem
{
    TS50::TSharedString name;
    TS50::TSharedString plantSource;
    TS50::TSharedString textureOverride;
    int source = kSourceGarden;
    std::vector<TS50::TSharedString> tags;
    int rarity = 0;
    int minCount = 0, maxCount = 0;
    int minTime = 0, maxTime = 0;
    int minRotTime = 0, maxRotTime = 0;
    int happinessCost = 0;
    int goldCost = 0;
    int timeCost = 0;
    int happinessReward = 0;
    int goldReward = 0;
    int friendshipReward = 0;
    TS50::TSharedString zone;
    float zoneSellScale = 0.0f;
    std::vector<TTileInfo> tileInfo;

    bool HasTag(const TS50::TSharedString& tag) const;
};

// One ingredient of a recipe: an item or recipe name and how many.
struct TIngredient
{
    TS50::TSharedString name;
    int count = 0;
};

// One way of making a thing; its item name is its key and the name under which it is learned.
struct TRecipe
{
    int type = kRecipeItem;
    std::vector<TIngredient> ingredients;
    std::vector<TS50::TSharedString> tags;
    std::vector<int> colours;
    int happinessTotal = 0;
    float cashFactor = 1.0f;
    int friendshipTotal = 0;
    int recipePrice = 0;
    bool available = true;
    TS50::TSharedString itemName;
    TS50::TSharedString texture;

    const TS50::TSharedString& GetItemName() const { return itemName; }
    const TS50::TSharedString& GetTextureOrName() const { return texture.IsEmpty() ? itemName : texture; }
};

// The dig-loot data of one lump level: its times in milliseconds, the happiness a dig costs, and the
// weighted entries a dig can turn up (four parallel lists).
struct TDigLootLevel
{
    int minVisibleTime = 0, maxVisibleTime = 0;
    int minRegrowTime = 0, maxRegrowTime = 0;
    int happinessCost = 0;
    std::vector<int> weights;
    std::vector<TS50::TSharedString> names;
    std::vector<int> minCounts;
    std::vector<int> maxCounts;
};

// Splits a tag list: every space removed, then parts at each ",", a trailing comma adding nothing.
void SplitTagList(const TS50::TSharedString& text, std::vector<TS50::TSharedString>& parts);
// The same split, each part an unsigned number minus 1 (0 and non-numbers give -1).
void SplitColourList(const TS50::TSharedString& text, std::vector<int>& colours);
// "grass-1.5, sand-0.5" into (grass, 1.5) and (sand, 0.5); parts without "-" are skipped.
void SplitTileInfo(const TS50::TSharedString& text, std::vector<TTileInfo>& entries);
