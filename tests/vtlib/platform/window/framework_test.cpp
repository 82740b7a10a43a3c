/*
 * Runs the framework against a fake graphics driver and a headless window system, and compares the
 * order of its callbacks with an expected text. The fakes and the callbacks append a word each to
 * one shared log; a test acts, takes the log, which also empties it, and compares. Time comes from
 * a manual clock in microseconds that moves when a test advances it or the framework sleeps, so
 * waits and elapsed times can be checked closely. Input is queued on the window system and takes
 * effect in the next StepFrame. The last tests do without the fixture and check a framework with
 * no driver, and the frame timer.
 */
#include "platform/window/framework.h"
#include "platform/window/headlesswindowsystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::Win;

namespace
{
using TLog = std::vector<std::string>;

std::string Join(const TLog& log)
{
    std::string s;
    for (const std::string& e : log)
        s += (s.empty() ? "" : " ") + e;
    return s;
}

// Answers with whatever result a test has stored in its public fields, and reports a back buffer
// made from the last settings it was given. The log belongs to the test and must outlive the
// device.
class TFakeDevice : public IGraphicsDevice
{
public:
    TFakeDevice(TLog* log, const TDeviceSettings& s) : m_log(log) { Apply(s); }
    TDeviceResult TestCooperativeLevel() override
    {
        m_log->push_back("test");
        return cooperative;
    }
    TDeviceResult Reset(const TDeviceSettings& s) override
    {
        m_log->push_back("device-reset");
        Apply(s);
        return kDeviceOk;
    }
    TDeviceResult Present() override
    {
        m_log->push_back("present");
        return presentResult;
    }
    TBackBufferDesc GetBackBufferDesc() const override { return m_desc; }

    TDeviceResult cooperative = kDeviceOk;
    TDeviceResult presentResult = kDeviceOk;

private:
    void Apply(const TDeviceSettings& s)
    {
        m_desc.width = s.backBufferWidth;
        m_desc.height = s.backBufferHeight;
        m_desc.format = s.backBufferFormat;
        // Anything but 2 is turned into 0, which lets a test see whether the framework reports
        // what it asked for or what it got.
        m_desc.multiSampleType = s.multiSampleType == 2 ? 2 : 0; // this device multisamples only 2x
    }
    TLog* m_log;
    TBackBufferDesc m_desc;
};

class TFakeDriver : public IGraphicsDriver
{
public:
    explicit TFakeDriver(TLog* log) : m_log(log) {}
    TDeviceCaps GetDeviceCaps(uint32_t) const override { return TDeviceCaps{}; }
    TDeviceFormat GetAdapterFormat(uint32_t) const override { return kFormatX8R8G8B8; }
    std::vector<TDeviceFormat> GetBackBufferFormats(uint32_t) const override
    {
        // The format with alpha comes first, so a framework that ignored the acceptance callback
        // would pick it.
        return {kFormatA8R8G8B8, kFormatX8R8G8B8};
    }
    std::unique_ptr<IGraphicsDevice> CreateDevice(const TDeviceSettings& s, void*,
                                                  TDeviceResult* result) override
    {
        m_log->push_back("device-create");
        // Each lost answer uses up one count, so createLost = 2 fails twice and the third attempt
        // succeeds.
        if (createLost > 0)
        {
            --createLost;
            *result = kDeviceLost;
            return nullptr;
        }
        *result = kDeviceOk;
        auto d = std::make_unique<TFakeDevice>(m_log, s);
        // The framework owns the device; this pointer is for changing its answers and is valid
        // just as long as that device lives.
        last = d.get();
        return d;
    }
    int createLost = 0;
    TFakeDevice* last = nullptr;

private:
    TLog* m_log;
};

// Records every callback; its answers can be set per test.
struct TEngineSide
{
    TLog* log;
    TDeviceFormat acceptOnly = kFormatX8R8G8B8;
    bool modifyAnswer = true;
    bool claimMessages = false;
    float lastElapsed = -1.0f;
    std::vector<uint32_t> messages;
    TFramework* fw = nullptr;
    bool quitOnClose = false;
};

TEngineSide* Side(void* c)
{
    return static_cast<TEngineSide*>(c);
}

class FrameworkTest : public ::testing::Test
{
protected:
    FrameworkTest() : driver(&log), fw(&ws, &driver)
    {
        side.log = &log;
        side.fw = &fw;
        // This callback and the one for modifying settings are registered without a context
        // pointer and capture nothing, so they reach the test's state through gSide. It must be
        // set before a device is created.
        fw.SetCallbackDeviceAcceptable([](const TDeviceCaps&, TDeviceFormat, TDeviceFormat bb, bool, void*)
                                       { return bb == gSide->acceptOnly; });
        gSide = &side;
        fw.SetCallbackDeviceCreated(
            [](IGraphicsDevice*, const TBackBufferDesc&, void* c)
            {
                Side(c)->log->push_back("created");
                return kDeviceOk;
            },
            &side);
        fw.SetCallbackDeviceReset(
            [](IGraphicsDevice*, const TBackBufferDesc& d, void* c)
            {
                Side(c)->log->push_back("reset");
                return kDeviceOk;
            },
            &side);
        fw.SetCallbackFrameRender(
            [](IGraphicsDevice*, double, float, void* c) { Side(c)->log->push_back("render"); }, &side);
        fw.SetCallbackDeviceLost([](void* c) { Side(c)->log->push_back("lost"); }, &side);
        fw.SetCallbackDeviceDestroyed([](void* c) { Side(c)->log->push_back("destroyed"); }, &side);
        fw.SetCallbackMsgProc(
            [](void*, uint32_t msg, WParam, LParam, bool* noFurther, void* c) -> LResult
            {
                Side(c)->messages.push_back(msg);
                // The close is claimed in each case, so the framework's own handling, which would
                // close the window, does not run. Quitting is left to the tests that ask for it.
                if (msg == WM_CLOSE)
                {
                    Side(c)->log->push_back("close");
                    *noFurther = true;
                    if (Side(c)->quitOnClose)
                        Side(c)->fw->GetWindowSystem()->PostQuitMessage(7);
                }
                if (Side(c)->claimMessages)
                    *noFurther = true;
                return 0;
            },
            &side);
        fw.SetCallbackFrameMove(
            [](double, float elapsed, void* c)
            {
                Side(c)->log->push_back("move");
                Side(c)->lastElapsed = elapsed;
            },
            &side);
        fw.SetCallbackModifyDeviceSettings(
            [](TDeviceSettings* s, const TDeviceCaps&, void*)
            {
                gSide->log->push_back("modify");
                return gSide->modifyAnswer;
            });
        fw.SetDeviceLostHook([](void* c) { Side(c)->log->push_back("lost-hook"); }, &side);
        fw.SetShutdownHook([](void* c) { Side(c)->log->push_back("shutdown-hook"); }, &side);
        // With these flags the hot key test expects Alt+Enter and Pause to act, and Escape to do
        // nothing.
        fw.SetHotkeyHandling(true, false, true);
        fw.CreateWindow("game");
    }

    TDeviceResult CreateDevice(bool windowed = true, uint32_t multisample = 0)
    {
        TDeviceSettings s;
        s.backBufferWidth = 800;
        s.backBufferHeight = 600;
        s.windowed = windowed;
        s.multiSampleType = multisample;
        return fw.CreateDeviceFromSettings(s);
    }
    std::string Take()
    {
        std::string s = Join(log);
        // Emptying the log makes each comparison cover just what happened since the one before.
        log.clear();
        return s;
    }

    static TEngineSide* gSide;
    // The order matters. The framework holds pointers to the window system and the driver, and
    // they and the callbacks write to log and side. Members are destroyed in reverse, so fw goes
    // first and what it uses is still there.
    TLog log;
    TEngineSide side;
    THeadlessWindowSystem ws{THeadlessWindowSystem::kManualClock};
    TFakeDriver driver;
    TFramework fw;
};
TEngineSide* FrameworkTest::gSide = nullptr;
} // namespace

TEST_F(FrameworkTest, CallbacksRunInOrderThroughLossResetAndShutdown)
{
    ASSERT_EQ(CreateDevice(), kDeviceOk);
    // A new device is reset once right after its creation, so the reset callback runs on the first
    // start as well.
    EXPECT_EQ(Take(), "modify device-create created device-reset reset");
    EXPECT_EQ(fw.GetDeviceSettings().backBufferFormat, kFormatX8R8G8B8); // A8 was refused
    int w = 0, h = 0;
    ws.GetClientSize(&w, &h);
    // Width and height folded into one number: 8000600.
    EXPECT_EQ(w * 10000 + h, 800 * 10000 + 600);

    ASSERT_TRUE(fw.StepFrame());
    EXPECT_EQ(Take(), "move render present");

    // A present that finds the device lost; while it cannot be reset no frame runs.
    driver.last->presentResult = kDeviceLost;
    fw.StepFrame();
    EXPECT_EQ(Take(), "move render present lost-hook");
    // Present has to succeed again, or the frame after the recovery would report a new loss.
    driver.last->presentResult = kDeviceOk;
    driver.last->cooperative = kDeviceLost;
    const uint64_t slept = ws.GetTotalSleptMs();
    fw.StepFrame();
    // The device is asked and nothing else happens: no move, no render, and a sleep of 50 ms
    // instead of a busy loop.
    EXPECT_EQ(Take(), "test");
    EXPECT_EQ(ws.GetTotalSleptMs() - slept, 50u);
    driver.last->cooperative = kDeviceNotReset;
    fw.StepFrame();
    // The lost callback comes before the device reset, so the engine can release what a reset does
    // not allow to exist. The frame then runs within the same step.
    EXPECT_EQ(Take(), "test lost device-reset reset move render present");
    EXPECT_FALSE(fw.IsDeviceLost());

    // The developer trigger goes the same way without asking the device.
    fw.SimulateDeviceLoss();
    EXPECT_EQ(Take(), "lost-hook");
    fw.StepFrame();
    // No "test" at the start, since a simulated loss does not ask the device.
    EXPECT_EQ(Take(), "lost device-reset reset move render present");

    fw.Shutdown();
    // Shutdown removes the window even though the message callback claimed the close. The second
    // call finds nothing left to do and logs nothing.
    EXPECT_EQ(Take(), "shutdown-hook close lost destroyed");
    EXPECT_FALSE(ws.HasWindow());
    fw.Shutdown();
    EXPECT_EQ(Take(), "");
}

// Frames that take no time at all: only the wait before each present moves the manual clock.
TEST_F(FrameworkTest, PresentsFollowTheDisplaysRefreshUnlessAskedToPresentAtOnce)
{
    ASSERT_EQ(CreateDevice(), kDeviceOk);
    EXPECT_EQ(fw.GetDeviceSettings().presentationInterval, kPresentIntervalDefault);

    // Without a display to follow (headless runs, the tests' own stepping) nothing waits.
    for (int i = 0; i < 10; ++i)
        fw.StepFrame();
    EXPECT_EQ(ws.GetTotalSleptMs(), 0u);

    // At 60 Hz, 61 presents (the first shown at once) span one second: at most one frame per refresh.
    ws.SetRefreshRate(60);
    uint64_t start = ws.NowMicroseconds();
    for (int i = 0; i < 61; ++i)
        fw.StepFrame();
    // 61 presents have 60 gaps of 16667 microseconds between them. The tolerance is about one
    // refresh.
    EXPECT_NEAR(double(ws.NowMicroseconds() - start), 1000000.0, 17000.0);

    // A frame slower than a refresh is shown at once and does not make the next ones hurry.
    ws.AdvanceTime(50000);
    // 50 ms are three refreshes at 60 Hz, so the next present is already due and must not sleep.
    const uint32_t sleeps = ws.GetSleepCount();
    fw.StepFrame();
    EXPECT_EQ(ws.GetSleepCount(), sleeps);
    start = ws.NowMicroseconds();
    fw.StepFrame();
    // The wait is counted from the late present. Counting from the old schedule would let the
    // following frames rush to catch up.
    EXPECT_NEAR(double(ws.NowMicroseconds() - start), 16667.0, 1000.0);

    // A device that asked to present at once is never held.
    fw.Shutdown();
    TFakeDriver immediateDriver(&log);
    THeadlessWindowSystem ws2{THeadlessWindowSystem::kManualClock};
    // The same 60 Hz as above, so the missing waits can come only from the immediate interval.
    ws2.SetRefreshRate(60);
    TFramework fw2(&ws2, &immediateDriver);
    fw2.SetCallbackDeviceAcceptable([](const TDeviceCaps&, TDeviceFormat, TDeviceFormat, bool, void*)
                                    { return true; });
    fw2.CreateWindow("game");
    TDeviceSettings s;
    s.backBufferWidth = 800;
    s.backBufferHeight = 600;
    s.presentationInterval = kPresentIntervalImmediate;
    ASSERT_EQ(fw2.CreateDeviceFromSettings(s), kDeviceOk);
    for (int i = 0; i < 10; ++i)
        fw2.StepFrame();
    EXPECT_EQ(ws2.GetTotalSleptMs(), 0u);
    fw2.Shutdown();
}

TEST_F(FrameworkTest, DeviceChecksCanRefuse)
{
    side.acceptOnly = kFormatR5G6B5;
    // The driver does not offer this format, so each one it lists is refused.
    EXPECT_EQ(CreateDevice(), kDeviceNoCompatible);
    EXPECT_EQ(fw.GetDevice(), nullptr);
    side.acceptOnly = kFormatX8R8G8B8;
    side.modifyAnswer = false;
    EXPECT_EQ(CreateDevice(), kDeviceAbort);
    // One "modify" for two attempts: the first ended before the settings were shown to the engine,
    // the second ended there, before a device was created.
    EXPECT_EQ(Take(), "modify");
    EXPECT_EQ(fw.GetDevice(), nullptr);
}

TEST_F(FrameworkTest, MultisampleTheDeviceCannotDoShowsInTheSettings)
{
    ASSERT_EQ(CreateDevice(true, 4), kDeviceOk);
    // The settings must follow the back buffer the device really made, not the 4 samples asked
    // for.
    EXPECT_EQ(fw.GetDeviceSettings().multiSampleType, 0u);
    ASSERT_EQ(CreateDevice(true, 2), kDeviceOk);
    EXPECT_EQ(fw.GetDeviceSettings().multiSampleType, 2u);
}

TEST_F(FrameworkTest, CreationThatFindsTheDeviceLostCountsAsMadeAndIsRetried)
{
    driver.createLost = 2;
    ASSERT_EQ(CreateDevice(), kDeviceOk);
    // No device exists yet, but the answer is still success, so the engine carries on and the
    // frame steps take over the retries.
    EXPECT_EQ(Take(), "modify device-create lost-hook");
    EXPECT_TRUE(fw.IsDeviceLost());
    fw.StepFrame();
    EXPECT_EQ(Take(), "modify device-create lost-hook");
    fw.StepFrame();
    // The settings are offered to the engine again at each attempt, and the frame runs in the step
    // that succeeds.
    EXPECT_EQ(Take(), "modify device-create created device-reset reset move render present");
    EXPECT_FALSE(fw.IsDeviceLost());
}

TEST_F(FrameworkTest, ChangingTheModeIsALostAndResetOfTheSameDevice)
{
    ASSERT_EQ(CreateDevice(), kDeviceOk);
    Take();
    ASSERT_EQ(fw.ToggleFullScreen(), kDeviceOk);
    // There is no "device-create": the mode changes through a reset, with the lost callback before
    // it.
    EXPECT_EQ(Take(), "modify lost device-reset reset");
    EXPECT_FALSE(fw.IsWindowed());
    EXPECT_TRUE(ws.IsFullScreen());
}

TEST_F(FrameworkTest, HotKeys)
{
    ASSERT_EQ(CreateDevice(), kDeviceOk);
    Take();
    // Escape is not a close request.
    ws.InputKey(VK_ESCAPE, true, false, false);
    fw.StepFrame();
    EXPECT_EQ(Take(), "move render present");

    // Alt+Enter flips the mode, unless the engine claimed the key.
    ws.InputKey(VK_MENU, true, false, false);
    ws.InputKey(VK_RETURN, true, false, false);
    fw.StepFrame();
    EXPECT_FALSE(fw.IsWindowed());
    side.claimMessages = true;
    ws.InputKey(VK_RETURN, true, true, false);
    fw.StepFrame();
    // The mode was already full screen, so a second flip would show here as windowed.
    EXPECT_FALSE(fw.IsWindowed());
    side.claimMessages = false;
    ws.InputKey(VK_RETURN, false, false, false);
    ws.InputKey(VK_MENU, false, false, false);

    // Pause stops the frame clock: elapsed time 0, and the paused span is never handed out.
    fw.StepFrame();
    ws.AdvanceTime(20000);
    fw.StepFrame();
    EXPECT_FLOAT_EQ(side.lastElapsed, 0.02f);
    ws.InputKey(VK_PAUSE, true, false, false);
    ws.AdvanceTime(20000);
    fw.StepFrame();
    EXPECT_TRUE(fw.IsTimePaused());
    // The key is handled before the frame takes its time, so even the 20 ms before this step are
    // not handed out.
    EXPECT_EQ(side.lastElapsed, 0.0f);
    const double pausedAt = fw.GetTime();
    ws.AdvanceTime(5000000);
    fw.StepFrame();
    EXPECT_EQ(side.lastElapsed, 0.0f);
    EXPECT_EQ(fw.GetTime(), pausedAt);
    // The key is released first, so that the next press is a new one and switches the clock back
    // on.
    ws.InputKey(VK_PAUSE, false, false, false);
    ws.InputKey(VK_PAUSE, true, false, false);
    fw.StepFrame();
    EXPECT_FALSE(fw.IsTimePaused());
    ws.AdvanceTime(10000);
    fw.StepFrame();
    // 10 ms since the resume, with nothing of the 5 s spent paused.
    EXPECT_FLOAT_EQ(side.lastElapsed, 0.01f);
}

TEST_F(FrameworkTest, InactiveWindowSleepsFiftyMillisecondsPerFrameButStillRuns)
{
    ASSERT_EQ(CreateDevice(), kDeviceOk);
    Take();
    ws.InputActivate(false);
    fw.StepFrame();
    EXPECT_FALSE(fw.IsActive());
    EXPECT_EQ(ws.GetTotalSleptMs(), 50u);
    EXPECT_EQ(Take(), "move render present");
    ws.InputActivate(true);
    fw.StepFrame();
    // The total is unchanged, so an active window does not sleep.
    EXPECT_EQ(ws.GetTotalSleptMs(), 50u);
}

TEST_F(FrameworkTest, MessagesReachTheEngineBeforeTheFrameAndQuitEndsTheLoop)
{
    ASSERT_EQ(CreateDevice(), kDeviceOk);
    Take();
    side.quitOnClose = true;
    ws.InputMouseMove(3, 4);
    ws.InputClose();
    EXPECT_FALSE(fw.StepFrame());
    // Quit ends the step after the messages, without a move or a render.
    EXPECT_EQ(Take(), "close");
    EXPECT_EQ(fw.GetQuitCode(), 7);
    // The quit is remembered: a later step does not start running frames again.
    EXPECT_FALSE(fw.StepFrame());
    // One mouse move arrives as two messages, the cursor request first. The list is never emptied,
    // so it also shows that creating window and device sent the engine nothing.
    EXPECT_EQ(side.messages, (std::vector<uint32_t>{WM_SETCURSOR, WM_MOUSEMOVE, WM_CLOSE}));
}

TEST_F(FrameworkTest, MainLoopRunsFramesUntilQuitAndAnswersTheExitCodeNotTheQuitCode)
{
    ASSERT_EQ(CreateDevice(), kDeviceOk);
    Take();
    fw.SetCallbackFrameMove(
        [](double, float, void* c)
        {
            auto* s = Side(c);
            s->log->push_back("move");
            // Two frames leave 6 entries, so the third "move" is the seventh and posts the quit.
            // That frame still renders and presents, which gives the nine words expected below.
            if (s->log->size() > 6)
                s->fw->GetWindowSystem()->PostQuitMessage(5);
        },
        &side);
    EXPECT_EQ(fw.MainLoop(), 0);
    EXPECT_EQ(fw.GetQuitCode(), 5);
    EXPECT_EQ(Take(), "move render present move render present move render present");
}

TEST(FrameworkWithoutDriver, HeadlessFramesRunWithoutADevice)
{
    THeadlessWindowSystem ws;
    TFramework fw(&ws, nullptr);
    int frames = 0;
    fw.SetCallbackFrameRender(
        [](IGraphicsDevice* d, double, float, void* c) { *static_cast<int*>(c) += d ? 100 : 1; }, &frames);
    TDeviceSettings s;
    s.backBufferWidth = 320;
    s.backBufferHeight = 200;
    // Creation fails without a driver, yet the window still takes the requested size and frames
    // can run.
    EXPECT_LT(fw.CreateDeviceFromSettings(s), 0);
    int w = 0, h = 0;
    ws.GetClientSize(&w, &h);
    EXPECT_EQ(w, 320);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fw.StepFrame());
    EXPECT_EQ(frames, 3);

    // A close nobody claims closes the window and ends the loop.
    ws.InputClose();
    EXPECT_FALSE(fw.StepFrame());
    EXPECT_FALSE(ws.HasWindow());
}

TEST(FrameTimer, ElapsedIsNeverNegativeNeverCappedAndZeroWhileStopped)
{
    TFrameTimer t;
    double time = 0;
    float elapsed = 0;
    t.Reset(1000000);
    t.GetTimeValues(1000000 + 30000000, &time, &elapsed); // a 30 s stall is one 30 s frame
    EXPECT_FLOAT_EQ(elapsed, 30.0f);
    EXPECT_DOUBLE_EQ(time, 30.0);
    t.GetTimeValues(1000000 + 20000000, &time, &elapsed); // the clock went back
    EXPECT_EQ(elapsed, 0.0f);
    EXPECT_DOUBLE_EQ(time, 30.0);
    t.GetTimeValues(1000000 + 30500000, &time, &elapsed);
    // Measured from the latest time seen, 30 s, and not from the step back to 20 s, which would
    // give 10.5 s.
    EXPECT_FLOAT_EQ(elapsed, 0.5f);

    t.Stop(1000000 + 31000000);
    t.GetTimeValues(1000000 + 40000000, &time, &elapsed);
    EXPECT_EQ(elapsed, 0.0f);
    // Time stands at the moment of the stop, 31 s, however late it is read.
    EXPECT_DOUBLE_EQ(time, 31.0);
    t.Start(1000000 + 50000000);
    t.GetTimeValues(1000000 + 50250000, &time, &elapsed);
    EXPECT_FLOAT_EQ(elapsed, 0.25f);
    // 31 s before the stop plus 0.25 s after the start; the 19 s between them are not counted.
    EXPECT_DOUBLE_EQ(time, 31.25);
}
