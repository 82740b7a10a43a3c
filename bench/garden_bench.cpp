// The garden and flowers: hit tests of 30 plots per mouse move, and one tick of 30 growing plots and 100
// flowers with their saves.
#include "characters/animwatcher.h"
#include "common/gamesettings.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/files/xmlnode.h"
#include "core/gamestate/gamestate.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "core/window/windowmanager.h"
#include "economy/economy.h"
#include "economy/farmtile.h"
#include "economy/flowermanager.h"
#include "economy/garden.h"
#include "economy/gardenlink.h"
#include "headlessgame.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/graphics/headlesspresenter.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/window/headlesswindowsystem.h"
#include "shell/gamecallbacks.h"
#include "support/workbook.h"
#include "world/tileengine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace TS50;

namespace
{
// Brings a garden and a flower bed to a planted state without a player, then times hit tests and
// ticks on them. TGardenBench writes small workbooks and a level, loads them through the game's
// own loaders, and completes each action by calling OnArrive and OnAnimDone itself. TBenchLink
// takes the world's place for both managers and remembers a single walking target, so one action
// has to be finished before the next begins. The garden and the flowers keep their state between
// iterations, so a tick continues where the one before it stopped.
constexpr int kPlots = 30;
constexpr int kFlowers = 100;

// A world that answers at once: one walk at a time, actions ended by the caller, a bag without end.
class TBenchLink : public IGardenLink
{
public:
    TSharedString GetZone() override { return "bench"; }
    TTileEngine* GetTileEngine() override { return tiles; }
    const TS34::TXmlNode* GetFarmsElement() override { return farms; }
    float GetGlobalFloat(const TSharedString&, float defaultValue) override { return defaultValue; }
    void RunStatement(const TSharedString&) override { ++statements; }
    int AddItem(const TSharedString&, int count, const TVec2&) override { return count; }
    // One of anything is in the bag, and RemoveItem takes nothing out, so planting can't run out
    // of seed.
    int GetItemCount(const TSharedString&) override { return 1; }
    void RemoveItem(const TSharedString&, int, int) override {}
    void AddMoney(int) override {}
    void AddPendingMoney(int) override {}
    void AddSeedExperience(const TSharedString&, int) override {}
    // A new target replaces the old one without telling its owner. Tickets count up from 1, so 0
    // means that no target was ever set.
    int AddPlayerTarget(IDestination* owner, const TVec2& at, int) override
    {
        target = owner;
        point = at;
        return ++ticket;
    }
    bool HasPlayerTargetFor(IDestination* owner) override { return target == owner; }
    // The three outputs are written even when there is no target; only the return value tells
    // whether they mean anything. The ticket and the point are then those of the last target.
    bool GetPlayerTarget(int& t, IDestination*& owner, TVec2& at) override
    {
        t = ticket;
        owner = target;
        at = point;
        return target != nullptr;
    }
    void RemovePlayerTarget() override { target = nullptr; }
    // Clears the target only if this owner holds it, so one plot can't cancel another's walk.
    void RemoveTargetsOf(IDestination* owner) override
    {
        if (target == owner)
            target = nullptr;
    }
    // No animation is queued, so nothing will report its end; the fixture calls OnAnimDone in its
    // place.
    void QueuePlayerAction(int, IAnimWatcher*, const TVec2&) override {}
    void RemoveAnimWatcher(IAnimWatcher*) override {}
    TVec2 GetPlayerPosition() override { return TVec2(); }
    void AddToHitGrid(IClickable*, int) override {}
    void RemoveFromHitGrid(IClickable*) override {}
    bool IsRolloverShownFor(IClickable*) override { return false; }
    void SetCursorMode(int) override {}
    void OpenSeedMenu(TFarmTile*) override {}

    // The link owns none of these pointers. tiles and farms are set before the garden is built,
    // and target belongs to whoever asked for the walk.
    TTileEngine* tiles = nullptr;
    TS34::TXmlNode* farms = nullptr;
    IDestination* target = nullptr;
    TVec2 point;
    int ticket = 0;
    int statements = 0;
};

// The game's shell on the headless layers with a user, a crop, a flower seed and 30 plots of 32 x 16.
class TGardenBench
{
public:
    TGardenBench() : m_game("vtgardenbench")
    {
        const std::filesystem::path root = m_game.Root();
        for (const char* folder :
             {"assets/scripts", "assets/config", "assets/terrain", "assets/levels/b", "user", "common"})
            std::filesystem::create_directories(root / folder);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        // The first row of each sheet names the columns. The daisy row gives seed as its plant
        // source, which ties it to the item the flowers are planted from below. The recipes sheet
        // has headings only.
        const testsupport::TSheetRows items = {
            {"Lvl", "Comm", "Plant Source", "Source", "Min Qty", "Max Qty", "Min Time", "Max Time", "Min Rot",
             "Max Rot", "Gold C"},
            {"1", "carrot", "", "Garden", "1", "3", "600", "900", "0", "0", "2"},
            {"1", "seed", "", "Shop", "1", "1", "600", "900", "600", "900", "1"},
            {"1", "daisy", "seed", "Flower", "1", "3", "0", "0", "0", "0", "0"}};
        std::ofstream(root / "assets/config/economy.xml")
            << testsupport::WorkbookXml({{"items", items}, {"recipes", {{"Name", "Type"}}}});
        std::ofstream(root / "assets/config/gardening.xml")
            << testsupport::WorkbookXml({{"water", {{"level", "factor"}, {"0", "1"}}}});
        // One solid picture the size of a dynamic cell, 32 x 16, matching dynwidth and dynheight
        // in the level below.
        std::vector<uint32_t> earth(32 * 16, 0xFF604020u);
        GfxWritePng((root / "assets/terrain/earth.png").string(), earth.data(), 32, 16, 32, true);
        std::string dyntiles;
        // Plots go on every second row from 4 to 62 and step through columns 3 to 7, so no two
        // share a cell: plot 7 is at row 18, column 5.
        for (int i = 0; i < kPlots; ++i)
            dyntiles += "<d><type>1</type><r>" + std::to_string(4 + 2 * i) + "</r><c>" +
                        std::to_string(3 + i % 5) + "</c><base>0</base></d>";
        std::ofstream(root / "assets/levels/b/tiles.xml")
            << "<tiles><types><t>grass</t><t>farm</t></types><files><f>terrain/earth.png</f></files>"
               "<width>64</width><height>32</height><dynwidth>32</dynwidth><dynheight>16</dynheight>"
               "<columns>20</columns><rows>80</rows><dyntiles>"
            << dyntiles << "</dyntiles></tiles>";
        m_game.Start(false);
        TUserSettings::Get()->CreateNewUser("Bench");
        int units = 0;
        GetEconomy()->Load(units);

        m_tiles = std::make_unique<TTileEngine>();
        m_tiles->LoadTiles("levels/b/tiles.xml");
        // The level is read in steps, false meaning there is more to do. The dynamic tiles are
        // asked for only once it has finished.
        while (!m_tiles->ReadTilesXml())
        {
        }
        // Each farm element takes its position from the tile's own transform, whose third row
        // holds the translation, so a plot lies exactly where its picture is drawn.
        for (const auto& [key, tile] : m_tiles->GetDynamicTiles())
        {
            TS34::TXmlNode* farm = m_farms.AddChild("farm");
            const TMat3& at = tile->GetDrawParams().transform;
            farm->AddChild("x")->SetValue(TSharedString::Printf("%f", at[2].x));
            farm->AddChild("y")->SetValue(TSharedString::Printf("%f", at[2].y));
            farm->AddChild("level")->SetValue("0");
        }
        m_link.tiles = m_tiles.get();
        m_link.farms = &m_farms;
        m_garden = std::make_unique<TGarden>(m_link);
        m_garden->Load(units);
        // Two visits per plot, each ended by hand. The first follows the choice of carrot; for the
        // second the plot is registered with the link directly, as a click would otherwise do it.
        for (const auto& plot : m_garden->GetFarms())
        {
            plot->SetChosenSeed("carrot");
            plot->OnArrive();
            plot->OnAnimDone();
            m_link.AddPlayerTarget(plot.get(), plot->GetPosition(), 1);
            plot->OnArrive();
            plot->OnAnimDone();
        }
        m_flowers = std::make_unique<TFlowerManager>(m_link);
        m_flowers->Load(units);
        for (int i = 0; i < kFlowers; ++i)
        {
            // Ten columns 40 apart and ten rows 20 apart: flower 57 goes to (380, 700). Each
            // planting is completed before the next, because the link holds one target only.
            m_flowers->PlantAt(TVec2(100.0f + static_cast<float>(i % 10) * 40.0f,
                                     600.0f + static_cast<float>(i / 10) * 20.0f),
                               "seed", -1);
            m_flowers->OnArrive();
            m_flowers->OnAnimDone();
        }
    }
    // The flowers and the garden go first, as they reach the tiles through the link. All three are
    // gone before m_game, which was declared first and is destroyed last.
    ~TGardenBench()
    {
        m_flowers.reset();
        m_garden.reset();
        m_tiles.reset();
    }
    TGarden& Garden() { return *m_garden; }
    TFlowerManager& Flowers() { return *m_flowers; }

private:
    THeadlessGame m_game;
    TBenchLink m_link;
    TS34::TXmlNode m_farms;
    std::unique_ptr<TTileEngine> m_tiles;
    std::unique_ptr<TGarden> m_garden;
    std::unique_ptr<TFlowerManager> m_flowers;
};
} // namespace

// One mouse move asks every plot (its tile picture, then its plant's harvest box).
void BM_GardenHitTest30Plots(benchmark::State& state)
{
    TGardenBench bench;
    int x = 0;
    for (auto _ : state)
    {
        // The pointer sweeps x from 100 to 179 at a fixed height and starts again after 80 moves,
        // so the answers aren't those of one single point.
        const TPoint point(100 + (x++ % 80), 300);
        int hits = 0;
        for (const auto& plot : bench.Garden().GetFarms())
            hits += plot->HitTest(point);
        benchmark::DoNotOptimize(hits);
    }
    // The count comes from the garden rather than from kPlots, so the report shows how many plots
    // were really loaded.
    state.counters["plots"] = static_cast<double>(bench.Garden().GetFarms().size());
}
BENCHMARK(BM_GardenHitTest30Plots);

// A 20 ms world tick of the garden and the flowers, the flowers' saves included; target under 0.5 ms.
void BM_GardenAndFlowerTick(benchmark::State& state)
{
    TGardenBench bench;
    for (auto _ : state)
    {
        // Garden time moves on by 20 ms per iteration and is never set back: 10,000 iterations are
        // 200 seconds of growth.
        bench.Garden().Update(20);
        bench.Flowers().Update(20, false);
    }
    // Read after the loop, so it reports the flowers present at the end of the run.
    state.counters["flowers"] = static_cast<double>(bench.Flowers().GetFlowers().size());
}
BENCHMARK(BM_GardenAndFlowerTick)->Unit(benchmark::kMicrosecond);
