// Animals benchmark: one tick of the player's pet, 10 wild animals wandering at their spawn points and 20
// coos in flight among them, without drawing.
#include "headlessgame.h"
#include "support/testfolders.h"

#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "animals/stable.h"
#include "animals/wildanimal.h"
#include "animals/zoo.h"
#include "characters/avatarlibrary.h"
#include "characters/player.h"
#include "economy/economy.h"
#include "shell/world.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace TS50;

namespace
{
// Measures one game tick of a pet, the wild animals and the coos in flight. The fixture writes a
// small game folder, starts the headless game on it, loads the avatar, economy and pet data, and
// then loads a world whose zoo fills its spawn points. Each iteration times the pet's update and
// then the zoo's. With the clock paused, it counts the landed coos and refills them, so that each
// tick starts from the same load. World, zoo and player are reached through global singletons, so
// just one fixture can be alive at a time.
constexpr int kWildAnimals = 10;
constexpr int kCoos = 20;

// The sample content's pets, items, pictures and models, and a meadow level with ten spawn points around the
// player's start, all filled at once.
class TAnimalsBench
{
public:
    TAnimalsBench() : m_game("vtanimalsbench")
    {
        namespace fs = std::filesystem;
        const fs::path root = m_game.Root();
        // The folders must exist before the writes below, because an ofstream does not create
        // missing directories and would fail without an exception.
        for (const char* folder : {"assets/scripts", "assets/levels/bench", "user", "common"})
            fs::create_directories(root / folder);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        const fs::path source = fs::path(TS50::testsupport::SourceDir()) / "assets";
        for (const char* folder : {"terrain", "items", "pets", "config", "3d", "ui", "fx"})
            fs::copy(source / folder, root / "assets" / folder, fs::copy_options::recursive);
        for (const char* file : {"tiles.xml", "petspawns.xml"})
            fs::copy(source / "levels/grass" / file, root / "assets/levels/bench" / file);
        std::ofstream(root / "assets/levels/bench/setup.xml")
            << "<level><name>bench</name><animals><maxspawns>" << kWildAnimals
            << "</maxspawns><spawntime>1</spawntime></animals></level>";
        std::string layout = "<layout><start><type>new_player</type><x>800</x><y>700</y></start><pets>";
        // Lays the points out in two rows of five, x from 400 to 1200 and y at 500 or 900, above
        // and below the player at (800, 700). Point 7, for example, is at (800, 900).
        for (int i = 0; i < kWildAnimals; ++i)
            layout += "<pet><x>" + std::to_string(400 + (i % 5) * 200) + "</x><y>" +
                      std::to_string(500 + (i / 5) * 400) +
                      "</y><type>meadow</type><minlevel>0</minlevel><maxlevel>1</maxlevel></pet>";
        std::ofstream(root / "assets/levels/bench/layout.xml") << layout + "</pets></layout>";
        m_game.Start(true);
        int units = 0;
        TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
        // Load does its work in steps and returns true once finished. The cap on calls keeps a
        // load that never finishes from hanging the benchmark.
        for (int calls = 0; calls < 10000 && !avatars->Load(units); ++calls)
        {
        }
        GetEconomy()->Load(units);
        TPetLibrary::GetInstance()->Load(units);
        TWorld::Create("bench", "");
        TWorld* world = TWorld::Get();
        world->GetWeight();
        for (int calls = 0; calls < 10000 && !world->Load(units); ++calls)
        {
        }
        world->GetZoo()->Enable();
        world->GetStable()->AddAnimal("cat", 0, 0, 0, false);
        // The cat was just added at the end, so its index is the count less one.
        world->GetStable()->SetCurrent(world->GetStable()->GetAnimalCount() - 1);
        if (TPlayer* player = world->GetPlayer())
            player->CreatePet(world->GetStable());
    }
    ~TAnimalsBench()
    {
        // The world goes first, while the pet library and economy still exist; the headless game
        // is a member and so outlives all three.
        TWorld::Destroy();
        TPetLibrary::DestroyInstance();
        DestroyEconomy();
    }
    TPet* Pet() const { return TWorld::Get()->GetPlayer() ? TWorld::Get()->GetPlayer()->GetPet() : nullptr; }
    // Keeps the animals wild and the coos at their number: landed ones are launched again from the pet, in
    // turn at each animal.
    void Refill()
    {
        TZoo* zoo = TWorld::Get()->GetZoo();
        const auto& spawns = zoo->GetActiveSpawns();
        for (const auto& point : spawns)
            point->animal->GetStats()->SetHappinessFraction(0.0f);
        // The running index spreads launches evenly over ticks: with ten spawns, launch 23 aims at
        // spawn 3. The empty check also guards the remainder against a zero divisor.
        while (!spawns.empty() && zoo->GetCoos().size() < size_t(kCoos))
            zoo->LaunchCoo(Pet(), spawns[m_nextTarget++ % spawns.size()]->animal.get(), false);
    }

private:
    THeadlessGame m_game;
    size_t m_nextTarget = 0;
};

void BM_AnimalsTickPet10Wild20Coos(benchmark::State& state)
{
    TAnimalsBench bench;
    TZoo* zoo = TWorld::Get()->GetZoo();
    TPet* pet = bench.Pet();
    // Without the full cast the timing would describe a lighter scene, so the run is reported as
    // an error instead. This check also ensures that pet is not null in the loop.
    if (!pet || zoo->GetActiveSpawns().size() != size_t(kWildAnimals))
    {
        state.SkipWithError("the pet or the wild animals are missing");
        return;
    }
    // Brings the coos to full number before the first tick, which the landed count relies on.
    bench.Refill();
    int64_t landed = 0;
    for (auto _ : state)
    {
        pet->Update(16);
        zoo->Update(16);
        state.PauseTiming();
        // Valid because Refill left kCoos in flight before the tick: if 17 remain, 3 have landed.
        // It must run before the next Refill, which hides the difference.
        landed += int64_t(kCoos) - int64_t(zoo->GetCoos().size());
        bench.Refill();
        state.ResumeTiming();
    }
    state.counters["wild"] = double(zoo->GetActiveSpawns().size());
    state.counters["coos landed/tick"] = double(landed) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_AnimalsTickPet10Wild20Coos)->Unit(benchmark::kMicrosecond);
} // namespace
