// Stand-in for the mouse watcher: an empty overlay window that sees no mouse moves yet.
#pragma once

#include "shell/plainwindow.h"

// Made once at start-up; its constructor puts it at the front of the window manager's overlays, which own
// it from then on.
class TMouseWatcher : public TPlainWindow<TMouseWatcher>
{
public:
    static constexpr const char* kClassName = "TMouseWatcher";
    TMouseWatcher();
};
