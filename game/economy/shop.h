// The zone's shop table (shop types and upgrade prices from "shops.xml") and the shop buildings of the town.
#pragma once

#include "characters/charactermodel.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "world/building.h"

#include <map>
#include <memory>
#include <vector>

// What a shop row offers.
enum TShopItemKind
{
    kShopItem = 0,
    kShopRecipe = 1,
    kShopFarm = 2,
    kShopPattern = 3,
    kShopInventory = 4,
    kShopWater = 5,
    // Only sold back to the shop, never read from the sheet.
    kShopClothing = 6,
    kShopSeed = 7,
};

struct TShopItem
{
    TS50::TSharedString name;
    // 0-based: a sheet level of 1 is offered from shop level 0.
    int level = 0;
    int kind = kShopItem;
};

// One sheet of the workbook; the sheet name is the type name.
struct TShopType
{
    TS50::TSharedString name;
    TS50::TSharedString texture;
    TS50::TSharedString npcIcon;
    TS50::TSharedString npcGender;
    TS50::TSharedString npcOutfit;
    float standX = 0.0f, standY = 0.0f;
    // Radians.
    float direction = 0.0f;
    std::vector<TShopItem> items;
    // The same length: shop levels run from 0 to their size.
    std::vector<TS50::TSharedString> levelTexts;
    std::vector<int> levelXP;
    TS50::TSharedString levelDoneText;
};

// The shop types and upgrade price lists of one zone. Index i of a price list is the price of reaching
// level i; callers ask for the current level + 1.
class TShopTable
{
public:
    // Reads "levels/" + zone + "/shops.xml"; a missing workbook gives an empty table.
    explicit TShopTable(const TS50::TSharedString& zone);

    const TShopType* FindShop(const TS50::TSharedString& type) const;
    // Whether a shop type of the zone offers the item itself, at any of its levels.
    bool SellsItem(const TS50::TSharedString& name) const;
    // 0 for an empty list; the last price at or past its end.
    int GetFarmPrice(int index) const { return PriceAt(m_farmPrices, index); }
    int GetBagPrice(int index) const { return PriceAt(m_bagPrices, index); }
    int GetWaterPrice(int index) const { return PriceAt(m_waterPrices, index); }
    const std::vector<int>& GetStablePrices() const { return m_stablePrices; }
    const std::map<TS50::TSharedString, std::unique_ptr<TShopType>>& GetTypes() const { return m_types; }

private:
    static int PriceAt(const std::vector<int>& prices, int index);

    std::map<TS50::TSharedString, std::unique_ptr<TShopType>> m_types;
    std::vector<int> m_farmPrices;
    std::vector<int> m_bagPrices;
    std::vector<int> m_waterPrices;
    std::vector<int> m_stablePrices;
};

// A shop building with its shopkeeper in front; it levels up with what the player buys there, and the
// player's arrival opens the inventory in shop mode with the shop menu beside it.
class TShop : public TBuilding
{
public:
    // The index numbers the shop's saved keys: its position among the layout's buildings.
    TShop(int index, const TS34::TXmlNode* levelSetup, const TS50::TVec2& position, const TShopType& type);
    ~TShop() override;

    void Update(unsigned dtMs) override;
    // The string table's "store_" + type name.
    TS50::TSharedString GetRolloverText() override;
    void OnArrive() override;

    const TShopType& GetType() const { return m_type; }
    const TS50::TSharedString& GetName() const { return m_type.name; }
    int GetIndex() const { return m_index; }
    int GetLevel() const { return m_level; }
    int GetExperience() const { return m_xp; }
    // 0 at the top level.
    int GetNextLevelXP() const;
    float GetLevelProgress() const;
    TS50::TSharedString GetLevelText() const;
    // Levels up while the experience reaches the level's need; the top level keeps none.
    void AddExperience(int amount);
    const TCharacterModel& GetShopkeeper() const { return m_shopkeeper; }
    TS50::TSpritePtr GetClipOverlay() const { return m_clip; }

private:
    void BuildClipOverlay();
    void BuildShopkeeper();
    void Save();

    TCharacterModel m_shopkeeper;
    TS50::TSpritePtr m_clip;
    int m_index;
    int m_level = 0;
    int m_xp = 0;
    const TShopType& m_type;
};
