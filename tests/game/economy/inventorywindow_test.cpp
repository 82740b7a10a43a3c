// The inventory window: bag and clothing slots, scrolling, selling to the shop, quest items, drags and the
// trash marker.
#include "economywindowsupport.h"

#include "characters/avatarlibrary.h"
#include "common/usersettings.h"
#include "core/files/prefsdb.h"
#include "core/gamestate/gamestate.h"
#include "core/window/slider.h"
#include "core/window/text.h"
#include "economy/inventorywindow.h"
#include "economy/shop.h"
#include "economy/shopmenu.h"
#include "world/town.h"

using namespace TS50;
using economytest::TEconomyWindowTest;

namespace
{
// Slots of 30 pixels in a pane of 70, as the bag dialog lays them out.
const char* const kInventoryLayout = R"(
function OnSellToStore() gSold = ( gSold or 0 ) + 1 end
function OnInventoryClick() gClicked = ( gClicked or 0 ) + 1 end
function OnClothingRemoved() gRemoved = ( gRemoved or 0 ) + 1 end
function DisplayDialog( t ) gDialog = t[ 1 ] .. ':' .. t.body end
function MakeInvSlots( n )
	for i = 0, n - 1 do
		InventorySlot{ name = 'slot' .. i, x = 0, y = i * 30, w = 30, h = 30, buymode = gSellMode,
			Text{ name = 'count', x = 0, y = 0, w = 30, h = 12, label = '#' },
			Window{ name = 'remove', x = 20, y = 0, w = 10, h = 10 } }()
	end
end
InventoryWindow{ name = 'inventorywindow', x = 0, y = 0, w = 100, h = 100, buymode = gSellMode,
	Window{ name = 'slotpane', x = 0, y = 0, w = 40, h = 70,
		Window{ name = 'slotscroller', x = 0, y = 0, w = 30, h = 10 } },
	Window{ name = 'slotscrollwindow', x = 50, y = 0, w = 10, h = 70,
		Slider{ name = 'slotscrollbar', x = 0, y = 0, w = 10, h = 70 } } }()
)";

// Each test starts the world, fills the bag, then builds the window from the Lua layout under
// Root(). The tests drive it through the C++ methods, through mouse calls on single slots, or
// through the Lua globals the window answers to. The layout's stub callbacks count their calls in
// globals such as gSold, which stay nil until the first call.
class InventoryWindowTest : public TEconomyWindowTest
{
protected:
    TInventoryWindow* Open(bool sellMode = false)
    {
        // The layout reads gSellMode as it runs, for the window and for its slots, so the global
        // has to be set before BuildIn. Both values are written out, so the mode never depends on
        // what the Lua state held before.
        EXPECT_TRUE(Lua(sellMode ? "gSellMode = true" : "gSellMode = false"));
        EXPECT_TRUE(BuildIn(Root(), kInventoryLayout));
        return TInventoryWindow::Cast(Root()->FindChild("inventorywindow", -1));
    }
    // The general store's menu, without slots of its own.
    TShopMenu* OpenShop()
    {
        // The shop data comes from the running world's town, so StartWorld() must come first. The
        // fixture owns the shop, and the menu gets a raw pointer to it.
        m_shop = std::make_unique<TShop>(0, nullptr, TVec2(300, 400),
                                         *TWorld::Get()->GetTown()->GetShops()->FindShop("general"));
        EXPECT_TRUE(BuildIn(Root(), "ShopMenu{ name = 'shopmenu_window', x = 0, y = 0, w = 10, h = 10 }()"));
        TShopMenu* menu = TShopMenu::Cast(Root()->FindChild("shopmenu_window", -1));
        if (menu)
            menu->SetShop(m_shop.get());
        return menu;
    }
    void TearDown() override
    {
        // The menu goes first, then the inventory window. A window that a test never opened, or
        // already deleted, is not found and is skipped, as is everything when there is no root.
        for (const char* name : {"shopmenu_window", "inventorywindow"})
            if (TWindow* window = Root() ? Root()->FindChild(name, -1) : nullptr)
            {
                // The cast gives null for the inventory window, so only the menu takes this step,
                // while it is still alive and under its parent.
                if (TShopMenu* menu = TShopMenu::Cast(window))
                    menu->DetachMoneyDisplay();
                // Unlinking before the delete keeps the root from holding a pointer to a dead
                // child.
                Root()->RemoveChild(window);
                delete window;
            }
        // Released only after the menu that was given its raw pointer is gone, and before the base
        // class tears down.
        m_shop.reset();
        TEconomyWindowTest::TearDown();
    }
    // Looks a slot up by its layout name, counted from 0. This is not what GetName() on the slot
    // returns: a filled slot reports its item there, so "slot1" can answer "egg".
    TInventorySlot* Slot(TInventoryWindow* window, int i)
    {
        return TInventorySlot::Cast(window->FindChild(FormatString("slot%d", i), -1));
    }
    // Gives "?" when the slot has no count text, which keeps that case apart from "", the blank
    // count of a clothing piece. The slot itself must exist.
    std::string CountOf(TInventoryWindow* window, int i)
    {
        TText* text = WindowCast<TText>(Slot(window, i)->FindChild("count", -1));
        return text ? text->GetText().CStr() : "?";
    }
    // Shirts differ only in their first tint, which lets a test own several distinct pieces of one
    // model. The id is left alone here; AddClothing() returns the one the inventory uses.
    static TClothingPart Shirt(int tint)
    {
        TClothingPart part("top_tshirt_blue");
        part.model = "tshirt";
        part.texture = "blue";
        part.tints[0] = tint;
        return part;
    }
    std::unique_ptr<TShop> m_shop;
};
} // namespace

TEST_F(InventoryWindowTest, BagSlotsMirrorTheStacksAndRebuildOnEveryChange)
{
    StartWorld();
    Inventory()->AddItem(TItemAmount("apple", -1), 5, kNowhere);
    Inventory()->AddItem(TItemAmount("egg", 0x10203), 1, kNowhere);
    Inventory()->AddItem(TItemAmount("pear", -1), 2, kNowhere);
    TInventoryWindow* window = Open();
    ASSERT_TRUE(window);
    // Three stacks are in the bag, yet four slots exist: the number follows the bag's places, and
    // the spare slot is hidden.
    EXPECT_EQ(window->GetSlotCount(), 4) << "one slot per bag place";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Shown(Slot(window, i))) << i;
        EXPECT_TRUE(Shown(Slot(window, i)->FindChild("count", -1)));
        EXPECT_FALSE(Shown(Slot(window, i)->FindChild("remove", -1)));
    }
    EXPECT_FALSE(Shown(Slot(window, 3)));
    EXPECT_FALSE(Shown(Slot(window, 3)->FindChild("count", -1)));
    EXPECT_EQ(CountOf(window, 0), "5");
    EXPECT_EQ(Slot(window, 1)->GetName(), TSharedString("egg"));
    EXPECT_EQ(Slot(window, 1)->GetVariant(), 0x10203);
    EXPECT_EQ(Slot(window, 2)->GetSlotNumber(), 2);

    // The fourth stack fills the last free place. The test makes no Rebuild() call, so the slot
    // can only appear through the inventory's change notice.
    Inventory()->AddItem(TItemAmount("stone", -1), 1, kNowhere);
    EXPECT_TRUE(Shown(Slot(window, 3))) << "the listener rebuilt the slots";
    Inventory()->UpgradeBag();
    EXPECT_EQ(window->GetSlotCount(), 6);
}

TEST_F(InventoryWindowTest, ClothingModeShowsThePiecesOfOneSlotAndTheWornOnesRemoveControl)
{
    StartWorld();
    const int worn = Inventory()->AddClothing(kOutfitTop, Shirt(1));
    Inventory()->AddClothing(kOutfitTop, Shirt(2));
    TOutfit look;
    // The saved look is loaded first so that only the top changes. The id from AddClothing() is
    // then copied in, tying the worn part to the owned piece. All this is saved before the window
    // opens.
    TAvatarLibrary::LoadOutfit("player", look);
    look.parts[kOutfitTop] = Shirt(1);
    look.parts[kOutfitTop].id = worn;
    TAvatarLibrary::SaveOutfit("player", look, false);
    TInventoryWindow* window = Open();
    ASSERT_TRUE(window);
    ASSERT_TRUE(Lua("SetInventoryClothingMode( true ); SetCurClothingSlot( 'top' )"));
    EXPECT_TRUE(window->IsClothingMode());
    // Now the count follows the owned pieces of the chosen slot, two shirts, and no longer the
    // four bag places.
    EXPECT_EQ(window->GetSlotCount(), 2);
    EXPECT_TRUE(Shown(Slot(window, 0)->FindChild("remove", -1)));
    EXPECT_FALSE(Shown(Slot(window, 1)->FindChild("remove", -1)));
    EXPECT_EQ(Slot(window, 1)->GetKind(), kIconClothing);
    EXPECT_EQ(CountOf(window, 1), "");
    ASSERT_TRUE(Lua("InventoryRemove( 0 )"));
    EXPECT_EQ(Global("gRemoved"), "1");
    // The shirt was taken off, not thrown away: entry 0 is still in the clothing list, it just no
    // longer counts as worn.
    EXPECT_FALSE(Inventory()->IsWorn(kOutfitTop, Inventory()->GetClothingList(kOutfitTop)[0], true));
    EXPECT_FALSE(Shown(Slot(window, 0)->FindChild("remove", -1)));
    ASSERT_TRUE(Lua("SetCurClothingSlot( 'cape' )"));
    EXPECT_EQ(window->GetSlotCount(), 0) << "no such slot, no pieces";
}

TEST_F(InventoryWindowTest, TheColumnScrollsWithinItsPaneAndStopsAtItsEnds)
{
    StartWorld();
    TInventoryWindow* window = Open();
    ASSERT_TRUE(window);
    TWindow* scroller = window->FindChild("slotscroller", -1);
    TSlider* bar = WindowCast<TSlider>(window->FindChild("slotscrollbar", -1));
    ASSERT_TRUE(scroller && bar);
    // Four slots of 30 make a column of 120. In a pane of 70 the scroller's top can therefore run
    // from 0 down to 70 - 120 = -50.
    EXPECT_EQ(scroller->GetHeight(), 120);
    EXPECT_TRUE(Shown(window->FindChild("slotscrollwindow", -1)));
    // A step far past the end is clamped to -50, and the slider follows to its full value of 1.
    ASSERT_TRUE(Lua("AdjustInventoryScroll( -500 )"));
    EXPECT_EQ(scroller->GetRect().top, -50);
    EXPECT_FLOAT_EQ(bar->GetValue(), 1.0f);
    window->AdjustInventoryScroll(500);
    EXPECT_EQ(scroller->GetRect().top, 0);
    window->ScrollToSlot(3);
    EXPECT_EQ(scroller->GetRect().top, -50) << "slot 3 ends at 120, the pane at 70";
    // Back to the top first, so that the next check can tell an ignored slot number from a jump to
    // the end.
    window->AdjustInventoryScroll(50);
    window->ScrollToSlot(99);
    EXPECT_EQ(scroller->GetRect().top, 0) << "no such slot";
    // Full slider value times the 50 pixels of travel gives the -50 expected after the rebuild.
    bar->SetValue(1.0f, true);
    window->Rebuild();
    EXPECT_EQ(scroller->GetRect().top, -50) << "the rebuild keeps the slider's place";

    // A pane too short for one slot: the walk stops when the column cannot move.
    window->FindChild("slotpane", -1)->SetSize(40, 10);
    window->Rebuild();
    window->ScrollToSlot(3);
    // The travel is now 120 - 10 = 110. Slot 3 is 30 high and can never fit a pane of 10, so the
    // column ends at its lower limit.
    EXPECT_EQ(scroller->GetRect().top, -110);
}

TEST_F(InventoryWindowTest, AllSlotsFittingHideTheBarAndResetIt)
{
    StartWorld();
    TInventoryWindow* window = Open();
    ASSERT_TRUE(window);
    // The pane of 200 is taller than the column of 120, which leaves no travel at all.
    window->FindChild("slotpane", -1)->SetSize(40, 200);
    window->AdjustInventoryScroll(-20);
    window->Rebuild();
    EXPECT_FALSE(Shown(window->FindChild("slotscrollwindow", -1)));
    EXPECT_FLOAT_EQ(WindowCast<TSlider>(window->FindChild("slotscrollbar", -1))->GetValue(), 0.0f);
    window->AdjustInventoryScroll(-20);
    EXPECT_EQ(window->FindChild("slotscroller", -1)->GetRect().top, 0) << "nothing to scroll";
}

TEST_F(InventoryWindowTest, SellingRemovesOnePaysAndRecordsTheBuyBack)
{
    StartWorld(economytest::ShopBook({}));
    Inventory()->AddItem(TItemAmount("apple", -1), 5, kNowhere);
    Inventory()->AddItem(TItemAmount("letter", -1), 1, kNowhere);
    const int id = Inventory()->AddClothing(kOutfitTop, Shirt(3));
    TShopMenu* menu = OpenShop();
    TInventoryWindow* window = Open(true);
    ASSERT_TRUE(menu && window);
    EXPECT_TRUE(window->IsSellMode());
    // The price is for one item, not for the stack of five: the sale below brings in exactly 4.
    EXPECT_EQ(Slot(window, 0)->GetSellPrice(), 4);
    EXPECT_EQ(Slot(window, 1)->GetSellPrice(), 0) << "quest items are worth nothing here";
    TPrefsDB* store = Settings()->GetPrefsDB();
    // Makes sure there is something pending, otherwise the check after the sale would pass without
    // proving a commit.
    ASSERT_TRUE(store->HasUncommittedChanges()) << "the bag waits for a commit";
    // In sell mode a press sells at once, with no drag. The point lies inside the 30 pixel slot
    // and left of its remove control, which starts at x = 20.
    Slot(window, 0)->OnMouseDown(TPoint(5, 5));
    EXPECT_FALSE(store->HasUncommittedChanges()) << "a sale is kept at once";
    EXPECT_EQ(Inventory()->GetItemCount(TItemAmount("apple", -1)), 4);
    EXPECT_EQ(Inventory()->GetMoney(), 4);
    EXPECT_EQ(Global("gSold"), "1");
    EXPECT_EQ(TGameState::Get()->GetState("ItemsSold"), TSharedString("1"));
    EXPECT_TRUE(menu->GetBuyback().empty()) << "the shop sells apples at 4 itself";
    EXPECT_EQ(CountOf(window, 0), "4");

    Slot(window, 1)->OnMouseDown(TPoint(5, 5));
    // The stub dialog joins the script name and the body key with a colon, so one string checks
    // both.
    EXPECT_EQ(Global("gDialog"), "scripts/ok.lua:shop_questitem");
    EXPECT_EQ(Inventory()->GetItemCount(TItemAmount("letter", -1)), 1) << "never sold";
    EXPECT_EQ(Global("gSold"), "1");

    ASSERT_TRUE(Lua("SetInventoryClothingMode( true )"));
    EXPECT_FALSE(Shown(Slot(window, 0)->FindChild("remove", -1))) << "no remove control while selling";
    Slot(window, 0)->OnMouseDown(TPoint(5, 5));
    EXPECT_TRUE(Inventory()->GetClothingList(kOutfitTop).empty());
    // Unlike the apple, the shirt is put on the buy-back list, with the id it had in the
    // inventory, so the entry names that very piece.
    ASSERT_EQ(menu->GetBuyback().size(), 1u);
    EXPECT_EQ(menu->GetBuyback()[0].kind, kShopClothing);
    EXPECT_EQ(menu->GetBuyback()[0].part.id, id);
    EXPECT_EQ(menu->GetBuyback()[0].name, TSharedString("top_tshirt_blue"));
}

TEST_F(InventoryWindowTest, WithoutAShopMenuNothingIsSoldOrCounted)
{
    StartWorld();
    Inventory()->AddItem(TItemAmount("apple", -1), 5, kNowhere);
    TInventoryWindow* window = Open(true);
    ASSERT_TRUE(window);
    // The window is in sell mode and the apple is sellable; only the shop menu is absent. The
    // stack, the money and the script callback must all stay untouched.
    Slot(window, 0)->OnMouseDown(TPoint(5, 5));
    EXPECT_EQ(Inventory()->GetItemCount(TItemAmount("apple", -1)), 5);
    EXPECT_EQ(Inventory()->GetMoney(), 0);
    EXPECT_EQ(Global("gSold"), "nil");
}

TEST_F(InventoryWindowTest, APressDragsAndAReleaseOverTheWindowCancels)
{
    StartWorld();
    Inventory()->AddItem(TItemAmount("apple", -1), 2, kNowhere);
    TInventoryWindow* window = Open();
    ASSERT_TRUE(window);
    TInventorySlot* slot = Slot(window, 0);
    // Outside sell mode the same press starts a drag, and the world then holds the dragged item.
    slot->OnMouseDown(TPoint(5, 5));
    EXPECT_EQ(Global("gClicked"), "1");
    EXPECT_TRUE(TWorld::Get()->GetDragItem());
    EXPECT_EQ(slot->GetHoverState(), TInventorySlot::kDragged);
    // The press arrives in slot coordinates, while the world keeps the mouse position in screen
    // coordinates.
    EXPECT_EQ(TWorld::Get()->GetMousePosition(), slot->ClientToScreen(TPoint(5, 5)));
    EXPECT_TRUE(window->OnMouseUp(TPoint(10, 10)));
    EXPECT_FALSE(TWorld::Get()->GetDragItem());
    EXPECT_EQ(Inventory()->GetItemCount(TItemAmount("apple", -1)), 2) << "it went back";
    // x = 100 is outside the slot's width of 30, and the move to (5, 5) is inside again.
    slot->OnMouseMove(TPoint(100, 5));
    EXPECT_EQ(slot->GetHoverState(), TInventorySlot::kNotHovered) << "the first move outside leaves hover";
    slot->OnMouseMove(TPoint(5, 5));
    EXPECT_EQ(slot->GetHoverState(), TInventorySlot::kHovered);

    TInventoryWindow::RemoveItem(TItemAmount("apple", -1), 0);
    EXPECT_EQ(Inventory()->GetItemCount(TItemAmount("apple", -1)), 1) << "the trash takes one";
}

TEST_F(InventoryWindowTest, ADestroyedWindowLeavesItsGlobalsHarmless)
{
    StartWorld();
    TInventoryWindow* window = Open();
    ASSERT_TRUE(window);
    Root()->RemoveChild(window);
    delete window;
    // The Lua globals outlive the window, so calls to them must still succeed without raising an
    // error. InventoryRemove must not reach OnClothingRemoved either, which is why gRemoved stays
    // nil.
    EXPECT_TRUE(Lua("AdjustInventoryScroll( -5 ); SetInventoryClothingMode( true ); InventoryRemove( 0 )"));
    EXPECT_EQ(Global("gRemoved"), "nil");
}
