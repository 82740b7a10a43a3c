// The item and recipe table: everything the player can own, grow, find, buy, sell or make, read once from
// "config/economy.xml", and the questions about goods answered from it.
#pragma once

#include "characters/itemcatalog.h"
#include "common/loadingstep.h"
#include "core/base/sharedstring.h"
#include "core/render/texture.h"
#include "economy/collarmodifier.h"
#include "economy/economytypes.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class TInventory;
class TXmlSpreadsheet;

// The one table of goods. It is a loading step of the start-up window (one call loads the whole workbook)
// and is only read afterwards, so callers keep plain pointers to its records until DestroyEconomy.
// Look-ups are by exact, case-sensitive name and answer null, empty or 0 for unknown names.
class TEconomy : public ILoadingStep, public IItemCatalog
{
public:
    static constexpr const char* kWorkbook = "config/economy.xml";

    static TEconomy* Get();
    // The instance when there is one; never makes one.
    static TEconomy* Peek();

    int GetWeight() override { return 1; }
    bool Load(int& units) override;

    const TEconomyItem* FindItem(const TS50::TSharedString& name) const;
    // Type 4 tries 0, 1, 2 and 3 in turn, so the lowest type wins.
    const TRecipe* FindRecipe(int type, const TS50::TSharedString& name) const;
    const TTreeType* FindTreeType(const TS50::TSharedString& name) const;
    const TCollarModifier* FindCollarModifier(const TS50::TSharedString& name) const;
    bool IsFlowerSeed(const TS50::TSharedString& name) const;
    // A flower that grows from the seed, drawn by rarity; empty for a name that is no seed.
    TS50::TSharedString PickFlower(const TS50::TSharedString& seed) const;
    const std::vector<TS50::TSharedString>& GetGardenItems() const { return m_gardenItems; }
    void GetRecipeNames(int type, std::set<TS50::TSharedString>& names, bool onlyAvailable) const;
    const std::map<TS50::TSharedString, TEconomyItem>& GetItems() const { return m_items; }
    const std::map<TS50::TSharedString, TRecipe>& GetRecipes(int type) const;
    const std::vector<TDigLootLevel>& GetDigLootLevels() const { return m_digLoot; }
    // The level is 0-based and clamped to the table; 0 for an empty table.
    int GetDigHappinessCost(int level) const;
    int RollLumpLifeTime(int level) const;
    int RollLumpRegrowTime(int level) const;

    // What count pieces fetch in the zone, times the factor (rounded to the nearest whole).
    int GetSellPrice(const TS50::TSharedString& name, int count, const TS50::TSharedString& zone,
                     float factor) const;
    // The worth of a gift to someone with these likes and dislikes; reaction gets 1, -1 or 0.
    int GetFriendshipReward(const TS50::TSharedString& name, const std::vector<TS50::TSharedString>& likes,
                            const std::vector<TS50::TSharedString>& dislikes, float likeFactor,
                            float dislikeFactor, int& reaction, float extraFactor) const override;
    int GetHappinessReward(const TS50::TSharedString& name, const std::vector<TS50::TSharedString>& likes,
                           const std::vector<TS50::TSharedString>& dislikes, float likeFactor,
                           float dislikeFactor, int& reaction) const;
    // The common step of both: disliked beats liked; an unknown name (no tags) keeps its value.
    int AdjustForTaste(int value, const TS50::TSharedString& name,
                       const std::vector<TS50::TSharedString>* tags,
                       const std::vector<TS50::TSharedString>& likes,
                       const std::vector<TS50::TSharedString>& dislikes, float likeFactor,
                       float dislikeFactor, int& reaction) const;
    // The item's picture ("items/<name>/small|world|inventory", an egg's "pets/" picture, a recipe's
    // texture), falling back to "items/unknown/inventory".
    TS50::TSharedString GetItemSpritePath(const TS50::TSharedString& name, bool noWorld, bool small) const;
    TS50::TTexturePtr GetItemSprite(const TS50::TSharedString& name, bool noWorld, bool small) const;
    // The avatar slot, model and texture a clothing or bouquet name stands for.
    void GetClothingParts(const TS50::TSharedString& name, TS50::TSharedString& slot,
                          TS50::TSharedString& model, TS50::TSharedString& texture) const override;
    int GetRecipeType(const TS50::TSharedString& name) const override;
    bool IsQuestItem(const TS50::TSharedString& name) const override;
    // One dig's loot at the lump level: a name and count (empty and 0 for nothing) and the happiness the dig
    // costs. Recipes whose drop switch is off or that the inventory knows never come out.
    void RollDigLoot(int level, TS50::TSharedString& name, int& count, int& happinessCost,
                     const TInventory* inventory, float metalsFactor) const;

    // The developer's unlocks, in developer mode only: each learns every recipe of its kind without
    // announcing it (clothing patterns only the available ones).
    void UnlockAllFoodRecipes() { UnlockAll(kRecipeItem, false); }
    void UnlockAllCollarRecipes() { UnlockAll(kRecipeCollar, false); }
    void UnlockAllClothingPatterns() { UnlockAll(kRecipeClothing, true); }
    void UnlockAllBouquetPatterns() { UnlockAll(kRecipeBouquet, false); }
    // Gives a new piece of every clothing and bouquet recipe that the avatar library can dress, every time.
    void UnlockAllClothes();
    // The developer-mode check of the loaded data; it only writes log lines.
    void Validate();

private:
    void Clear();
    void LoadItems();
    void LoadTreeTypes(TXmlSpreadsheet& book);
    void LoadRecipes(TXmlSpreadsheet& book);
    void LoadDigLoot(TXmlSpreadsheet& book);
    void BuildFlowerTable();
    void BuildGardenList();
    void BuildCollarModifiers();
    void UnlockAll(int type, bool onlyAvailable);
    // Whether a recipe of any type makes that item or names it as its texture.
    bool IsRecipeItemOrTexture(const TS50::TSharedString& name) const;
    void CheckAvatarItems() const;
    float GetSellValue(const TS50::TSharedString& name, const TS50::TSharedString& zone,
                       std::set<TS50::TSharedString>& visited) const;
    int GetSellPrice(const TS50::TSharedString& name, int count, const TS50::TSharedString& zone,
                     float factor, std::set<TS50::TSharedString>& visited) const;
    const TDigLootLevel* GetDigLootLevel(int level) const;

    std::map<TS50::TSharedString, TEconomyItem> m_items;
    std::map<TS50::TSharedString, TTreeType> m_treeTypes;
    std::map<TS50::TSharedString, TRecipe> m_recipes[4];
    std::vector<TDigLootLevel> m_digLoot;
    std::map<TS50::TSharedString, std::vector<TS50::TSharedString>> m_flowers;
    std::vector<TS50::TSharedString> m_gardenItems;
    std::map<TS50::TSharedString, TCollarModifier> m_collarModifiers;
    // Recipes found needing themselves, each logged once.
    mutable std::set<TS50::TSharedString> m_cyclesLogged;
};

// The economy, made (empty) on the first call.
inline TEconomy* GetEconomy()
{
    return TEconomy::Get();
}
// Deletes the economy; a later GetEconomy makes a new, empty one.
void DestroyEconomy();
