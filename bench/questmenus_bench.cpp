// The game's menus on a headless world: a craft-menu rebuild of 60 recipes, a quest-ticker refresh after a
// bag change with 5 quests of 4 deliveries, and one tick of a reward window showing 4 deliveries and 4
// rewards.
#include "headlessgame.h"

#include "common/usersettings.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/craftmenu.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "quests/questticker.h"
#include "quests/rewardscene.h"
#include "quests/rewardwindow.h"
#include "shell/world.h"
#include "support/workbook.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace TS50;

namespace
{
// The callbacks named in the list become empty functions, so a call to one succeeds and adds next
// to no script time. MakeCraftSlots stacks n radio buttons 40 pixels apart, named from slot0; with
// 60 recipes the last is slot59 at y = 2360. Each one carries the icon, checkmark and label of its
// row.
const char* kMainLoop = R"(
function CheckForMedal() end
for _, name in ipairs{ 'OnQuestAdded', 'OnQuestItemsObtained', 'OnQuestTickerItemDecrement', 'OnDeliveryPopup',
	'OnRewardPopup', 'OnRewardSceneStart', 'OnRewardSceneAnimDone', 'OnRewardSceneClose' } do
	_G[name] = function() end
end
function MakeCraftSlots( n )
	for i = 0, n - 1 do
		Button{ name = 'slot' .. i, type = kRadio, x = 0, y = i * 40, w = 150, h = 40,
			IconWindow{ name = 'recipesloticon', x = 0, y = 0, w = 32, h = 32 },
			Window{ name = 'checkmark', x = 130, y = 0, w = 10, h = 10 },
			Text{ name = 'recipelabel', x = 40, y = 0, w = 100, h = 20, label = '#' } }()
	end
end
)";

// Two panels of four icons each, matching the four deliveries of a quest. The child names are the
// same in both panels, so a child has to be looked up within its own panel. Icons sit at x = 0,
// 60, 120 and 180.
std::string TickerLua()
{
    std::string panels;
    for (int p = 0; p < 2; ++p)
    {
        panels += "Window{ name = 'qtpanel" + std::to_string(p) + "', x = 0, y = 0, w = 300, h = 60,";
        for (int i = 0; i < 4; ++i)
            panels += " Window{ name = 'qticon" + std::to_string(i) + "', x = " + std::to_string(i * 60) +
                      ", y = 0, w = 40, h = 40, IconWindow{ name = 'qtitem', x = 0, y = 0, w = 32, h = 32 },"
                      " Text{ name = 'qtamount', x = 0, y = 30, w = 40, h = 10, label = '#' },"
                      " Window{ name = 'qticonbutton', x = 0, y = 0, w = 8, h = 8 },"
                      " Window{ name = 'qtcheckmark', x = 0, y = 0, w = 8, h = 8 } },";
        panels += " Text{ name = 'quest_ticker_who_wants', x = 0, y = 40, w = 300, h = 20, label = '#' },"
                  " Text{ name = 'quest_ticker_return', x = 0, y = 40, w = 300, h = 20, label = '#' } },";
    }
    return "QuestTicker{ name = 'questticker', x = 0, y = 0, w = 300, h = 60, " + panels + " }()";
}

// The slot scroller starts without children, as the slots are made later by MakeCraftSlots. One
// ingredient row, ing0, is enough because each recipe in this world has a single ingredient.
std::string CraftLua()
{
    return "CraftMenu{ name = 'craftmenu', x = 0, y = 0, w = 600, h = 400,"
           " Window{ name = 'slotpane', x = 0, y = 0, w = 150, h = 300,"
           " Window{ name = 'slotscroller', x = 0, y = 0, w = 150, h = 10 } },"
           " Window{ name = 'slotscrollwindow', x = 150, y = 0, w = 10, h = 300,"
           " Slider{ name = 'slotscrollbar', x = 0, y = 0, w = 10, h = 300 } },"
           " Window{ name = 'mainslot', x = 200, y = 0, w = 100, h = 100 },"
           " IconWindow{ name = 'recipeicon', x = 200, y = 0, w = 64, h = 64 },"
           " Window{ name = 'craftamountwin', x = 200, y = 300, w = 50, h = 20,"
           " Text{ name = 'craftamount', x = 0, y = 0, w = 50, h = 20, label = '#' } },"
           " Window{ name = 'ing0', x = 200, y = 120, w = 200, h = 40,"
           " IconWindow{ name = 'ingicon', x = 0, y = 0, w = 32, h = 32 },"
           " Text{ name = 'count', x = 40, y = 0, w = 60, h = 20, label = '#' },"
           " Text{ name = 'countdone', x = 40, y = 0, w = 60, h = 20, label = '#' } } }()";
}

// The RewardWindow lies inside a plain window with a similar name, rewardwindow around
// reward_window. The entries are delivery0 to delivery3 and reward0 to reward3, at y = 0, 40, 80
// and 120 for both kinds.
std::string RewardLua()
{
    std::string lua =
        "Window{ name = 'rewardwindow', x = 0, y = 0, w = 400, h = 400,"
        " RewardWindow{ name = 'reward_window', x = 0, y = 0, w = 400, h = 400, initialdelay = 0,"
        " Window{ name = 'delivery_holder', x = 0, y = 300, w = 10, h = 10 },"
        " Window{ name = 'reward_holder', x = 0, y = 300, w = 10, h = 10 },";
    for (const char* kind : {"delivery", "reward"})
        for (int i = 0; i < 4; ++i)
            lua += std::string(" Window{ name = '") + kind + std::to_string(i) +
                   "', x = 0, y = " + std::to_string(40 * i) +
                   ", w = 60, h = 40, IconWindow{ name = 'icon', x = 0, y = 0, w = 32, h = 32 },"
                   " Text{ name = 'descrip', x = 0, y = 0, w = 100, h = 20, label = '#' } },";
    // The first brace closes the RewardWindow and the second the window around it.
    return lua + " } }()";
}

// The world of an empty level with a bag of 32 slots, 60 items and a recipe of each, five quests of four
// deliveries each, and a host window under the root for the dialogs.
class TMenusBench
{
public:
    // The order matters: the files are written first, then the game starts, the user and the
    // economy follow, and only then is the world made, loaded and entered. The host window comes
    // last, under the root window of the started game.
    TMenusBench() : m_game("vtquestmenusbench")
    {
        const std::filesystem::path root = m_game.Root();
        for (const char* folder : {"assets/scripts", "assets/config", "assets/quests", "user", "common"})
            std::filesystem::create_directories(root / folder);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << kMainLoop;
        std::ofstream(root / "assets/scripts/reward.lua") << RewardLua();
        // The first row of each sheet holds the column names. Recipe row 7 reads dish7, Food,
        // item7, 1, so a dish needs one piece of the item with its own number.
        testsupport::TSheetRows items = {{"Lvl", "Comm"}};
        testsupport::TSheetRows recipes = {{"Name", "Type", "type", "count"}};
        for (int i = 0; i < 60; ++i)
        {
            items.push_back({"1", "item" + std::to_string(i)});
            recipes.push_back({"dish" + std::to_string(i), "Food", "item" + std::to_string(i), "1"});
        }
        std::ofstream(root / "assets/config/economy.xml")
            << testsupport::WorkbookXml({{"items", items}, {"recipes", recipes}});
        std::ofstream(root / "assets/config/inventory.xml")
            << testsupport::WorkbookXml({{"bags", {{"level", "slots", "stack"}, {"1", "32", "50"}}}});
        testsupport::TSheetRows quests = {{"note", "name", "medal"}};
        for (int q = 0; q < 5; ++q)
        {
            const std::string name = "q" + std::to_string(q);
            quests.push_back({"", name});
            // Each quest is a Lua function run as a coroutine: it yields once, adds its
            // deliveries, waits for them and yields again. The newline after each call keeps the
            // generated statements apart.
            std::string body = "return function()\ncoroutine.yield()\n";
            // Quest 3, delivery 2 asks for item14. The 20 deliveries use item0 to item19 once
            // each, so a change of one item in the bag touches one quest.
            for (int d = 0; d < 4; ++d)
                body += "_AddDelivery('molly', 'item" + std::to_string(q * 4 + d) + "', 10, true)\n";
            std::ofstream(root / ("assets/quests/" + name + ".lua"))
                << body + "_WaitForDelivery('molly')\ncoroutine.yield()\nend";
        }
        std::ofstream(root / "assets/quests/quests.xml") << testsupport::WorkbookXml({{"quests", quests}});
        m_game.Start(true);
        TUserSettings::Get()->CreateNewUser("Bench");
        int units = 0;
        GetEconomy()->Load(units);
        TWorld::Create("bench", "");
        TWorld::Get()->GetWeight();
        // Load is called until it reports that it has finished. The cap of 10,000 calls keeps a
        // load that makes no progress from hanging the benchmark.
        for (int calls = 0; calls < 10000 && !TWorld::Get()->Load(units); ++calls)
        {
        }
        TWorld::Get()->EnterLevel();
        m_host = new TWindow();
        m_host->SetName("game_win");
        GetWindowManager()->GetRootWindow()->AddChild(m_host, false);
    }
    // The body runs before the members are destroyed, so the world goes while the headless game
    // still exists.
    ~TMenusBench() { TWorld::Destroy(); }
    // Returns the host, not the window the script made, so callers find theirs by name. Windows
    // from earlier calls stay in the host.
    TWindow* Build(const std::string& lua)
    {
        GetWindowManager()->DoLuaStringInWindow(m_host, TSharedString(lua.c_str()));
        return m_host;
    }
    TInventory* Bag() { return TWorld::Get()->GetInventory(); }

private:
    THeadlessGame m_game;
    TWindow* m_host = nullptr;
};
} // namespace

// Listing 60 learned recipes: the script makes the slots, the menu sorts, fills and selects.
void BM_CraftMenuRebuild60Recipes(benchmark::State& state)
{
    TMenusBench bench;
    // All 60 recipes are learned, but the items repeat after 30: item0 to item29 arrive twice, one
    // piece at a time, and the rest not at all. The menu therefore lists 30 dishes with their
    // ingredient in the bag and 30 without, and the 30 kinds fit the 32 slots.
    for (int i = 0; i < 60; ++i)
    {
        bench.Bag()->LearnRecipe(TSharedString::Printf("dish%d", i), false);
        bench.Bag()->AddItem(TItemAmount(TSharedString::Printf("item%d", i % 30), -1), 1, TVec2(-1.0f, 0.0f));
    }
    // The search or the cast may give null, for instance if the script failed, and the benchmark
    // then stops before the menu is used.
    TCraftMenu* menu = WindowCast<TCraftMenu>(bench.Build(CraftLua())->FindChild("craftmenu", -1));
    if (!menu)
    {
        state.SkipWithError("no craft menu");
        return;
    }
    for (auto _ : state)
        menu->RebuildRecipeList(0);
    // Reports how many recipes were really listed; a number other than 60 means the time is for
    // different work.
    state.counters["recipes"] = static_cast<double>(menu->GetRecipeNames().size());
}
BENCHMARK(BM_CraftMenuRebuild60Recipes)->Unit(benchmark::kMillisecond);

// The ticker's answer to a bag change: both panels refilled, the decrement check and the obtained check.
void BM_TickerInventoryUpdate5Quests(benchmark::State& state)
{
    TMenusBench bench;
    // The ticker window is built before the world is attached, and the world is asked for its
    // ticker only after that.
    bench.Build(TickerLua());
    TWorld::Get()->AttachToGame();
    TQuestTicker* ticker = TWorld::Get()->GetQuestTicker();
    // Fewer than five quests would make the refresh look faster than it is, so the benchmark is
    // skipped instead.
    if (!ticker || ticker->GetQuests().size() != 5)
    {
        state.SkipWithError("no ticker with five quests");
        return;
    }
    // Three of the ten pieces of item0 that q0 wants: the delivery is begun but not complete. The
    // bag stays as it is during the loop, so each refresh works on the same amounts.
    bench.Bag()->AddItem(TItemAmount("item0", -1), 3, TVec2(-1.0f, 0.0f));
    for (auto _ : state)
        ticker->OnInventoryUpdate();
    state.counters["quests"] = static_cast<double>(ticker->GetQuests().size());
}
BENCHMARK(BM_TickerInventoryUpdate5Quests)->Unit(benchmark::kMicrosecond);

// One tick of a reward window whose 4 deliveries and 4 rewards are all shown.
void BM_RewardWindowTick(benchmark::State& state)
{
    TMenusBench bench;
    std::vector<TRewardEntry> rewards(4);
    std::vector<TQuestDelivery> deliveries(4);
    // Rewards are money, 5 to 8 in amount. Deliveries are two pieces each of item0 to item3, for
    // the same npc that the scene is given below.
    for (int i = 0; i < 4; ++i)
    {
        rewards[size_t(i)].kind = TRewardEntry::kMoney;
        rewards[size_t(i)].amount = 5 + i;
        deliveries[size_t(i)].npc = "molly";
        deliveries[size_t(i)].item = TSharedString::Printf("item%d", i);
        deliveries[size_t(i)].amount = 2;
    }
    TRewardScene* scene = TWorld::Get()->GetRewardScene();
    // The scene is asked for its window only after the rewards are added. A null window skips the
    // benchmark.
    scene->AddRewards("molly", true, -1, rewards, deliveries);
    TRewardWindow* window = scene->GetRewardWindow();
    if (!window)
    {
        state.SkipWithError("no reward window");
        return;
    }
    // One long step outside the timing carries the window past its opening phase, so the loop
    // measures ticks with the entries already shown.
    window->Update(10000);
    for (auto _ : state)
        window->Update(16);
}
BENCHMARK(BM_RewardWindowTick)->Unit(benchmark::kMicrosecond);
