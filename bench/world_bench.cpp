// The world: one update of an empty level (the baseline the level's objects add to), and the hit grid's
// one-cell test and re-inserts among 3000 objects beside asking every object.
#include "common/clickable.h"
#include "common/gamesettings.h"
#include "core/app/engineapp.h"
#include "core/gamestate/gamestate.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "core/window/windowmanager.h"
#include "headlessgame.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/window/headlesswindowsystem.h"
#include "shell/gamecallbacks.h"
#include "shell/world.h"
#include "world/hitgrid.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

using namespace TS50;

namespace
{
// The game's shell on the headless window layer in a program folder of its own, with the world of a level
// that has no files at all, loaded and entered.
class TWorldBench
{
public:
    TWorldBench() : m_game("vtworldbench")
    {
        const std::filesystem::path root = m_game.Root();
        for (const char* folder : {"assets/scripts", "user", "common"})
            std::filesystem::create_directories(root / folder);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        m_game.Start(true);
        TWorld::Create("empty", "");
        TWorld::Get()->GetWeight();
        int units = 0;
        for (int calls = 0; calls < 10000 && !TWorld::Get()->Load(units); ++calls)
        {
        }
    }
    ~TWorldBench() { TWorld::Destroy(); }

private:
    THeadlessGame m_game;
};

void BM_WorldUpdateOfAnEmptyLevel(benchmark::State& state)
{
    TWorldBench bench;
    TWorld* world = TWorld::Get();
    for (auto _ : state)
        world->Update(16);
}
BENCHMARK(BM_WorldUpdateOfAnEmptyLevel)->Unit(benchmark::kMicrosecond);

// A box that takes the points of its rectangle; bounded tells the grid so.
class TBox : public IClickable
{
public:
    TBox(const TRect& rect, bool bounded) : m_rect(rect), m_bounded(bounded) {}
    int HitTest(const TPoint& point) override { return m_rect.Contains(point) ? 2 : 0; }
    bool HitsOnlyInScreenRect() const override { return m_bounded; }
    int GetCursorMode(bool) override { return 0; }
    void GetRollover(TRolloverInfo&) override {}
    void OnClick(const TPoint&) override {}
    void GetScreenRect(TRect& rect) override { rect = m_rect; }
    void MoveTo(int x, int y) { m_rect = TRect(x, y, x + 60, y + 80); }

private:
    TRect m_rect;
    bool m_bounded;
};

// 3000 objects of 60 x 80 pixels over a 4000 x 3000 level.
std::vector<std::unique_ptr<TBox>> MakeBoxes(std::mt19937& random, bool bounded = true)
{
    std::vector<std::unique_ptr<TBox>> boxes;
    for (int i = 0; i < 3000; ++i)
    {
        const int x = int(random() % 3940), y = int(random() % 2920);
        boxes.push_back(std::make_unique<TBox>(TRect(x, y, x + 60, y + 80), bounded));
    }
    return boxes;
}

// 100k hit tests at random points: through the grid (0), by asking every object (1), or through the grid
// with objects that do not say their hits lie in their rectangles, so every object of the cell is asked (2).
void BM_HitTests(benchmark::State& state)
{
    std::mt19937 random(7);
    std::vector<std::unique_ptr<TBox>> boxes = MakeBoxes(random, state.range(0) != 2);
    THitGrid grid(200, 4000, 3000);
    for (const auto& box : boxes)
        grid.Insert(box.get(), 0);
    std::vector<TPoint> points;
    for (int i = 0; i < 100000; ++i)
        points.emplace_back(int(random() % 4000), int(random() % 3000));
    for (auto _ : state)
    {
        int hits = 0;
        for (const TPoint& point : points)
        {
            if (state.range(0) != 1)
            {
                IClickable* found = nullptr;
                hits += grid.HitTest(point, &found, nullptr) ? 1 : 0;
            }
            else
                for (const auto& box : boxes)
                    if (box->HitTest(point))
                    {
                        ++hits;
                        break;
                    }
        }
        benchmark::DoNotOptimize(hits);
    }
    static const char* const kLabels[] = {"hit grid", "every object",
                                          "hit grid, asking every object of the cell"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_HitTests)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 50 objects move and re-insert themselves in one tick.
void BM_HitGridReinserts(benchmark::State& state)
{
    std::mt19937 random(11);
    std::vector<std::unique_ptr<TBox>> boxes = MakeBoxes(random);
    THitGrid grid(200, 4000, 3000);
    for (const auto& box : boxes)
        grid.Insert(box.get(), 0);
    size_t next = 0;
    for (auto _ : state)
        for (int i = 0; i < 50; ++i)
        {
            TBox* box = boxes[next++ % boxes.size()].get();
            box->MoveTo(int(random() % 3940), int(random() % 2920));
            grid.Insert(box, 0);
        }
}
BENCHMARK(BM_HitGridReinserts)->Unit(benchmark::kMicrosecond);
} // namespace
