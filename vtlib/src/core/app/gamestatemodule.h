#pragma once

#include "core/base/sharedstring.h"

namespace TS50
{
// Loads one game-state module file and adds its handler to the game state. The module loader is not in the
// tree yet: every module is skipped, as a module that fails to load is.
bool LoadGameStateModule(const TSharedString& name);
} // namespace TS50
