/*
 * Feeds window messages to a platform object built on a headless window layer, and checks the
 * events, frame order, sound state and device settings that result. The fixture registers
 * recording callbacks, so what a message causes either lands in the global lists at once or waits
 * in the platform's queue until a frame step or DispatchEvents delivers it. Input helpers change
 * the window layer's key and mouse state and throw away the messages this queues, which leaves the
 * message passed to the window procedure as the one under test. A screen has to be created before
 * input or frames are tried. The closing test replaces the software device with a scripted driver
 * that can refuse sample counts and report a loss.
 */
#include "platform/platformdata.h"

#include "core/app/engineapp.h"
#include "core/base/config.h"
#include "core/base/task.h"
#include "core/gamestate/gamestate.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "core/sound/soundmanager.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/graphics/headlesspresenter.h"
#include "platform/renderersetup.h"
#include "platform/sound/sounddevice.h"
#include "platform/window/graphicsdevice.h"
#include "platform/window/headlesswindowsystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::Win;

namespace
{
// Everything the game's callbacks and the renderer saw, in order.
std::vector<std::string> g_order;
// Holds copies, so a test can inspect the events long after the callback's pointer has gone. In
// these tests type 7 is a key press, 8 a key release, 9 a character, 1 to 6 mouse input, 0 a close
// request, 12 activation and 13 a screen switch.
std::vector<TPlatformEvent> g_events;
// The answer RecordEvent gives the platform object. It is global and outlives a test, so SetUp
// puts it back to true; a false left behind would end the frame loop of the next test.
bool g_eventAnswer = true;

// Records the event twice: whole in g_events for its fields, and as text such as "event:12" in
// g_order, where its place among update, sound and draw can be compared.
bool RecordEvent(TPlatformEvent* e)
{
    g_events.push_back(*e);
    g_order.push_back("event:" + std::to_string(e->type));
    return g_eventAnswer;
}
void RecordUpdate(float)
{
    g_order.push_back("update");
}
// The draw callback fills the game area's top-left corner through the renderer (nothing without a device).
void RecordDraw()
{
    // Recorded before BeginDraw is tried, so the order list shows the callback ran even when there
    // is nothing to draw on.
    g_order.push_back("draw");
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer->BeginDraw())
        return;
    renderer->FillRect(TRect(0, 0, 10, 10), TColor(1.0f, 0.0f, 0.0f, 1.0f));
    renderer->EndDraw();
}

// A platform object on the headless window layer and the software device, with the application object,
// the renderer and a recording sound manager; the screen is 800x600 windowed unless a test makes another.
class PlatformDataTest : public ::testing::Test
{
protected:
    // Builds the objects in dependency order: window layer and graphics driver, then the platform
    // object that takes them, then the application, renderer and sound manager. The callbacks are
    // set before the application exists, and the framework's own callbacks are registered once
    // everything they reach has been made.
    void SetUp() override
    {
        g_order.clear();
        g_events.clear();
        g_eventAnswer = true;
        auto windows = std::make_unique<THeadlessWindowSystem>();
        // Taken before the unique_ptr is moved away. The fixture owns neither this object nor the
        // driver, so both raw pointers are good only until the application is deleted.
        ws = windows.get();
        auto driver = std::make_unique<TGfxFrameworkDriver>(CreateSoftwareGfxSystem());
        gfx = driver.get();
        platform = new TPlatformData(commandLine.c_str(), 1, true, std::move(windows), std::move(driver));
        TPlatformData::TCallbacks callbacks;
        callbacks.event = &RecordEvent;
        callbacks.update = &RecordUpdate;
        callbacks.draw = &RecordDraw;
        platform->SetCallbacks(callbacks);
        // The application takes ownership of the platform object, which is why TearDown deletes
        // app alone. Deleting platform as well would free it twice.
        app = new TEngineApp(std::unique_ptr<TPlatformData>(platform));
        renderer = CreateRenderer(platform);
        TSoundDeviceOptions options;
        options.kind = TSoundDeviceKind::Null;
        // Has to come before the sound manager is constructed, so that the manager starts with the
        // null device and the tests need no audio hardware.
        SetDefaultSoundDeviceOptions(options);
        sound = new TSoundManager(false);
        // Stands in for the game's sound step: it leaves a mark in the order list and then updates
        // the manager, so a test can see that sound runs between update and draw.
        platform->SetSoundStep(
            []
            {
                g_order.push_back("sound");
                GetSoundManager()->Update();
            });
        platform->RegisterFrameworkCallbacks();
        platform->GetFramework()->SetHotkeyHandling(false, false, true);
    }
    // The game state is a separate singleton that the application does not take with it, so it is
    // destroyed explicitly, and last, to keep one test's state out of the next.
    void TearDown() override
    {
        delete app;
        TGameState::Destroy();
    }

    // Creates the screen without multisampling (the final 0) and discards the messages this
    // queued. With full and keep both set, the back buffer takes the desktop's proportions and the
    // game area is centred in it.
    void Screen(int w = 800, int h = 600, bool full = false, bool keep = false)
    {
        app->CreateScreen(w, h, full, keep, 0);
        Drain();
    }
    // Drops the messages the layer queued for the input given to it, keeping only its state.
    void Drain()
    {
        Win::TMessage m;
        while (ws->PeekMessage(&m))
        {
        }
    }
    // Calls the window procedure directly, so the message skips the layer's queue and its effect
    // is visible on return. The flag starts as false on each call, so consumed reports what this
    // message did and carries nothing over from an earlier one.
    LResult Send(uint32_t message, WParam w = 0, LParam l = 0, bool* consumed = nullptr)
    {
        bool noFurther = false;
        const LResult r = platform->WindowProc(nullptr, message, w, l, &noFurther);
        if (consumed)
            *consumed = noFurther;
        return r;
    }
    // Changes the key state that the platform object consults for Shift and Control. The key
    // message itself is drained, so holding a modifier adds no event to the expected list.
    void HoldKey(uint32_t vk, bool down)
    {
        ws->InputKey(vk, down, false, false);
        Drain();
    }
    // Sets the cursor position that later button events report, and drains the move message so
    // that no move event appears.
    void MoveMouse(int x, int y)
    {
        ws->InputMouseMove(x, y);
        Drain();
    }
    // Joins the events as type/code/modifiers with spaces between. A press of A with Shift held
    // reads "7/65/1". Positions are left out and checked separately where they matter.
    std::string Events() const
    {
        std::string s;
        for (const TPlatformEvent& e : g_events)
            s += (s.empty() ? "" : " ") + std::to_string(e.type) + "/" + std::to_string(e.code) + "/" +
                 std::to_string(e.modifiers);
        return s;
    }

    std::string commandLine = "";
    THeadlessWindowSystem* ws = nullptr;
    TPlatformData* platform = nullptr;
    TEngineApp* app = nullptr;
    // The device cursor's visibility, read without changing it.
    bool DeviceCursorShown()
    {
        IGfxDevice* device = gfx->GetCurrentDevice();
        // ShowCursor returns the previous visibility, so the only way to read it is to set a value
        // and then put the old one back.
        const bool was = device->ShowCursor(true);
        device->ShowCursor(was);
        return was;
    }

    TGfxFrameworkDriver* gfx = nullptr;
    TRenderer* renderer = nullptr;
    TSoundManager* sound = nullptr;
};

// The extended-key flag of a key message; on a key press it adds 8 to the event's modifiers.
constexpr LParam kExtended = LParam(KF_EXTENDED_BIT);
// The Alt flag of a key message; it adds 4 to the event's modifiers, beside 1 for Shift.
constexpr LParam kAlt = LParam(KF_ALTDOWN_BIT);
} // namespace

// Printable keys give their character, editing and modifier keys give negative codes, and Home
// passes through unchanged. F1 to F12 run upwards from -100, so F12 is -100 + 11 = -89. The key
// after it, 0x7C, already gives 0, as does F24.
TEST(TranslateKeyTest, KeyTableCodes)
{
    const struct
    {
        uint32_t vk;
        int32_t code;
    } cases[] = {
        {VK_RETURN, 13},    {VK_ESCAPE, 27},     {VK_TAB, 9},         {VK_BACK, 8},
        {VK_UP, -128},      {VK_DOWN, -127},     {VK_LEFT, -126},     {VK_RIGHT, -125},
        {VK_INSERT, -124},  {VK_PRIOR, -123},    {VK_NEXT, -122},     {VK_SHIFT, -121},
        {VK_CONTROL, -120}, {VK_MENU, -119},     {VK_DELETE, -1},     {VK_F1, -100},
        {VK_F12, -89},      {0x7C, 0},           {VK_F24, 0},         {VK_NUMPAD0, '0'},
        {VK_NUMPAD9, '9'},  {VK_MULTIPLY, '*'},  {VK_ADD, '+'},       {VK_SEPARATOR, '\n'},
        {VK_SUBTRACT, '-'}, {VK_DECIMAL, '.'},   {VK_DIVIDE, '/'},    {VK_OEM_1, ';'},
        {VK_OEM_PLUS, '+'}, {VK_OEM_COMMA, ','}, {VK_OEM_MINUS, '-'}, {VK_OEM_PERIOD, '.'},
        {VK_OEM_2, '/'},    {VK_OEM_3, '`'},     {VK_OEM_4, '['},     {VK_OEM_5, '\\'},
        {VK_OEM_6, ']'},    {VK_OEM_7, '\''},    {'A', 'A'},          {'7', '7'},
        {VK_SPACE, 32},     {VK_HOME, VK_HOME},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateKey(c.vk), c.code) << "virtual key " << c.vk;
}

// Four presses of Insert go in and one event comes out, from the press with Shift held and Control
// released. Its modifiers are 9: 8 for the extended key plus 1 for Shift. The modifiers come from
// the held keys in the window layer, since the four messages are identical.
TEST_F(PlatformDataTest, InsertIsDeliveredOnlyWithShiftAlone)
{
    Screen();
    Send(WM_KEYDOWN, VK_INSERT, kExtended); // plain Insert
    HoldKey(VK_CONTROL, true);
    Send(WM_KEYDOWN, VK_INSERT, kExtended); // Control+Insert
    HoldKey(VK_SHIFT, true);
    Send(WM_KEYDOWN, VK_INSERT, kExtended); // Control+Shift+Insert
    HoldKey(VK_CONTROL, false);
    Send(WM_KEYDOWN, VK_INSERT, kExtended); // Shift+Insert
    EXPECT_EQ(Events(), "7/-124/9");
}

// Shift stays held from the A press to the end. X pressed with Alt gives 1 + 4 = 5, and its
// release with the extended flag gives 1 + 4 + 8 = 13. The releases of Up and F10, sent without
// the Alt flag, carry 0, even though Shift is still down for F10. F10 itself is -100 + 9 = -91.
TEST_F(PlatformDataTest, KeyMessagesCarryModifierBits)
{
    Screen();
    Send(WM_KEYDOWN, VK_UP, kExtended);
    Send(WM_KEYUP, VK_UP, kExtended | LParam(KF_UP_BIT));
    HoldKey(VK_SHIFT, true);
    Send(WM_KEYDOWN, 'A', 0);
    Send(WM_SYSKEYDOWN, 'X', kAlt);
    Send(WM_SYSKEYUP, 'X', kAlt | kExtended);
    Send(WM_SYSKEYDOWN, VK_F10, 0); // F10 alone is a system key without the Alt flag
    Send(WM_SYSKEYUP, VK_F10, 0);
    EXPECT_EQ(Events(), "7/-128/8 8/-128/0 7/65/1 7/88/5 8/88/13 7/-91/1 8/-91/0");
}

// Two messages make one event: 0xD83D contributes 0x3D shifted left by 10 and 0xDE00 contributes
// 0x200, which with 0x10000 added is 0x1F600, or 128512. The high half alone sends nothing. The
// later 0xDC00 has no high half waiting, so it is dropped, and the following character arrives
// undisturbed.
TEST_F(PlatformDataTest, CharactersCombineSurrogatePairs)
{
    Screen();
    Send(WM_CHAR, 'a');
    Send(WM_CHAR, 0xD83D); // high half: remembered
    Send(WM_CHAR, 0xDE00); // low half: U+1F600
    Send(WM_CHAR, 0xDC00); // a low half alone
    Send(WM_CHAR, 0x00E9);
    EXPECT_EQ(Events(), "9/97/0 9/128512/0 9/233/0");
}

TEST_F(PlatformDataTest, MouseButtonsWheelAndCapture)
{
    Screen();
    MoveMouse(100, 200);
    // Mouse messages carry their modifiers in the wParam flags, so no key has to be held here.
    // Shift counts 1 and Control 2, which makes the first press "1/0/3".
    const WParam shiftCtrl = MK_SHIFT | MK_CONTROL;
    Send(WM_LBUTTONDOWN, MK_LBUTTON | shiftCtrl);
    EXPECT_TRUE(ws->HasCapture());
    Send(WM_LBUTTONUP, MK_SHIFT);
    EXPECT_FALSE(ws->HasCapture());
    // A double click is reported as another press: the left one repeats type 1 and the right one
    // repeats type 2 with code 1. A game that counts presses therefore misses none when the user
    // clicks fast.
    Send(WM_LBUTTONDBLCLK, 0);
    Send(WM_RBUTTONDOWN, MK_CONTROL);
    Send(WM_RBUTTONDBLCLK, 0);
    Send(WM_RBUTTONUP, 0);
    Send(WM_MBUTTONDOWN, 0);
    Send(WM_MBUTTONUP, 0);
    // The wheel distance sits in the high word and is signed; its sign alone picks code 6 for
    // forwards or 7 for backwards.
    Send(WM_MOUSEWHEEL, MakeWParam(MK_SHIFT, uint32_t(WHEEL_DELTA)));
    Send(WM_MOUSEWHEEL, MakeWParam(0, uint32_t(-WHEEL_DELTA)));
    // Side buttons give codes 4 and 5 on the press. The first is sent with the Shift flag and
    // still arrives as "2/4/0", so these events carry no modifiers.
    Send(WM_XBUTTONDOWN, MakeWParam(MK_SHIFT, XBUTTON1));
    Send(WM_XBUTTONDOWN, MakeWParam(0, XBUTTON2));
    Send(WM_XBUTTONDOWN, MakeWParam(0, 0)); // names neither button
    // Neither a middle double click nor the release of a side button produces an event, so the
    // expected list ends with the second side button's press.
    Send(WM_MBUTTONDBLCLK, 0);
    Send(WM_XBUTTONUP, MakeWParam(0, XBUTTON1));
    EXPECT_EQ(Events(), "1/0/3 3/0/1 1/0/0 2/1/2 2/1/0 2/0/0 2/3/0 2/2/0 2/6/1 2/7/0 2/4/0 2/5/0");
    // Send passed 0 as lParam throughout, so the position (100, 200) can only have come from the
    // window layer's cursor.
    for (const TPlatformEvent& e : g_events)
        EXPECT_TRUE(e.x == 100 && e.y == 200) << e.type << " at " << e.x << "," << e.y;
}

TEST_F(PlatformDataTest, MouseBlockedDropsButtonsButNotMoves)
{
    Screen();
    // Blocking holds back presses, releases and the wheel, and the blocked left press does not
    // capture the mouse either. Moves still arrive, so the game can keep following the cursor.
    app->GetWindowManager()->SetMouseBlocked(true);
    Send(WM_LBUTTONDOWN, MK_LBUTTON);
    Send(WM_RBUTTONUP, 0);
    Send(WM_MOUSEWHEEL, MakeWParam(0, WHEEL_DELTA));
    EXPECT_FALSE(ws->HasCapture());
    MoveMouse(5, 6);
    Send(WM_MOUSEMOVE, 0, MakePointLParam(5, 6));
    EXPECT_EQ(Events(), "4/0/0");
}

TEST_F(PlatformDataTest, LetterboxedBackBufferAndMappedPositions)
{
    // The back buffer keeps the 800x600 game area whole and grows along one axis to match the
    // desktop's shape. For 1920x1080 the width is 600 * 1920 / 1080 = 1066, rounded down, and the
    // offset is (1066 - 800) / 2 = 133. For 1280x1024 the height is 800 * 1024 / 1280 = 640 and
    // the offset 20. At 1024x768 the shapes agree and no bars are needed.
    const struct
    {
        int desktopW, desktopH, backW, backH, offX, offY;
    } cases[] = {
        {1920, 1080, 1066, 600, 133, 0},
        {1280, 1024, 800, 640, 0, 20},
        {1024, 768, 800, 600, 0, 0},
    };
    for (const auto& c : cases)
    {
        // Set before the screen is created, because the full-screen back buffer is worked out from
        // the desktop size at that moment.
        ws->SetDesktopSize(c.desktopW, c.desktopH);
        g_events.clear();
        Screen(800, 600, true, true);
        EXPECT_EQ(platform->GetBackBufferWidth(), c.backW) << c.desktopW;
        EXPECT_EQ(platform->GetBackBufferHeight(), c.backH) << c.desktopW;
        int x = -1, y = -1;
        platform->GetLetterboxOffset(&x, &y);
        EXPECT_EQ(x, c.offX);
        EXPECT_EQ(y, c.offY);
        // The middle of the back buffer is the middle of the game area.
        MoveMouse(c.backW / 2, c.backH / 2);
        Send(WM_MOUSEMOVE, 0, MakePointLParam(c.backW / 2, c.backH / 2));
        Send(WM_LBUTTONDOWN, MK_LBUTTON);
        ASSERT_EQ(g_events.size(), 2u);
        for (const TPlatformEvent& e : g_events)
        {
            // The offset is subtracted from the back buffer position. In the first case 1066 / 2 =
            // 533, and 533 - 133 = 400; in the second 640 / 2 = 320, and 320 - 20 = 300.
            EXPECT_EQ(e.x, 400) << c.desktopW;
            EXPECT_EQ(e.y, 300) << c.desktopW;
        }
        // Releases the mouse captured by the press, so the next desktop size starts without a
        // capture.
        Send(WM_LBUTTONUP, 0);
    }
    // Windowed, the back buffer is the requested size whatever the desktop.
    Screen(800, 600, false, true);
    EXPECT_EQ(platform->GetBackBufferWidth(), 800);
    EXPECT_EQ(platform->GetBackBufferHeight(), 600);
}

TEST_F(PlatformDataTest, QueuedEventsReachTheGameFirstInTheNextFrame)
{
    Screen();
    // Close, activation and screen-switch events are queued, while the key press further down
    // reaches the callback immediately. That is why Q is the first event seen although it was sent
    // last.
    Send(WM_CLOSE);
    Send(WM_ACTIVATE, WA_INACTIVE);
    HoldKey(VK_MENU, true);
    Send(WM_SYSKEYDOWN, VK_RETURN, kAlt); // Alt+Enter: now full screen
    Send(WM_KEYDOWN, 'Q', 0);             // delivered at once
    EXPECT_EQ(Events(), "7/81/0");
    // The device reset of the switch makes the window active again: a second event 12.
    EXPECT_EQ(platform->GetQueuedEventCount(), 4u);
    EXPECT_TRUE(app->IsFullScreen());

    g_order.clear();
    g_events.clear();
    // Paint the back buffer, so that the frame's clear to transparent black shows; the draw callback's
    // fill survives it only when the clear comes first.
    IGfxDevice* device = gfx->GetCurrentDevice();
    ASSERT_NE(device, nullptr);
    // A colour that neither the frame's clear nor the draw callback produces, so a pixel that kept
    // it would show that the clear did not happen.
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    ASSERT_TRUE(platform->GetFramework()->StepFrame());
    EXPECT_EQ(Events(), "0/0/0 12/0/0 12/1/0 13/1/0");
    auto* presenter = dynamic_cast<HeadlessPresenter*>(gfx->GetPresenter().get());
    ASSERT_NE(presenter, nullptr);
    EXPECT_EQ(presenter->Pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    // Compared whole, alpha included, because the clear is to transparent black. The corner pixel
    // above is masked to its colour, since only the red fill matters there.
    EXPECT_EQ(presenter->Pixel(200, 200), 0u);
    std::string order;
    for (const std::string& s : g_order)
        order += (order.empty() ? "" : " ") + s;
    // The queue is emptied before update, so the game's logic for this frame already knows about
    // the close, the activation changes and the switch.
    EXPECT_EQ(order, "event:0 event:12 event:12 event:13 update sound draw");
    EXPECT_EQ(platform->GetQueuedEventCount(), 0u);
}

// The combination is swallowed entirely: the screen stays windowed, no switch is queued, and the
// Enter press is not passed on as an ordinary key.
TEST_F(PlatformDataTest, AltEnterWhileHostedDoesNothing)
{
    Screen();
    platform->SetHosted(true);
    Send(WM_SYSKEYDOWN, VK_RETURN, kAlt);
    EXPECT_FALSE(app->IsFullScreen());
    EXPECT_EQ(platform->GetQueuedEventCount(), 0u);
    EXPECT_EQ(Events(), "");
}

TEST_F(PlatformDataTest, AltF1TogglesStatisticsWithoutAnEvent)
{
    Screen();
    // The press switches the renderer's overlay to 1. Both the press and the release are kept from
    // the game, which would otherwise see the release of a key it never saw pressed.
    Send(WM_SYSKEYDOWN, VK_F1, kAlt);
    Send(WM_SYSKEYUP, VK_F1, kAlt);
    EXPECT_EQ(renderer->GetState()->overlay, 1);
    EXPECT_EQ(Events(), "");
}

TEST_F(PlatformDataTest, AnEventAnsweredFalseQuitsTheLoop)
{
    Screen();
    g_eventAnswer = false;
    Send(WM_KEYDOWN, 'A', 0);
    // The refusal is remembered when the key event is answered, and takes effect here: the frame
    // step returns false and the loop ends with quit code 0.
    EXPECT_FALSE(platform->GetFramework()->StepFrame());
    EXPECT_EQ(platform->GetFramework()->GetQuitCode(), 0);
}

TEST_F(PlatformDataTest, NoEventsWithoutTheApplicationObject)
{
    delete app;
    app = nullptr;
    // The platform object went with the application object; a fresh one without an application.
    auto windows = std::make_unique<THeadlessWindowSystem>();
    TPlatformData alone("", 1, true, std::move(windows));
    TPlatformData::TCallbacks callbacks;
    callbacks.event = &RecordEvent;
    // The callback is in place, so the empty lists at the end show that the missing application
    // holds events back, whether they would be immediate or queued.
    alone.SetCallbacks(callbacks);
    bool noFurther = false;
    alone.WindowProc(nullptr, WM_KEYDOWN, 'A', 0, &noFurther);
    alone.WindowProc(nullptr, WM_CLOSE, 0, 0, &noFurther);
    alone.SetActive(false);
    EXPECT_FALSE(noFurther);
    EXPECT_EQ(alone.GetQueuedEventCount(), 0u);
    EXPECT_TRUE(g_events.empty());
    // Gives TearDown an application to delete, as after the other tests.
    app = new TEngineApp(
        std::make_unique<TPlatformData>("", 1, true, std::make_unique<THeadlessWindowSystem>()));
}

TEST_F(PlatformDataTest, HoverAfterTheSystemTimeAndLeave)
{
    Screen();
    // The input is left in the layer's queue this time, so the frame step itself has to fetch it
    // and ask for the hover and leave messages.
    ws->InputMouseEnter();
    ws->InputMouseMove(10, 10);
    ASSERT_TRUE(platform->GetFramework()->StepFrame()); // the move arrives, hover and leave are asked for
    EXPECT_EQ(Events(), "4/0/0");
    // Moves the headless layer's own clock on, so the hover falls due in the next frame without a
    // real wait. The events are 4 for the move, 6 for the hover and 5 for the leave.
    ws->AdvanceTime(450 * 1000);
    ASSERT_TRUE(platform->GetFramework()->StepFrame());
    EXPECT_EQ(Events(), "4/0/0 6/0/0");
    ws->InputMouseLeave();
    ASSERT_TRUE(platform->GetFramework()->StepFrame());
    EXPECT_EQ(Events(), "4/0/0 6/0/0 5/0/0");
}

TEST_F(PlatformDataTest, ActivationPausesSoundAndQueuesOnlyChanges)
{
    Screen();
    Send(WM_ACTIVATE, WA_ACTIVE); // no change
    EXPECT_EQ(platform->GetQueuedEventCount(), 0u);
    // A non-zero high word means the window is minimised, and that counts as inactive even though
    // the low word says active.
    Send(WM_ACTIVATE, MakeWParam(WA_ACTIVE, 1)); // minimised: inactive
    EXPECT_TRUE(sound->IsPaused());
    Send(WM_ACTIVATE, WA_CLICKACTIVE);
    EXPECT_FALSE(sound->IsPaused());
    // A second, independent reason for silence. Sound resumes only when the window is active and
    // this pause has been lifted, so the activation that follows is not enough by itself.
    platform->SetLostPause(true);
    EXPECT_TRUE(sound->IsPaused());
    Send(WM_ACTIVATE, WA_ACTIVE);
    EXPECT_TRUE(sound->IsPaused()); // still lost
    platform->SetLostPause(false);
    EXPECT_FALSE(sound->IsPaused());
    // One event for going inactive and one for coming back. The activations that changed nothing
    // and both lost-pause calls queued none.
    EXPECT_EQ(platform->GetQueuedEventCount(), 2u);
    platform->DispatchEvents();
    EXPECT_EQ(Events(), "12/0/0 12/1/0");
}

TEST_F(PlatformDataTest, ConsumedMessagesAndHostCommands)
{
    Screen();
    // The WM_USER message below stores its wParam as text in the game state, so that object has to
    // exist first.
    ASSERT_NE(TGameState::Get(), nullptr);
    bool consumed = false;
    EXPECT_EQ(Send(WM_ERASEBKGND, 0, 0, &consumed), 1);
    EXPECT_TRUE(consumed);
    Send(WM_USER, 42, 0, &consumed);
    EXPECT_TRUE(consumed);
    EXPECT_EQ(std::string(TGameState::Get()->GetState("windowmessage").CStr()), "42");
    Send(WM_USER + 2, 0, 0, &consumed);
    EXPECT_TRUE(consumed);
    Send(WM_USER + 100, 0, 0, &consumed);
    EXPECT_TRUE(consumed);
    // A message the platform object has no use for is left unconsumed, so that normal handling can
    // continue.
    Send(WM_TIMER, 0, 0, &consumed);
    EXPECT_FALSE(consumed);
    // A result of 1 tells the window system the cursor has been dealt with, so over the client
    // area it does not put its own back.
    EXPECT_EQ(Send(WM_SETCURSOR, 0, MakeLParam(HTCLIENT, 0), &consumed), 1);
    EXPECT_TRUE(consumed);
    // The window stays open on a close request: the game decides.
    Send(WM_CLOSE, 0, 0, &consumed);
    EXPECT_TRUE(consumed);
    EXPECT_TRUE(ws->HasWindow());
}

TEST_F(PlatformDataTest, CloseRequestStopsTheScriptsMovieBeforeTheEventIsQueued)
{
    // Fills in the whole script interface with do-nothing answers; CloseMovie is the one call that
    // leaves a trace.
    struct TMovieScript : TWindowScriptLink
    {
        bool OnScriptMessage(TS50::TMessage*, TLuaFunction*) override { return false; }
        void PushWindow(TWindow*) override {}
        void PopWindow() override {}
        void SetCurrentWindow(TWindow*) override {}
        void RegisterWindowType(const TSharedString&, TWindowCreator) override {}
        void Resume() override {}
        bool GetLabelTranslation() const override { return false; }
        void SetLabelTranslation(bool) override {}
        bool RunScript(const TSharedString&) override { return true; }
        bool DoLuaString(const TSharedString&) override { return true; }
        lua_State* GetLuaState() override { return nullptr; }
        void CloseMovie() override { ++closes; }
        int closes = 0;
    } script;
    // The application's own script keeps its frame task; this one only stands in for the close.
    TWindowManager* windows = platform->GetWindowManager();
    windows->SetWindowScript(&script);
    bool consumed = false;
    Send(WM_CLOSE, 0, 0, &consumed);
    EXPECT_TRUE(consumed);
    // The movie was closed inside the message handling, while the close event is still waiting in
    // the queue, so the game learns of the request only after the movie has stopped.
    EXPECT_EQ(script.closes, 1);
    EXPECT_EQ(platform->GetQueuedEventCount(), 1u);
    // The script is a local object and the window manager holds a plain pointer to it, so it must
    // be detached before the test returns.
    windows->SetWindowScript(nullptr);
}

TEST_F(PlatformDataTest, DeviceChecksAndSettings)
{
    TDeviceCaps caps;
    // The starting point is a device with dynamic textures, pixel shader 1.3 and vertex shader
    // 1.1. Each later check changes one thing, so a refusal has one cause.
    caps.caps2 = kCaps2DynamicTextures;
    caps.pixelShaderVersion = 0xFFFF0103;
    caps.vertexShaderVersion = 0xFFFE0101;
    EXPECT_TRUE(TPlatformData::OnDeviceAcceptable(caps, kFormatX8R8G8B8, kFormatX8R8G8B8, true, nullptr));
    EXPECT_FALSE(TPlatformData::OnDeviceAcceptable(caps, kFormatX8R8G8B8, kFormatA8R8G8B8, true, nullptr));
    SetConfig("needshaders", "1");
    // With "needshaders" on, pixel shader 1.3 is too old. Raising it to 2.0 is enough, with the
    // vertex shader still at 1.1.
    EXPECT_FALSE(TPlatformData::OnDeviceAcceptable(caps, kFormatX8R8G8B8, kFormatX8R8G8B8, true, nullptr));
    caps.pixelShaderVersion = 0xFFFF0200;
    EXPECT_TRUE(TPlatformData::OnDeviceAcceptable(caps, kFormatX8R8G8B8, kFormatX8R8G8B8, true, nullptr));
    // Switched off again so that the next refusal can come only from the missing dynamic textures.
    SetConfig("needshaders", "0");
    caps.caps2 = 0;
    EXPECT_FALSE(TPlatformData::OnDeviceAcceptable(caps, kFormatX8R8G8B8, kFormatX8R8G8B8, true, nullptr));

    TDeviceSettings s;
    EXPECT_TRUE(TPlatformData::OnModifyDeviceSettings(&s, caps, nullptr));
    EXPECT_TRUE(s.behaviorFlags & kCreateMultithreaded);
    EXPECT_TRUE(s.presentFlags & kPresentFlagLockableBackBuffer);
    TDeviceSettings multi;
    // Direct3D does not allow a lockable back buffer together with multisampling, so the flag is
    // left out once samples are requested.
    multi.multiSampleType = 4;
    TPlatformData::OnModifyDeviceSettings(&multi, caps, nullptr);
    EXPECT_FALSE(multi.presentFlags & kPresentFlagLockableBackBuffer);
}

TEST_F(PlatformDataTest, ResetRunsRefreshListenersAndReappliesTheCursor)
{
    Screen();
    // Counts its runs through a pointer to a local of the test, which has to stay alive as long as
    // the listener can run.
    struct TCount : TTask
    {
        int* runs;
        explicit TCount(int* r) : runs(r) {}
        bool Run() override
        {
            ++*runs;
            return true;
        }
    };
    int runs = 0;
    app->AddRefreshListener(new TCount(&runs));
    // The refresh listeners run while the back end is between the reset's begin and end.
    struct TPhase : TTask
    {
        int* phase;
        explicit TPhase(int* p) : phase(p) {}
        bool Run() override
        {
            *phase = TRendererImpl::Get()->GetDevicePhase();
            return true;
        }
    };
    // Starts at a value the renderer does not report here, so a listener that never ran cannot
    // pass for one that saw phase 1.
    int phaseSeen = -1;
    app->AddRefreshListener(new TPhase(&phaseSeen));
    app->SetCursor("", 5, 5);
    MoveMouse(100, 100);
    ASSERT_TRUE(platform->GetFramework()->StepFrame());
    auto* presenter = dynamic_cast<HeadlessPresenter*>(gfx->GetPresenter().get());
    ASSERT_NE(presenter, nullptr);
    // The lit pixels of the frame; the draw callback only fills the corner (0, 0, 10, 10) and the rest is
    // black, so what else shows is the cursor.
    const auto lit = [presenter](int* minX, int* minY)
    {
        // The minima begin far beyond the screen, so the first lit pixel always replaces them;
        // when nothing is lit they keep that value and the count is 0.
        int count = 0;
        *minX = *minY = 1 << 30;
        for (uint32_t y = 0; y < presenter->Height(); ++y)
            for (uint32_t x = 0; x < presenter->Width(); ++x)
                if ((x >= 10 || y >= 10) && (presenter->Pixel(x, y) & 0xFFFFFF) != 0)
                {
                    ++count;
                    *minX = std::min(*minX, int(x));
                    *minY = std::min(*minY, int(y));
                }
        return count;
    };
    // The built-in arrow is drawn at the mouse with its hot spot (1, 1).
    int x = 0, y = 0;
    EXPECT_GT(lit(&x, &y), 0);
    // The mouse is at 100 and the hot spot at 1, so the image begins at 100 - 1 = 99 and no lit
    // pixel can lie before that.
    EXPECT_GE(x, 99);
    EXPECT_GE(y, 99);
    EXPECT_LT(x, 132);
    // Proves that the pixels counted before were the cursor. It also leaves the cursor hidden, so
    // finding it shown after the reset means the reset applied it again.
    gfx->GetCurrentDevice()->ShowCursor(false);
    ASSERT_TRUE(platform->GetFramework()->StepFrame());
    EXPECT_EQ(lit(&x, &y), 0);

    // The phase goes to 4 on the loss, is 1 while the listeners run within the reset, and returns
    // to 0 at its end.
    platform->OnLostDevice();
    EXPECT_EQ(renderer->GetImpl()->GetDevicePhase(), 4);
    platform->OnResetDevice(nullptr, TBackBufferDesc());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(phaseSeen, 1);
    EXPECT_EQ(renderer->GetImpl()->GetDevicePhase(), 0);
    EXPECT_TRUE(DeviceCursorShown());
    ASSERT_TRUE(platform->GetFramework()->StepFrame());
    EXPECT_GT(lit(&x, &y), 0);
}

TEST_F(PlatformDataTest, SettingsHookTakesViewportScale)
{
    SetConfig("viewportscale", "1.5");
    EXPECT_FLOAT_EQ(platform->GetViewportScale(), 1.5f);
    // Text that is not a number is taken as 0 and replaces the earlier 1.5; the old scale is not
    // kept.
    SetConfig("viewportscale", "abc");
    EXPECT_FLOAT_EQ(platform->GetViewportScale(), 0.0f);
}

namespace
{
// A device that multisamples only 2x and records what the frame loop does with it.
class TTwoSampleDevice : public IGraphicsDevice
{
public:
    // The request list belongs to the driver and is only borrowed, so the driver has to outlive
    // its devices.
    TTwoSampleDevice(const TDeviceSettings& s, std::vector<int>* asked) : m_asked(asked) { Apply(s); }
    // Reports that the device can be reset, so after a loss the frame loop can go straight on to
    // Reset instead of waiting.
    TDeviceResult TestCooperativeLevel() override { return kDeviceNotReset; }
    // Answers success even when the samples were not granted. The caller can notice a refusal only
    // by reading the back buffer description afterwards.
    TDeviceResult Reset(const TDeviceSettings& s) override
    {
        m_asked->push_back(int(s.multiSampleType));
        Apply(s);
        return kDeviceOk;
    }
    TDeviceResult Present() override { return presentResult; }
    TBackBufferDesc GetBackBufferDesc() const override { return m_desc; }
    // Public so that the test can make the next Present report a loss and later recover.
    TDeviceResult presentResult = kDeviceOk;

private:
    // Takes over size and format as asked, but grants multisampling only for exactly 2. A request
    // for 6 or 4 ends up as 0 in the description.
    void Apply(const TDeviceSettings& s)
    {
        m_desc.width = s.backBufferWidth;
        m_desc.height = s.backBufferHeight;
        m_desc.format = s.backBufferFormat;
        m_desc.multiSampleType = s.multiSampleType == 2 ? 2 : 0;
    }
    TBackBufferDesc m_desc;
    std::vector<int>* m_asked;
};

class TTwoSampleDriver : public IGraphicsDriver
{
public:
    TDeviceCaps GetDeviceCaps(uint32_t) const override
    {
        TDeviceCaps caps;
        caps.caps2 = kCaps2DynamicTextures;
        return caps;
    }
    TDeviceFormat GetAdapterFormat(uint32_t) const override { return kFormatX8R8G8B8; }
    // The format with alpha is offered first although the adapter's format has none. The
    // platform's device check has to turn it down for the test to end up with X8R8G8B8.
    std::vector<TDeviceFormat> GetBackBufferFormats(uint32_t) const override
    {
        return {kFormatA8R8G8B8, kFormatX8R8G8B8};
    }
    std::unique_ptr<IGraphicsDevice> CreateDevice(const TDeviceSettings& s, void*, TDeviceResult* r) override
    {
        asked.push_back(int(s.multiSampleType));
        *r = kDeviceOk;
        auto d = std::make_unique<TTwoSampleDevice>(s, &asked);
        // Ownership goes to the caller; this pointer lets the test steer the device and is good
        // only while that device exists.
        last = d.get();
        return d;
    }
    // The sample counts requested, in order, from creations and resets alike.
    std::vector<int> asked;
    TTwoSampleDevice* last = nullptr;
};
} // namespace

TEST(PlatformDeviceTest, MultisampleFallsBackAndTheDeviceLivesThroughLossAndShutdown)
{
    g_order.clear();
    TTwoSampleDriver driver;
    auto windows = std::make_unique<THeadlessWindowSystem>();
    THeadlessWindowSystem* ws = windows.get();
    // The driver is passed by address and stays on the stack, so the application has to be deleted
    // before this function returns.
    auto* platform = new TPlatformData("", 1, true, std::move(windows), &driver);
    auto* app = new TEngineApp(std::unique_ptr<TPlatformData>(platform));
    TRenderer* renderer = CreateRenderer(platform);
    (void)ws;
    TSoundDeviceOptions options;
    options.kind = TSoundDeviceKind::Null;
    SetDefaultSoundDeviceOptions(options);
    TSoundManager* sound = new TSoundManager(false);
    platform->RegisterFrameworkCallbacks();
    TFramework* framework = platform->GetFramework();

    // Asks for 6 samples and is refused, then for 4 and is refused, then for 2, which the device
    // grants. The screen mode afterwards reports the 2 that was granted.
    app->CreateScreen(800, 600, false, false, 6);
    // Every attempt (a creation or a reset of the device) asks for fewer samples until one is granted.
    // (the framework's own reset after a creation takes what the device granted).
    ASSERT_GE(driver.asked.size(), 3u);
    EXPECT_EQ(driver.asked.front(), 6);
    EXPECT_EQ(std::vector<int>(driver.asked.end() - 2, driver.asked.end()), (std::vector<int>{4, 2}));
    int multisample = -1;
    app->GetScreenMode(nullptr, nullptr, nullptr, nullptr, &multisample);
    EXPECT_EQ(multisample, 2);
    // Odd or unknown kinds are no multisampling at all, never an endless retry.
    driver.asked.clear();
    // 5 is not a supported kind, so a single request for 0 goes out, with no stepping down through
    // 4 and 2.
    app->CreateScreen(800, 600, false, false, 5);
    EXPECT_EQ(driver.asked, (std::vector<int>{0}));
    app->GetScreenMode(nullptr, nullptr, nullptr, nullptr, &multisample);
    EXPECT_EQ(multisample, 0);
    EXPECT_EQ(framework->GetDeviceSettings().backBufferFormat, kFormatX8R8G8B8);
    EXPECT_TRUE(framework->GetDeviceSettings().behaviorFlags & kCreateMultithreaded);

    // A present that reports the device lost pauses sound while the window is active; the reset resumes it.
    // The back end's phases as the refresh listeners (between the reset's begin and end) see them.
    struct TPhases : TTask
    {
        std::string* seen;
        explicit TPhases(std::string* s) : seen(s) {}
        bool Run() override
        {
            *seen += std::to_string(TRendererImpl::Get()->GetDevicePhase()) + " ";
            return true;
        }
    };
    std::string phases;
    app->AddRefreshListener(new TPhases(&phases));
    driver.last->presentResult = kDeviceLost;
    // A lost device does not end the loop: the step still returns true, and only the sound is
    // paused.
    ASSERT_TRUE(framework->StepFrame());
    EXPECT_TRUE(sound->IsPaused());
    driver.last->presentResult = kDeviceOk;
    // The device now says it can be reset, so this frame resets it and lets sound continue. The
    // listener's single "1 " shows that one reset took place.
    ASSERT_TRUE(framework->StepFrame());
    EXPECT_FALSE(sound->IsPaused());
    EXPECT_EQ(phases, "1 ");
    EXPECT_EQ(renderer->GetImpl()->GetDevicePhase(), 0);
    EXPECT_TRUE(app->IsDeviceOk());

    // Shutting the framework down stores "1" under "shutdown". It is called by hand here so the
    // setting can be read while the application still exists.
    framework->Shutdown();
    EXPECT_EQ(std::string(GetConfig("shutdown", "").CStr()), "1");
    delete app;
}
