// The whole game on its bundled content: the start up to the first frame, and a frame of the village with
// the pet, three wild animals, the villagers (its four, or fifty), the garden and the HUD at 800 x 600, on
// one raster thread or as many as the device takes.
#include "animals/zoo.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "common/usersettings.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/farmtile.h"
#include "economy/garden.h"
#include "economy/gardenkeys.h"
#include "economy/gardenplant.h"
#include "game/characters/samplelook.h"
#include "headlessgame.h"
#include "platform/platformdata.h"
#include "platform/window/framework.h"
#include "shell/world.h"
#include "support/testfolders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

using namespace TS50;

namespace
{
namespace fs = std::filesystem;

// The bundled assets as the product ships them, below the bench's program folder.
void CopyBundledContent(const fs::path& root)
{
    fs::create_directories(root / "assets");
    for (const auto& entry : fs::directory_iterator(fs::path(TS50::testsupport::SourceDir()) / "assets"))
        fs::copy(entry.path(), root / "assets" / entry.path().filename(), fs::copy_options::recursive);
    for (const char* folder : {"user", "common"})
        fs::create_directories(root / folder);
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// From the engine's start-up (the settings, the platform, the renderer and the game's own start-up) to the
// end of the first frame the bundled main loop draws: the start-up screen of a new install.
void BM_StartToFirstFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        THeadlessGame game("vtstartbench");
        CopyBundledContent(game.Root());
        const auto start = std::chrono::steady_clock::now();
        game.Start(true);
        TFramework* framework = game.GetPlatform()->GetFramework();
        const bool stepped = framework->StepFrame();
        const auto end = std::chrono::steady_clock::now();
        if (!stepped || game.GetPlatform()->GetFrameCount() < 1)
        {
            state.SkipWithError("no frame was drawn");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The bundled main loop with "play" chosen at once instead of the main menu: the start-up screen (which
// loads the game's tables), the loading screen, then the game.
const char kPlayScript[] = R"(
ReadFile( "scripts/menu.lua" )
return function()
	Load( "scripts/preload.lua", "gSampleAssets" )
	RunStartup()
	RunLevel()
end
)";

// The bundled game with a new player in the sample look, in the meadow with the first pet, its four
// villagers and carrots on the field, the tutorial's first tip up; the meadow takes three wild animals at a
// time instead of two, each tried every second, and its animals are on from the start. The view stands
// between the villagers' homes, the field and the spawn points.
class TVillageBench
{
public:
    // villagers: the village's own four, or more of their kind at homes about the view. rasterThreads 0
    // leaves the device's threads to it, as shipped.
    explicit TVillageBench(int villagers = 4, unsigned rasterThreads = 1) : m_game("vtvillagebench")
    {
        const fs::path root = m_game.Root();
        CopyBundledContent(root);
        std::ofstream(root / "assets/scripts/mainloop.lua") << kPlayScript;
        const fs::path setup = root / "assets/levels/grass/setup.xml";
        const std::string text = std::regex_replace(
            ReadText(setup), std::regex("<maxspawns>2</maxspawns><spawntime>20</spawntime>"),
            "<maxspawns>3</maxspawns><spawntime>1</spawntime>");
        std::ofstream(setup) << text;
        if (villagers > 4)
        {
            const fs::path layout = root / "assets/levels/grass/layout.xml";
            std::string more;
            const char* kinds[] = {"molly", "silas", "fern", "bram"};
            for (int i = 4; i < villagers; ++i)
                more += "<npc><id>" + std::string(kinds[i % 4]) + "</id><x>" +
                        std::to_string(700 + (i % 10) * 65) + "</x><y>" +
                        std::to_string(330 + (i / 10) * 90) + "</y></npc>";
            const std::string withMore =
                std::regex_replace(ReadText(layout), std::regex("</npcs>"), more + "</npcs>");
            std::ofstream(layout) << withMore;
        }
        // The game writes its log as the product does.
        SetLogFolder((root / "user").string().c_str());
        m_game.Start(true, rasterThreads);
        TUserSettings::Get()->CreateNewUser("Bench");
        characterstest::SaveSampleAvatar(0);
        PlantTheField();
        m_framework = m_game.GetPlatform()->GetFramework();
        m_windows = static_cast<THeadlessWindowSystem*>(m_game.GetPlatform()->GetWindowSystem());
        for (int frame = 0; frame < 1200 && !IsInVillage(); ++frame)
            Frame();
        if (!IsInVillage())
            return;
        TWorld* world = TWorld::Get();
        world->GetZoo()->Enable();
        for (int frame = 0; frame < 600 && world->GetZoo()->GetActiveSpawns().size() < 3; ++frame)
            Frame();
        world->GetPlayer()->SetPosition(TVec2(1000.0f, 540.0f));
        world->CenterViewOn(TVec2(1000.0f, 540.0f));
        for (int frame = 0; frame < 30; ++frame)
            Frame();
    }
    ~TVillageBench()
    {
        TWorld::Destroy();
        SetLogFolder(static_cast<const char*>(nullptr));
    }

    // The game's dialog is up over the loaded world.
    bool IsInVillage() const
    {
        TWorld* world = TWorld::Get();
        TWindowManager* windows = m_game.GetPlatform()->GetWindowManager();
        TModalWindow* top = windows ? windows->GetTopModal() : nullptr;
        return world && world->GetPlayer() && world->GetZoo() && top && top->GetName() == "thegame" &&
               top->FindChild("game_win", -1);
    }
    // One frame of the game, its clock a sixtieth of a second on, as at 60 frames a second.
    void Frame()
    {
        m_windows->AdvanceTime(kFrameMicroseconds);
        m_framework->StepFrame();
    }
    // From now on the game runs as in a window on a 60 Hz display: every present waits for the next
    // refresh, and the wait is what moves the game's clock on.
    void FollowARefresh() { m_windows->SetRefreshRate(60); }
    // One frame as the main loop runs it, with no time of its own.
    void PacedFrame() { m_framework->StepFrame(); }
    uint64_t NowMicroseconds() const { return m_windows->NowMicroseconds(); }

private:
    // Carrots on the field's two open plots, as the game saves them: one growing, one ready to pick.
    static void PlantTheField()
    {
        for (int plot = 0; plot < 2; ++plot)
        {
            gardenkeys::WriteInt(FormatString(economykeys::kPlot, "grass", plot), 1);
            gardenkeys::WriteString(FormatString(economykeys::kPlantType, "grass", plot), "carrot");
            gardenkeys::WriteInt(FormatString(economykeys::kPlantState, "grass", plot),
                                 plot == 0 ? TGardenPlant::kGrowing : TGardenPlant::kReady);
            gardenkeys::WriteInt(FormatString(economykeys::kPlantGrow, "grass", plot),
                                 plot == 0 ? 200000 : 0);
            gardenkeys::WriteInt(FormatString(economykeys::kPlantGrowStart, "grass", plot), 300000);
            gardenkeys::WriteInt(FormatString(economykeys::kPlantWater, "grass", plot), 200000);
        }
    }

    static constexpr uint64_t kFrameMicroseconds = 16667;
    THeadlessGame m_game;
    TFramework* m_framework = nullptr;
    THeadlessWindowSystem* m_windows = nullptr;
};

// A timed frame on its own, so a profiler can collect these frames and leave the way to the village out
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*TimedVillageFrame*').
[[gnu::noinline]] void TimedVillageFrame(TVillageBench& bench)
{
    bench.Frame();
}

// One whole frame of the running game: its update (the world, the animals, the villagers, the garden, the
// tutorial) and its drawing and presenting, the software device rasterising on one thread.
// Range 0: the villagers; range 1: the raster threads (0: as many as the device takes for the processors
// it may use, as shipped; run it under taskset to confine it).
void BM_VillageFrame(benchmark::State& state)
{
    TVillageBench bench(int(state.range(0)), unsigned(state.range(1)));
    TWorld* world = TWorld::Get();
    if (!bench.IsInVillage())
    {
        state.SkipWithError("the game did not reach the village");
        return;
    }
    for (auto _ : state)
        TimedVillageFrame(bench);
    if (!bench.IsInVillage() || TWorld::Get() != world)
    {
        state.SkipWithError("the game left the village");
        return;
    }
    const TPlayer* player = world->GetPlayer();
    int villagersShown = 0;
    for (const auto& npc : world->GetNPCManager()->GetNPCs())
        villagersShown += npc->IsVisible() ? 1 : 0;
    state.counters["wild animals"] = double(world->GetZoo()->GetActiveSpawns().size());
    state.counters["villagers"] = double(world->GetNPCManager()->GetNPCs().size());
    state.counters["villagers shown"] = double(villagersShown);
    state.counters["pet"] = player && player->GetPet() ? 1.0 : 0.0;
    int plants = 0;
    for (const auto& farm : world->GetGarden()->GetFarms())
        plants += farm->GetPlant() ? 1 : 0;
    state.counters["plants"] = double(plants);
}
BENCHMARK(BM_VillageFrame)
    ->Args({4, 1})
    ->Args({4, 0})
    ->Args({4, 8})
    ->Args({50, 1})
    ->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A minute of the village as a window shows it: the presents follow a 60 Hz refresh, so the minute has
// at most 3,600 frames, and the figure is the processor time they cost, every raster thread included
// (the device uses all processors, as the game does). The time reported is that processor time.
void BM_VillageMinuteInAWindow(benchmark::State& state)
{
    TVillageBench bench(4, 0);
    if (!bench.IsInVillage())
    {
        state.SkipWithError("the game did not reach the village");
        return;
    }
    bench.FollowARefresh();
    for (auto _ : state)
    {
        const uint64_t start = bench.NowMicroseconds();
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        int frames = 0;
        while (bench.NowMicroseconds() - start < 60000000u)
        {
            bench.PacedFrame();
            ++frames;
        }
        const double cpu = ProcessCpuSeconds() - cpuStart;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.SetIterationTime(cpu);
        state.counters["frames"] = double(frames);
        state.counters["cpu s per minute"] = cpu;
        state.counters["cores while paced"] = cpu / 60.0;
        state.counters["wall s unpaced"] = wall;
    }
}
BENCHMARK(BM_VillageMinuteInAWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
