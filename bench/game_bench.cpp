// The game window: one tick and its frame without the world's own work, with the timing overlay off and on;
// and a screenshot, its drawing into an 800 x 600 target plus the JPEG encoding.
#include "common/gamesettings.h"
#include "core/app/engineapp.h"
#include "core/base/config.h"
#include "core/files/fileindex.h"
#include "core/gamestate/gamestate.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscript.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/window/headlesswindowsystem.h"
#include "shell/game.h"
#include "shell/gamecallbacks.h"
#include "shell/world.h"
#include "support/programfolder.h"
#include "support/testfolders.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace TS50;

namespace
{
// Runs the real game shell without a display and times calls on its one game window. TGameBench
// writes a small asset tree, makes it the working directory, starts the platform, application,
// renderer, sound and game state in that order, then runs kGameScript to open the window that both
// benchmarks drive. This setup and the teardown in the destructor stay outside the timed loops.
// The tick benchmark sets the modal clock by hand, so the game time per iteration doesn't depend
// on the machine's speed.
const char kGameScript[] = R"(
PushModal( 'thegame' )
GameWindow{ name = 'game_win', x = 0, y = 0, w = 800, h = 600,
	Window{ name = 'uihud', x = 0, y = 0, w = 800, h = 40,
		Text{ name = 'mainmoney', x = 10, y = 10, w = 80, h = 20, label = '#120' } },
	Window{ name = 'skiptutorial', x = 300, y = 560, w = 100, h = 30 },
	PetHud{ name = 'pethud', x = 0, y = 500, w = 100, h = 80 },
	MiniMap{ name = 'minimap', x = 700, y = 500, w = 100, h = 100 },
	ProgressBar{ name = 'progressbar', x = 250, y = 50, w = 300, h = 40,
		MeterWindow{ name = 'progressmeter', x = 40, y = 0, percent = 0 },
		Text{ name = 'progresstext', x = 40, y = 20, w = 200, h = 20, label = '#' } },
}()
)";

// The game's shell on the headless window layer and the software device in a program folder of its own,
// with the game's dialog open on a world of the meadow.
class TGameBench
{
public:
    TGameBench() : m_folder("vtgamebench")
    {
        m_folder.Enter();
        const std::filesystem::path root = m_folder.Root();
        for (const char* folder : {"assets/scripts", "assets/fonts", "user", "common"})
            std::filesystem::create_directories(root / folder);
        // The folders must exist by now, since neither copy_file nor ofstream creates parents.
        // copy_file throws if the font is missing or already present in the target, so the program
        // folder has to start out empty.
        std::filesystem::copy_file(std::string(TS50::testsupport::SourceDir()) + "/assets/fonts/default.mvec",
                                   root / "assets/fonts/default.mvec");
        // Each ofstream here is a temporary that closes at the end of its statement, so the text
        // is on disk before the shell starts.
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        std::ofstream(root / "assets/scripts/game.lua") << kGameScript;
        // Read after m_folder.Enter(), so the destructor goes back to the directory that was
        // current at this point, which need not be the one the process started in.
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(root);

        ConfigureGameSettings();
        auto windows = std::make_unique<THeadlessWindowSystem>();
        auto driver = std::make_unique<TGfxFrameworkDriver>(CreateSoftwareGfxSystem());
        // Kept as a raw pointer because the folders and callbacks are set on it first. The
        // TEngineApp built below takes ownership, and from then on m_platform only observes.
        m_platform = new TPlatformData("", 1, true, std::move(windows), std::move(driver));
        m_platform->SetupFolders(m_platform->GetGameName());
        TPlatformData::TCallbacks callbacks;
        callbacks.event = &GameOnEvent;
        callbacks.update = &GameUpdate;
        callbacks.draw = &GameDraw;
        m_platform->SetCallbacks(callbacks);
        m_app = new TEngineApp(std::unique_ptr<TPlatformData>(m_platform));
        m_renderer = CreateRenderer(m_platform);
        new TSoundManager();
        TGameState::Get();
        m_platform->RegisterFrameworkCallbacks();
        vtInit("");
        m_renderer->PushViewport(m_renderer->GetViewport());
        TWorld::Create("grass", "");
        GetWindowManager()->GetWindowScript()->DoLuaString("ReadFile( 'scripts/game.lua' )");
        // The name must match the GameWindow in kGameScript. Both benchmarks test the result for
        // null before they use it.
        m_game = WindowCast<TGame>(GetWindowManager()->GetTopModal()->FindChild("game_win"));
    }
    // The order matters: the windows and the framework are reached through m_platform, which dies
    // with m_app, so both are shut down before that delete. The working directory is restored last
    // in the body, before m_folder itself is destroyed.
    ~TGameBench()
    {
        GameShutdown();
        if (TWindowManager* windows = m_platform->GetWindowManager())
            windows->Teardown();
        TGameState::Destroy();
        m_platform->GetFramework()->Shutdown();
        delete m_app;
        TWorld::Destroy();
        std::filesystem::current_path(m_oldCwd);
    }
    TGame* Game() const { return m_game; }
    TRenderer* Renderer() const { return m_renderer; }

private:
    testsupport::TProgramFolder m_folder;
    std::filesystem::path m_oldCwd;
    TPlatformData* m_platform = nullptr;
    TEngineApp* m_app = nullptr;
    TRenderer* m_renderer = nullptr;
    TGame* m_game = nullptr;
};

// One tick on the modal clock (16 ms later each time), then the game window's own drawing of the frame.
void BM_GameTickAndFrame(benchmark::State& state)
{
    TGameBench bench;
    TGame* game = bench.Game();
    if (!game)
    {
        state.SkipWithError("no game window");
        return;
    }
    // One toggle is enough because each run builds a new game, so no overlay state carries over
    // from the run with the other argument.
    if (state.range(0))
        game->ToggleProfile();
    TClockPtr clock = game->GetModalParent()->GetClock();
    int now = 100;
    for (auto _ : state)
    {
        now += 16;
        clock->SetTime(now);
        game->OnTimer();
        // EndDraw is called only after a BeginDraw that succeeded. If it fails, the iteration
        // measures the tick alone.
        if (bench.Renderer()->BeginDraw())
        {
            game->Draw();
            game->PostDraw();
            bench.Renderer()->EndDraw();
        }
    }
    state.SetLabel(state.range(0) ? "profile overlay on" : "profile overlay off");
}
BENCHMARK(BM_GameTickAndFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CreateScreenshot(benchmark::State& state)
{
    TGameBench bench;
    TGame* game = bench.Game();
    if (!game)
    {
        state.SkipWithError("no game window");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(game->CreateScreenshot(0.9f));
}
BENCHMARK(BM_CreateScreenshot)->Unit(benchmark::kMillisecond);
} // namespace
