// The engine's entry for a game's main program: the game hands over its callbacks and the command line.
#pragma once

#include "core/window/platformevent.h"

namespace TS50
{
// Builds the engine on this system's platform, hands control to the game's callbacks, runs the frame loop
// and tears everything down again. Answers the process exit code.
int EngineMain(const char* commandLine, TGameInitFn init, TGameEventFn event, TGameDrawFn draw,
               TGameUpdateFn update, TGameShutdownFn shutdown, bool allowMultiple);
} // namespace TS50
