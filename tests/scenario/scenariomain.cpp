// The scenario runner's entry: the real game, headless on a manual clock, with a scenario playing it.
#include "common/gamesettings.h"
#include "core/base/clock.h"
#include "core/base/config.h"
#include "core/base/mersennetwister.h"
#include "platform/platformmain.h"
#include "platform/sound/sounddevice.h"
#include "platform/window/headlesswindowsystem.h"
#include "scenario/scenariorunner.h"
#include "shell/gamecallbacks.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{
// The frame at which the runner kills itself (0: never), and how long after it, for the tests of a save
// that must survive a kill at any moment.
int g_killFrame = 0;
int g_killDelayMicroseconds = 0;
// A kill counted from the scenario's ArmKill() ("--kill-frame=+N"): N, until the scenario arms it.
int g_killAfterArm = 0;

bool ScenarioInit(const char* commandLine)
{
    if (!vtInit(commandLine))
        return false;
    TScenarioPlayer::Get()->Start();
    return true;
}

void ScenarioDraw()
{
    TScenarioPlayer::Get()->BeforeDraw();
    GameDraw();
}

void ScenarioUpdate(float elapsedSeconds)
{
    GameUpdate(elapsedSeconds);
    TScenarioPlayer::Get()->Frame();
    if (g_killFrame > 0 && TScenarioPlayer::Get()->GetFrame() == g_killFrame)
    {
        // From another thread, a moment later: the kill lands wherever the game then is, a commit included.
        std::thread(
            []
            {
                std::this_thread::sleep_for(std::chrono::microseconds(g_killDelayMicroseconds));
                kill(getpid(), SIGKILL);
            })
            .detach();
    }
}

// The frames a run may take when neither the settings nor the command line set "quitafterframes": enough for
// any scenario, so the limit only stops one that never ends.
constexpr const char* kScenarioFrameLimit = "30000";

// A fresh folder of the run's own for the player's data and the instance lock ($XDG_DATA_HOME and
// $XDG_RUNTIME_DIR), so that a run finds no player of an earlier one and runs beside a game that is open;
// empty when none could be made.
std::string MakeFreshUserFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/thistledown_scenario_XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::string();
    std::error_code error;
    std::filesystem::create_directories(pattern + "/data", error);
    std::filesystem::create_directories(pattern + "/run", error);
    if (error)
        return std::string();
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (pattern + "/run").c_str(), 1);
    return pattern;
}

// A whole decimal number that fits 32 bits.
bool ParseSeed(const std::string& text, uint32_t* seed)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long value = std::stoull(text);
    if (value > 0xffffffffull)
        return false;
    *seed = uint32_t(value);
    return true;
}
} // namespace

// thistledown_scenario <scenario.lua> [--seed=N] [--user-folder=DIR] [--kill-frame=[+]N[:microseconds]]
// [--time-away=SECONDS] [the game's switches]: the game starts as the product does, from its own program
// folder; the exit code is 0 only when the scenario ran to its end without a failed step. A kill frame with
// "+" counts from the scenario's ArmKill().
// Each run plays in a fresh temporary folder (its path is printed; it is removed after a run that passed);
// --user-folder=DIR plays with DIR as the data folder ($XDG_DATA_HOME) and keeps it, so that a second run
// continues the player of the first. With --time-away the calendar reads that much later than the system's
// clock, as if the player had been away that long more than the time between the two runs.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <scenario.lua> [switches]\n", argv[0]);
        return 2;
    }
    const std::string scenario = std::filesystem::absolute(argv[1]).string();
    // One seed for the run: --seed=N, else SCENARIO_SEED, else one picked now. It is printed first, so
    // that any run can be replayed.
    const char* fromEnvironment = std::getenv("SCENARIO_SEED");
    std::string seedText = fromEnvironment && *fromEnvironment ? fromEnvironment : "";
    std::string commandLine;
    std::string userFolder;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--kill-frame=+", 0) == 0)
        {
            g_killAfterArm = std::max(1, std::atoi(arg.c_str() + 14));
            const size_t colon = arg.find(':');
            g_killDelayMicroseconds = colon == std::string::npos ? 0 : std::atoi(arg.c_str() + colon + 1);
            g_scenarioArmKill = [](int frame)
            {
                if (g_killFrame == 0)
                    g_killFrame = frame + g_killAfterArm;
            };
            continue;
        }
        if (arg.rfind("--user-folder=", 0) == 0)
        {
            userFolder = std::filesystem::absolute(arg.substr(14)).string();
            continue;
        }
        if (arg.rfind("--kill-frame=", 0) == 0)
        {
            g_killFrame = std::atoi(arg.c_str() + 13);
            const size_t colon = arg.find(':');
            g_killDelayMicroseconds = colon == std::string::npos ? 0 : std::atoi(arg.c_str() + colon + 1);
            continue;
        }
        if (arg.rfind("--seed=", 0) == 0)
        {
            seedText = arg.substr(7);
            continue;
        }
        if (arg.rfind("--time-away=", 0) == 0)
        {
            const int64_t away = std::atoll(arg.c_str() + 12);
            TS50::SetCalendarSource([away] { return static_cast<int64_t>(std::time(nullptr)) + away; });
            continue;
        }
        if (!commandLine.empty())
            commandLine += ' ';
        commandLine += arg;
    }
    uint32_t seed = 0;
    if (!ParseSeed(seedText, &seed))
    {
        if (!seedText.empty())
        {
            std::fprintf(stderr, "SCENARIO: the seed \"%s\" is no number from 0 to 4294967295\n",
                         seedText.c_str());
            return 2;
        }
        seed = std::random_device()();
    }
    std::fprintf(stderr, "SCENARIO seed %u\n", seed);
    std::string freshFolder;
    if (!userFolder.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(userFolder, error);
        setenv("XDG_DATA_HOME", userFolder.c_str(), 1);
    }
    else if ((freshFolder = MakeFreshUserFolder()).empty())
    {
        std::fprintf(stderr, "SCENARIO: no temporary folder could be made for the run\n");
        return 2;
    }
    else
        std::fprintf(stderr, "SCENARIO user folder %s/data\n", freshFolder.c_str());
    TS50::SetFixedRandomSeed(seed);
    // Sound moves with the frames too: a track's end, and the pick of the next, come on the same frame in
    // every run, however busy the machine.
    TS50::TSoundDeviceOptions sound;
    sound.kind = TS50::TSoundDeviceKind::Stepped;
    sound.outputRate = TScenarioPlayer::kSoundRate;
    TS50::SetDefaultSoundDeviceOptions(sound);
    TS50::LoadEngineSettings();
    ConfigureGameSettings();
    // Before the command line is read: "options=quitafterframes=N" still sets another limit.
    if (TS50::GetConfig("quitafterframes", "").IsEmpty())
        TS50::SetConfig("quitafterframes", kScenarioFrameLimit);
    auto windows = std::make_unique<TS50::THeadlessWindowSystem>(TS50::THeadlessWindowSystem::kManualClock);
    TScenarioPlayer player(scenario, windows.get(), seed);
    const int exitCode =
        TS50::PlatformMain(nullptr, nullptr, commandLine.c_str(), 1, &ScenarioInit, &GameOnEvent,
                           &ScenarioDraw, &ScenarioUpdate, &GameShutdown, false, std::move(windows));
    player.GameEnded();
    int result = exitCode;
    if (player.HasFailed())
        result = 1;
    else if (!player.HasFinished())
    {
        std::fprintf(stderr, "SCENARIO: the game ended before the scenario did\n");
        result = 3;
    }
    if (!freshFolder.empty())
    {
        // A failed run's folder stays, with its log, to be looked into.
        std::error_code ignored;
        if (result == 0)
            std::filesystem::remove_all(freshFolder, ignored);
        else
            std::fprintf(stderr, "SCENARIO: the run's saves and log are kept in %s/data\n",
                         freshFolder.c_str());
    }
    return result;
}
