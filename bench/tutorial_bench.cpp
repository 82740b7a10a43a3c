// The tutorial: one update with 10 tips on screen and a multi-target tip choosing among 200 candidates.
#include "common/tutorialtarget.h"
#include "core/script/script.h"
#include "headlessgame.h"
#include "quests/tutorialmanager.h"
#include "support/testfolders.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace TS50;

namespace
{
constexpr int kTips = 10;
constexpr int kCandidates = 200;

// A candidate lying on a spiral around the player.
class TBenchTarget : public ITutorialTarget
{
public:
    explicit TBenchTarget(int i)
        : m_position(float(i % 20) * 37.0f, float(i / 20) * 41.0f), m_distance(float((i * 7919) % 1000))
    {
    }
    float GetDistanceToPlayer() override { return m_flag.IsTargetCleared() ? 0.0f : m_distance; }
    void GetTargetPosition(TVec2& position) override { position = m_position; }
    void ClearTarget() override { m_flag.SetTargetCleared(); }

private:
    TVec2 m_position;
    float m_distance;
    TTutorialTargetFlag m_flag;
};

// With drawn set, the tips are drawn once first, so their particle effects run in every update as they do
// on screen.
void TutorialUpdate(benchmark::State& state, bool drawn)
{
    THeadlessGame game("vttutorialbench");
    const std::filesystem::path root = game.Root();
    for (const char* folder : {"assets/scripts", "assets/fx", "assets/ui", "user", "common"})
        std::filesystem::create_directories(root / folder);
    std::ofstream(root / "assets/strings.xml")
        << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
    std::ofstream(root / "assets/scripts/mainloop.lua") << "";
    // The tutorial's own effects and bubble pictures.
    const std::filesystem::path assets = std::filesystem::path(TS50::testsupport::SourceDir()) / "assets";
    for (const auto& entry : std::filesystem::directory_iterator(assets / "fx"))
        if (entry.path().filename().string().rfind("tutorial_", 0) == 0 ||
            entry.path().filename() == "spark.png")
            std::filesystem::copy_file(entry.path(), root / "assets/fx" / entry.path().filename());
    for (const char* part : {"top", "middle", "bottom"})
        std::filesystem::copy_file(assets / "ui" / (std::string("tutorial_") + part + ".png"),
                                   root / "assets/ui" / (std::string("tutorial_") + part + ".png"));
    // A script that waits on a few queries every tick, as the tutorial's steps do.
    std::ofstream(root / "assets/scripts/tutorial.lua")
        << "return function()\n"
           "  for i = 1, "
        << kTips
        << " do DisplayTutorial{ text = 'tip', target = 11, textx = i * 20 } end\n"
           "  while true do\n"
           "    local e = GetTutorialEvent()\n"
           "    if TutorialEnabled() and e == 'never' and IsDone( 'walk' ) then break end\n"
           "    coroutine.yield()\n"
           "  end\n"
           "end\n";
    game.Start(true);
    TTutorialManager manager(nullptr);
    if (manager.GetTips().size() != size_t(kTips))
        state.SkipWithError("the tips did not show");
    manager.GetScript()->DoLuaString("DisplayTutorial{ target = 14, maxdraw = 5, range = 600 }");
    TTutorialTip* multi = manager.GetTip(kTips);
    std::vector<std::unique_ptr<TBenchTarget>> targets;
    for (int i = 0; i < kCandidates; ++i)
        targets.push_back(std::make_unique<TBenchTarget>(i));
    // The world's objects, as fruit, loot or flowers would be collected.
    manager.SetCandidateSource(
        [&targets](const TTutorialTip&, std::vector<ITutorialTarget*>& out)
        {
            for (const auto& target : targets)
                out.push_back(target.get());
        });
    manager.Update(16);
    if (drawn)
        manager.Draw(TDrawParams());
    for (auto _ : state)
    {
        manager.Update(16);
        benchmark::DoNotOptimize(multi->GetSubTips().size());
    }
    if (!multi || multi->GetSubTips().empty())
        state.SkipWithError("the multi-target tip showed nothing");
}
void BM_TutorialUpdate10TipsAndMultiTarget200(benchmark::State& state)
{
    TutorialUpdate(state, false);
}
void BM_TutorialUpdate10TipsAndMultiTarget200Drawn(benchmark::State& state)
{
    TutorialUpdate(state, true);
}
BENCHMARK(BM_TutorialUpdate10TipsAndMultiTarget200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TutorialUpdate10TipsAndMultiTarget200Drawn)->Unit(benchmark::kMicrosecond);
} // namespace
