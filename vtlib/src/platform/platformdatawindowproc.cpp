// The platform object's window procedure: window messages into engine events.
#include "platform/platformdata.h"

#include "platform/platformdatadetail.h"

namespace TS50
{
using namespace Win;
using namespace PlatformDataDetail;

// Alt is not reported here; the system key cases add kModAlt themselves.
int32_t TPlatformData::KeyModifiers(LParam lParam) const
{
    int32_t m = 0;
    if (m_windows->IsKeyDown(VK_SHIFT))
        m |= kModShift;
    if (m_windows->IsKeyDown(VK_CONTROL))
        m |= kModControl;
    if (uint32_t(lParam) & KF_EXTENDED_BIT)
        m |= kModExtended;
    return m;
}

int32_t TPlatformData::MouseModifiers(WParam wParam) const
{
    // Takes just the low word, since wheel and extra button messages keep their delta or button
    // number in the high word.
    const uint32_t keys = GetKeyStateWParam(wParam);
    int32_t m = 0;
    if (keys & MK_SHIFT)
        m |= kModShift;
    if (keys & MK_CONTROL)
        m |= kModControl;
    return m;
}

// A hover request is good for one WM_MOUSEHOVER, so it has to be made again after each.
bool TPlatformData::TrackHover()
{
    return m_windows->TrackMouseEvent(TME_HOVER, HOVER_DEFAULT);
}

// Turns window messages into calls to PostEvent. *noFurther is only ever set to true here and
// never cleared, so the caller must start it as false. Without an application object no message is
// handled.
LResult TPlatformData::WindowProc(void*, uint32_t message, WParam wParam, LParam lParam, bool* noFurther)
{
    TEngineApp* app = TEngineApp::Get();
    if (!app)
        return 0;
    const int32_t kHere = kCurrentMousePosition;

    switch (message)
    {
    case WM_ACTIVATE:
    {
        const uint32_t state = LoWord(wParam);
        const bool minimised = HiWord(wParam) != 0;
        // The high word is non-zero for a minimised window, which counts as inactive even when it
        // is being activated.
        SetActive((state == WA_ACTIVE || state == WA_CLICKACTIVE) && !minimised);
        return 0;
    }
    case WM_CLOSE:
        CloseAllListeners();
        if (TWindowManager* windows = m_windowManager.get())
            if (TWindowScriptLink* script = windows->GetWindowScript())
                script->CloseMovie();
        // Default handling of WM_CLOSE would destroy the window at once. Stopping it and queueing
        // an event leaves the window in place until the game has seen the request in its next
        // frame.
        PostEvent(kEventClose, 0, 0, kHere, kHere, true);
        *noFurther = true;
        return 0;
    // Claims the background as erased, so Windows does not paint over the picture between frames.
    case WM_ERASEBKGND:
        *noFurther = true;
        return 1;
    case WM_SETCURSOR:
        // Outside the client area Windows keeps its own cursors, such as those for the borders.
        if (LoWord(uintptr_t(lParam)) != uint32_t(HTCLIENT))
            return 0;
        ShowDeviceCursor(m_cursorShown);
        *noFurther = true;
        return 1;
    case WM_NCHITTEST:
    {
        const LResult hit = DefaultWindowProc(message, wParam, lParam);
        // The range runs from the maximise button through all the edges and corners. Reporting
        // these as nowhere keeps the user from resizing or maximising the window with the mouse.
        if (hit == HTSIZE || (hit >= HTMAXBUTTON && hit <= HTBORDER))
        {
            *noFurther = true;
            return HTNOWHERE;
        }
        return hit;
    }
    case WM_INITMENUPOPUP:
        // The window has no system menu to grey the size command in.
        return 0;
    case WM_SYSKEYDOWN:
        // F10 arrives as a system key without Alt held, so it falls through and is treated as an
        // ordinary key.
        if (uint32_t(lParam) & KF_ALTDOWN_BIT)
        {
            if (wParam == VK_RETURN)
            {
                // A hosted game does not switch to full screen by Alt+Enter, except in portal
                // query mode.
                if (m_hosted && !IsPortalQueryMode())
                    return 0;
                const bool fullScreen = !app->IsFullScreen();
                app->SetFullScreen(fullScreen);
                PostEvent(kEventDisplayToggled, fullScreen ? 1 : 0, 0, kHere, kHere, true);
                *noFurther = true;
                return 0;
            }
            if (wParam == VK_F1)
            {
                if (TRenderer* r = FrontEnd())
                    r->ToggleStatsOverlay();
                *noFurther = true;
                return 0;
            }
            PostKeyEvent(uint32_t(wParam), true, kModAlt | KeyModifiers(lParam), false);
            return 0;
        }
        [[fallthrough]];
    case WM_KEYDOWN:
    {
        const int32_t m = KeyModifiers(lParam);
        // Insert is passed on only with Shift and without Control. The extended bit is masked out
        // first because the separate Insert key sets it and the keypad one does not, and both
        // should count.
        if (wParam == VK_INSERT && (m & ~kModExtended) != kModShift)
            return 0;
        PostKeyEvent(uint32_t(wParam), true, m, false);
        return 0;
    }
    case WM_SYSKEYUP:
        if (uint32_t(lParam) & KF_ALTDOWN_BIT)
        {
            // The presses of Alt+Enter and Alt+F1 never reach the game as key events, so their
            // releases are held back as well.
            if (wParam == VK_RETURN || wParam == VK_F1)
                return 0;
            PostKeyEvent(uint32_t(wParam), false, kModAlt | KeyModifiers(lParam), false);
            return 0;
        }
        [[fallthrough]];
    case WM_KEYUP:
        PostKeyEvent(uint32_t(wParam), false, 0, false);
        return 0;
    case WM_CHAR:
    {
        uint32_t c = uint32_t(wParam) & 0xFFFF;
        // Characters beyond 0xFFFF come as two messages, a high surrogate and then a low one. The
        // first is stored and nothing is posted until the second arrives.
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            m_highSurrogate = c;
            return 0;
        }
        if (c >= 0xDC00 && c <= 0xDFFF)
        {
            // A low surrogate with no high one before it cannot form a character and is dropped.
            if (m_highSurrogate == 0)
                return 0;
            // For example 0xD83D then 0xDE00 gives 61 * 1024 + 512 + 0x10000 = 0x1F600.
            c = (m_highSurrogate - 0xD800) * 1024 + (c - 0xDC00) + 0x10000;
            m_highSurrogate = 0;
        }
        PostEvent(kEventChar, int32_t(c), 0, kHere, kHere, false);
        return 0;
    }
    case WM_MOUSEMOVE:
    {
        int x = 0, y = 0;
        if (TRendererImpl* r = BackEnd())
        {
            const TPoint p = r->GetMousePosition();
            x = p.x;
            y = p.y;
        }
        PostEvent(kEventMouseMove, 0, MouseModifiers(wParam), x, y, false);
        // Tracking is requested once and stays pending until its message arrives, so a stream of
        // moves does not keep restarting it.
        if (!m_hoverPending)
            m_hoverPending = TrackHover();
        if (!m_leavePending)
            m_leavePending = m_windows->TrackMouseEvent(TME_LEAVE);
        m_mouseLeft = false;
        return 0;
    }
    case WM_MOUSEHOVER:
        m_hoverPending = TrackHover();
        PostEvent(kEventMouseHover, 0, 0, kHere, kHere, false);
        return 0;
    case WM_MOUSELEAVE:
        PostEvent(kEventMouseLeave, 0, MouseModifiers(wParam), kHere, kHere, false);
        // Leaving the window ends both kinds of tracking; clearing the flags lets the next move
        // request them again.
        m_hoverPending = false;
        m_leavePending = false;
        m_mouseLeft = true;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    {
        // Native windows over the game (a page's cancel button, a movie's blocker) see the buttons first,
        // even while the game's mouse is blocked.
        if (RouteNativeMouse(message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK
                                 ? TNativeMouse::LeftDown
                                 : TNativeMouse::OtherButton,
                             GetXLParam(lParam), GetYLParam(lParam)))
            return 0;
        if (m_windowManager && m_windowManager->IsMouseBlocked())
            return 0;
        if (m_hostWindow != 0)
            m_windows->SetFocus();
        // With the mouse captured, the release reaches this window even if the pointer has left it
        // by then.
        m_windows->SetCapture();
        const int32_t m = MouseModifiers(wParam);
        // In a quick double click the second press comes as a DBLCLK message instead of a DOWN
        // one, so both count as a press; otherwise every second fast click would be lost.
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
            PostEvent(kEventLeftDown, 0, m, kHere, kHere, false);
        else if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK)
            PostEvent(kEventOtherButton, kRightDown, m, kHere, kHere, false);
        else if (message == WM_MBUTTONDOWN)
            PostEvent(kEventOtherButton, kMiddleDown, m, kHere, kHere, false);
        else
        {
            const uint32_t button = GetXButtonWParam(wParam);
            if (button & XBUTTON1)
                PostEvent(kEventOtherButton, kExtraButton1Down, 0, kHere, kHere, false);
            else if (button & XBUTTON2)
                PostEvent(kEventOtherButton, kExtraButton2Down, 0, kHere, kHere, false);
        }
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    {
        // Releases pass the same two gates as presses, in the same order: native windows first,
        // then the mouse block.
        if (RouteNativeMouse(message == WM_LBUTTONUP ? TNativeMouse::LeftUp : TNativeMouse::OtherButton,
                             GetXLParam(lParam), GetYLParam(lParam)))
            return 0;
        if (m_windowManager && m_windowManager->IsMouseBlocked())
            return 0;
        m_windows->ReleaseCapture();
        const int32_t m = MouseModifiers(wParam);
        if (message == WM_LBUTTONUP)
            PostEvent(kEventLeftUp, 0, m, kHere, kHere, false);
        else if (message == WM_RBUTTONUP)
            PostEvent(kEventOtherButton, kRightUp, m, kHere, kHere, false);
        else
            PostEvent(kEventOtherButton, kMiddleUp, m, kHere, kHere, false);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (RouteNativeMouse(TNativeMouse::OtherButton, GetXLParam(lParam), GetYLParam(lParam)))
            return 0;
        if (m_windowManager && m_windowManager->IsMouseBlocked())
            return 0;
        // Only the sign of the delta is used, so one message gives one step whether the delta is
        // 120 or 360.
        PostEvent(kEventOtherButton, GetWheelDeltaWParam(wParam) > 0 ? kWheelForward : kWheelBackward,
                  MouseModifiers(wParam), kHere, kHere, false);
        return 0;
    case WM_USER:
        // The number sent with the message is left in the game state for scripts or other code to
        // read; if no state exists yet it is dropped.
        if (TGameState* state = TGameState::Peek())
            state->SetStateInt("windowmessage", int(intptr_t(wParam)));
        *noFurther = true;
        return 0;
    case WM_USER + 2:
    case WM_USER + 100:
        *noFurther = true;
        return 0;
    default:
        return 0;
    }
}
} // namespace TS50
