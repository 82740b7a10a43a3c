// The avatar library's start-up scan of 600 art files: the one-call catalogue (stage 0), and the model
// preloads that follow in 50 ms slices of the loading screen.
#include "characters/avatarlibrary.h"
#include "core/files/fileindex.h"
#include "headlessgame.h"
#include "support/testfolders.h"
#include "world/model/modelcache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

using namespace TS50;

namespace
{
namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// The sample art (74 files) and 131 more caps of the sample's geometry in three colours each, with two
// spare pictures: 600 files under "3d".
class TAvatarScanBench
{
public:
    TAvatarScanBench() : m_game("vtavatarscanbench")
    {
        const fs::path root = m_game.Root();
        for (const char* folder : {"assets/scripts", "user", "common"})
            fs::create_directories(root / folder);
        const fs::path art = root / "assets/3d";
        fs::copy(fs::path(TS50::testsupport::SourceDir()) / "assets" / "3d", art,
                 fs::copy_options::recursive);
        const fs::path avatar = art / "avatar", textures = avatar / "textures";
        for (int i = 0; i < 131; ++i)
        {
            const std::string cap = "all_hat_cap" + std::to_string(i);
            fs::copy_file(avatar / "all_hat_cap.dae", avatar / (cap + ".dae"));
            for (const char* colour : {"red", "blue", "green"})
                fs::copy_file(textures / "all_hat_cap_red_0_cloth.png",
                              textures / (cap + "_" + colour + "_0_cloth.png"));
        }
        for (const char* spare : {"all_hat_cap_blue_0_cloth.png", "all_hat_cap_green_0_cloth.png"})
            fs::copy_file(textures / "all_hat_cap_red_0_cloth.png", textures / spare);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        m_game.Start(true);
        m_files = std::distance(fs::recursive_directory_iterator(art), fs::recursive_directory_iterator());
        for (const auto& entry : fs::recursive_directory_iterator(art))
            m_files -= entry.is_directory() ? 1 : 0;
    }
    long Files() const { return m_files; }

private:
    THeadlessGame m_game;
    long m_files = 0;
};

// One iteration: a fresh library and model cache scan everything. Counters: stage 0 alone, the longest single
// call of the preload stages (one model load), and the largest overrun of a 50 ms slice.
void BM_AvatarScan600Files(benchmark::State& state)
{
    TAvatarScanBench bench;
    double stage0 = 0, longestCall = 0, worstOverrun = 0;
    int calls = 0;
    for (auto _ : state)
    {
        TAvatarLibrary::DeleteInstance();
        TModelCache::Destroy();
        TAvatarLibrary* library = TAvatarLibrary::GetInstance();
        int units = 0;
        TClock::time_point start = TClock::now();
        library->Load(units);
        stage0 = std::max(stage0, MsSince(start));
        bool done = false;
        calls = 0;
        while (!done)
        {
            // One slice of the loading screen: calls until 50 ms are used.
            const TClock::time_point slice = TClock::now();
            while (!done && MsSince(slice) < 50)
            {
                const TClock::time_point call = TClock::now();
                done = library->Load(units);
                longestCall = std::max(longestCall, MsSince(call));
                ++calls;
            }
            worstOverrun = std::max(worstOverrun, MsSince(slice) - 50);
        }
    }
    state.counters["files"] = double(bench.Files());
    state.counters["stage0_ms"] = stage0;
    state.counters["longest_call_ms"] = longestCall;
    state.counters["worst_overrun_ms"] = worstOverrun;
    state.counters["preload_calls"] = calls;
    TAvatarLibrary::DeleteInstance();
    TModelCache::Destroy();
}
BENCHMARK(BM_AvatarScan600Files)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
