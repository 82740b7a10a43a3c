// The engine's main program: start-up in its fixed order, the frame loop and teardown.
#pragma once

#include "core/window/platformevent.h"
#include "platform/window/windowsystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace TS50
{
class IWindowSystem;
class TPlatformData;

// The engine's main program: reads the switches, builds the engine in its fixed order, hands control to
// the game's initialise callback, runs the frame loop and tears everything down again. Answers the process
// exit code. windows may be given (a test's own window layer); otherwise it is chosen as CreatePlatformData
// says.
int PlatformMain(void* instance, void* previousInstance, const char* commandLine, int showFlag,
                 TGameInitFn init, TGameEventFn event, TGameDrawFn draw, TGameUpdateFn update,
                 TGameShutdownFn shutdown, bool allowMultiple,
                 std::unique_ptr<IWindowSystem> windows = nullptr);

// Offers the test harness the command line. The harness is loaded only from the absolute path in the
// environment variable VT_HARNESS; its "TestHook" receives the address of the command-line pointer and may
// point it at a new text. A missing module or export is ignored; the module stays loaded.
void RunTestHarness(const char** commandLine);

// Seeds the standard generator and builds the platform object. windows may be null (the layer is then
// chosen from the setting "gfxnull" and the display). A second instance exits the process with 0 here.
TPlatformData* CreatePlatformData(void* instance, void* previousInstance, const char* commandLine,
                                  int showFlag, bool allowMultiple,
                                  std::unique_ptr<IWindowSystem> windows = nullptr);

// True when the kept command line contains "-pq=".
bool IsPortalQueryMode();
// The command line later switch tests read (the one the platform main was given, after the harness).
void SetKeptCommandLine(const char* commandLine);
const char* GetKeptCommandLine();

// The "options=" pairs of a command line, stored as settings.
void StoreCommandLineOptions(const char* commandLine);
// The developer code after "--cheat" (empty when nothing follows); false when the switch is absent.
bool FindCheatCode(const char* commandLine, std::string* code);
// The "-wnd=" host window handle; false when the switch is absent.
bool FindHostWindow(const char* commandLine, uintptr_t* handle);

// The srand seed of a millisecond time: (ms * 8627) mod 104729, the product as a 32-bit number.
unsigned MakeStartupSeed(uint32_t milliseconds);
} // namespace TS50
