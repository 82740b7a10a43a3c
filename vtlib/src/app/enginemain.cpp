// The engine's entry for a game, composed on the platform main.
#include "core/app/enginemain.h"

#include "platform/platformmain.h"
#include "platform/window/posixservices.h"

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
    return PlatformMain(nullptr, nullptr, commandLine, 1, init, event, draw, update, shutdown, allowMultiple);
}
} // namespace TS50
