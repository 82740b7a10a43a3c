// Benchmarks of what stands on the ground: one tick of the town, the forest and the lumps with 50 trees of
// 10 fruit and 30 lumps, and a thirty-day catch-up of the trees and lumps.
#include "common/gamesettings.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/gamestate/gamestate.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "core/window/windowmanager.h"
#include "economy/economy.h"
#include "headlessgame.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/window/headlesswindowsystem.h"
#include "shell/gamecallbacks.h"
#include "shell/world.h"
#include "support/testfolders.h"
#include "world/forest.h"
#include "world/lumpmanager.h"
#include "world/town.h"
#include "world/tree.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace TS50;

namespace
{
// The game's shell on the headless window layer in a program folder of its own, with the sample content's
// pictures and item table and a level of 50 apple trees and 30 lump places, fruit and lumps switched on.
class TGroundObjectsBench
{
public:
    TGroundObjectsBench() : m_game("vtgroundobjectsbench")
    {
        const std::filesystem::path root = m_game.Root();
        for (const char* folder : {"assets/scripts", "user", "common"})
            std::filesystem::create_directories(root / folder);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        const std::filesystem::path source = std::filesystem::path(TS50::testsupport::SourceDir()) / "assets";
        for (const char* folder : {"terrain", "trees", "items", "config"})
            std::filesystem::copy(source / folder, root / "assets" / folder,
                                  std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(root / "assets/levels/bench");
        std::filesystem::copy(source / "levels/grass/tiles.xml", root / "assets/levels/bench/tiles.xml");
        std::filesystem::copy(source / "levels/grass/lumps.xml", root / "assets/levels/bench/lumps.xml");
        std::ofstream(root / "assets/levels/bench/setup.xml")
            << "<level><name>bench</name><lumps><maxlumps>30</maxlumps><starton>30</starton></lumps></level>";
        std::string layout = "<layout><terrain><trees>";
        for (int i = 0; i < 50; ++i)
            layout += "<tree><type>appletree</type><x>" + std::to_string(200 + (i % 10) * 300) + "</x><y>" +
                      std::to_string(300 + (i / 10) * 300) + "</y></tree>";
        layout += "</trees></terrain><lumps>";
        for (int i = 0; i < 30; ++i)
            layout += "<lump><minlevel>1</minlevel><maxlevel>2</maxlevel><x>" +
                      std::to_string(350 + (i % 10) * 300) + "</x><y>" +
                      std::to_string(420 + (i / 10) * 300) + "</y></lump>";
        std::ofstream(root / "assets/levels/bench/layout.xml") << layout + "</lumps></layout>";
        m_game.Start(true);
        int loaded = 0;
        GetEconomy()->Load(loaded);
        TUserSettings::Get()->SetIntPreference("forest_enabled", 1, false);
        TUserSettings::Get()->SetIntPreference("lumps_enabled", 1, false);
        TWorld::Create("bench", "");
        TWorld::Get()->GetWeight();
        int units = 0;
        for (int calls = 0; calls < 10000 && !TWorld::Get()->Load(units); ++calls)
        {
        }
    }
    // Every tree's crown filled with 10 fruit that never rot during the run.
    void FillTrees()
    {
        for (const auto& tree : TWorld::Get()->GetForest()->GetTrees())
            for (int i = 0; i < 10; ++i)
                tree->SpawnFruit(1000.0f);
    }
    ~TGroundObjectsBench() { TWorld::Destroy(); }

private:
    THeadlessGame m_game;
};

// One tick of the town, the forest and the lumps: 50 trees of 10 fruit and 30 lumps.
void BM_GroundObjectsTick(benchmark::State& state)
{
    TGroundObjectsBench bench;
    bench.FillTrees();
    TWorld* world = TWorld::Get();
    for (auto _ : state)
    {
        world->GetTown()->Update(16);
        world->GetForest()->Update(16);
        world->GetLumpManager()->Update(16);
    }
    state.counters["fruit"] = 500;
    state.counters["lumps"] = static_cast<double>(world->GetLumpManager()->GetActive().size());
}
BENCHMARK(BM_GroundObjectsTick)->Unit(benchmark::kMicrosecond);

// Thirty days away caught up by the forest and the lumps, from full crowns each time.
void BM_GroundObjectsThirtyDaysAway(benchmark::State& state)
{
    TGroundObjectsBench bench;
    TWorld* world = TWorld::Get();
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.FillTrees();
        state.ResumeTiming();
        world->GetForest()->ApplyOfflineTime(30u * 24u * 3600u * 1000u);
        world->GetLumpManager()->ApplyOfflineTime(30u * 24u * 3600u * 1000u);
    }
}
BENCHMARK(BM_GroundObjectsThirtyDaysAway)->Unit(benchmark::kMillisecond);
} // namespace
