// Stand-in: the shell's placeholder windows that do something of their own.
#include "shell/shellwindows.h"

#include "world/worldfake.h"

TGame::~TGame()
{
    TWorld::Destroy();
}

bool TGame::OnMouseMove(const TS50::TPoint& point)
{
    TWorld* world = TWorld::Get();
    return world && world->OnMouseMove(ClientToScreen(point), true);
}

void TGame::PostDraw()
{
    if (TWorld* world = TWorld::Get())
        world->PostDraw();
}
