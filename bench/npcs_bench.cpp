// Villager benchmarks: one tick of 30 villagers, each in 5 quests waiting for a delivery, with their markers,
// meters, clothing timers and strolls (the quests' questions are native; no Lua runs in the tick), and the
// mini map's markers rebuilt for them.
#include "characters/avatarlibrary.h"
#include "characters/npclibrary.h"
#include "characters/npcmanager.h"
#include "common/usersettings.h"
#include "core/window/windowstyle.h"
#include "economy/economy.h"
#include "headlessgame.h"
#include "quests/questmanager.h"
#include "quests/questscript.h"
#include "shell/world.h"
#include "support/testfolders.h"
#include "support/workbook.h"
#include "world/minimap.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace TS50;

namespace
{
constexpr int kVillagers = 30;
constexpr int kQuestsEach = 5;

std::string Name(int i)
{
    return "npc" + std::to_string(i);
}

// The sample content's bodies, pictures and item table, a level of 30 villagers of one look on the village's
// ground, and 150 quests, each asking one villager for apples the bag does not hold.
class TNPCBench
{
public:
    TNPCBench() : m_game("vtnpcbench")
    {
        namespace fs = std::filesystem;
        const fs::path root = m_game.Root();
        for (const char* folder : {"assets/scripts", "assets/quests", "user", "common"})
            fs::create_directories(root / folder);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        const fs::path source = fs::path(TS50::testsupport::SourceDir()) / "assets";
        for (const char* folder : {"terrain", "items", "config", "3d", "ui", "minimap", "fx", "fonts"})
            fs::copy(source / folder, root / "assets" / folder, fs::copy_options::recursive);
        testsupport::TSheetRows villagers = {{"Name"}};
        std::string layout = "<layout><npcs>";
        for (int i = 0; i < kVillagers; ++i)
        {
            villagers.push_back({Name(i), "npc_molly", i % 2 ? "male" : "female", i % 2 ? "silas" : "molly",
                                 "0", "60", "80", "2", "6", "24", "apple", "onion", "2", "0.5", "", "money",
                                 "25"});
            layout += "<npc><id>" + Name(i) + "</id><x>" + std::to_string(300 + (i % 6) * 250) + "</x><y>" +
                      std::to_string(300 + (i / 6) * 180) + "</y></npc>";
        }
        fs::remove(root / "assets/config/npcs.xml");
        std::ofstream(root / "assets/config/npcs.xml") << testsupport::WorkbookXml(
            {{"npcs", villagers}, {"levels", {{"label"}, {"a", "10"}, {"b", "30"}, {"c", "60"}}}});
        testsupport::TSheetRows quests = {{"note", "name", "medal"}};
        for (int q = 0; q < kVillagers * kQuestsEach; ++q)
        {
            const std::string name = "q" + std::to_string(q);
            quests.push_back({"", name, ""});
            std::ofstream(root / ("assets/quests/" + name + ".lua"))
                << "return function()\ncoroutine.yield()\n_AddDelivery('" << Name(q % kVillagers)
                << "', 'apple', 3, true)\n_AddItemReward('apple', 1, false)\n_WaitForDelivery('"
                << Name(q % kVillagers) << "')\ncoroutine.yield()\nend";
        }
        std::ofstream(root / "assets/quests/quests.xml") << testsupport::WorkbookXml({{"quests", quests}});
        fs::create_directories(root / "assets/levels/bench");
        fs::copy(source / "levels/grass/tiles.xml", root / "assets/levels/bench/tiles.xml");
        fs::copy(source / "levels/grass/minimap.png", root / "assets/levels/bench/minimap.png");
        std::ofstream(root / "assets/levels/bench/setup.xml") << "<level><name>bench</name></level>";
        std::ofstream(root / "assets/levels/bench/layout.xml") << layout + "</npcs></layout>";
        m_game.Start(true);
        int units = 0;
        TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
        for (int calls = 0; calls < 10000 && !avatars->Load(units); ++calls)
        {
        }
        GetEconomy()->Load(units);
        TNPCLibrary::GetInstance()->Load(units);
        TWorld::Create("bench", "");
        TWorld::Get()->GetWeight();
        for (int calls = 0; calls < 10000 && !TWorld::Get()->Load(units); ++calls)
        {
        }
        for (const auto& quest : TWorld::Get()->GetQuestManager()->GetActiveQuests())
            quest->Activate();
        TWorld::Get()->GetNPCManager()->UpdateVisibility(0, 0);
    }
    ~TNPCBench()
    {
        TWorld::Destroy();
        TNPCLibrary::Destroy();
        DestroyEconomy();
    }
    size_t QuestsOnVillagers() const
    {
        size_t count = 0;
        for (const auto& npc : TWorld::Get()->GetNPCManager()->GetNPCs())
            count += npc->GetQuests().size();
        return count;
    }

private:
    THeadlessGame m_game;
};

// One world tick of the villagers: markers from 5 quests each, meters, clothing timers, strolls and the
// model animation.
void BM_NPCTick30Villagers5Quests(benchmark::State& state)
{
    TNPCBench bench;
    TNPCManager* npcs = TWorld::Get()->GetNPCManager();
    if (npcs->GetNPCs().size() != size_t(kVillagers) ||
        bench.QuestsOnVillagers() != size_t(kVillagers * kQuestsEach))
        state.SkipWithError("the villagers or their quests are missing");
    for (auto _ : state)
        npcs->Update(16);
    state.counters["quests"] = double(bench.QuestsOnVillagers());
}
BENCHMARK(BM_NPCTick30Villagers5Quests)->Unit(benchmark::kMicrosecond);

// The mini map's tick: every villager's marker and the player's rebuilt and scaled to the map.
void BM_MiniMapRefresh30Villagers(benchmark::State& state)
{
    TNPCBench bench;
    TNPCManager* npcs = TWorld::Get()->GetNPCManager();
    npcs->Update(16);
    // The map window reads the picture of the user's level.
    TUserSettings::Get()->SetCurrentLevel("bench");
    std::unique_ptr<TWindow> window(TMiniMap::Create());
    TWindowStyle style(nullptr);
    window->Init(style);
    TMiniMap* map = WindowCast<TMiniMap>(window.get());
    map->RefreshMarkers();
    if (!map->GetPicture() || map->GetMarkers().size() != size_t(kVillagers + 1))
        state.SkipWithError("the map picture or the villagers' markers are missing");
    for (auto _ : state)
        map->RefreshMarkers();
    state.counters["markers"] = double(map->GetMarkers().size());
}
BENCHMARK(BM_MiniMapRefresh30Villagers)->Unit(benchmark::kMicrosecond);
} // namespace
