/*
 * Feeds raw input to the headless window system and checks the Windows-style messages it queues.
 * The Input calls update the key, button and pointer state and queue messages, which Drain then
 * removes in order. That state lasts for the whole test, so a key left down changes the messages
 * of later input. Time is moved by AdvanceTime, which makes the hover limits exact.
 */
#include "platform/window/headlesswindowsystem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace TS50;
using namespace TS50::Win;

namespace
{
// Each test gets a fresh object with no keys held. Nothing is drained after the window is created,
// so the exact counts also rely on creation leaving the queue empty.
class WindowInputTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ws.CreateGameWindow("t", 800, 600, false)); }

    std::vector<TMessage> Drain()
    {
        std::vector<TMessage> out;
        TMessage m;
        while (ws.PeekMessage(&m))
            out.push_back(m);
        return out;
    }
    // Empties the whole queue but returns one kind; messages of other kinds are lost to later
    // calls.
    std::vector<TMessage> Drain(uint32_t only)
    {
        std::vector<TMessage> out;
        for (const TMessage& m : Drain())
            if (m.message == only)
                out.push_back(m);
        return out;
    }
    // Passes false for the repeat flag; tests of held keys call InputKey themselves.
    void Key(uint32_t vk, bool down, bool extended = false) { ws.InputKey(vk, down, false, extended); }

    THeadlessWindowSystem ws{THeadlessWindowSystem::kManualClock};
};

// The key flags lie in the low 32 bits of lParam, which is wider than that on 64-bit systems.
uint32_t Flags(const TMessage& m)
{
    return uint32_t(m.lParam);
}
} // namespace

TEST_F(WindowInputTest, KeyMessagesCarryExtendedAltRepeatAndTransitionBits)
{
    ws.InputKey(VK_LEFT, true, false, true);
    ws.InputKey(VK_LEFT, true, true, true);
    ws.InputKey(VK_LEFT, false, false, true);
    auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].message, WM_KEYDOWN);
    EXPECT_EQ(msgs[0].wParam, VK_LEFT);
    // The low 16 bits hold the repeat count, 1 for a single press.
    EXPECT_EQ(Flags(msgs[0]) & 0xFFFF, 1u);
    EXPECT_EQ(Flags(msgs[0]) & (KF_EXTENDED_BIT | KF_REPEAT_BIT | KF_UP_BIT | KF_ALTDOWN_BIT),
              KF_EXTENDED_BIT);
    EXPECT_EQ(Flags(msgs[1]) & (KF_REPEAT_BIT | KF_UP_BIT), KF_REPEAT_BIT);
    EXPECT_EQ(msgs[2].message, WM_KEYUP);
    // A release also carries the repeat bit, since that bit says the key was down before the
    // message.
    EXPECT_EQ(Flags(msgs[2]) & (KF_EXTENDED_BIT | KF_REPEAT_BIT | KF_UP_BIT),
              KF_EXTENDED_BIT | KF_REPEAT_BIT | KF_UP_BIT);

    // With Alt held, keys become system keys with the Alt flag; Alt's own release has no Alt flag.
    Key(VK_MENU, true);
    Key('X', true);
    Key('X', false);
    Key(VK_MENU, false);
    msgs = Drain();
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].message, WM_SYSKEYDOWN);
    EXPECT_TRUE(Flags(msgs[0]) & KF_ALTDOWN_BIT);
    EXPECT_EQ(msgs[1].message, WM_SYSKEYDOWN);
    EXPECT_TRUE(Flags(msgs[1]) & KF_ALTDOWN_BIT);
    EXPECT_EQ(msgs[2].message, WM_SYSKEYUP);
    EXPECT_TRUE(Flags(msgs[2]) & KF_ALTDOWN_BIT);
    // Alt is already up when its own release is built, so the flag is clear, yet the message is
    // still a system one.
    EXPECT_EQ(msgs[3].message, WM_SYSKEYUP);
    EXPECT_FALSE(Flags(msgs[3]) & KF_ALTDOWN_BIT);

    // Ctrl+Alt (AltGr) keys are ordinary keys.
    Key(VK_CONTROL, true);
    Key(VK_MENU, true, true);
    Key('Q', true);
    // Ctrl is held as well, so Alt does not turn Q into a system key.
    msgs = Drain();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[2].message, WM_KEYDOWN);
    EXPECT_FALSE(Flags(msgs[2]) & KF_ALTDOWN_BIT);
}

TEST_F(WindowInputTest, EitherShiftKeepsShiftDown)
{
    // Both Shift keys arrive as the same VK_SHIFT, so one release must not clear the state: two
    // downs and one up leave it down, and the second up clears it.
    Key(VK_SHIFT, true);
    Key(VK_SHIFT, true); // the other Shift
    Key(VK_SHIFT, false);
    EXPECT_TRUE(ws.IsKeyDown(VK_SHIFT));
    Key(VK_SHIFT, false);
    EXPECT_FALSE(ws.IsKeyDown(VK_SHIFT));
}

TEST_F(WindowInputTest, KeysWithoutTextMakeTheirCharacters)
{
    struct Case
    {
        uint32_t vk;
        bool ctrl, alt;
        uint32_t message; // WM_NULL: no character at all
        uint32_t ch;
    };
    // Ctrl with a letter gives its place in the alphabet: A is 1, M is 13, Z is 26. Ctrl turns
    // Enter into 10 and Backspace into 127. A plain letter gives nothing here because its
    // character comes from InputText, and Ctrl+Alt with a letter gives nothing either.
    const Case cases[] = {
        {VK_RETURN, false, false, WM_CHAR, 13}, {VK_ESCAPE, false, false, WM_CHAR, 27},
        {VK_TAB, false, false, WM_CHAR, 9},     {VK_BACK, false, false, WM_CHAR, 8},
        {'A', true, false, WM_CHAR, 1},         {'Z', true, false, WM_CHAR, 26},
        {'M', true, false, WM_CHAR, 13},        {VK_RETURN, true, false, WM_CHAR, 10},
        {VK_BACK, true, false, WM_CHAR, 127},   {VK_RETURN, false, true, WM_SYSCHAR, 13},
        {'A', false, false, WM_NULL, 0},        {VK_LEFT, false, false, WM_NULL, 0},
        {VK_TAB, true, false, WM_NULL, 0},      {'A', true, true, WM_NULL, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "vk " << c.vk << " ctrl " << c.ctrl << " alt " << c.alt);
        if (c.ctrl)
            Key(VK_CONTROL, true);
        if (c.alt)
            Key(VK_MENU, true);
        // Discards the modifier messages, so msgs[0] is the tested key-down and msgs[1] its
        // character.
        Drain();
        Key(c.vk, true);
        ws.InputKey(c.vk, true, true, false); // held: the character repeats with the key
        auto msgs = Drain();
        std::vector<TMessage> chars;
        for (const TMessage& m : msgs)
            if (m.message == WM_CHAR || m.message == WM_SYSCHAR)
                chars.push_back(m);
        if (c.message == WM_NULL)
            EXPECT_TRUE(chars.empty());
        else
        {
            // One character for the press and one for the repeat.
            ASSERT_EQ(chars.size(), 2u);
            EXPECT_EQ(msgs[1].message, c.message); // right after its key-down
            EXPECT_EQ(chars[0].wParam, c.ch);
            EXPECT_EQ(chars[1].wParam, c.ch);
            EXPECT_TRUE(Flags(chars[1]) & KF_REPEAT_BIT);
        }
        // Everything is released and drained so that no modifier leaks into the next case.
        Key(c.vk, false);
        if (c.alt)
            Key(VK_MENU, false);
        if (c.ctrl)
            Key(VK_CONTROL, false);
        Drain();
    }
}

TEST_F(WindowInputTest, TextBecomesCharactersWithSurrogatePairsBeyondTheBasicPlane)
{
    ws.InputText("a\xC3\xA9\xF0\x9F\x98\x80"); // a, e acute, U+1F600
    auto chars = Drain(WM_CHAR);
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00, so three characters of text make four messages.
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].wParam, uint32_t('a'));
    EXPECT_EQ(chars[1].wParam, 0xE9u);
    EXPECT_EQ(chars[2].wParam, 0xD83Du);
    EXPECT_EQ(chars[3].wParam, 0xDE00u);

    // Broken sequences, encoded surrogates and control characters are dropped, the rest kept.
    ws.InputText(std::string("\xC3") + "b" + "\xED\xA0\x80" + "\x01" + "\xE2\x82");
    // The lone lead byte must not swallow the b after it, and the cut-off sequence at the end must
    // not read past the string.
    chars = Drain(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, uint32_t('b'));

    // Control with a letter types only its control character; Alt makes system characters.
    Key(VK_CONTROL, true);
    ws.InputText("c");
    EXPECT_TRUE(Drain(WM_CHAR).empty());
    Key(VK_CONTROL, false);
    Key(VK_MENU, true);
    ws.InputText("c");
    EXPECT_EQ(Drain(WM_SYSCHAR).size(), 1u);
}

TEST_F(WindowInputTest, MouseMessagesCarryKeyFlagsPositionAndButtons)
{
    Key(VK_SHIFT, true);
    // Removes the Shift key message but leaves Shift held, so each mouse message checked below for
    // key flags shows MK_SHIFT.
    Drain();
    // The negative y checks that coordinates survive packing into lParam as signed 16-bit values.
    ws.InputMouseMove(10, -3);
    ws.InputMouseButton(TWindowSystemBase::kButtonLeft, true, 1);
    ws.InputMouseButton(TWindowSystemBase::kButtonLeft, false, 1);
    // Click count 2 makes a double-click message, while 3 makes an ordinary button-down again.
    ws.InputMouseButton(TWindowSystemBase::kButtonLeft, true, 2);
    ws.InputMouseButton(TWindowSystemBase::kButtonLeft, true, 3);
    ws.InputMouseButton(TWindowSystemBase::kButtonRight, true, 2);
    ws.InputMouseButton(TWindowSystemBase::kButtonX2, true, 1);
    ws.InputWheel(-1);
    auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 8u);
    // Outside the client area there is no cursor message.
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(GetXLParam(msgs[0].lParam), 10);
    EXPECT_EQ(GetYLParam(msgs[0].lParam), -3);
    EXPECT_EQ(GetKeyStateWParam(msgs[0].wParam), MK_SHIFT);
    EXPECT_EQ(msgs[1].message, WM_LBUTTONDOWN);
    // A press already includes its own button in the flags, and the release no longer does.
    EXPECT_EQ(GetKeyStateWParam(msgs[1].wParam), MK_SHIFT | MK_LBUTTON);
    EXPECT_EQ(msgs[2].message, WM_LBUTTONUP);
    EXPECT_EQ(GetKeyStateWParam(msgs[2].wParam), MK_SHIFT);
    EXPECT_EQ(msgs[3].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(msgs[4].message, WM_LBUTTONDOWN);
    EXPECT_EQ(msgs[5].message, WM_RBUTTONDBLCLK);
    EXPECT_EQ(msgs[6].message, WM_XBUTTONDOWN);
    EXPECT_EQ(GetXButtonWParam(msgs[6].wParam), XBUTTON2);
    EXPECT_EQ(msgs[7].message, WM_MOUSEWHEEL);
    EXPECT_EQ(GetWheelDeltaWParam(msgs[7].wParam), -WHEEL_DELTA);
    EXPECT_TRUE(GetKeyStateWParam(msgs[7].wParam) & MK_SHIFT);

    // Inside the client area the cursor message comes before the move.
    ws.InputMouseMove(400, 300);
    msgs = Drain();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].message, WM_SETCURSOR);
    EXPECT_EQ(LoWord(uintptr_t(msgs[0].lParam)), uint32_t(HTCLIENT));
    EXPECT_EQ(msgs[1].message, WM_MOUSEMOVE);
}

TEST_F(WindowInputTest, HoverComesOnceAfterTheHoverTimeInPlace)
{
    ws.InputMouseMove(100, 100);
    ASSERT_TRUE(ws.TrackMouseEvent(TME_HOVER));
    Drain();
    // Time is in microseconds and the hover limit is 400 ms: 399000 is just short, and 1000 more
    // reaches it. The request is then used up, so another full second brings nothing.
    ws.AdvanceTime(399000);
    EXPECT_TRUE(Drain(WM_MOUSEHOVER).empty());
    ws.AdvanceTime(1000);
    auto hover = Drain(WM_MOUSEHOVER);
    ASSERT_EQ(hover.size(), 1u);
    EXPECT_EQ(GetXLParam(hover[0].lParam), 100);
    ws.AdvanceTime(1000000);
    EXPECT_TRUE(Drain(WM_MOUSEHOVER).empty());

    // Small moves stay in the hover rectangle; a larger one starts the time again.
    ws.TrackMouseEvent(TME_HOVER);
    ws.AdvanceTime(300000);
    // A move of two pixels each way keeps the time already counted, so 300000 + 100000 reaches the
    // limit.
    ws.InputMouseMove(102, 98);
    ws.AdvanceTime(100000);
    EXPECT_EQ(Drain(WM_MOUSEHOVER).size(), 1u);
    ws.TrackMouseEvent(TME_HOVER);
    ws.AdvanceTime(300000);
    // Eight pixels sideways restart the count: 300000 after the move is too early, and 100000 more
    // completes the 400 ms.
    ws.InputMouseMove(110, 98);
    ws.AdvanceTime(300000);
    EXPECT_TRUE(Drain(WM_MOUSEHOVER).empty());
    ws.AdvanceTime(100000);
    EXPECT_EQ(Drain(WM_MOUSEHOVER).size(), 1u);
}

TEST_F(WindowInputTest, LeaveComesOnceWhenTrackedAndEndsHoverTracking)
{
    ws.InputMouseMove(5, 5);
    ws.InputMouseLeave();
    EXPECT_TRUE(Drain(WM_MOUSELEAVE).empty()); // nobody asked

    ws.InputMouseMove(5, 5);
    ws.TrackMouseEvent(TME_HOVER);
    ws.TrackMouseEvent(TME_LEAVE);
    // Leaving uses up the leave request and cancels the pending hover, so neither the long wait
    // nor the second leave adds a message.
    ws.InputMouseLeave();
    ws.AdvanceTime(1000000);
    ws.InputMouseLeave();
    auto msgs = Drain();
    int leaves = 0, hovers = 0;
    for (const TMessage& m : msgs)
    {
        leaves += m.message == WM_MOUSELEAVE;
        hovers += m.message == WM_MOUSEHOVER;
    }
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(hovers, 0);

    // Asking while already outside answers at once.
    ws.TrackMouseEvent(TME_LEAVE);
    EXPECT_EQ(Drain(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(WindowInputTest, CapturedMouseLeavesWhenTheCaptureEnds)
{
    ws.InputMouseMove(5, 5);
    ws.TrackMouseEvent(TME_LEAVE);
    Drain();
    ws.SetCapture();
    // While the mouse is captured the leave is held back, and ReleaseCapture delivers it if the
    // pointer is still outside.
    ws.InputMouseLeave();
    ws.InputMouseMove(-50, 700); // a captured mouse is still reported outside
    auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    ws.ReleaseCapture();
    EXPECT_EQ(Drain(WM_MOUSELEAVE).size(), 1u);

    // Back inside before the release: no leave.
    ws.InputMouseEnter();
    ws.InputMouseMove(5, 5);
    ws.TrackMouseEvent(TME_LEAVE);
    ws.SetCapture();
    ws.InputMouseLeave();
    ws.InputMouseEnter();
    ws.ReleaseCapture();
    EXPECT_TRUE(Drain(WM_MOUSELEAVE).empty());
}

TEST_F(WindowInputTest, ActivationCloseAndQuitAreQueuedInOrder)
{
    // The second argument marks the window as minimized and shows up as a nonzero high word.
    ws.InputActivate(false, true);
    ws.InputActivate(true);
    ws.InputClose();
    ws.PostQuitMessage(-1);
    auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].message, WM_ACTIVATE);
    EXPECT_EQ(LoWord(msgs[0].wParam), WA_INACTIVE);
    EXPECT_NE(HiWord(msgs[0].wParam), 0u);
    EXPECT_EQ(LoWord(msgs[1].wParam), WA_ACTIVE);
    EXPECT_EQ(HiWord(msgs[1].wParam), 0u);
    EXPECT_EQ(msgs[2].message, WM_CLOSE);
    EXPECT_EQ(msgs[3].message, WM_QUIT);
    // wParam is unsigned and pointer-sized, so the exit code -1 is recovered by going through the
    // signed type.
    EXPECT_EQ(int(intptr_t(msgs[3].wParam)), -1);
}

TEST_F(WindowInputTest, HeadlessClipboardKeepsUtf8Text)
{
    // A new window system starts with an empty clipboard instead of text from elsewhere.
    EXPECT_EQ(ws.GetClipboardText(), "");
    ASSERT_TRUE(ws.SetClipboardText("gr\xC3\xBC\xC3\x9F"));
    EXPECT_EQ(ws.GetClipboardText(), "gr\xC3\xBC\xC3\x9F");
}
