// What both window layers share: the message queue and the input rules.
#pragma once

#include "platform/window/windowsystem.h"

#include <deque>
#include <string>

namespace TS50
{
// What both implementations share: the message queue and the rules by which raw input becomes the messages
// the desktop system would have sent (key messages with repeat and the extended flag, the character
// messages its translation step makes, system keys while Alt is held, button and wheel messages with their
// key flags, hover and leave tracking, capture). The SDL layer feeds the Input* calls from SDL events; tests
// feed them directly.
class TWindowSystemBase : public IWindowSystem
{
public:
    enum TMouseButton
    {
        kButtonLeft = 1,
        kButtonMiddle = 2,
        kButtonRight = 3,
        kButtonX1 = 4,
        kButtonX2 = 5,
    };

    // Raw input. Positions are client coordinates.
    void InputKey(uint32_t virtualKey, bool down, bool repeat, bool extended, uint32_t scanCode = 0);
    void InputText(const std::string& utf8);
    void InputMouseMove(int x, int y);
    void InputMouseButton(int button, bool down, int clicks = 1);
    void InputWheel(int notchesForward, int notchesRight = 0);
    void InputMouseEnter();
    void InputMouseLeave();
    void InputActivate(bool active, bool minimised = false);
    void InputClose();

    // IWindowSystem: the shared part.
    bool PeekMessage(Win::TMessage* out) override;
    void PostMessage(uint32_t message, Win::WParam wParam, Win::LParam lParam) override;
    void PostQuitMessage(int exitCode) override;
    void SetHostChannel(THostChannel* channel) override { m_hostChannel = channel; }
    bool IsKeyDown(uint32_t virtualKey) const override;
    void GetCursorPos(int* x, int* y) const override;
    bool IsMouseInside() const override { return m_mouseInside; }
    bool TrackMouseEvent(uint32_t flags, uint32_t hoverTimeMs = Win::HOVER_DEFAULT) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override { return m_captured; }
    bool SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() override;

    // The key flags of mouse messages (MK_*), from the buttons and keys now held.
    uint32_t GetMouseKeyFlags() const;

    // While caught, an interrupt or termination signal (SIGINT, SIGTERM) asks the window to close, as its
    // close button does, at the next PeekMessage: the game then saves and shuts down in order. A second one
    // ends the process at once. For runs without a display, where no window layer catches them; released,
    // the signals do what they did before.
    static void CatchCloseSignals(bool caught);

protected:
    // Moves what the system has sent into the queue through the Input* calls.
    virtual void PumpSystemEvents() {}
    virtual void OnCaptureChanged(bool captured) {}

    // Drops the key and button state, for a new window or when the system took the keyboard away.
    void ResetInputState();

private:
    void PostCharacter(uint32_t codePoint, bool system, Win::LParam keyData);
    void PostHoverIfDue();
    void PostLeave();
    void ReadHostChannel();

    std::deque<Win::TMessage> m_queue;
    THostChannel* m_hostChannel = nullptr;
    uint8_t m_keyDownCount[256] = {}; // a count, so that either Shift (or Ctrl, Alt) keeps the key down
    uint32_t m_buttons = 0;           // MK_*button bits
    int m_cursorX = 0, m_cursorY = 0;
    bool m_mouseInside = false;
    bool m_captured = false;
    bool m_leaveWhileCaptured = false;

    bool m_hoverTracked = false;
    bool m_leaveTracked = false;
    uint32_t m_hoverTimeMs = Win::kDefaultHoverTimeMs;
    uint64_t m_hoverStartUs = 0;
    int m_hoverOriginX = 0, m_hoverOriginY = 0;

    Win::LParam m_lastKeyData = 1; // the key-down data the character messages of a text event carry
    std::string m_clipboard;       // used when the system has no clipboard of its own
};
} // namespace TS50
