// The scenario runner's entry: the real game, headless on a manual clock, with a scenario playing it.
#include "core/base/config.h"
#include "platform/platformmain.h"
#include "platform/window/headlesswindowsystem.h"
#include "scenario/scenariorunner.h"
#include "shell/gamecallbacks.h"
#include "shell/gamesettings.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
bool ScenarioInit(const char* commandLine)
{
    if (!vtInit(commandLine))
        return false;
    TScenarioPlayer::Get()->Start();
    return true;
}

void ScenarioUpdate(float elapsedSeconds)
{
    GameUpdate(elapsedSeconds);
    TScenarioPlayer::Get()->Frame();
}
} // namespace

// thistledown_scenario <scenario.lua> [the game's switches]: the game starts as the product does, from its
// own program folder; the exit code is 0 only when the scenario ran to its end without a failed step.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <scenario.lua> [switches]\n", argv[0]);
        return 2;
    }
    const std::string scenario = std::filesystem::absolute(argv[1]).string();
    std::string commandLine;
    for (int i = 2; i < argc; ++i)
    {
        if (i > 2)
            commandLine += ' ';
        commandLine += argv[i];
    }
    TS50::LoadEngineSettings();
    ConfigureGameSettings();
    auto windows = std::make_unique<TS50::THeadlessWindowSystem>(TS50::THeadlessWindowSystem::kManualClock);
    TScenarioPlayer player(scenario, windows.get());
    const int exitCode = TS50::PlatformMain(nullptr, nullptr, commandLine.c_str(), 1, &ScenarioInit, &GameOnEvent,
                                            &GameDraw, &ScenarioUpdate, &GameShutdown, false, std::move(windows));
    player.GameEnded();
    if (player.HasFailed())
        return 1;
    if (!player.HasFinished())
    {
        std::fprintf(stderr, "SCENARIO: the game ended before the scenario did\n");
        return 3;
    }
    return exitCode;
}
