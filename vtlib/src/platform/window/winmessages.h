// The desktop system's messages, virtual-key codes and parameter packing the window layer speaks.
#pragma once

#include <cstdint>

// The window layer hands the engine the messages, virtual-key codes and parameter packing of the desktop
// window system the engine was first written for, so the engine's window procedure and key table read as
// they were designed. Every name and value here is declared by us.
namespace TS50
{
namespace Win
{
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_NCHITTEST = 0x0084;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;
constexpr uint32_t WM_MOUSEHWHEEL = 0x020E;
constexpr uint32_t WM_MOUSEHOVER = 0x02A1;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr uint32_t WM_USER = 0x0400;

// WM_ACTIVATE: low word of the first parameter; the high word is non-zero while minimised.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// Hit-test codes (WM_NCHITTEST answers, low word of WM_SETCURSOR's second parameter).
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSIZE = 4;
constexpr int HTMAXBUTTON = 9;
constexpr int HTLEFT = 10;
constexpr int HTBOTTOMRIGHT = 17;
constexpr int HTBORDER = 18;

// Mouse key flags (low word of a mouse message's first parameter).
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;
constexpr uint32_t MK_XBUTTON1 = 0x0020;
constexpr uint32_t MK_XBUTTON2 = 0x0040;

// High word of WM_XBUTTON* first parameters.
constexpr uint32_t XBUTTON1 = 0x0001;
constexpr uint32_t XBUTTON2 = 0x0002;

constexpr int WHEEL_DELTA = 120;

// Key message second parameter: repeat count in bits 0-15, scan code in 16-23, then these flags.
constexpr uint32_t KF_EXTENDED_BIT =
    1u << 24; // the right-hand Ctrl/Alt, the navigation block, keypad Enter, ...
constexpr uint32_t KF_ALTDOWN_BIT = 1u << 29; // context code: Alt held
constexpr uint32_t KF_REPEAT_BIT = 1u << 30;  // previous key state: the key was already down
constexpr uint32_t KF_UP_BIT = 1u << 31;      // transition state: released

// TrackMouseEvent flags; the hover time asked for when the caller wants the system's default.
constexpr uint32_t TME_HOVER = 0x00000001;
constexpr uint32_t TME_LEAVE = 0x00000002;
constexpr uint32_t TME_CANCEL = 0x80000000;
constexpr uint32_t HOVER_DEFAULT = 0xFFFFFFFF;
constexpr uint32_t kDefaultHoverTimeMs = 400;
constexpr int kDefaultHoverSize = 4; // the hover rectangle, in pixels, centred on where hovering began

// Virtual-key codes.
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_CLEAR = 0x0C;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12; // Alt
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21; // Page Up
constexpr uint32_t VK_NEXT = 0x22;  // Page Down
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_SELECT = 0x29;
constexpr uint32_t VK_PRINT = 0x2A;
constexpr uint32_t VK_EXECUTE = 0x2B;
constexpr uint32_t VK_SNAPSHOT = 0x2C;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
constexpr uint32_t VK_LWIN = 0x5B;
constexpr uint32_t VK_RWIN = 0x5C;
constexpr uint32_t VK_APPS = 0x5D;
constexpr uint32_t VK_SLEEP = 0x5F;
constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_NUMPAD9 = 0x69;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SEPARATOR = 0x6C;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_F10 = 0x79;
constexpr uint32_t VK_F12 = 0x7B;
constexpr uint32_t VK_F24 = 0x87;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
constexpr uint32_t VK_OEM_1 = 0xBA;      // ;:
constexpr uint32_t VK_OEM_PLUS = 0xBB;   // =+
constexpr uint32_t VK_OEM_COMMA = 0xBC;  // ,<
constexpr uint32_t VK_OEM_MINUS = 0xBD;  // -_
constexpr uint32_t VK_OEM_PERIOD = 0xBE; // .>
constexpr uint32_t VK_OEM_2 = 0xBF;      // /?
constexpr uint32_t VK_OEM_3 = 0xC0;      // `~
constexpr uint32_t VK_OEM_4 = 0xDB;      // [{
constexpr uint32_t VK_OEM_5 = 0xDC;      // backslash |
constexpr uint32_t VK_OEM_6 = 0xDD;      // ]}
constexpr uint32_t VK_OEM_7 = 0xDE;      // '"
constexpr uint32_t VK_OEM_102 = 0xE2;    // the extra key beside left Shift on 102-key boards

// Parameter packing.
constexpr uint32_t LoWord(std::uintptr_t v)
{
    return uint32_t(v & 0xFFFF);
}
constexpr uint32_t HiWord(std::uintptr_t v)
{
    return uint32_t((v >> 16) & 0xFFFF);
}
constexpr int16_t SignedLoWord(std::uintptr_t v)
{
    return int16_t(uint16_t(v & 0xFFFF));
}
constexpr int16_t SignedHiWord(std::uintptr_t v)
{
    return int16_t(uint16_t((v >> 16) & 0xFFFF));
}
constexpr WParam MakeWParam(uint32_t lo, uint32_t hi)
{
    return WParam((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
}
constexpr LParam MakeLParam(uint32_t lo, uint32_t hi)
{
    return LParam(int32_t(uint32_t((lo & 0xFFFF) | ((hi & 0xFFFF) << 16))));
}
// Mouse positions travel as two signed 16-bit words.
constexpr LParam MakePointLParam(int x, int y)
{
    return MakeLParam(uint32_t(x), uint32_t(y));
}
constexpr int GetXLParam(LParam l)
{
    return SignedLoWord(std::uintptr_t(l));
}
constexpr int GetYLParam(LParam l)
{
    return SignedHiWord(std::uintptr_t(l));
}
constexpr int GetWheelDeltaWParam(WParam w)
{
    return SignedHiWord(w);
}
constexpr uint32_t GetKeyStateWParam(WParam w)
{
    return LoWord(w);
}
constexpr uint32_t GetXButtonWParam(WParam w)
{
    return HiWord(w);
}

// One queued message, as the message pump hands it out.
struct TMessage
{
    uint32_t message = WM_NULL;
    WParam wParam = 0;
    LParam lParam = 0;
};
} // namespace Win
} // namespace TS50
