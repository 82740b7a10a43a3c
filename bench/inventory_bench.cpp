// The inventory on a full 32-slot bag: adding, the room test and a dry run; saving the whole bag into the
// preferences store; reading the saved state with 200 pieces of clothing.
#include "common/gamesettings.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/gamestate/gamestate.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "core/window/windowmanager.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "headlessgame.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/window/headlesswindowsystem.h"
#include "shell/gamecallbacks.h"
#include "support/workbook.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace TS50;

namespace
{
// The game's shell on the headless layers with a user, 40 items and a 32-slot bag of 10-piece stacks.
class TInventoryBench
{
public:
    // Writes the content to disk first, then starts the shell, creates the user, loads the economy
    // and the inventory, and at last fills the bag.
    TInventoryBench() : m_game("vtinventorybench")
    {
        const std::filesystem::path root = m_game.Root();
        for (const char* folder : {"assets/scripts", "assets/config", "user", "common"})
            std::filesystem::create_directories(root / folder);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        testsupport::TSheetRows items = {{"Lvl", "Comm"}};
        for (int i = 0; i < 40; ++i)
            items.push_back({"1", "item" + std::to_string(i)});
        // The one recipe, a cake from 3 pieces of item0, gives the dry run something to hand out
        // that is not in the bag.
        std::ofstream(root / "assets/config/economy.xml") << testsupport::WorkbookXml(
            {{"items", items},
             {"recipes", {{"Name", "Type", "type", "count"}, {"cake", "Food", "item0", "3"}}}});
        // The one bag level has 32 slots with stacks of 10, so the bag is full at 320 pieces. The
        // fill loop below relies on both numbers.
        std::ofstream(root / "assets/config/inventory.xml")
            << testsupport::WorkbookXml({{"bags", {{"level", "slots", "stack"}, {"1", "32", "10"}}}});
        m_game.Start(false);
        TUserSettings::Get()->CreateNewUser("Bench");
        int units = 0;
        GetEconomy()->Load(units);
        m_inventory = std::make_unique<TInventory>(false);
        m_inventory->Load(units);
        // Full: 32 slots of 10, each of its own item.
        for (int i = 0; i < 32; ++i)
            m_inventory->AddItem(TItemAmount(TSharedString::Printf("item%d", i), -1), 10, TVec2(-1.0f, 0.0f));
    }
    ~TInventoryBench() { m_inventory.reset(); }
    TInventory& Inventory() { return *m_inventory; }

private:
    // Declared before m_inventory because members are destroyed in reverse order: the inventory
    // goes while the game is still up, as the reset in the destructor also ensures.
    THeadlessGame m_game;
    std::unique_ptr<TInventory> m_inventory;
};
} // namespace

void BM_AddToFullBag(benchmark::State& state)
{
    TInventoryBench bench;
    // The stack of item31 is at 10 of 10 and the other 31 slots hold other items, so one more
    // piece fits neither a stack nor a free slot.
    const TItemAmount last("item31", -1);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Inventory().AddItem(last, 1, TVec2(-1.0f, 0.0f)));
    // Read after the loop: 32 shows that the passes left the number of slots in use unchanged.
    state.counters["slots"] = static_cast<double>(bench.Inventory().GetItems().size());
}
BENCHMARK(BM_AddToFullBag);

void BM_RoomTestOnFullBag(benchmark::State& state)
{
    TInventoryBench bench;
    const TItemAmount last("item31", -1);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Inventory().HasRoomFor(last, 1));
}
BENCHMARK(BM_RoomTestOnFullBag);

void BM_DryRunOnFullBag(benchmark::State& state)
{
    TInventoryBench bench;
    // Giving up all 10 pieces of item0 would empty its slot, which is the room the cake needs in a
    // full bag. The counts 10 and 1 in the call match the two lists by position.
    const std::vector<TItemAmount> take = {TItemAmount("item0", -1)};
    const std::vector<TItemAmount> give = {TItemAmount("cake", -1)};
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Inventory().CheckItemList(take, {10}, give, {1}));
}
BENCHMARK(BM_DryRunOnFullBag);

void BM_SaveFullBag(benchmark::State& state)
{
    TInventoryBench bench;
    for (auto _ : state)
        bench.Inventory().SaveBag();
}
BENCHMARK(BM_SaveFullBag);

void BM_LoadWith200ClothingPieces(benchmark::State& state)
{
    TInventoryBench bench;
    TClothingPart piece("top_tshirt_blue");
    piece.model = "tshirt";
    piece.texture = "blue";
    // The same piece is added 200 times, dealt round the outfit slots by the remainder of i,
    // before the timed loop starts.
    for (int i = 0; i < 200; ++i)
        bench.Inventory().AddClothing(i % kOutfitSlots, piece);
    for (auto _ : state)
        bench.Inventory().LoadSaved();
    state.counters["pieces"] = 200;
}
BENCHMARK(BM_LoadWith200ClothingPieces)->Unit(benchmark::kMillisecond);
