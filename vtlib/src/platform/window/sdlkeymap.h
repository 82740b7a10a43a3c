// SDL keys into virtual-key codes.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace TS50
{
// The virtual-key code of an SDL key, 0 for a key that has none. Keys that type characters follow the
// keyboard layout (the key labelled A is 'A' wherever it sits); the others follow their position.
// *extended is set for the keys whose key messages carry the extended flag: the right-hand Ctrl and Alt,
// the navigation block and arrows, keypad Enter and divide, Num Lock, Print Screen and the system keys.
uint32_t SdlKeyToVirtualKey(const SDL_Keysym& key, bool* extended);
} // namespace TS50
