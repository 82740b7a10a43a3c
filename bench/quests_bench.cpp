// Quest benchmarks: a world tick of 20 active quests asked by 30 NPCs, and loading a list of 200 quests.
#include "headlessgame.h"
#include "quests/questmanager.h"
#include "quests/questneighbours.h"
#include "quests/questscript.h"
#include "support/workbook.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
std::string NpcName(int i)
{
    return "npc" + std::to_string(i);
}

// A level of 30 NPCs and a bag of apples, answering what the quests ask.
class TBenchNeighbours : public TQuestNeighbours
{
public:
    TBenchNeighbours()
    {
        for (int i = 0; i < 30; ++i)
            m_npcs.insert(TSharedString(NpcName(i).c_str()));
    }
    bool HasNPC(const TSharedString& npc) override { return m_npcs.count(npc) != 0; }
    int GetItemCount(const TSharedString& item) override { return item == "apple" ? 2 : 0; }
    bool CheckItemList(const TItemList&, const TItemList&) override { return true; }

private:
    std::set<TSharedString> m_npcs;
};

// Writes quests.xml with the names (each row requiring the one before when chained) and one file a quest:
// a delivery of 3 apples to an NPC (the bag holds 2, so every check walks the delivery), a money reward
// and a long wait that keeps the quest ticking.
void WriteQuests(const std::filesystem::path& root, int count, bool chained)
{
    std::filesystem::create_directories(root / "assets/quests");
    testsupport::TSheetRows sheet = {{"note", "name", "medal"}};
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "q" + std::to_string(i);
        sheet.push_back({"", name, "", chained && i > 0 ? "q" + std::to_string(i - 1) : ""});
        std::ofstream(root / ("assets/quests/" + name + ".lua"))
            << "return function()\ncoroutine.yield()\n_AddDelivery('" << NpcName(i % 30)
            << "', 'apple', 3, true)\n_AddMoneyReward(10)\n_WaitForDelivery('" << NpcName(i % 30)
            << "')\ncoroutine.yield()\n_WaitForTime(100000)\ncoroutine.yield()\nend";
    }
    std::ofstream(root / "assets/quests/quests.xml") << testsupport::WorkbookXml({{"quests", sheet}});
}

class TQuestBench
{
public:
    TQuestBench(int count, bool chained) : m_game("vtquestbench")
    {
        const std::filesystem::path root = m_game.Root();
        for (const char* folder : {"assets/scripts", "user", "common"})
            std::filesystem::create_directories(root / folder);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        WriteQuests(root, count, chained);
        m_game.Start(true);
        m_neighbours = std::make_shared<TBenchNeighbours>();
    }
    std::unique_ptr<TQuestManager> MakeManager() const
    {
        return std::make_unique<TQuestManager>(m_neighbours);
    }

private:
    THeadlessGame m_game;
    std::shared_ptr<TBenchNeighbours> m_neighbours;
};

// One world tick: the manager's update of 20 active quests, then each of 30 NPCs asking every quest for its
// deliveries and its reward room, as the NPCs' markers do.
void BM_QuestTick20Quests30NPCs(benchmark::State& state)
{
    TQuestBench bench(20, false);
    std::unique_ptr<TQuestManager> manager = bench.MakeManager();
    manager->LoadQuests();
    manager->Update(16);
    if (manager->GetActiveQuests().size() != 20)
        state.SkipWithError("the quests did not all start");
    std::vector<TSharedString> npcs;
    for (int i = 0; i < 30; ++i)
        npcs.emplace_back(NpcName(i).c_str());
    for (auto _ : state)
    {
        manager->Update(16);
        int answers = 0;
        for (const TSharedString& npc : npcs)
            for (const auto& quest : manager->GetActiveQuests())
                answers += quest->CheckDeliveries(npc, true) + quest->CheckRewardRoom(npc);
        benchmark::DoNotOptimize(answers);
    }
}
BENCHMARK(BM_QuestTick20Quests30NPCs)->Unit(benchmark::kMicrosecond);

// Loading a list of 200 quests: arg 0 chained (one becomes active), arg 1 all active at once (200 Lua
// states, each run to its first yield).
void BM_LoadQuests200(benchmark::State& state)
{
    TQuestBench bench(200, state.range(0) == 0);
    size_t active = 0;
    for (auto _ : state)
    {
        std::unique_ptr<TQuestManager> manager = bench.MakeManager();
        manager->LoadQuests();
        active = manager->GetActiveQuests().size();
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["active"] = double(active);
}
BENCHMARK(BM_LoadQuests200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
