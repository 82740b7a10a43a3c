// Stand-in: the shell's placeholder windows that do something of their own.
#include "shell/shellwindows.h"

#include "world/worldfake.h"

TGame::~TGame()
{
    TWorld::Destroy();
}
