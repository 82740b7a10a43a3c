// The seed menu: seeds up to the zone's seed level, prices against money and pending money, the meter and the
// choice.
#include "economywindowsupport.h"

#include "common/meterwindow.h"
#include "core/window/text.h"
#include "economy/iconwindow.h"
#include "economy/seedmenu.h"

using namespace TS50;
using economytest::TEconomyWindowTest;

namespace
{
const char* const kSeedLayout = R"(
local function T( name ) return Text{ name = name, x = 0, y = 0, w = 100, h = 20, label = '#' } end
local slots = { name = 'seedmenu_window', x = 0, y = 0, w = 300, h = 200,
	IconWindow{ name = 'npcicon', x = 0, y = 0, w = 30, h = 30 },
	MeterWindow{ name = 'meter', x = 0, y = 0 }, T( 'meter_status' ) }
for i = 0, gSlots - 1 do
	table.insert( slots, Window{ name = 'slot' .. i, x = 0, y = 40 + i * 30, w = 200, h = 30,
		T( 'item' ), T( 'cost' ), Window{ name = 'unavailable', x = 0, y = 0, w = 5, h = 5 },
		IconWindow{ name = 'icon', x = 0, y = 0, w = 20, h = 20 } } )
end
SeedMenu( slots )()
)";

// Fixture that builds a seed menu from the reduced Lua layout, with as many slots as a test asks
// for. The world has to be started first, and the money and seed level set, because the menu picks
// its seeds when it is built.
class SeedMenuTest : public TEconomyWindowTest
{
protected:
    // The slot count goes into the global gSlots before the layout runs, since its loop reads it.
    // A failed build shows up as a null menu, which the callers check before using it.
    TSeedMenu* Open(int slots)
    {
        EXPECT_TRUE(Lua("gSlots = " + std::to_string(slots)));
        EXPECT_TRUE(BuildIn(Root(), kSeedLayout));
        return TSeedMenu::Cast(Root()->FindChild("seedmenu_window", -1));
    }
    // A test may open more than one menu under the same name, hence the loop. Menus listen to the
    // inventory's money, so they are removed before the base class takes its world down, and
    // RemoveChild leaves the deleting to the caller.
    void TearDown() override
    {
        while (TWindow* window = Root() ? Root()->FindChild("seedmenu_window", -1) : nullptr)
        {
            Root()->RemoveChild(window);
            delete window;
        }
        TEconomyWindowTest::TearDown();
    }
    // A missing or wrong window gives "?", so a test fails on a readable comparison and not on a
    // null pointer.
    std::string TextOf(TWindow* window)
    {
        TText* text = WindowCast<TText>(window);
        return text ? text->GetText().CStr() : "?";
    }
    // Every slot uses the same part names, so the part is searched inside its own slot and not in
    // the whole menu.
    TWindow* SlotPart(TSeedMenu* menu, int i, const char* part)
    {
        TWindow* slot = menu->FindChild(FormatString("slot%d", i), -1);
        return slot ? slot->FindChild(part, -1) : nullptr;
    }
};
} // namespace

TEST_F(SeedMenuTest, SeedsUpToTheSeedLevelArePricedAgainstMoneyAndPendingMoney)
{
    StartWorld(economytest::ShopBook({}));
    Inventory()->SetMoney(20);
    TSeedMenu* menu = Open(3);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->GetSeeds().size(), 1u) << "the level-2 seed waits for seed level 1";
    EXPECT_EQ(menu->GetSeeds()[0], TSharedString("appleseed"));
    EXPECT_TRUE(Shown(menu->FindChild("slot0", -1)));
    EXPECT_FALSE(Shown(menu->FindChild("slot1", -1)));
    EXPECT_FALSE(Shown(menu->FindChild("slot2", -1)));
    EXPECT_EQ(TextOf(SlotPart(menu, 0, "item")), "T:appleseed");
    EXPECT_EQ(TextOf(SlotPart(menu, 0, "cost")), "seedcost(5)");
    EXPECT_FALSE(Shown(SlotPart(menu, 0, "unavailable")));
    EXPECT_EQ(TIconWindow::Cast(SlotPart(menu, 0, "icon"))->GetName(), TSharedString("appleseed"));
    EXPECT_EQ(TIconWindow::Cast(menu->FindChild("npcicon", -1))->GetKind(), kIconNpc);
    EXPECT_EQ(TextOf(menu->FindChild("meter_status", -1)), "seed_level1");
    // Slots count from 0, so 3 lies past the last of the three slots, and past the single seed as
    // well.
    ASSERT_TRUE(Lua("gValid = IsValidChoice( 0 ); gOutside = IsValidChoice( 3 )"));
    EXPECT_EQ(Global("gValid"), "true");
    EXPECT_EQ(Global("gOutside"), "false");

    // A seed reserved for another plot lowers what this menu sees, through the money listener.
    Inventory()->AddPendingMoney(-17);
    // 20 minus the pending 17 leaves 3, less than the seed's price of 5. Nothing refreshed the
    // menu in between.
    EXPECT_TRUE(Shown(SlotPart(menu, 0, "unavailable")));
    EXPECT_FALSE(menu->IsValidChoice(0));
    ASSERT_TRUE(Lua("DoChoice( 0 )")) << "no plot yet: ignored";

    // Ten points complete the first seed level with nothing left over, which is why the new menu's
    // meter stands at 0.
    Inventory()->AddSeedExperience(10);
    EXPECT_EQ(Inventory()->GetSeedLevel(), 1);
    // The first menu is still open. A second one is built because the seed list belongs to the
    // menu's creation, and its single slot is fewer than the two seeds.
    TSeedMenu* next = Open(1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetSeeds().size(), 2u) << "more seeds the next time";
    EXPECT_FALSE(Shown(next->FindChild("slot1", -1))) << "but only as many as there are slots";
    EXPECT_FLOAT_EQ(WindowCast<TMeterWindow>(next->FindChild("meter", -1))->GetValue(), 0.0f);
}

TEST_F(SeedMenuTest, WithoutASeedShopNothingIsOffered)
{
    StartWorld();
    TSeedMenu* menu = Open(2);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->GetSeeds().empty());
    EXPECT_FALSE(Shown(menu->FindChild("slot0", -1)));
    EXPECT_FALSE(menu->IsValidChoice(0));
    // Deleted by hand here, so the loop in TearDown finds nothing more to remove.
    Root()->RemoveChild(menu);
    delete menu;
    // The Lua functions outlive the menu. They must notice that it is gone, because a call through
    // to the deleted window would use freed memory.
    EXPECT_TRUE(Lua("DoChoice( 0 ); gAfter = IsValidChoice( 0 )"));
    EXPECT_EQ(Global("gAfter"), "nil") << "the destroyed menu's globals answer nothing";
}
