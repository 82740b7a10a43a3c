// The platform's translation of its key codes into the engine's event key codes.
#pragma once

#include "core/window/platformevent.h"

#include <cstdint>

namespace TS50
{
// The engine key code of a virtual-key code.
int32_t TranslateKey(uint32_t virtualKey);
} // namespace TS50
