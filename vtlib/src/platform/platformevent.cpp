// Virtual-key codes translated into engine key codes.
#include "platform/platformevent.h"

#include "platform/window/winmessages.h"

namespace TS50
{
using namespace Win;

// Turns a Windows virtual-key code into the engine's key code: named keys become kKey values and
// punctuation keys their unshifted US character. The switch runs first and the ranges after it
// catch the contiguous runs.
int32_t TranslateKey(uint32_t vk)
{
    switch (vk)
    {
    case VK_UP:
        return kKeyUp;
    case VK_DOWN:
        return kKeyDown;
    case VK_LEFT:
        return kKeyLeft;
    case VK_RIGHT:
        return kKeyRight;
    case VK_INSERT:
        return kKeyPaste;
    case VK_PRIOR:
        return kKeyPageUp;
    case VK_NEXT:
        return kKeyPageDown;
    case VK_SHIFT:
        return kKeyShift;
    case VK_CONTROL:
        return kKeyControl;
    case VK_MENU:
        return kKeyAlt;
    case VK_DELETE:
        return kKeyDelete;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SEPARATOR:
        return '\n';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return ';';
    case VK_OEM_PLUS:
        return '+';
    case VK_OEM_COMMA:
        return ',';
    case VK_OEM_MINUS:
        return '-';
    case VK_OEM_PERIOD:
        return '.';
    case VK_OEM_2:
        return '/';
    case VK_OEM_3:
        return '`';
    case VK_OEM_4:
        return '[';
    case VK_OEM_5:
        return '\\';
    case VK_OEM_6:
        return ']';
    case VK_OEM_7:
        return '\'';
    default:
        break;
    }
    // Relies on both numberings being contiguous, so VK_F5 gives kKeyF1 + 4.
    if (vk >= VK_F1 && vk <= VK_F12)
        return kKeyF1 + int32_t(vk - VK_F1);
    // F13 to F24 answer 0 instead of reaching the pass-through below.
    if (vk > VK_F12 && vk <= VK_F24)
        return 0;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return '0' + int32_t(vk - VK_NUMPAD0);
    // Any other code goes out unchanged. Letter and digit keys already equal their upper-case
    // ASCII character, so 0x41 gives 'A'.
    return int32_t(vk);
}
} // namespace TS50
