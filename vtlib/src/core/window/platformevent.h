// The input and window events the game and the windows receive, as plain data, and the game's callbacks.
#pragma once

#include <cstdint>

namespace TS50
{
// One input or window event as the game's event callback receives it.
struct TPlatformEvent
{
    int32_t type = 0;
    int32_t code = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t modifiers = 0;
};

enum TPlatformEventType : int32_t
{
    kEventClose = 0,
    kEventLeftDown = 1,
    kEventOtherButton = 2,
    kEventLeftUp = 3,
    kEventMouseMove = 4,
    kEventMouseLeave = 5,
    kEventMouseHover = 6,
    kEventKeyDown = 7,
    kEventKeyUp = 8,
    kEventChar = 9,
    kEventActivate = 12,
    kEventDisplayToggled = 13,
};

// Codes of event type 2.
enum TOtherButtonCode : int32_t
{
    kRightUp = 0,
    kRightDown = 1,
    kMiddleUp = 2,
    kMiddleDown = 3,
    kExtraButton1Down = 4,
    kExtraButton2Down = 5,
    kWheelForward = 6,
    kWheelBackward = 7,
};

// Modifier bits: mouse events carry Shift and Control, key events also Alt and the extended-key flag.
constexpr int32_t kModShift = 1;
constexpr int32_t kModControl = 2;
constexpr int32_t kModAlt = 4;
constexpr int32_t kModExtended = 8;

// The position that stands for "where the mouse is now".
constexpr int32_t kCurrentMousePosition = -10000;

// Engine key codes that differ from the virtual-key codes.
enum TEngineKey : int32_t
{
    kKeyDelete = -1,
    kKeyF1 = -100,
    kKeyF12 = -89,
    kKeyUp = -128,
    kKeyDown = -127,
    kKeyLeft = -126,
    kKeyRight = -125,
    kKeyPaste = -124,
    kKeyPageUp = -123,
    kKeyPageDown = -122,
    kKeyShift = -121,
    kKeyControl = -120,
    kKeyAlt = -119,
};

// The game's five callbacks.
using TGameInitFn = bool (*)(const char* commandLine);
using TGameEventFn = bool (*)(TPlatformEvent* event);
using TGameDrawFn = void (*)();
using TGameUpdateFn = void (*)(float elapsedSeconds);
using TGameShutdownFn = void (*)();
} // namespace TS50
