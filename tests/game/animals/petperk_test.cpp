// Tests of the player's pet's charm perks, which the shop prices and villagers' feeding points use.
#include "animalworldtestsupport.h"

#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/inventory.h"
#include "economy/inventorywindow.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
// The tests pin two things: which value of a charm perk's list applies to the player's pet, and
// how that factor enters the price an inventory slot offers for its items. Each test puts the
// workbook of UseSellCat in place before OpenWorld, then makes the pet and raises its charm level
// through the pet's own stats. The price test adds an economy, a bag and a shop, and reads the
// prices through a real inventory window built from Lua.
class PetPerkTest : public animaltest::TAnimalWorldTest
{
protected:
    // The cat carries the sell perk; the friendship perk has values but no species of it.
    void UseSellCat()
    {
        // The friendship list is filled in so that a factor of 1 for that perk can only come from
        // the cat not carrying it, not from missing values.
        m_petsWorkbook =
            Workbook({{"perk_sellscale", "0.5,2"}, {"perk_friendshipscale", "3,4"}},
                     animaltest::CatRows(animaltest::LevelRow("1"), animaltest::LevelRow("2", "60"),
                                         {{"perk", "sellscale"}}));
    }
};

TEST_F(PetPerkTest, OnlyThePetsOwnPerkScalesByItsCharmLevel)
{
    UseSellCat();
    OpenWorld();
    EXPECT_FLOAT_EQ(GetPlayerPetCharmPerk(kPerkSellScale), 1.0f) << "no pet keeps the plain scale";
    MakePet(0);
    EXPECT_FLOAT_EQ(GetPlayerPetCharmPerk(kPerkSellScale), 0.5f);
    EXPECT_FLOAT_EQ(GetPlayerPetCharmPerk(kPerkFriendshipScale), 1.0f) << "a perk the species lacks";
    // The list holds two values while the level is 3, so the level cannot serve as a plain index:
    // the result has to be the last value, 2.
    TWorld::Get()->GetPlayer()->GetPet()->GetStats()->SetCharmLevel(3);
    EXPECT_FLOAT_EQ(GetPlayerPetCharmPerk(kPerkSellScale), 2.0f)
        << "the top charm level gives the list's last value";
}

TEST_F(PetPerkTest, TheSellPerkNeverPaysMoreThanAShopAsksForTheSameThing)
{
    UseSellCat();
    // Apples cost 4 at the store; iron is sold by no shop of the zone.
    using economytest::ItemColumns;
    using economytest::Row;
    WriteAsset(
        "config/economy.xml",
        TS50::testsupport::WorkbookXml(
            {{"items",
              {ItemColumns(), Row(ItemColumns(), {{"Comm", "apple"}, {"Gold C", "4"}, {"Gold R", "4"}}),
               Row(ItemColumns(),
                   {{"Comm", "iron"}, {"Source", "Lump"}, {"Gold C", "5"}, {"Gold R", "5"}})}}}));
    WriteAsset("config/inventory.xml",
               TS50::testsupport::WorkbookXml({{"bags", {{"level", "slots", "stack"}, {"1", "4", "10"}}}}));
    // Only the apple is listed, so iron has no asking price that could limit its sell price.
    WriteAsset("levels/test/shops.xml",
               TS50::testsupport::WorkbookXml(
                   {{"general", {{"items"}, {"", "apple", "1", "item"}, {"levels"}, {"", "", "10", ""}}}}));
    OpenWorld();
    MakePet(0)->GetStats()->SetCharmLevel(3);
    // At a factor of 1 an apple would also sell for 4, so without this check the apple's price
    // could pass with no perk at work.
    ASSERT_FLOAT_EQ(GetPlayerPetCharmPerk(kPerkSellScale), 2.0f);
    TInventory* bag = TWorld::Get()->GetInventory();
    bag->AddItem(TItemAmount("apple", -1), 2, TS50::TVec2(-1.0f, 0.0f));
    bag->AddItem(TItemAmount("iron", -1), 2, TS50::TVec2(-1.0f, 0.0f));
    TWindow* root = GetWindowManager()->GetRootWindow();
    // The script defines MakeInvSlots without calling it; the prices below are found by the names
    // slot0 and slot1 that it gives.
    ASSERT_TRUE(GetWindowManager()->DoLuaStringInWindow(root, R"(
function MakeInvSlots( n )
	for i = 0, n - 1 do InventorySlot{ name = 'slot' .. i, x = 0, y = i * 30, w = 30, h = 30, buymode = true }() end
end
InventoryWindow{ name = 'inventorywindow', x = 0, y = 0, w = 100, h = 100, buymode = true,
	Window{ name = 'slotpane', x = 0, y = 0, w = 40, h = 70, Window{ name = 'slotscroller', x = 0, y = 0, w = 30, h = 10 } } }()
)"));
    TWindow* window = root->FindChild("inventorywindow", -1);
    ASSERT_NE(window, nullptr);
    // A missing slot reads as -1, which matches neither expected price, so the test fails instead
    // of crashing.
    const auto price = [&](int slot)
    {
        TInventorySlot* icon = TInventorySlot::Cast(window->FindChild(FormatString("slot%d", slot), -1));
        return icon ? icon->GetSellPrice() : -1;
    };
    // The perk alone would give 4 * 2 = 8, which the store's price cuts to 4; iron has no such
    // limit and gets 5 * 2 = 10.
    EXPECT_EQ(price(0), 4) << "the store asks 4 for an apple: selling one back pays no more";
    EXPECT_EQ(price(1), 10) << "what no shop sells earns the perk in full";
    // The window is taken out of the root before it is deleted, so the root keeps no pointer to
    // it.
    root->RemoveChild(window);
    delete window;
}

} // namespace
