// The economy windows' fixture: a world of the meadow with a small item table, labels and shop workbook, and
// windows built under the root.
#pragma once

#include "../world/worldloadsupport.h"
#include "economytestsupport.h"

#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/inventory.h"
#include "shell/world.h"

#include <string>
#include <utility>
#include <vector>

namespace economytest
{
inline std::vector<std::string> ItemRow(TFields fields)
{
    return Row(ItemColumns(), fields);
}

// The labels the windows read: each expands to its name and its arguments, so a test sees which label
// was used with what.
inline std::vector<std::pair<std::string, std::string>> WindowLabels()
{
    std::vector<std::pair<std::string, std::string>> rows = {{"windowtitle", "Economy windows"}};
    for (const char* label :
         {"rollover_clothing",      "rollover_collar",    "rollover_money",       "rollover_friendship",
          "rollover_recipe",        "rollover_pattern",   "rollover_item",        "findhint_clothing",
          "findhint_collar",        "findhint_item_grow", "findhint_item_pick",   "findhint_item_dig",
          "findhint_item_befriend", "findhint_item_buy",  "findhint_item_flower", "findhint_recipe",
          "findhint_bouquet",       "shop_recipe",        "shop_pattern",         "shop_price",
          "shop_buyback",           "seedcost",           "store_general"})
        rows.push_back({label, std::string(label) + "(%1%)"});
    rows.push_back({"rollover_sell", "rollover_sell(%1%|%2%)"});
    rows.push_back({"moneydisplay", "%1%"});
    for (const char* plain :
         {"rollover_farm", "rollover_inventory", "rollover_water", "shop_farm", "shop_inventory",
          "shop_water", "shop_notenoughmoney", "shop_notenoughspace", "general_level1", "general_level2",
          "general_done", "seed_level1", "seed_level2", "seed_done"})
        rows.push_back({plain, plain});
    for (const char* name : {"apple", "pear", "stone", "egg", "sword", "daisy", "pie", "redcollar",
                             "top_tshirt_blue", "posy", "wool", "letter", "appleseed", "pearseed"})
        rows.push_back({name, std::string("T:") + name});
    return rows;
}

// The meadow's workbook of the shop tests: prices, a general store and the seed shop.
inline std::string ShopBook(const std::vector<TS50::testsupport::TSheet>& extra)
{
    std::vector<TS50::testsupport::TSheet> sheets = {
        {"farmprices", {{"level", "price"}, {"1", "10"}, {"", "99"}, {"2", "20"}}},
        {"bagprices", {{"level", "price"}, {"1", "0"}, {"2", "40"}}},
        {"waterprices", {{"level", "price"}}},
        {"general",
         {{"texture", "shop_general"},
          {"npcicon", "Bob"},
          {"npcstand", "10", "-20"},
          {"npcdirection", "90"},
          {"items"},
          {"", "apple", "1", "item"},
          {"", "pie", "1", "recipe"},
          {"", "top_tshirt_blue", "0", "pattern"},
          {"", "redcollar", "1", "pattern"},
          {"", "ghost", "1"},
          {"", "", "1", "item"},
          {"", "plot", "1", "farm"},
          {"", "bag", "1", "inventory"},
          {"", "well", "1", "water"},
          {"", "sword", "2", "item"},
          {"", "appleseed", "1", "seed"},
          {"levels"},
          {"", "ignored", "100", "general_level1"},
          {"", "", "200", "general_level2"},
          {"leveldonetext", "general_done"}}},
        {"seed",
         {{"items"},
          {"", "appleseed", "1", "seed"},
          {"", "pearseed", "2", "seed"},
          {"levels"},
          {"", "", "10", "seed_level1"},
          {"", "", "20", "seed_level2"},
          {"leveldonetext", "seed_done"}}},
    };
    sheets.insert(sheets.end(), extra.begin(), extra.end());
    return TS50::testsupport::WorkbookXml(sheets);
}
class TEconomyWindowTest : public TEconomyTest
{
protected:
    // Bags of 4 slots of 10, then 6; apple (garden), pear (tree), stone (lump), wool (animal), sword (shop),
    // daisy (flower), egg (egg), letter (quest); recipes pie, redcollar, the shirt and the posy.
    void StartWorld(const std::string& shops = "")
    {
        WriteAsset("config/inventory.xml",
                   TS50::testsupport::WorkbookXml(
                       {{"bags", {{"level", "slots", "stack"}, {"1", "4", "10"}, {"2", "6", "10"}}}}));
        WriteAsset("strings.xml", StringFile(WindowLabels()));
        if (!shops.empty())
            WriteAsset("levels/grass/shops.xml", shops);
        WriteEconomy(
            {ItemRow({{"Comm", "apple"}, {"Gold C", "4"}, {"Gold R", "4"}}),
             ItemRow({{"Comm", "pear"}, {"Source", "Tree"}}),
             ItemRow({{"Comm", "stone"}, {"Source", "Lump"}}),
             ItemRow({{"Comm", "wool"}, {"Source", "Animal"}}),
             ItemRow({{"Comm", "sword"}, {"Source", "Shop"}, {"Gold C", "30"}, {"Gold R", "30"}}),
             ItemRow({{"Comm", "daisy"}, {"Source", "Flower"}}),
             ItemRow({{"Comm", "egg"}, {"Source", "Egg"}}),
             ItemRow({{"Comm", "letter"}, {"Source", "Quest"}, {"Gold C", "9"}, {"Gold R", "9"}}),
             ItemRow({{"Comm", "appleseed"}, {"Gold C", "5"}}),
             ItemRow({{"Comm", "pearseed"}, {"Gold C", "50"}})},
            {Recipes({Recipe({{"Name", "pie"}, {"Type", "Food"}, {"RECIPE C", "20"}}, {{"apple", "3"}}),
                      Recipe({{"Name", "redcollar"}, {"Type", "Collar"}}, {{"pear", "1"}}),
                      Recipe({{"Name", "top_tshirt_blue"}, {"Type", "Clothing"}, {"RECIPE C", "15"}}, {}),
                      Recipe({{"Name", "posy"}, {"Type", "Bouquet"}}, {})})});
        StartGame();
        Settings()->CreateNewUser("Ann");
        Load();
        worldtest::CreateLoadedWorld("grass");
        TWorld::Get()->EnterLevel();
    }
    void TearDown() override
    {
        TWorld::Destroy();
        TEconomyTest::TearDown();
    }
    TInventory* Inventory() const { return TWorld::Get()->GetInventory(); }
    TS50::TWindow* Root() const { return TS50::GetWindowManager()->GetRootWindow(); }
    // A window of the given class added under the root at the size, its children made by the script.
    template <class T> T* Add(int w, int h, const char* name = "")
    {
        auto* window = new T();
        window->SetName(name);
        window->SetSize(w, h);
        window->AddFlags(TS50::kWinEnabled | TS50::kWinVisible);
        Root()->AddChild(window, false);
        return window;
    }
    // Runs dialog code with the window as the current window, as a dialog script building inside it would.
    bool BuildIn(TS50::TWindow* window, const std::string& lua)
    {
        return TS50::GetWindowManager()->DoLuaStringInWindow(window, TS50::TSharedString(lua.c_str()));
    }
    static bool Shown(TS50::TWindow* window)
    {
        return window && (window->GetFlags() & (TS50::kWinEnabled | TS50::kWinVisible)) ==
                             (TS50::kWinEnabled | TS50::kWinVisible);
    }
    const TS50::TVec2 kNowhere = TS50::TVec2(-1.0f, 0.0f);
};
} // namespace economytest
