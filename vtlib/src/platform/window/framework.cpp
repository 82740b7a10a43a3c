// The framework that owns the window, the device and the message loop.
#include "platform/window/framework.h"

#include <algorithm>

namespace TS50
{
using namespace Win;

namespace
{
// A frame that cannot draw (device lost, rendering paused, window inactive) waits this long, so a game in
// the background does not spin.
constexpr uint32_t kIdleSleepMs = 50;
// One for the whole process. When set, it is called in place of the idle sleep, and with 0 on
// frames that need no sleep.
TFramePumpFn g_framePump = nullptr;
} // namespace

// Reports every point of the window as client area and answers all other messages with 0.
LResult DefaultWindowProc(uint32_t message, WParam, LParam)
{
    if (message == WM_NCHITTEST)
        return HTCLIENT;
    return 0;
}

// Without this the first read would count from the clock's own zero instead of from the start.
TFramework::TFramework(IWindowSystem* windows, IGraphicsDriver* driver) : m_windows(windows), m_driver(driver)
{
    m_timer.Reset(m_windows->NowMicroseconds());
}

// Without an explicit Shutdown the callbacks' owners may already be gone: only our own objects are released.
TFramework::~TFramework()
{
    // The device goes before the window it was created for.
    m_device.reset();
    if (!m_shutDown)
        m_windows->DestroyGameWindow();
}

// Each callback has one slot: a new function replaces the old one, and null removes it. The
// context is handed back unchanged and is not owned here. With no function set, the first format
// on the list is accepted.
void TFramework::SetCallbackDeviceAcceptable(TIsDeviceAcceptableFn fn, void* context)
{
    m_acceptable = fn;
    m_acceptableContext = context;
}
// Runs after the format is chosen and before the window or device is touched. It may edit the
// settings; returning false makes ChangeDevice end with kDeviceAbort.
void TFramework::SetCallbackModifyDeviceSettings(TModifyDeviceSettingsFn fn, void* context)
{
    m_modify = fn;
    m_modifyContext = context;
}
// Runs once for each new device, before its first reset. A negative result drops the device again.
void TFramework::SetCallbackDeviceCreated(TDeviceCreatedFn fn, void* context)
{
    m_created = fn;
    m_createdContext = context;
}
// Runs after each successful device reset, including the one that follows a creation.
void TFramework::SetCallbackDeviceReset(TDeviceResetFn fn, void* context)
{
    m_reset = fn;
    m_resetContext = context;
}
void TFramework::SetCallbackFrameRender(TFrameRenderFn fn, void* context)
{
    m_render = fn;
    m_renderContext = context;
}
// The counterpart of the reset callback: it runs before the next reset or before the device is
// released, and only if a reset had completed.
void TFramework::SetCallbackDeviceLost(TDeviceLostFn fn, void* context)
{
    m_lost = fn;
    m_lostContext = context;
}
void TFramework::SetCallbackDeviceDestroyed(TDeviceDestroyedFn fn, void* context)
{
    m_destroyed = fn;
    m_destroyedContext = context;
}
// Sees each message before the framework does and can end its handling by setting the noFurther
// flag.
void TFramework::SetCallbackMsgProc(TMsgProcFn fn, void* context)
{
    m_msgProc = fn;
    m_msgProcContext = context;
}
void TFramework::SetCallbackFrameMove(TFrameMoveFn fn, void* context)
{
    m_frameMove = fn;
    m_frameMoveContext = context;
}
// Called at the moment a loss is noticed, whereas the lost callback waits until the device is
// reset or released.
void TFramework::SetDeviceLostHook(THookFn fn, void* context)
{
    m_lostHook = fn;
    m_lostHookContext = context;
}
void TFramework::SetShutdownHook(THookFn fn, void* context)
{
    m_shutdownHook = fn;
    m_shutdownHookContext = context;
}

void TFramework::SetHotkeyHandling(bool altEnter, bool escapeQuits, bool pause)
{
    m_handleAltEnter = altEnter;
    m_handleEscape = escapeQuits;
    m_handlePause = pause;
}

// Takes effect at once only in full screen; otherwise ChangeDevice applies the stored values at
// the next mode change.
void TFramework::SetCursorSettings(bool showInFullScreen, bool clipInFullScreen)
{
    m_showCursorInFullScreen = showInFullScreen;
    m_clipCursorInFullScreen = clipInFullScreen;
    if (m_windows->HasWindow() && m_windows->IsFullScreen())
    {
        m_windows->ShowSystemCursor(m_showCursorInFullScreen);
        m_windows->ClipCursor(m_clipCursorInFullScreen);
    }
}

// The title is stored even when a window exists, but that window keeps its own title and size.
// ChangeDevice uses the stored title if it has to create the window.
bool TFramework::CreateWindow(const std::string& title, int width, int height)
{
    m_title = title;
    if (m_windows->HasWindow())
        return true;
    return m_windows->CreateGameWindow(title, width, height, false);
}

void* TFramework::GetWindow() const
{
    return m_windows->HasWindow() ? m_windows->GetNativeWindow() : nullptr;
}

// Before there is a device, this describes what the settings ask for.
TBackBufferDesc TFramework::GetBackBufferDesc() const
{
    if (m_device)
        return m_device->GetBackBufferDesc();
    TBackBufferDesc desc;
    desc.width = m_settings.backBufferWidth;
    desc.height = m_settings.backBufferHeight;
    desc.format = m_settings.backBufferFormat;
    desc.multiSampleType = m_settings.multiSampleType;
    return desc;
}

TDeviceResult TFramework::CreateDeviceFromSettings(const TDeviceSettings& settings)
{
    return ChangeDevice(settings, true);
}

// Settles size and format, lets the modify callback have its say, brings the window in line, and
// then resets the present device or creates a new one. A device found lost still gives kDeviceOk,
// because RunFrame keeps trying to bring it back; callers who need a working device must look at
// the lost state too.
TDeviceResult TFramework::ChangeDevice(TDeviceSettings s, bool allowReset)
{
    // One missing dimension replaces both with the client size, and 640 or 480 stands in for a
    // side that is still zero: a client area of 0 by 600 gives 640 by 600.
    if (s.backBufferWidth <= 0 || s.backBufferHeight <= 0)
    {
        int w = 0, h = 0;
        m_windows->GetClientSize(&w, &h);
        s.backBufferWidth = w > 0 ? w : 640;
        s.backBufferHeight = h > 0 ? h : 480;
    }
    if (!m_driver)
    {
        // Without a graphics driver only the window follows the settings.
        m_settings = s;
        m_haveSettings = true;
        if (!m_windows->HasWindow())
            m_windows->CreateGameWindow(m_title, s.backBufferWidth, s.backBufferHeight, !s.windowed);
        else
            m_windows->SetWindowMode(s.backBufferWidth, s.backBufferHeight, !s.windowed);
        // The window has already followed the settings; the result only says that there is no
        // device.
        return kDeviceFail;
    }

    // The device checks see the asked format first, then every other the driver offers.
    const TDeviceCaps caps = m_driver->GetDeviceCaps(s.adapter);
    const TDeviceFormat adapterFormat = m_driver->GetAdapterFormat(s.adapter);
    std::vector<TDeviceFormat> formats;
    if (s.backBufferFormat != kFormatUnknown)
        formats.push_back(s.backBufferFormat);
    for (TDeviceFormat f : m_driver->GetBackBufferFormats(s.adapter))
        if (std::find(formats.begin(), formats.end(), f) == formats.end())
            formats.push_back(f);
    bool accepted = false;
    // The first accepted format wins, so the one asked for is kept whenever it is acceptable.
    for (TDeviceFormat f : formats)
    {
        if (!m_acceptable || m_acceptable(caps, adapterFormat, f, s.windowed, m_acceptableContext))
        {
            s.backBufferFormat = f;
            accepted = true;
            break;
        }
    }
    if (!accepted)
        return kDeviceNoCompatible;
    s.adapterFormat = adapterFormat;
    if (m_modify && !m_modify(&s, caps, m_modifyContext))
        return kDeviceAbort;

    // The window comes before the device, because CreateDevice needs its native handle.
    if (!m_windows->HasWindow())
    {
        if (!m_windows->CreateGameWindow(m_title, s.backBufferWidth, s.backBufferHeight, !s.windowed))
            return kDeviceFail;
    }
    else
        m_windows->SetWindowMode(s.backBufferWidth, s.backBufferHeight, !s.windowed);
    m_windows->ShowSystemCursor(s.windowed || m_showCursorInFullScreen);
    m_windows->ClipCursor(!s.windowed && m_clipCursorInFullScreen);

    // A device on the same adapter takes the new settings by a reset; its resources survive.
    if (m_device && allowReset && m_settings.adapter == s.adapter)
    {
        // Stored before the call, since ResetDevice takes its parameters from m_settings.
        m_settings = s;
        m_haveSettings = true;
        const TDeviceResult r = ResetDevice();
        if (r == kDeviceLost)
        {
            MarkDeviceLost();
            return kDeviceOk;
        }
        return r;
    }

    // The old device's lost and destroyed callbacks run here, before the new device exists.
    CleanupDevice();
    m_settings = s;
    m_haveSettings = true;
    TDeviceResult r = kDeviceFail;
    m_device = m_driver->CreateDevice(s, m_windows->GetNativeWindow(), &r);
    if (!m_device)
    {
        if (r == kDeviceLost)
        {
            // Leaves no device but a lost flag and stored settings, which is the state in which
            // RunFrame tries the creation again.
            MarkDeviceLost();
            return kDeviceOk;
        }
        // A null device is a failure even if the driver's code says otherwise.
        return r < 0 ? r : kDeviceFail;
    }
    m_deviceLost = false;
    m_forcedLoss = false;
    // The driver may have settled on another multisample type, so the settings follow the real
    // back buffer.
    m_settings.multiSampleType = m_device->GetBackBufferDesc().multiSampleType;
    if (m_created)
    {
        r = m_created(m_device.get(), m_device->GetBackBufferDesc(), m_createdContext);
        if (r < 0)
        {
            // Released directly and without the destroyed callback, as m_objectsCreated is not set
            // yet.
            m_device.reset();
            return r;
        }
    }
    m_objectsCreated = true;
    // A new device goes through the same reset as an old one, so the reset callback is called from
    // a single place.
    r = ResetDevice();
    if (r == kDeviceLost)
    {
        MarkDeviceLost();
        return kDeviceOk;
    }
    return r;
}

// Needs a device. The lost flags are cleared only after both the device and the reset callback
// have succeeded, so a failed attempt leaves the device marked as it was.
TDeviceResult TFramework::ResetDevice()
{
    if (m_objectsReset)
    {
        // Cleared before the callback, so repeated attempts on a lost device do not call it again.
        m_objectsReset = false;
        if (m_lost)
            m_lost(m_lostContext);
    }
    TDeviceResult r = m_device->Reset(m_settings);
    if (r < 0)
        return r;
    const TBackBufferDesc desc = m_device->GetBackBufferDesc();
    m_settings.multiSampleType = desc.multiSampleType;
    if (m_reset)
    {
        r = m_reset(m_device.get(), desc, m_resetContext);
        if (r < 0)
            return r;
    }
    m_objectsReset = true;
    m_deviceLost = false;
    m_forcedLoss = false;
    return kDeviceOk;
}

// Undoes the set-up in reverse: lost, then destroyed, then the device itself. The two flags skip
// the callback of any stage that was never reached.
void TFramework::CleanupDevice()
{
    if (!m_device)
        return;
    if (m_objectsReset)
    {
        m_objectsReset = false;
        if (m_lost)
            m_lost(m_lostContext);
    }
    if (m_objectsCreated)
    {
        m_objectsCreated = false;
        if (m_destroyed)
            m_destroyed(m_destroyedContext);
    }
    m_device.reset();
}

// Only records the loss and tells the hook; resources are given up later, in ResetDevice or
// CleanupDevice.
void TFramework::MarkDeviceLost()
{
    m_deviceLost = true;
    if (m_lostHook)
        m_lostHook(m_lostHookContext);
}

void TFramework::SimulateDeviceLoss()
{
    if (!m_device)
        return;
    // The device is in fact healthy, so RunFrame must not ask it; this flag makes it go straight
    // to a reset.
    m_forcedLoss = true;
    MarkDeviceLost();
}

TDeviceResult TFramework::ToggleFullScreen()
{
    TDeviceSettings s = m_settings;
    // Before any device change the settings hold no chosen size, so the window's present one is
    // used.
    if (!m_haveSettings)
    {
        m_windows->GetClientSize(&s.backBufferWidth, &s.backBufferHeight);
    }
    s.windowed = !s.windowed;
    return ChangeDevice(s, true);
}

// Pauses are not counted: one call with false ends the time pause however often it was asked for.
// The timer is touched only when the state changes.
void TFramework::Pause(bool pauseTime, bool pauseRendering)
{
    const uint64_t now = m_windows->NowMicroseconds();
    if (pauseTime != m_timePaused)
    {
        m_timePaused = pauseTime;
        if (pauseTime)
            m_timer.Stop(now);
        else
            m_timer.Start(now);
    }
    m_renderingPaused = pauseRendering;
}

// The code is stored before Shutdown, which keeps a failure code that is already set. The quit
// message then ends the loop.
void TFramework::FailAndShutdown(TExitCode code)
{
    m_exitCode = code;
    Shutdown(code);
    m_windows->PostQuitMessage(code);
}

void SetFramePump(TFramePumpFn pump)
{
    g_framePump = pump;
}

// One turn of the loop: idle if need be, recover the device, move the game, then draw and present.
// Only a failed recovery ends the program; a device that is still lost just skips the rest of the
// frame.
void TFramework::RunFrame()
{
    // This only slows the loop and does not end the frame. An inactive window still moves and
    // draws, at most 20 times a second with the plain sleep.
    if (m_deviceLost || m_renderingPaused || m_dialogMode || !m_active || (m_driver && !m_device))
    {
        if (g_framePump)
            g_framePump(kIdleSleepMs);
        else
            m_windows->Sleep(kIdleSleepMs);
    }
    else if (g_framePump)
        g_framePump(0);

    if (m_driver)
    {
        if (!m_device)
        {
            // A creation that found the device lost is tried again until the device comes back.
            if (!m_deviceLost || !m_haveSettings)
                return;
            // Cleared first, so that after the call the flag tells whether this attempt found the
            // device lost again, which ChangeDevice reports as kDeviceOk.
            m_deviceLost = false;
            const TDeviceResult r = ChangeDevice(m_settings, false);
            if (r < 0)
            {
                FailAndShutdown(kExitCreateDeviceFailed);
                return;
            }
            if (!m_device || m_deviceLost)
                return;
        }
        else if (m_deviceLost)
        {
            TDeviceResult r = m_forcedLoss ? kDeviceNotReset : m_device->TestCooperativeLevel();
            if (r == kDeviceLost)
                return;
            // The device can be reset now. If it is lost once more, the flag is still set and the
            // next frame tries again.
            r = ResetDevice();
            if (r == kDeviceLost)
                return;
            if (r < 0)
            {
                FailAndShutdown(kExitResetDeviceFailed);
                return;
            }
        }
    }

    // Frames that return above do not read the timer, so the first frame after a loss gets the
    // whole wait as its elapsed time, unless time was paused.
    m_timer.GetTimeValues(m_windows->NowMicroseconds(), &m_time, &m_elapsed);
    if (m_frameMove)
        m_frameMove(m_time, m_elapsed, m_frameMoveContext);
    // Tested again because the move callback may just have paused rendering, opened a dialog or
    // quit.
    if (m_renderingPaused || m_dialogMode || m_quit)
        return;
    // Without a driver the callback still runs, with a null device.
    if (m_render)
        m_render(m_device.get(), m_time, m_elapsed, m_renderContext);
    if (m_device)
    {
        WaitForRefresh();
        const TDeviceResult r = m_device->Present();
        // The usual place where a real loss is noticed; recovery starts with the next frame.
        if (r == kDeviceLost || r == kDeviceNotReset)
            MarkDeviceLost();
    }
}

void TFramework::WaitForRefresh()
{
    // A present waits for the display's refresh unless the device asked to present at once; without a
    // display (headless) there is none to wait for, and a present that waits by itself (vertical sync)
    // needs no second wait.
    const bool paced = m_settings.presentationInterval != kPresentIntervalImmediate &&
                       m_windows->HasWindow() && !(m_device && m_device->PresentWaitsForRefresh());
    // A rate of 0 is passed when no pacing is wanted.
    m_pacer.SetRefreshRate(paced ? m_windows->GetRefreshRate() : 0);
    const uint64_t waitUs = m_pacer.WaitBeforePresent(m_windows->NowMicroseconds());
    // Rounded up to whole milliseconds, so 1200 microseconds sleep 2 ms and the present does not
    // come early.
    if (waitUs > 0)
        m_windows->Sleep(uint32_t((waitUs + 999) / 1000));
}

// The game's callback comes first, then the framework's own keys and window messages, then the
// default answer.
LResult TFramework::SendMessage(uint32_t message, WParam wParam, LParam lParam)
{
    if (m_msgProc)
    {
        bool noFurther = false;
        const LResult r = m_msgProc(GetWindow(), message, wParam, lParam, &noFurther, m_msgProcContext);
        if (noFurther)
            return r;
    }
    switch (message)
    {
    case WM_ACTIVATE:
        // The high word is nonzero for a minimised window, which therefore counts as inactive even
        // when it is being activated.
        m_active = LoWord(wParam) != WA_INACTIVE && HiWord(wParam) == 0;
        break;
    case WM_KEYDOWN:
        // Sent as a close message rather than closing directly, so the game's callback can still
        // keep the window open.
        if (wParam == VK_ESCAPE && m_handleEscape)
            SendMessage(WM_CLOSE, 0, 0);
        else if (wParam == VK_PAUSE && m_handlePause)
            Pause(!m_timePaused, m_renderingPaused);
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_RETURN && (uint32_t(lParam) & KF_ALTDOWN_BIT) && m_handleAltEnter)
        {
            ToggleFullScreen();
            return 0;
        }
        break;
    case WM_CLOSE:
        // Nobody kept the window open: it goes, and with it the loop.
        m_windows->DestroyGameWindow();
        m_windows->PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefaultWindowProc(message, wParam, lParam);
}

// Takes one message per turn and runs a frame only when the queue is empty, so input is handled
// before the next frame. The result is m_exitCode, not the code carried by the quit message.
int TFramework::MainLoop()
{
    m_insideMainLoop = true;
    while (!m_quit)
    {
        TMessage m;
        if (m_windows->PeekMessage(&m))
        {
            if (m.message == WM_QUIT)
            {
                m_quit = true;
                m_quitCode = int(intptr_t(m.wParam));
                break;
            }
            SendMessage(m.message, m.wParam, m.lParam);
        }
        else
            RunFrame();
    }
    m_insideMainLoop = false;
    return m_exitCode;
}

// For a caller that runs its own loop: handles all waiting messages, then one frame. False means
// the program has quit and no frame was run.
bool TFramework::StepFrame()
{
    if (m_quit)
        return false;
    m_insideMainLoop = true;
    TMessage m;
    while (m_windows->PeekMessage(&m))
    {
        if (m.message == WM_QUIT)
        {
            m_quit = true;
            m_quitCode = int(intptr_t(m.wParam));
            m_insideMainLoop = false;
            return false;
        }
        SendMessage(m.message, m.wParam, m.lParam);
    }
    RunFrame();
    m_insideMainLoop = false;
    return true;
}

// Runs once. The hook comes first, while the device and window still exist.
void TFramework::Shutdown(int exitCode)
{
    if (m_shutDown)
        return;
    // Set before the hook and the close message, so a call to Shutdown from either returns at
    // once.
    m_shutDown = true;
    if (m_shutdownHook)
        m_shutdownHook(m_shutdownHookContext);
    // Outside the loop the game's callback still gets to see the close; inside it the window is
    // simply destroyed below.
    if (m_windows->HasWindow() && !m_insideMainLoop)
        SendMessage(WM_CLOSE, 0, 0);
    CleanupDevice();
    // Also covers a close message that the game's callback kept to itself.
    m_windows->DestroyGameWindow();
    // An earlier failure code is not overwritten by a later ordinary exit.
    if (m_exitCode == kExitOk)
        m_exitCode = exitCode;
}
} // namespace TS50
