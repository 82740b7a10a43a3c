// SDL keys into virtual-key codes.
#include "platform/window/sdlkeymap.h"

#include "platform/window/winmessages.h"

namespace TS50
{
using namespace Win;

namespace
{
// Keys that mean the same on every layout, by position.
uint32_t ByScancode(SDL_Scancode sc, bool numLock, bool* extended)
{
    *extended = false;
    // SDL numbers F1 to F12 in a row and so do the virtual-key codes, so the offset carries over:
    // F5 is four past F1 and gives VK_F1 + 4.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return VK_F1 + (sc - SDL_SCANCODE_F1);
    // SDL's F13 does not follow its F12, so the upper block needs its own range test; the
    // virtual-key codes run on without a gap, which makes F13 VK_F1 + 12.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return VK_F1 + 12 + (sc - SDL_SCANCODE_F13);
    // Without Num Lock the keypad is a second navigation block (not extended).
    switch (sc)
    {
    case SDL_SCANCODE_KP_0:
        return numLock ? VK_NUMPAD0 : VK_INSERT;
    case SDL_SCANCODE_KP_1:
        return numLock ? VK_NUMPAD0 + 1 : VK_END;
    case SDL_SCANCODE_KP_2:
        return numLock ? VK_NUMPAD0 + 2 : VK_DOWN;
    case SDL_SCANCODE_KP_3:
        return numLock ? VK_NUMPAD0 + 3 : VK_NEXT;
    case SDL_SCANCODE_KP_4:
        return numLock ? VK_NUMPAD0 + 4 : VK_LEFT;
    case SDL_SCANCODE_KP_5:
        return numLock ? VK_NUMPAD0 + 5 : VK_CLEAR;
    case SDL_SCANCODE_KP_6:
        return numLock ? VK_NUMPAD0 + 6 : VK_RIGHT;
    case SDL_SCANCODE_KP_7:
        return numLock ? VK_NUMPAD0 + 7 : VK_HOME;
    case SDL_SCANCODE_KP_8:
        return numLock ? VK_NUMPAD0 + 8 : VK_UP;
    case SDL_SCANCODE_KP_9:
        return numLock ? VK_NUMPAD0 + 9 : VK_PRIOR;
    case SDL_SCANCODE_KP_PERIOD:
        return numLock ? VK_DECIMAL : VK_DELETE;
    case SDL_SCANCODE_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS:
        return VK_ADD;
    case SDL_SCANCODE_KP_MINUS:
        return VK_SUBTRACT;
    case SDL_SCANCODE_KP_COMMA:
        return VK_SEPARATOR;
    case SDL_SCANCODE_KP_DIVIDE:
        *extended = true;
        return VK_DIVIDE;
    // Same code as the main Enter below; the extended flag is all that tells the two apart.
    case SDL_SCANCODE_KP_ENTER:
        *extended = true;
        return VK_RETURN;
    case SDL_SCANCODE_RETURN:
        return VK_RETURN;
    case SDL_SCANCODE_ESCAPE:
        return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
        return VK_BACK;
    case SDL_SCANCODE_TAB:
        return VK_TAB;
    case SDL_SCANCODE_SPACE:
        return VK_SPACE;
    case SDL_SCANCODE_CAPSLOCK:
        return VK_CAPITAL;
    case SDL_SCANCODE_SCROLLLOCK:
        return VK_SCROLL;
    case SDL_SCANCODE_PAUSE:
        return VK_PAUSE;
    // Both Shift keys give the same code and flag, so the result does not say which side was
    // pressed, unlike Ctrl and Alt, whose right-hand keys come out extended.
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
        return VK_CONTROL;
    case SDL_SCANCODE_LALT:
        return VK_MENU;
    default:
        break;
    }
    *extended = true;
    switch (sc)
    {
    // The codes from here to Down are also those of the keypad without Num Lock; the flag set
    // above marks the separate block. Home is VK_HOME with the flag, keypad 7 is VK_HOME without
    // it.
    case SDL_SCANCODE_INSERT:
        return VK_INSERT;
    case SDL_SCANCODE_DELETE:
        return VK_DELETE;
    case SDL_SCANCODE_HOME:
        return VK_HOME;
    case SDL_SCANCODE_END:
        return VK_END;
    case SDL_SCANCODE_PAGEUP:
        return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN:
        return VK_NEXT;
    case SDL_SCANCODE_LEFT:
        return VK_LEFT;
    case SDL_SCANCODE_RIGHT:
        return VK_RIGHT;
    case SDL_SCANCODE_UP:
        return VK_UP;
    case SDL_SCANCODE_DOWN:
        return VK_DOWN;
    case SDL_SCANCODE_RCTRL:
        return VK_CONTROL;
    case SDL_SCANCODE_RALT:
        return VK_MENU;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDL_SCANCODE_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDL_SCANCODE_LGUI:
        return VK_LWIN;
    case SDL_SCANCODE_RGUI:
        return VK_RWIN;
    case SDL_SCANCODE_APPLICATION:
        return VK_APPS;
    default:
        break;
    }
    *extended = false;
    // 0 sends the caller on to the layout's character, so the flag must be cleared again first.
    return 0;
}

// Looks up the character the layout puts on the key without Shift. 0 means the character has no
// code of its own here, and the caller then goes by position.
uint32_t PunctuationKey(uint32_t ch)
{
    switch (ch)
    {
    case ';':
        return VK_OEM_1;
    case '=':
        return VK_OEM_PLUS;
    case ',':
        return VK_OEM_COMMA;
    case '-':
        return VK_OEM_MINUS;
    case '.':
        return VK_OEM_PERIOD;
    case '/':
        return VK_OEM_2;
    case '`':
        return VK_OEM_3;
    case '[':
        return VK_OEM_4;
    case '\\':
        return VK_OEM_5;
    case ']':
        return VK_OEM_6;
    case '\'':
        return VK_OEM_7;
    default:
        return 0;
    }
}

// Character keys whose layout gives them no ASCII meaning fall back to their position on a US board.
uint32_t ByUsPosition(SDL_Scancode sc)
{
    // Virtual-key codes of letters and digits are their ASCII values, capitals for the letters.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return '1' + (sc - SDL_SCANCODE_1);
    switch (sc)
    {
    // SDL places 0 after 9 while ASCII places it before 1, so it cannot join the range above.
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_SEMICOLON:
        return VK_OEM_1;
    case SDL_SCANCODE_EQUALS:
        return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA:
        return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS:
        return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD:
        return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
        return VK_OEM_2;
    case SDL_SCANCODE_GRAVE:
        return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET:
        return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
        return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET:
        return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE:
        return VK_OEM_7;
    // The additional key of ISO boards arrives here when its character is not in PunctuationKey:
    // '<' gives VK_OEM_102, but a layout that puts a backslash on it has already given VK_OEM_5.
    case SDL_SCANCODE_NONUSBACKSLASH:
        return VK_OEM_102;
    default:
        return 0;
    }
}
} // namespace

// Tries position, then the layout's character, then the US position; the first code found wins.
// "extended" is written on every path and must not be null. HandleSdlEvent drops a key that ends
// with 0.
uint32_t SdlKeyToVirtualKey(const SDL_Keysym& key, bool* extended)
{
    // Num Lock is read from the event itself, so the keypad follows the state recorded with that
    // key.
    const bool numLock = (key.mod & KMOD_NUM) != 0;
    if (const uint32_t vk = ByScancode(key.scancode, numLock, extended))
        return vk;
    *extended = false;
    if (key.sym == SDLK_MODE) // AltGr on layouts that report it apart from the right Alt
    {
        *extended = true;
        return VK_MENU;
    }
    const SDL_Keycode sym = key.sym;
    // SDL's keycodes for letters are lower case. On a French board the key at the US Q position
    // reports SDLK_a and gives 'A'.
    if (sym >= SDLK_a && sym <= SDLK_z)
        return uint32_t('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return uint32_t(sym);
    // Keycodes above ASCII, accented letters among them, skip the table and go by position.
    if (sym > 0 && sym < 0x80)
        if (const uint32_t vk = PunctuationKey(uint32_t(sym)))
            return vk;
    // On a French board the unshifted 1 key reports '&', which the table lacks; its position then
    // gives '1'.
    return ByUsPosition(key.scancode);
}
} // namespace TS50
