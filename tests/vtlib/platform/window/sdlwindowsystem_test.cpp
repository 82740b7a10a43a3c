/*
 * Feeds hand-made SDL events to the SDL window system and checks the Windows-style messages that
 * come out. Events enter through SDL_PushEvent, where PeekMessage has to fetch them from SDL's
 * queue, or directly through HandleSdlEvent; Drain then reads the results in order. The key map is
 * tested alone, without a window. The last test covers the choice between the SDL layer and the
 * headless one, which is also the fallback when video cannot start.
 */
#include "platform/window/sdlkeymap.h"
#include "platform/window/sdlwindowsystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace TS50;
using namespace TS50::Win;

namespace
{
// Gives each test its own window system with an 800 x 600 window. The queue is emptied after
// creation, so the message indexes in the tests count only what the test itself caused.
class SdlWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SDL reads this name when its video part starts, so it is set before Create. The final 0
        // keeps a driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        std::string error;
        ws = TSdlWindowSystem::Create(&error);
        ASSERT_NE(ws, nullptr) << error;
        ASSERT_TRUE(ws->CreateGameWindow("test", 800, 600, false));
        Drain(); // whatever the driver said about the new window
    }
    void TearDown() override { ws.reset(); }

    // PeekMessage removes what it returns, so a second Drain sees only newer messages.
    std::vector<TMessage> Drain()
    {
        std::vector<TMessage> out;
        TMessage m;
        while (ws->PeekMessage(&m))
            out.push_back(m);
        return out;
    }
    // The id comes from the native window, so the event names the window under test instead of id
    // 0.
    SDL_Event WindowEvent(Uint8 what)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(ws->GetNativeWindow()));
        e.window.event = what;
        return e;
    }
    // Type and state are set together because SDL describes a press in both fields. The modifiers
    // travel in the event itself and do not come from earlier key events.
    static SDL_Event KeyEvent(bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0,
                              bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }

    std::unique_ptr<TSdlWindowSystem> ws;
};
} // namespace

TEST(SdlKeyMap, KeysBecomeVirtualKeysWithTheExtendedFlag)
{
    struct Case
    {
        SDL_Scancode sc;
        SDL_Keycode sym;
        Uint16 mod;
        uint32_t vk;
        bool extended;
    };
    // The keypad rows depend on the modifiers: keypad 7 is VK_NUMPAD0 + 7 with KMOD_NUM and
    // VK_HOME without it, and is not extended in either case. Right Ctrl and right Alt are
    // extended but right Shift is not. An unknown key gives 0.
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 0, 'A', false},
        {SDL_SCANCODE_Q, SDLK_a, 0, 'A', false}, // the layout decides letters
        {SDL_SCANCODE_7, SDLK_7, 0, '7', false},
        {SDL_SCANCODE_1, SDLK_AMPERSAND, 0, '1', false}, // no ASCII letter or digit: by position
        {SDL_SCANCODE_SPACE, SDLK_SPACE, 0, VK_SPACE, false},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, VK_RETURN, false},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, VK_RETURN, true},
        {SDL_SCANCODE_UP, SDLK_UP, 0, VK_UP, true},
        {SDL_SCANCODE_INSERT, SDLK_INSERT, 0, VK_INSERT, true},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, VK_DELETE, true},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, VK_PRIOR, true},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, VK_SHIFT, false},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, VK_SHIFT, false},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, VK_CONTROL, false},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, VK_CONTROL, true},
        {SDL_SCANCODE_RALT, SDLK_RALT, 0, VK_MENU, true},
        {SDL_SCANCODE_F1, SDLK_F1, 0, VK_F1, false},
        {SDL_SCANCODE_F12, SDLK_F12, 0, VK_F12, false},
        {SDL_SCANCODE_F24, SDLK_F24, 0, VK_F24, false},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, VK_NUMPAD0 + 7, false},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, 0, VK_HOME, false},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, VK_DECIMAL, false},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0, VK_DIVIDE, true},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, VK_ADD, false},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0, VK_OEM_1, false},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, 0, VK_OEM_PLUS, false},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0, VK_OEM_3, false},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 0, VK_OEM_7, false},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, VK_PAUSE, false},
        {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SDL_Keysym key{};
        key.scancode = c.sc;
        key.sym = c.sym;
        key.mod = c.mod;
        // Starts as the opposite of the expected value, so a mapping that leaves the flag
        // untouched fails.
        bool extended = !c.extended;
        EXPECT_EQ(SdlKeyToVirtualKey(key, &extended), c.vk) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(extended, c.extended) << SDL_GetScancodeName(c.sc);
    }
}

TEST_F(SdlWindowTest, PushedKeyEventsBecomeKeyAndCharacterMessages)
{
    // Shift+Insert, then Enter held (SDL sends no text for it), then typed text.
    SDL_Event events[] = {
        KeyEvent(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT),
        KeyEvent(true, SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT),
        KeyEvent(false, SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT),
        KeyEvent(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT),
        KeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN),
        KeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN, 0, true),
    };
    for (SDL_Event& e : events)
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "\xF0\x90\x8D\x88", sizeof text.text.text); // U+10348
    ASSERT_EQ(SDL_PushEvent(&text), 1);

    const std::vector<TMessage> msgs = Drain();
    // Four messages come from Shift and Insert, two from each Enter press (key and character), and
    // two from the surrogate halves: 4 + 4 + 2 = 10.
    ASSERT_EQ(msgs.size(), 10u);
    EXPECT_EQ(msgs[0].message, WM_KEYDOWN);
    EXPECT_EQ(msgs[0].wParam, VK_SHIFT);
    EXPECT_EQ(msgs[1].message, WM_KEYDOWN);
    EXPECT_EQ(msgs[1].wParam, VK_INSERT);
    EXPECT_TRUE(uint32_t(msgs[1].lParam) & KF_EXTENDED_BIT);
    EXPECT_EQ(msgs[2].message, WM_KEYUP);
    EXPECT_EQ(msgs[3].message, WM_KEYUP);
    EXPECT_EQ(msgs[4].message, WM_KEYDOWN);
    EXPECT_EQ(msgs[5].message, WM_CHAR);
    EXPECT_EQ(msgs[5].wParam, 13u);
    // The held Enter repeats as a pair: a key-down with the repeat bit, then another character 13.
    EXPECT_TRUE(uint32_t(msgs[6].lParam) & KF_REPEAT_BIT);
    EXPECT_EQ(msgs[7].message, WM_CHAR);
    EXPECT_EQ(msgs[7].wParam, 13u);
    // U+10348 less 0x10000 is 0x348. Its upper ten bits are 0, giving 0xD800, and its lower ten
    // give 0xDC00 + 0x348 = 0xDF48.
    EXPECT_EQ(msgs[8].wParam, 0xD800u);
    EXPECT_EQ(msgs[9].wParam, 0xDF48u);
}

TEST_F(SdlWindowTest, MouseAndWindowEventsBecomeTheirMessages)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_X1;
    e.button.clicks = 1;
    e.button.x = 30;
    e.button.y = 40;
    ws->HandleSdlEvent(e);
    // SDL_Event is a union, so without this reset the button's bytes would be read as wheel
    // fields.
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    // A flipped wheel reports the opposite sign, so y = 2 has to arrive as -2 notches.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    ws->HandleSdlEvent(e);
    ws->HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    ws->HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    ws->HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    ws->HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ws->HandleSdlEvent(quit);

    const std::vector<TMessage> msgs = Drain();
    // The button press makes three messages, the wheel one, the focus and minimize events three,
    // and close and quit one each: nine in all.
    ASSERT_EQ(msgs.size(), 9u);
    EXPECT_EQ(msgs[0].message, WM_SETCURSOR); // the button's own position, reached first
    EXPECT_EQ(msgs[1].message, WM_MOUSEMOVE);
    EXPECT_EQ(msgs[2].message, WM_XBUTTONDOWN);
    EXPECT_EQ(GetXButtonWParam(msgs[2].wParam), XBUTTON1);
    EXPECT_EQ(GetXLParam(msgs[2].lParam), 30);
    EXPECT_EQ(GetYLParam(msgs[2].lParam), 40);
    EXPECT_EQ(msgs[3].message, WM_MOUSEWHEEL);
    EXPECT_EQ(GetWheelDeltaWParam(msgs[3].wParam), -2 * WHEEL_DELTA);
    EXPECT_EQ(msgs[4].message, WM_ACTIVATE);
    // The high word tells minimized from merely inactive: losing the focus gives 0, minimizing
    // gives 1, and regaining the focus gives 0 again.
    EXPECT_EQ(msgs[4].wParam, MakeWParam(WA_INACTIVE, 0));
    EXPECT_EQ(msgs[5].wParam, MakeWParam(WA_INACTIVE, 1));
    EXPECT_EQ(msgs[6].wParam, MakeWParam(WA_ACTIVE, 0));
    EXPECT_EQ(msgs[7].message, WM_CLOSE);
    EXPECT_EQ(msgs[8].message, WM_CLOSE);
    EXPECT_TRUE(ws->HasWindow()); // closing is the game's decision
}

TEST_F(SdlWindowTest, ClipboardCarriesUtf8)
{
    // The text holds a two-byte and a three-byte UTF-8 character, and both must come back byte for
    // byte.
    ASSERT_TRUE(ws->SetClipboardText("caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(ws->GetClipboardText(), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(SdlWindowTest, FullScreenKeepsTheClientSizeAndScalesTheMouse)
{
    int w = 0, h = 0;
    ASSERT_TRUE(ws->SetWindowMode(400, 300, true));
    ws->GetClientSize(&w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_TRUE(ws->IsFullScreen());
    // SDL reports motion in window coordinates, and a full-screen window may be larger than the
    // 400 x 300 client area, so its real size is asked for. The middle of the window must map to
    // the middle of the client area, (200, 150), even with bars at the sides; the tolerance of 1
    // covers rounding of odd sizes.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(ws->GetNativeWindow()), &ww, &wh);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = ww / 2;
    e.motion.y = wh / 2;
    ws->HandleSdlEvent(e);
    int x = 0, y = 0;
    ws->GetCursorPos(&x, &y);
    EXPECT_NEAR(x, 200, 1);
    EXPECT_NEAR(y, 150, 1);
}

TEST(WindowSystemChoice, HeadlessWhenAskedOrWithoutADisplay)
{
    std::string reason;
    auto asked = CreateWindowSystem(true, &reason);
    EXPECT_TRUE(asked->IsHeadless());
    EXPECT_FALSE(reason.empty());

    setenv("SDL_VIDEODRIVER", "dummy", 0);
    auto real = CreateWindowSystem(false, &reason);
    EXPECT_FALSE(real->IsHeadless()) << reason;
    // The working SDL layer has to end before the driver name changes, because SDL reads the name
    // only when video starts.
    real.reset();

    // A video driver that cannot start leaves the headless layer and says why.
    const std::string saved = std::getenv("SDL_VIDEODRIVER");
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    auto none = CreateWindowSystem(false, &reason);
    EXPECT_TRUE(none->IsHeadless());
    EXPECT_NE(reason.find("no display"), std::string::npos);
    // Put back because the environment is shared by the tests that run later in this process.
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
}
