// The engine's entry for a game, composed on the platform main.
#include "core/app/enginemain.h"

#include "core/base/config.h"
#include "platform/platformmain.h"
#include "platform/window/posixservices.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace TS50
{
namespace
{
// The system services are there before main runs: the game reads its settings, and compares texts, before
// it starts the engine.
const bool g_systemInstalled = []
{
    InstallPosixSystem();
    return true;
}();
} // namespace

int EngineMain(const char* commandLine, TGameInitFn init, TGameEventFn event, TGameDrawFn draw,
               TGameUpdateFn update, TGameShutdownFn shutdown, bool allowMultiple)
{
    // A program copied away from its content has nothing to show: it says so and fails, where it would
    // otherwise run empty frames and end as if it had played.
    const std::string program = GetConfig("programdir", "").CStr();
    std::error_code error;
    if (!program.empty() && !std::filesystem::is_directory(program + "assets", error))
    {
        std::fprintf(stderr, "The game's content folder %sassets is missing: there is nothing to play.\n",
                     program.c_str());
        return 1;
    }
    return PlatformMain(nullptr, nullptr, commandLine, 1, init, event, draw, update, shutdown, allowMultiple);
}
} // namespace TS50
