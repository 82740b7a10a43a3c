// Stand-in for the mouse watcher overlay.
#include "shell/mousewatcher.h"

#include "core/window/windowmanager.h"

using namespace TS50;

TMouseWatcher::TMouseWatcher()
{
    SetName("mousewatcher");
    if (TWindowManager* manager = GetWindowManager())
        manager->AddOverlayWindow(this);
}
