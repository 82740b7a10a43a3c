// The shop windows on a headless world: a shop-menu refresh of 40 offers (what every money change costs), an
// inventory rebuild of 32 bag slots, and drawing 40 item icons on the software device.
#include "headlessgame.h"

#include "common/usersettings.h"
#include "core/render/renderer.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/economy.h"
#include "economy/iconwindow.h"
#include "economy/inventory.h"
#include "economy/inventorywindow.h"
#include "economy/shop.h"
#include "economy/shopmenu.h"
#include "platform/graphics/headlesspresenter.h"
#include "shell/world.h"
#include "support/workbook.h"
#include "world/town.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// Defines the global functions that make the slots. Shop slots are stacked 48 apart, so 40 of them
// reach down 1920 units. Inventory slots go four to a row, 52 apart: slot 5 sits at x = 52, y =
// 52, and 32 slots fill 8 rows, or 416 units. The empty CheckForMedal gives callers a function to
// find.
const char* kMainLoop = R"(
function CheckForMedal() end
local function T( name ) return Text{ name = name, x = 0, y = 0, w = 100, h = 20, label = '#' } end
function MakeShopSlots( n )
	for i = 0, n - 1 do
		Window{ name = 'shopslot' .. i, x = 0, y = i * 48, w = 230, h = 48,
			T( 'shopitemlabel' ), T( 'shopitemcost' ), T( 'count' ), T( 'buybackcount' ),
			IconWindow{ name = 'shopsloticon', x = 4, y = 4, w = 40, h = 40 },
			Window{ name = 'unavailable', x = 0, y = 0, w = 10, h = 10 },
			Window{ name = 'buyback', x = 0, y = 0, w = 10, h = 10 } }()
	end
end
function MakeInvSlots( n )
	for i = 0, n - 1 do
		InventorySlot{ name = 'slot' .. i, x = ( i % 4 ) * 52, y = math.floor( i / 4 ) * 52, w = 48, h = 48,
			T( 'count' ), Window{ name = 'remove', x = 32, y = 0, w = 16, h = 16 } }()
	end
end
)";

// The window name is looked up by the refresh benchmark and again by the destructor of
// TShopsBench, so a new name has to be changed in all three places.
const char* kShopMenu = "ShopMenu{ name = 'shopmenu_window', x = 0, y = 0, w = 300, h = 360,"
                        " Window{ name = 'shopslotpane', x = 0, y = 0, w = 236, h = 220,"
                        " Window{ name = 'shopslotscroller', x = 0, y = 0, w = 232, h = 10 } },"
                        " Window{ name = 'shopslotscrollwindow', x = 264, y = 0, w = 18, h = 220,"
                        " Slider{ name = 'shopslotscrollbar', x = 0, y = 0, w = 18, h = 220 } } }()";

// The scroller is 208 wide, exactly the four columns of 52 that MakeInvSlots lays out. The pane is
// 208 high, so half of the 8 rows fit in it.
const char* kInventory = "InventoryWindow{ name = 'inventorywindow', x = 0, y = 0, w = 260, h = 216,"
                         " Window{ name = 'slotpane', x = 0, y = 0, w = 210, h = 208,"
                         " Window{ name = 'slotscroller', x = 0, y = 0, w = 208, h = 10 } },"
                         " Window{ name = 'slotscrollwindow', x = 222, y = 0, w = 18, h = 208,"
                         " Slider{ name = 'slotscrollbar', x = 0, y = 0, w = 18, h = 208 } } }()";

// The world of an empty level "bench" with 40 items, each with a picture, a bag of 32 slots and a general
// store offering all 40.
class TShopsBench
{
public:
    // Writes all the data files first, then starts the game, creates a user, loads the economy and
    // at last loads and enters the level. Keep that order: a file written after its reader has run
    // would not be seen.
    TShopsBench() : m_game("vtshopsbench")
    {
        const std::filesystem::path root = m_game.Root();
        for (const char* folder :
             {"assets/scripts", "assets/config", "assets/levels/bench", "user", "common"})
            std::filesystem::create_directories(root / folder);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << kMainLoop;
        // The first row holds the column titles; the loop below adds one row an item, with 3 + i
        // in the last column, so item0 gets 3 and item39 gets 42.
        testsupport::TSheetRows items = {{"Lvl", "Comm", "Gold R"}};
        testsupport::TSheetRows general = {{"texture", "general"}, {"items"}};
        // One plain 48 x 48 picture serves all the items, but it is written to a separate file for
        // each, so the items don't share a path.
        std::vector<uint32_t> pixels(48 * 48, 0xFF40A060u);
        for (int i = 0; i < 40; ++i)
        {
            const std::string name = "item" + std::to_string(i);
            items.push_back({"1", name, std::to_string(3 + i)});
            general.push_back({"", name, "1", "item"});
            std::filesystem::create_directories(root / "assets/items" / name);
            GfxWritePng((root / "assets/items" / name / "inventory.png").string(), pixels.data(), 48, 48, 48,
                        true);
        }
        std::ofstream(root / "assets/config/economy.xml") << testsupport::WorkbookXml({{"items", items}});
        // Gives a level 1 bag 32 slots with a stack of 50, which the inventory benchmark fills
        // with 32 different items.
        std::ofstream(root / "assets/config/inventory.xml")
            << testsupport::WorkbookXml({{"bags", {{"level", "slots", "stack"}, {"1", "32", "50"}}}});
        std::ofstream(root / "assets/levels/bench/shops.xml")
            << testsupport::WorkbookXml({{"general", general}});
        m_game.Start(true);
        TUserSettings::Get()->CreateNewUser("Bench");
        int units = 0;
        GetEconomy()->Load(units);
        TWorld::Create("bench", "");
        TWorld::Get()->GetWeight();
        // Load is called again and again until it returns true; the limit of 10000 calls keeps a
        // load that never completes from hanging the benchmark.
        for (int calls = 0; calls < 10000 && !TWorld::Get()->Load(units); ++calls)
        {
        }
        TWorld::Get()->EnterLevel();
        // The common parent for the windows under test. It is attached to the root window, and
        // this class deletes its children but never the host itself.
        m_host = new TWindow();
        GetWindowManager()->GetRootWindow()->AddChild(m_host, false);
    }
    // Takes things down in reverse order of dependence: the menu lets go of the money display, the
    // windows go, then the shop that the menu was given, and last the world whose town supplied
    // the shop type. Left to member destruction, the shop would go after the world. Benchmarks
    // without a shop menu skip the first step.
    ~TShopsBench()
    {
        if (TShopMenu* menu = TShopMenu::Cast(m_host->FindChild("shopmenu_window", -1)))
            menu->DetachMoneyDisplay();
        m_host->DeleteChildren();
        m_shop.reset();
        TWorld::Destroy();
    }
    // Returns the host and not the window that the script made, so callers find theirs by name
    // with FindChild.
    TWindow* Build(const char* lua)
    {
        GetWindowManager()->DoLuaStringInWindow(m_host, lua);
        return m_host;
    }
    // Makes the shop on the first call and returns the same one afterwards. If the town has no
    // "general" type the result is null, which the refresh benchmark checks before it starts.
    TShop* Shop()
    {
        const TShopType* type = TWorld::Get()->GetTown()->GetShops()->FindShop("general");
        if (!m_shop && type)
            m_shop = std::make_unique<TShop>(0, nullptr, TVec2(100.0f, 100.0f), *type);
        return m_shop.get();
    }
    TInventory* Bag() { return TWorld::Get()->GetInventory(); }
    TWindow* Host() { return m_host; }

private:
    THeadlessGame m_game;
    TWindow* m_host = nullptr;
    std::unique_ptr<TShop> m_shop;
};
} // namespace

// A money change: the stock priced again, the script makes 40 slots and each is filled with its icon.
void BM_ShopMenuRefresh40Entries(benchmark::State& state)
{
    TShopsBench bench;
    TShopMenu* menu = TShopMenu::Cast(bench.Build(kShopMenu)->FindChild("shopmenu_window", -1));
    if (!menu || !bench.Shop())
    {
        state.SkipWithError("no shop menu");
        return;
    }
    // The shop and the money are set once, before timing. The loop then calls the handler
    // directly, so the refresh is measured without an actual change of the amount.
    menu->SetShop(bench.Shop());
    bench.Bag()->SetMoney(100);
    for (auto _ : state)
        menu->OnMoneyUpdate();
    // Reported so that a run whose stock came out short can be told from a fast one; the store's
    // sheet lists 40 offers.
    state.counters["entries"] = static_cast<double>(menu->GetStock().size());
}
BENCHMARK(BM_ShopMenuRefresh40Entries)->Unit(benchmark::kMillisecond);

// A bag change: 32 slots made by the script and filled from 32 stacks.
void BM_InventoryRebuild32Slots(benchmark::State& state)
{
    // The bag is filled before the window is built. The 32 names differ and each comes in an
    // amount of 2, well below the stack of 50, so they take one slot each.
    TShopsBench bench;
    for (int i = 0; i < 32; ++i)
        bench.Bag()->AddItem(TItemAmount(TSharedString::Printf("item%d", i), -1), 2, TVec2(-1.0f, 0.0f));
    TInventoryWindow* window =
        TInventoryWindow::Cast(bench.Build(kInventory)->FindChild("inventorywindow", -1));
    if (!window)
    {
        state.SkipWithError("no inventory window");
        return;
    }
    for (auto _ : state)
        window->OnInventoryUpdate();
    // Shows how many slots the window ended up with, to be checked against the 32 that the bag's
    // sheet grants.
    state.counters["slots"] = static_cast<double>(window->GetSlotCount());
}
BENCHMARK(BM_InventoryRebuild32Slots)->Unit(benchmark::kMillisecond);

// One frame of 40 item icons of 48 pixels.
void BM_Draw40Icons(benchmark::State& state)
{
    TShopsBench bench;
    std::vector<TIconWindow*> icons;
    for (int i = 0; i < 40; ++i)
    {
        auto* icon = new TIconWindow();
        // Eight icons to a row, 50 apart, which leaves a gap of 2 between icons of 48. Icon 39
        // lands at x = 350, y = 200.
        icon->SetPosition((i % 8) * 50, (i / 8) * 50);
        icon->SetSize(48, 48);
        // As children of the host the icons are deleted by DeleteChildren in the destructor; the
        // vector holds plain pointers and owns nothing.
        bench.Host()->AddChild(icon, false);
        icon->SetItem(TItemAmount(TSharedString::Printf("item%d", i), -1));
        icons.push_back(icon);
    }
    TRenderer* renderer = GetFrontRenderer();
    for (auto _ : state)
    {
        // Without a frame there is nothing to draw into, so the run is marked as skipped and the
        // loop left before any icon is drawn.
        if (!renderer->BeginDraw())
        {
            state.SkipWithError("no frame");
            break;
        }
        // Calls the icons directly instead of drawing the window tree, so the host and the root
        // window add nothing to the time.
        for (TIconWindow* icon : icons)
            icon->Draw();
        renderer->EndDraw();
    }
    state.counters["icons"] = static_cast<double>(icons.size());
}
BENCHMARK(BM_Draw40Icons)->Unit(benchmark::kMicrosecond);
