// The engine's entry for a game, composed on the platform main.
#include "core/app/enginemain.h"

#include "platform/platformmain.h"

namespace TS50
{
int EngineMain(const char* commandLine, TGameInitFn init, TGameEventFn event, TGameDrawFn draw,
               TGameUpdateFn update, TGameShutdownFn shutdown, bool allowMultiple)
{
    return PlatformMain(nullptr, nullptr, commandLine, 1, init, event, draw, update, shutdown, allowMultiple);
}
} // namespace TS50
