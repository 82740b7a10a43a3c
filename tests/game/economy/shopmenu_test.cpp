// The shop menu: stock by shop level and what the player owns, slots, buying, buy-back, refusals and
// scrolling.
#include "economywindowsupport.h"

#include "common/usersettings.h"
#include "core/files/prefsdb.h"
#include "core/gamestate/gamestate.h"
#include "core/window/slider.h"
#include "core/window/text.h"
#include "economy/iconwindow.h"
#include "economy/shop.h"
#include "economy/shopmenu.h"
#include "world/town.h"

using namespace TS50;
using economytest::TEconomyWindowTest;

namespace
{
// Slots of 40 pixels in a pane of 100: the layout "scripts/shopmenu.lua" makes, reduced to the named parts.
const char* const kShopLayout = R"(
function OnBuyFromStore() gBought = ( gBought or 0 ) + 1 end
function OnStoreRecipeLearned( name ) gLearned = ( gLearned or '' ) .. name .. ' ' end
local function T( name ) return Text{ name = name, x = 0, y = 0, w = 100, h = 20, label = '#' } end
function MakeShopSlots( n )
	for i = 0, n - 1 do
		Window{ name = 'shopslot' .. i, x = 0, y = i * 40, w = 200, h = 40,
			T( 'shopitemlabel' ), T( 'shopitemcost' ), T( 'count' ), T( 'buybackcount' ),
			IconWindow{ name = 'shopsloticon', x = 0, y = 0, w = 30, h = 30 },
			Window{ name = 'unavailable', x = 0, y = 0, w = 10, h = 10 },
			Window{ name = 'buyback', x = 0, y = 0, w = 10, h = 10 } }()
	end
end
ShopMenu{ name = 'shopmenu_window', x = 0, y = 0, w = 300, h = 300,
	Window{ name = 'shopslotpane', x = 0, y = 0, w = 200, h = 100,
		Window{ name = 'shopslotscroller', x = 0, y = 0, w = 200, h = 10 } },
	Window{ name = 'shopslotscrollwindow', x = 250, y = 0, w = 20, h = 100,
		Slider{ name = 'shopslotscrollbar', x = 0, y = 0, w = 20, h = 100 } },
	T( 'shopmoney' ), T( 'meter_status' ),
	MeterWindow{ name = 'meter', x = 0, y = 0 },
	IconWindow{ name = 'storenpcicon', x = 0, y = 0, w = 30, h = 30 } }()
)";

// Fixture that joins a world, one general store and its menu built from the reduced layout. The
// menu fills itself from the shop and the inventory and makes its slots through the script's
// MakeShopSlots; tests then compare the stock, the windows and the money.
class ShopMenuTest : public TEconomyWindowTest
{
protected:
    // The general store at the level, its menu built and handed the shop.
    TShopMenu* Open(int level = 0, int money = 100)
    {
        // The order matters: the level is saved before the shop is made, because the shop reads it
        // on construction, and the menu gets the shop last, when its windows exist.
        StartWorld(economytest::ShopBook({}));
        // The false leaves the change uncommitted, which the buying test relies on to see that a
        // purchase commits it.
        Settings()->SetIntPreference("shop_grass_0_level", level, false);
        m_shop = std::make_unique<TShop>(0, nullptr, TVec2(300, 400),
                                         *TWorld::Get()->GetTown()->GetShops()->FindShop("general"));
        Inventory()->SetMoney(money);
        EXPECT_TRUE(BuildIn(Root(), kShopLayout));
        TShopMenu* menu = TShopMenu::Cast(Root()->FindChild("shopmenu_window", -1));
        EXPECT_TRUE(menu);
        // EXPECT_TRUE does not end the function, and ASSERT_TRUE cannot be used in one that
        // returns a value, so null is tested again here.
        if (menu)
            menu->SetShop(m_shop.get());
        return menu;
    }
    // Takes things down in the reverse order of use: the menu stops listening to the money and is
    // deleted, then the shop it points to goes, and the world comes last.
    void TearDown() override
    {
        if (TShopMenu* menu = TShopMenu::Cast(Root() ? Root()->FindChild("shopmenu_window", -1) : nullptr))
        {
            menu->DetachMoneyDisplay();
            Root()->RemoveChild(menu);
            delete menu;
        }
        m_shop.reset();
        TEconomyWindowTest::TearDown();
    }
    // Writes the stock as name:kind:price, with xN added when an entry carries a count. Two apples
    // to buy back at 2 read "apple:0:2x2", while the shop's own apple reads "apple:0:4".
    static std::string Stock(const TShopMenu* menu)
    {
        std::string text;
        for (const TShopStockEntry& entry : menu->GetStock())
            text += std::string(entry.name.CStr()) + ":" + std::to_string(entry.kind) + ":" +
                    std::to_string(entry.price) + (entry.count > 0 ? "x" + std::to_string(entry.count) : "") +
                    " ";
        return text;
    }
    // Gives the slot itself without a part name. The part names repeat in every slot, so a part is
    // looked for inside its slot.
    TWindow* Slot(TShopMenu* menu, int i, const char* part = nullptr)
    {
        TWindow* slot = menu->FindChild(FormatString("shopslot%d", i), -1);
        return part && slot ? slot->FindChild(part, -1) : slot;
    }
    std::string TextOf(TWindow* window)
    {
        TText* text = WindowCast<TText>(window);
        return text ? text->GetText().CStr() : "?";
    }
    // Owned here, while the menu is handed a bare pointer, so the shop must outlive the menu or be
    // replaced with SetShop.
    std::unique_ptr<TShop> m_shop;
};
} // namespace

TEST_F(ShopMenuTest, TheStockFollowsTheShopLevelAndWhatThePlayerOwns)
{
    TShopMenu* menu = Open();
    ASSERT_TRUE(menu);
    // The farm and water rows need plots and water levels, which this meadow lacks; the seed row is the
    // seed menu's.
    EXPECT_EQ(Stock(menu), "apple:0:4 pie:1:20 top_tshirt_blue:3:15 bag:4:40 ");
    EXPECT_EQ(menu->GetShopName(), TSharedString("general"));
    EXPECT_EQ(menu->GetStock()[2].clothingSlot, kOutfitTop);
    EXPECT_EQ(menu->GetStock()[2].part.model, TSharedString("tshirt"));
    EXPECT_EQ(menu->GetSlotCount(), 4);
    EXPECT_EQ(TextOf(Slot(menu, 1, "shopitemlabel")), "shop_recipe(T:pie)");
    EXPECT_EQ(TextOf(Slot(menu, 1, "shopitemcost")), "shop_price(20)");
    EXPECT_EQ(TextOf(Slot(menu, 3, "shopitemlabel")), "shop_inventory");
    EXPECT_EQ(TIconWindow::Cast(Slot(menu, 2, "shopsloticon"))->GetKind(), kIconPattern);
    EXPECT_EQ(TIconWindow::Cast(menu->FindChild("storenpcicon", -1))->GetKind(), kIconNpc);
    EXPECT_EQ(TextOf(menu->FindChild("meter_status", -1)), "general_level1");
    EXPECT_FALSE(Shown(Slot(menu, 0, "buyback")));

    // Learning a recipe does not by itself renew the list here, so the test refreshes the menu
    // before it compares.
    Inventory()->LearnRecipe("pie", false);
    menu->Refresh();
    EXPECT_EQ(Stock(menu), "apple:0:4 top_tshirt_blue:3:15 bag:4:40 ") << "a known recipe is not offered";
    // A living shop does not see a changed preference, so a new one is made to read level 1.
    Settings()->SetIntPreference("shop_grass_0_level", 1, false);
    // The new shop is built from the old one's type before the assignment destroys the old one.
    // From then on the menu points to a deleted shop, so SetShop has to follow before anything
    // else uses it.
    m_shop = std::make_unique<TShop>(0, nullptr, TVec2(300, 400), m_shop->GetType());
    menu->SetShop(m_shop.get());
    EXPECT_EQ(Stock(menu), "apple:0:4 top_tshirt_blue:3:15 bag:4:40 sword:0:30 ")
        << "level 2 rows from shop level 1";
}

TEST_F(ShopMenuTest, BuyingTakesTheMoneyGivesTheGoodsAndTheShopExperience)
{
    TShopMenu* menu = Open(0, 100);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(Settings()->GetPrefsDB()->HasUncommittedChanges()) << "the shop's level waits for a commit";
    // Row 1 is the pie recipe at 20: the money goes from 100 to 80, and the shop gains the price
    // as experience.
    ASSERT_TRUE(Lua("DoChoice( 1 )"));
    EXPECT_FALSE(Settings()->GetPrefsDB()->HasUncommittedChanges()) << "a purchase is kept at once";
    EXPECT_TRUE(Inventory()->HasRecipe("pie"));
    EXPECT_EQ(Inventory()->GetMoney(), 80);
    EXPECT_EQ(m_shop->GetExperience(), 20);
    EXPECT_EQ(Global("gBought"), "1");
    EXPECT_EQ(Global("gLearned"), "pie ") << "the script says where the recipe is made";
    EXPECT_TRUE(TWorld::Get()->GetPendingCraftStatement().IsEmpty())
        << "the workbench does not take the shop's place";
    EXPECT_EQ(Stock(menu), "apple:0:4 top_tshirt_blue:3:15 bag:4:40 ")
        << "the learned recipe is gone at once";
    EXPECT_EQ(TextOf(menu->FindChild("shopmoney", -1)), "80") << "the inventory writes the money";
    // The stock closes up after each sale. Row 0 is the apple at 4, which stays; row 1 is now the
    // shirt pattern at 15, and once that is sold row 1 is the bag at 40.
    menu->DoChoice(0);
    EXPECT_EQ(Inventory()->GetItemCount(TItemAmount("apple", -1)), 1);
    menu->DoChoice(1);
    EXPECT_TRUE(Inventory()->HasPattern("top_tshirt_blue"));
    EXPECT_EQ(Global("gLearned"), "pie top_tshirt_blue ");
    menu->DoChoice(1);
    EXPECT_EQ(Inventory()->GetInventoryLevel(), 1);
    // 21 is left. The experience comes to 79, short of the 100 for the first step, so the shop
    // stays at level 0.
    EXPECT_EQ(Inventory()->GetMoney(), 80 - 4 - 15 - 40);
    EXPECT_EQ(m_shop->GetLevel(), 0);
    EXPECT_EQ(m_shop->GetExperience(), 20 + 4 + 15 + 40);
    EXPECT_EQ(Stock(menu), "apple:0:4 ");
    EXPECT_EQ(TGameState::Get()->GetState("ItemsBought"), TSharedString("4"));
}

TEST_F(ShopMenuTest, ARefusedChoiceChangesNothing)
{
    // With 10 the apple at 4 can be paid for and the pie at 20 cannot, which gives one row of each
    // sort.
    TShopMenu* menu = Open(0, 10);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->IsValidChoice(1), TSharedString("shop_notenoughmoney"));
    EXPECT_TRUE(Shown(Slot(menu, 1, "unavailable")));
    EXPECT_FALSE(Shown(Slot(menu, 0, "unavailable")));
    // The script's IsValidChoice must give the same reason as the menu's own method.
    ASSERT_TRUE(Lua("gAnswer = IsValidChoice( 1 )"));
    EXPECT_EQ(Global("gAnswer"), "shop_notenoughmoney");
    menu->DoChoice(1);
    EXPECT_EQ(Inventory()->GetMoney(), 10);
    EXPECT_FALSE(Inventory()->HasRecipe("pie"));
    EXPECT_EQ(Global("gBought"), "nil") << "a refusal is not a purchase";
    EXPECT_EQ(m_shop->GetExperience(), 0);

    // Four other kinds of item take up the bag. The apple is still affordable, so the refusal that
    // follows is for lack of space and not of money.
    for (const char* item : {"pear", "stone", "wool", "daisy"})
        Inventory()->AddItem(TItemAmount(item, -1), 10, kNowhere);
    EXPECT_EQ(menu->IsValidChoice(0), TSharedString("shop_notenoughspace"));
    menu->DoChoice(0);
    EXPECT_EQ(Inventory()->GetMoney(), 10);
    EXPECT_EQ(Inventory()->GetItemCount(TItemAmount("apple", -1)), 0);
    // The stock has rows 0 to 3, so 4 is the first one past its end. An empty answer does not show
    // that nothing was bought, so the money is compared after the loop.
    for (int slot : {-1, 4, 99})
    {
        EXPECT_TRUE(menu->IsValidChoice(slot).IsEmpty());
        menu->DoChoice(slot);
    }
    EXPECT_EQ(Inventory()->GetMoney(), 10) << "slots outside the stock do nothing";
}

TEST_F(ShopMenuTest, SalesAreBoughtBackWithoutExperience)
{
    TShopMenu* menu = Open(0, 100);
    ASSERT_TRUE(menu);
    // The price equals the shop's own 4, so a separate row would offer nothing new.
    menu->AddBuyback("apple", 4);
    EXPECT_TRUE(menu->GetBuyback().empty()) << "the shop sells apples at that price anyway";
    // Two sales of the same item at the same price share one entry with a count of 2.
    menu->AddBuyback("apple", 2);
    menu->AddBuyback("apple", 2);
    // Clothing comes back as this very piece, with its model, texture and id, and so gets a kind
    // of its own, 6, unlike the pattern of the same name, which is 3.
    TClothingPart shirt("top_tshirt_blue");
    shirt.model = "tshirt";
    shirt.texture = "blue";
    shirt.id = 7;
    menu->AddBuybackClothing(kOutfitTop, shirt, 6);
    EXPECT_EQ(Stock(menu),
              "apple:0:4 pie:1:20 top_tshirt_blue:3:15 bag:4:40 apple:0:2x2 top_tshirt_blue:6:6x1 ");
    // The four goods take rows 0 to 3, so the entries to buy back begin at 4.
    EXPECT_TRUE(menu->IsPastItems(4));
    EXPECT_FALSE(menu->IsPastItems(3));
    EXPECT_TRUE(Shown(Slot(menu, 4, "buyback")));
    EXPECT_EQ(TextOf(Slot(menu, 4, "buybackcount")), "2");
    EXPECT_EQ(TextOf(Slot(menu, 4, "shopitemlabel")), "shop_buyback(T:apple)");
    EXPECT_EQ(TIconWindow::Cast(Slot(menu, 5, "shopsloticon"))->GetKind(), kIconClothing);

    // Each choice takes one apple. The second empties the entry and the shirt moves up from row 5
    // to row 4, so the third call on the same row buys the shirt.
    menu->DoChoice(4);
    menu->DoChoice(4);
    EXPECT_EQ(Inventory()->GetItemCount(TItemAmount("apple", -1)), 2);
    EXPECT_EQ(m_shop->GetExperience(), 0) << "buying back gives no experience";
    menu->DoChoice(4);
    EXPECT_EQ(Inventory()->GetClothingList(kOutfitTop).size(), 1u);
    EXPECT_TRUE(menu->GetBuyback().empty());
    EXPECT_EQ(Inventory()->GetMoney(), 100 - 2 - 2 - 6);
    EXPECT_FALSE(Shown(Slot(menu, 4))) << "slots past the stock are hidden";
}

TEST_F(ShopMenuTest, MoneyChangesRemarkTheSlotsAndDetachingStopsListening)
{
    TShopMenu* menu = Open(0, 0);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(Shown(Slot(menu, 0, "unavailable")));
    // No Refresh follows: the menu hears of the change as a listener of the inventory's money and
    // marks its slots again.
    Inventory()->AddMoney(50);
    EXPECT_FALSE(Shown(Slot(menu, 0, "unavailable")));
    EXPECT_FALSE(Shown(Slot(menu, 3, "unavailable"))) << "the bag costs 40";
    menu->DetachMoneyDisplay();
    EXPECT_TRUE(Inventory()->GetMoneyDisplays().empty());
    // The money is back to 0, so a menu that still listened would mark the apple as unavailable.
    // The old mark stays because nobody told it.
    Inventory()->AddMoney(-50);
    EXPECT_FALSE(Shown(Slot(menu, 0, "unavailable"))) << "no longer told";
}

TEST_F(ShopMenuTest, TheSlotColumnScrollsWithinItsPane)
{
    TShopMenu* menu = Open(0, 100);
    ASSERT_TRUE(menu);
    TWindow* scroller = menu->FindChild("shopslotscroller", -1);
    TSlider* bar = WindowCast<TSlider>(menu->FindChild("shopslotscrollbar", -1));
    // Both windows are used through their pointers below, so the test ends here if either is
    // missing.
    ASSERT_TRUE(scroller && bar);
    EXPECT_EQ(scroller->GetHeight(), 160) << "four slots of 40";
    EXPECT_TRUE(Shown(menu->FindChild("shopslotscrollwindow", -1)));
    // The column is 160 high in a pane of 100, so it can move by 60 at most. The -1000 is held at
    // -60, the lower end, where the bar reads 1.
    ASSERT_TRUE(Lua("AdjustShopScroll( -1000 )"));
    EXPECT_EQ(scroller->GetRect().top, -60);
    EXPECT_FLOAT_EQ(bar->GetValue(), 1.0f);
    // From -60 up by 30 gives -30, half of the 60, so the bar follows to 0.5.
    menu->AdjustShopScroll(30);
    EXPECT_EQ(scroller->GetRect().top, -30);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.5f);
    // The other direction: moving the bar moves the column, and 0.25 of 60 is 15.
    bar->SetValue(0.25f, false);
    EXPECT_EQ(scroller->GetRect().top, -15);
    // Two of the four rows drop out. The remaining 80 pixels fit in the pane of 100, so the scroll
    // bar is hidden and goes back to 0.
    Inventory()->LearnRecipe("pie", false);
    Inventory()->LearnPattern("top_tshirt_blue", false);
    menu->Refresh();
    EXPECT_FALSE(Shown(menu->FindChild("shopslotscrollwindow", -1))) << "two slots fit";
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.0f);
}
