// The game's entry point.
#include "common/gamesettings.h"
#include "core/app/enginemain.h"
#include "core/base/config.h"
#include "shell/gamecallbacks.h"

#include <string>

// The process entry: the engine settings, the game's fixed settings, then the engine with the
// game's callbacks. The command line is the arguments joined by blanks, as the engine's switch tests read
// it.
int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    TS50::LoadEngineSettings();
    ConfigureGameSettings();
    return TS50::EngineMain(commandLine.c_str(), &vtInit, &GameOnEvent, &GameDraw, &GameUpdate, &GameShutdown,
                            false);
}
