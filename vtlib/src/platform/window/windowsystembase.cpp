// What both window layers share: the message queue and the input rules.
#include "platform/window/windowsystembase.h"

#include "core/base/log.h"
#include "platform/host/hostchannel.h"

#include <signal.h>

#include <csignal>
#include <cstdlib>

namespace TS50
{
using namespace Win;

namespace
{
// Decodes one UTF-8 sequence at text[*pos]; answers 0xFFFFFFFF for a malformed one (and skips a byte).
uint32_t NextCodePoint(const std::string& text, size_t* pos)
{
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(*pos);
    int extra = 0;
    uint32_t cp = 0;
    if (lead < 0x80)
    {
        ++*pos;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = lead & 0x1F;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = lead & 0x0F;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = lead & 0x07;
    }
    else
    {
        ++*pos;
        return 0xFFFFFFFF;
    }
    if (*pos + extra >= text.size())
    {
        ++*pos;
        return 0xFFFFFFFF;
    }
    for (int i = 1; i <= extra; ++i)
    {
        const uint8_t b = byte(*pos + i);
        if ((b & 0xC0) != 0x80)
        {
            ++*pos;
            return 0xFFFFFFFF;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    *pos += extra + 1;
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFFFFFF;
    return cp;
}
} // namespace

void TWindowSystemBase::InputKey(uint32_t vk, bool down, bool repeat, bool extended, uint32_t scanCode)
{
    if (vk == 0 || vk > 0xFF)
        return;
    uint8_t& count = m_keyDownCount[vk];
    if (down && !repeat && count < 255)
        ++count;
    else if (!down && count > 0)
        --count;
    const bool wasDown = down ? repeat : true;

    const bool alt = IsKeyDown(VK_MENU);
    const bool ctrl = IsKeyDown(VK_CONTROL);
    // Alt without Ctrl makes system keys; Ctrl with Alt is the AltGr combination and types ordinary text.
    const bool system = alt && !ctrl;
    // The Alt key's own release is a system key-up without the Alt flag, since Alt is no longer held.
    const bool altReleased = !down && vk == VK_MENU && !ctrl;

    LParam data = 1 | LParam((scanCode & 0xFF) << 16);
    if (extended)
        data |= KF_EXTENDED_BIT;
    if (system)
        data |= KF_ALTDOWN_BIT;
    if (wasDown)
        data |= KF_REPEAT_BIT;
    if (!down)
        data |= LParam(KF_UP_BIT);
    data = LParam(int32_t(uint32_t(data)));

    uint32_t message;
    if (down)
        message = (system || vk == VK_F10) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    else
        message = (system || altReleased || vk == VK_F10) ? WM_SYSKEYUP : WM_KEYUP;
    PostMessage(message, vk, data);
    if (!down)
        return;
    m_lastKeyData = data;

    // The characters the system's key translation makes for keys that type no text of their own.
    uint32_t ch = 0;
    if (vk == VK_RETURN)
        ch = ctrl ? 10 : 13;
    else if (vk == VK_ESCAPE && !ctrl)
        ch = 27;
    else if (vk == VK_TAB && !ctrl)
        ch = 9;
    else if (vk == VK_BACK)
        ch = ctrl ? 127 : 8;
    else if (vk >= 'A' && vk <= 'Z' && ctrl && !alt)
        ch = vk - 'A' + 1;
    if (ch != 0)
        PostCharacter(ch, system, data);
}

void TWindowSystemBase::InputText(const std::string& utf8)
{
    const bool alt = IsKeyDown(VK_MENU);
    const bool ctrl = IsKeyDown(VK_CONTROL);
    // Control with a key types nothing but the control characters made in InputKey.
    if (ctrl && !alt)
        return;
    size_t pos = 0;
    while (pos < utf8.size())
    {
        const uint32_t cp = NextCodePoint(utf8, &pos);
        if (cp == 0xFFFFFFFF || cp < 0x20 || cp == 0x7F)
            continue;
        PostCharacter(cp, alt && !ctrl, m_lastKeyData);
    }
}

void TWindowSystemBase::PostCharacter(uint32_t cp, bool system, LParam keyData)
{
    const uint32_t message = system ? WM_SYSCHAR : WM_CHAR;
    if (cp >= 0x10000)
    {
        // Characters beyond the basic plane arrive as two UTF-16 surrogates, high first.
        const uint32_t v = cp - 0x10000;
        PostMessage(message, 0xD800 + (v >> 10), keyData);
        PostMessage(message, 0xDC00 + (v & 0x3FF), keyData);
        return;
    }
    PostMessage(message, cp, keyData);
}

void TWindowSystemBase::InputMouseMove(int x, int y)
{
    int width = 0, height = 0;
    GetClientSize(&width, &height);
    m_cursorX = x;
    m_cursorY = y;
    const bool insideClient = x >= 0 && y >= 0 && x < width && y < height;
    if (insideClient)
        m_mouseInside = true;
    if (!m_captured && insideClient)
        PostMessage(WM_SETCURSOR, 0, MakeLParam(HTCLIENT, WM_MOUSEMOVE));
    PostMessage(WM_MOUSEMOVE, GetMouseKeyFlags(), MakePointLParam(x, y));

    // Moving out of the hover rectangle starts the hover time again from the new place.
    if (m_hoverTracked && (std::abs(x - m_hoverOriginX) > kDefaultHoverSize / 2 ||
                           std::abs(y - m_hoverOriginY) > kDefaultHoverSize / 2))
    {
        m_hoverOriginX = x;
        m_hoverOriginY = y;
        m_hoverStartUs = NowMicroseconds();
    }
}

void TWindowSystemBase::InputMouseButton(int button, bool down, int clicks)
{
    uint32_t bit = 0, downMsg = 0, upMsg = 0, dblMsg = 0;
    uint32_t xbutton = 0;
    switch (button)
    {
    case kButtonLeft:
        bit = MK_LBUTTON, downMsg = WM_LBUTTONDOWN, upMsg = WM_LBUTTONUP, dblMsg = WM_LBUTTONDBLCLK;
        break;
    case kButtonMiddle:
        bit = MK_MBUTTON, downMsg = WM_MBUTTONDOWN, upMsg = WM_MBUTTONUP, dblMsg = WM_MBUTTONDBLCLK;
        break;
    case kButtonRight:
        bit = MK_RBUTTON, downMsg = WM_RBUTTONDOWN, upMsg = WM_RBUTTONUP, dblMsg = WM_RBUTTONDBLCLK;
        break;
    case kButtonX1:
    case kButtonX2:
        bit = button == kButtonX1 ? MK_XBUTTON1 : MK_XBUTTON2;
        xbutton = button == kButtonX1 ? XBUTTON1 : XBUTTON2;
        downMsg = WM_XBUTTONDOWN, upMsg = WM_XBUTTONUP, dblMsg = WM_XBUTTONDBLCLK;
        break;
    default:
        return;
    }
    if (down)
        m_buttons |= bit;
    else
        m_buttons &= ~bit;
    // Every second click of a series is the double click; a third starts over with a plain press.
    const uint32_t message = !down ? upMsg : (clicks >= 2 && clicks % 2 == 0) ? dblMsg : downMsg;
    PostMessage(message, MakeWParam(GetMouseKeyFlags(), xbutton), MakePointLParam(m_cursorX, m_cursorY));
}

void TWindowSystemBase::InputWheel(int notchesForward, int notchesRight)
{
    if (notchesForward != 0)
        PostMessage(WM_MOUSEWHEEL, MakeWParam(GetMouseKeyFlags(), uint32_t(notchesForward * WHEEL_DELTA)),
                    MakePointLParam(m_cursorX, m_cursorY));
    if (notchesRight != 0)
        PostMessage(WM_MOUSEHWHEEL, MakeWParam(GetMouseKeyFlags(), uint32_t(notchesRight * WHEEL_DELTA)),
                    MakePointLParam(m_cursorX, m_cursorY));
}

void TWindowSystemBase::InputMouseEnter()
{
    m_mouseInside = true;
}

void TWindowSystemBase::InputMouseLeave()
{
    m_mouseInside = false;
    // A captured mouse still belongs to the window; it leaves when the capture ends.
    if (m_captured)
    {
        m_leaveWhileCaptured = true;
        return;
    }
    PostLeave();
}

void TWindowSystemBase::PostLeave()
{
    const bool tracked = m_leaveTracked;
    m_hoverTracked = false;
    m_leaveTracked = false;
    if (tracked)
        PostMessage(WM_MOUSELEAVE, 0, 0);
}

void TWindowSystemBase::InputActivate(bool active, bool minimised)
{
    PostMessage(WM_ACTIVATE, MakeWParam(active ? WA_ACTIVE : WA_INACTIVE, minimised ? 1 : 0), 0);
}

void TWindowSystemBase::InputClose()
{
    PostMessage(WM_CLOSE, 0, 0);
}

void TWindowSystemBase::ReadHostChannel()
{
    if (!m_hostChannel)
        return;
    uint32_t message = 0, wParam = 0, lParam = 0;
    while (m_hostChannel->Read(&message, &wParam, &lParam))
        if (message == THostChannel::kHostMessage)
            PostMessage(WM_USER, WParam(wParam), LParam(lParam));
}

namespace
{
volatile std::sig_atomic_t g_closeSignal = 0;
bool g_signalsCaught = false;
struct sigaction g_oldInterrupt, g_oldTerminate;

void OnCloseSignal(int signal)
{
    g_closeSignal = signal;
}
} // namespace

void TWindowSystemBase::CatchCloseSignals(bool caught)
{
    if (caught == g_signalsCaught)
        return;
    g_signalsCaught = caught;
    if (caught)
    {
        g_closeSignal = 0;
        struct sigaction action = {};
        action.sa_handler = &OnCloseSignal;
        sigemptyset(&action.sa_mask);
        // The first signal is the game's to act on; should its shutdown hang, the next one ends it.
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &g_oldInterrupt);
        sigaction(SIGTERM, &action, &g_oldTerminate);
    }
    else
    {
        sigaction(SIGINT, &g_oldInterrupt, nullptr);
        sigaction(SIGTERM, &g_oldTerminate, nullptr);
    }
}

bool TWindowSystemBase::PeekMessage(TMessage* out)
{
    if (const int signal = g_closeSignal)
    {
        g_closeSignal = 0;
        LogMessage("Signal %d: closing as the window's close button does", signal);
        InputClose();
    }
    PumpSystemEvents();
    ReadHostChannel();
    PostHoverIfDue();
    if (m_queue.empty())
        return false;
    *out = m_queue.front();
    m_queue.pop_front();
    return true;
}

void TWindowSystemBase::PostHoverIfDue()
{
    if (!m_hoverTracked || !m_mouseInside)
        return;
    if (NowMicroseconds() - m_hoverStartUs < uint64_t(m_hoverTimeMs) * 1000)
        return;
    m_hoverTracked = false;
    PostMessage(WM_MOUSEHOVER, GetMouseKeyFlags(), MakePointLParam(m_cursorX, m_cursorY));
}

void TWindowSystemBase::PostMessage(uint32_t message, WParam wParam, LParam lParam)
{
    m_queue.push_back(TMessage{message, wParam, lParam});
}

void TWindowSystemBase::PostQuitMessage(int exitCode)
{
    PostMessage(WM_QUIT, WParam(intptr_t(exitCode)), 0);
}

bool TWindowSystemBase::IsKeyDown(uint32_t vk) const
{
    return vk <= 0xFF && m_keyDownCount[vk] > 0;
}

void TWindowSystemBase::GetCursorPos(int* x, int* y) const
{
    *x = m_cursorX;
    *y = m_cursorY;
}

uint32_t TWindowSystemBase::GetMouseKeyFlags() const
{
    uint32_t flags = m_buttons;
    if (IsKeyDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (IsKeyDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

bool TWindowSystemBase::TrackMouseEvent(uint32_t flags, uint32_t hoverTimeMs)
{
    if (!HasWindow())
        return false;
    if (flags & TME_CANCEL)
    {
        if (flags & TME_HOVER)
            m_hoverTracked = false;
        if (flags & TME_LEAVE)
            m_leaveTracked = false;
        return true;
    }
    if (flags & TME_HOVER)
    {
        m_hoverTracked = true;
        m_hoverTimeMs = hoverTimeMs == HOVER_DEFAULT ? kDefaultHoverTimeMs : hoverTimeMs;
        m_hoverStartUs = NowMicroseconds();
        m_hoverOriginX = m_cursorX;
        m_hoverOriginY = m_cursorY;
    }
    if (flags & TME_LEAVE)
    {
        m_leaveTracked = true;
        // Asking while the mouse is already outside answers at once, as the system does.
        if (!m_mouseInside && !m_captured)
            PostLeave();
    }
    return true;
}

void TWindowSystemBase::SetCapture()
{
    if (m_captured)
        return;
    m_captured = true;
    OnCaptureChanged(true);
}

void TWindowSystemBase::ReleaseCapture()
{
    if (!m_captured)
        return;
    m_captured = false;
    OnCaptureChanged(false);
    if (m_leaveWhileCaptured && !m_mouseInside)
        PostLeave();
    m_leaveWhileCaptured = false;
}

bool TWindowSystemBase::SetClipboardText(const std::string& text)
{
    m_clipboard = text;
    return true;
}

std::string TWindowSystemBase::GetClipboardText()
{
    return m_clipboard;
}

void TWindowSystemBase::ResetInputState()
{
    for (auto& c : m_keyDownCount)
        c = 0;
    m_buttons = 0;
}
} // namespace TS50
