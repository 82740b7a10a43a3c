// Benchmarks of the pets' data and the loot in the world: reading a pet workbook of 20 species, and one
// world tick of 100 loot objects of which half are in flight.
#include "headlessgame.h"
#include "support/testfolders.h"

#include "animals/petlibrary.h"
#include "economy/economy.h"
#include "economy/loot.h"
#include "shell/world.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace TS50;

namespace
{
// The sample content's tables, pictures and meadow tiles in a program folder of its own.
class TPetsBench
{
public:
    explicit TPetsBench(const char* folder) : m_game(folder)
    {
        const std::filesystem::path root = m_game.Root();
        for (const char* sub : {"assets/scripts", "assets/levels/bench", "user", "common"})
            std::filesystem::create_directories(root / sub);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        const std::filesystem::path source = std::filesystem::path(TS50::testsupport::SourceDir()) / "assets";
        for (const char* sub : {"items", "pets", "config"})
            std::filesystem::copy(source / sub, root / "assets" / sub,
                                  std::filesystem::copy_options::recursive);
        std::filesystem::copy(source / "levels/grass/tiles.xml", root / "assets/levels/bench/tiles.xml");
        std::ofstream(root / "assets/levels/bench/setup.xml") << "<level><name>bench</name></level>";
        std::ofstream(root / "assets/levels/bench/layout.xml")
            << "<layout><start><type>new_player</type><x>400</x><y>400</y></start></layout>";
        // Loot that lies for the whole run.
        std::filesystem::remove(root / "assets/config/global.xml");
        std::ofstream(root / "assets/config/global.xml") << "<global><lootlife>1000000</lootlife></global>";
    }
    const std::filesystem::path& Root() const { return m_game.Root(); }
    void Start()
    {
        m_game.Start(true);
        int units = 0;
        GetEconomy()->Load(units);
    }
    ~TPetsBench() { TWorld::Destroy(); }

private:
    THeadlessGame m_game;
};

// The sample workbook's globals, levels and loot sheets, and 20 species sheets made from the sample cat.
std::string TwentySpeciesWorkbook()
{
    std::ifstream in(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets/config/pets.xml");
    std::string book((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t start = book.find("<Worksheet ss:Name=\"cat\">");
    const size_t end = book.find("</Worksheet>", start) + std::string("</Worksheet>").size();
    const std::string cat = book.substr(start, end - start);
    std::string species;
    for (int i = 0; i < 20; ++i)
    {
        std::string sheet = cat;
        sheet.replace(sheet.find("\"cat\""), 5, "\"pet" + std::to_string(i) + "\"");
        species += sheet + "\n";
    }
    const size_t firstSpecies = book.find("<Worksheet ss:Name=\"cat\">");
    const size_t close = book.rfind("</Workbook>");
    return book.substr(0, firstSpecies) + species + book.substr(close);
}

// Reading the whole pet workbook with 20 species, each with its keys and six level rows.
void BM_PetLibraryLoadTwentySpecies(benchmark::State& state)
{
    TPetsBench bench("vtpetlibrarybench");
    std::ofstream(bench.Root() / "assets/config/pets.xml") << TwentySpeciesWorkbook();
    bench.Start();
    for (auto _ : state)
    {
        TPetLibrary::DestroyInstance();
        int units = 0;
        TPetLibrary::GetInstance()->Load(units);
    }
    state.counters["species"] = TPetLibrary::GetInstance()->CountSpecies(false);
}
BENCHMARK(BM_PetLibraryLoadTwentySpecies)->Unit(benchmark::kMillisecond);

// The world's loot step of one tick: 50 loot objects lying and 50 in a long, slow throw.
void BM_LootTick(benchmark::State& state)
{
    TPetsBench bench("vtlootbench");
    bench.Start();
    TWorld::Create("bench", "");
    TWorld* world = TWorld::Get();
    world->GetWeight();
    int units = 0;
    for (int calls = 0; calls < 10000 && !world->Load(units); ++calls)
    {
    }
    for (int i = 0; i < 100; ++i)
    {
        const TVec2 at(300.0f + static_cast<float>(i % 10) * 40.0f,
                       300.0f + static_cast<float>(i / 10) * 40.0f);
        const bool flying = i % 2 == 1;
        auto* loot = new TLoot(world->NextLootId(), TLoot::kItem, "apple", at, !flying, 0);
        world->AddLoot(loot);
        // 0.05 units a second over 400 units: in flight for the whole run.
        if (flying)
            loot->Throw(at, TVec2(at.x + 400.0f, at.y), 0.05f, 0.001f, 0.2f);
    }
    for (auto _ : state)
        for (const auto& loot : world->GetLiveLoot())
            loot->Update(16);
    int flying = 0;
    for (const auto& loot : world->GetLiveLoot())
        flying += loot->IsFlying() ? 1 : 0;
    state.counters["loot"] = static_cast<double>(world->GetLiveLoot().size());
    state.counters["flying"] = flying;
}
BENCHMARK(BM_LootTick)->Unit(benchmark::kMicrosecond);
} // namespace
