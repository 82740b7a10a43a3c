// The game's window types: the names dialog scripts create windows by, and the class behind each.
#pragma once

#include "core/window/windowscriptlink.h"

#include <vector>

namespace TS50
{
class TWindowManager;
}

// One row of the registry. A row with a registration function registers itself (and whatever goes with
// it); every other row is registered as name and creator.
struct TWindowTypeEntry
{
    const char* name;
    TS50::TWindowCreator creator;
    void (*registerSelf)(TS50::TWindowManager* manager);
};

// The 45 types in registration order.
const std::vector<TWindowTypeEntry>& GetGameWindowTypes();

// Registers every row, in order, with the window manager (and so as Lua constructors of the window script).
void RegisterGameWindowTypes(TS50::TWindowManager* manager);
