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
} // namespace

LResult DefaultWindowProc(uint32_t message, WParam, LParam)
{
    if (message == WM_NCHITTEST)
        return HTCLIENT;
    return 0;
}

TFramework::TFramework(IWindowSystem* windows, IGraphicsDriver* driver) : windows_(windows), driver_(driver)
{
    timer_.Reset(windows_->NowMicroseconds());
}

// Without an explicit Shutdown the callbacks' owners may already be gone: only our own objects are released.
TFramework::~TFramework()
{
    device_.reset();
    if (!shutDown_)
        windows_->DestroyGameWindow();
}

void TFramework::SetCallbackDeviceAcceptable(TIsDeviceAcceptableFn fn, void* context)
{
    acceptable_ = fn;
    acceptableContext_ = context;
}
void TFramework::SetCallbackModifyDeviceSettings(TModifyDeviceSettingsFn fn, void* context)
{
    modify_ = fn;
    modifyContext_ = context;
}
void TFramework::SetCallbackDeviceCreated(TDeviceCreatedFn fn, void* context)
{
    created_ = fn;
    createdContext_ = context;
}
void TFramework::SetCallbackDeviceReset(TDeviceResetFn fn, void* context)
{
    reset_ = fn;
    resetContext_ = context;
}
void TFramework::SetCallbackFrameRender(TFrameRenderFn fn, void* context)
{
    render_ = fn;
    renderContext_ = context;
}
void TFramework::SetCallbackDeviceLost(TDeviceLostFn fn, void* context)
{
    lost_ = fn;
    lostContext_ = context;
}
void TFramework::SetCallbackDeviceDestroyed(TDeviceDestroyedFn fn, void* context)
{
    destroyed_ = fn;
    destroyedContext_ = context;
}
void TFramework::SetCallbackMsgProc(TMsgProcFn fn, void* context)
{
    msgProc_ = fn;
    msgProcContext_ = context;
}
void TFramework::SetCallbackFrameMove(TFrameMoveFn fn, void* context)
{
    frameMove_ = fn;
    frameMoveContext_ = context;
}
void TFramework::SetDeviceLostHook(THookFn fn, void* context)
{
    lostHook_ = fn;
    lostHookContext_ = context;
}
void TFramework::SetShutdownHook(THookFn fn, void* context)
{
    shutdownHook_ = fn;
    shutdownHookContext_ = context;
}

void TFramework::SetHotkeyHandling(bool altEnter, bool escapeQuits, bool pause)
{
    handleAltEnter_ = altEnter;
    handleEscape_ = escapeQuits;
    handlePause_ = pause;
}

void TFramework::SetCursorSettings(bool showInFullScreen, bool clipInFullScreen)
{
    showCursorInFullScreen_ = showInFullScreen;
    clipCursorInFullScreen_ = clipInFullScreen;
    if (windows_->HasWindow() && windows_->IsFullScreen())
    {
        windows_->ShowSystemCursor(showCursorInFullScreen_);
        windows_->ClipCursor(clipCursorInFullScreen_);
    }
}

bool TFramework::CreateWindow(const std::string& title, int width, int height)
{
    title_ = title;
    if (windows_->HasWindow())
        return true;
    return windows_->CreateGameWindow(title, width, height, false);
}

void* TFramework::GetWindow() const
{
    return windows_->HasWindow() ? windows_->GetNativeWindow() : nullptr;
}

TBackBufferDesc TFramework::GetBackBufferDesc() const
{
    if (device_)
        return device_->GetBackBufferDesc();
    TBackBufferDesc desc;
    desc.width = settings_.backBufferWidth;
    desc.height = settings_.backBufferHeight;
    desc.format = settings_.backBufferFormat;
    desc.multiSampleType = settings_.multiSampleType;
    return desc;
}

TDeviceResult TFramework::CreateDeviceFromSettings(const TDeviceSettings& settings)
{
    return ChangeDevice(settings, true);
}

TDeviceResult TFramework::ChangeDevice(TDeviceSettings s, bool allowReset)
{
    if (s.backBufferWidth <= 0 || s.backBufferHeight <= 0)
    {
        int w = 0, h = 0;
        windows_->GetClientSize(&w, &h);
        s.backBufferWidth = w > 0 ? w : 640;
        s.backBufferHeight = h > 0 ? h : 480;
    }
    if (!driver_)
    {
        // Without a graphics driver only the window follows the settings.
        settings_ = s;
        haveSettings_ = true;
        if (!windows_->HasWindow())
            windows_->CreateGameWindow(title_, s.backBufferWidth, s.backBufferHeight, !s.windowed);
        else
            windows_->SetWindowMode(s.backBufferWidth, s.backBufferHeight, !s.windowed);
        return kDeviceFail;
    }

    // The device checks see the asked format first, then every other the driver offers.
    const TDeviceCaps caps = driver_->GetDeviceCaps(s.adapter);
    const TDeviceFormat adapterFormat = driver_->GetAdapterFormat(s.adapter);
    std::vector<TDeviceFormat> formats;
    if (s.backBufferFormat != kFormatUnknown)
        formats.push_back(s.backBufferFormat);
    for (TDeviceFormat f : driver_->GetBackBufferFormats(s.adapter))
        if (std::find(formats.begin(), formats.end(), f) == formats.end())
            formats.push_back(f);
    bool accepted = false;
    for (TDeviceFormat f : formats)
    {
        if (!acceptable_ || acceptable_(caps, adapterFormat, f, s.windowed, acceptableContext_))
        {
            s.backBufferFormat = f;
            accepted = true;
            break;
        }
    }
    if (!accepted)
        return kDeviceNoCompatible;
    s.adapterFormat = adapterFormat;
    if (modify_ && !modify_(&s, caps, modifyContext_))
        return kDeviceAbort;

    if (!windows_->HasWindow())
    {
        if (!windows_->CreateGameWindow(title_, s.backBufferWidth, s.backBufferHeight, !s.windowed))
            return kDeviceFail;
    }
    else
        windows_->SetWindowMode(s.backBufferWidth, s.backBufferHeight, !s.windowed);
    windows_->ShowSystemCursor(s.windowed || showCursorInFullScreen_);
    windows_->ClipCursor(!s.windowed && clipCursorInFullScreen_);

    // A device on the same adapter takes the new settings by a reset; its resources survive.
    if (device_ && allowReset && settings_.adapter == s.adapter)
    {
        settings_ = s;
        haveSettings_ = true;
        const TDeviceResult r = ResetDevice();
        if (r == kDeviceLost)
        {
            MarkDeviceLost();
            return kDeviceOk;
        }
        return r;
    }

    CleanupDevice();
    settings_ = s;
    haveSettings_ = true;
    TDeviceResult r = kDeviceFail;
    device_ = driver_->CreateDevice(s, windows_->GetNativeWindow(), &r);
    if (!device_)
    {
        if (r == kDeviceLost)
        {
            MarkDeviceLost();
            return kDeviceOk;
        }
        return r < 0 ? r : kDeviceFail;
    }
    deviceLost_ = false;
    forcedLoss_ = false;
    settings_.multiSampleType = device_->GetBackBufferDesc().multiSampleType;
    if (created_)
    {
        r = created_(device_.get(), device_->GetBackBufferDesc(), createdContext_);
        if (r < 0)
        {
            device_.reset();
            return r;
        }
    }
    objectsCreated_ = true;
    r = ResetDevice();
    if (r == kDeviceLost)
    {
        MarkDeviceLost();
        return kDeviceOk;
    }
    return r;
}

TDeviceResult TFramework::ResetDevice()
{
    if (objectsReset_)
    {
        objectsReset_ = false;
        if (lost_)
            lost_(lostContext_);
    }
    TDeviceResult r = device_->Reset(settings_);
    if (r < 0)
        return r;
    const TBackBufferDesc desc = device_->GetBackBufferDesc();
    settings_.multiSampleType = desc.multiSampleType;
    if (reset_)
    {
        r = reset_(device_.get(), desc, resetContext_);
        if (r < 0)
            return r;
    }
    objectsReset_ = true;
    deviceLost_ = false;
    forcedLoss_ = false;
    return kDeviceOk;
}

void TFramework::CleanupDevice()
{
    if (!device_)
        return;
    if (objectsReset_)
    {
        objectsReset_ = false;
        if (lost_)
            lost_(lostContext_);
    }
    if (objectsCreated_)
    {
        objectsCreated_ = false;
        if (destroyed_)
            destroyed_(destroyedContext_);
    }
    device_.reset();
}

void TFramework::MarkDeviceLost()
{
    deviceLost_ = true;
    if (lostHook_)
        lostHook_(lostHookContext_);
}

void TFramework::SimulateDeviceLoss()
{
    if (!device_)
        return;
    forcedLoss_ = true;
    MarkDeviceLost();
}

TDeviceResult TFramework::ToggleFullScreen()
{
    TDeviceSettings s = settings_;
    if (!haveSettings_)
    {
        windows_->GetClientSize(&s.backBufferWidth, &s.backBufferHeight);
    }
    s.windowed = !s.windowed;
    return ChangeDevice(s, true);
}

void TFramework::Pause(bool pauseTime, bool pauseRendering)
{
    const uint64_t now = windows_->NowMicroseconds();
    if (pauseTime != timePaused_)
    {
        timePaused_ = pauseTime;
        if (pauseTime)
            timer_.Stop(now);
        else
            timer_.Start(now);
    }
    renderingPaused_ = pauseRendering;
}

void TFramework::FailAndShutdown(TExitCode code)
{
    exitCode_ = code;
    Shutdown(code);
    windows_->PostQuitMessage(code);
}

void TFramework::RunFrame()
{
    if (deviceLost_ || renderingPaused_ || !active_ || (driver_ && !device_))
        windows_->Sleep(kIdleSleepMs);

    if (driver_)
    {
        if (!device_)
        {
            // A creation that found the device lost is tried again until the device comes back.
            if (!deviceLost_ || !haveSettings_)
                return;
            deviceLost_ = false;
            const TDeviceResult r = ChangeDevice(settings_, false);
            if (r < 0)
            {
                FailAndShutdown(kExitCreateDeviceFailed);
                return;
            }
            if (!device_ || deviceLost_)
                return;
        }
        else if (deviceLost_)
        {
            TDeviceResult r = forcedLoss_ ? kDeviceNotReset : device_->TestCooperativeLevel();
            if (r == kDeviceLost)
                return;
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

    timer_.GetTimeValues(windows_->NowMicroseconds(), &time_, &elapsed_);
    if (frameMove_)
        frameMove_(time_, elapsed_, frameMoveContext_);
    if (renderingPaused_ || quit_)
        return;
    if (render_)
        render_(device_.get(), time_, elapsed_, renderContext_);
    if (device_)
    {
        const TDeviceResult r = device_->Present();
        if (r == kDeviceLost || r == kDeviceNotReset)
            MarkDeviceLost();
    }
}

LResult TFramework::SendMessage(uint32_t message, WParam wParam, LParam lParam)
{
    if (msgProc_)
    {
        bool noFurther = false;
        const LResult r = msgProc_(GetWindow(), message, wParam, lParam, &noFurther, msgProcContext_);
        if (noFurther)
            return r;
    }
    switch (message)
    {
    case WM_ACTIVATE:
        active_ = LoWord(wParam) != WA_INACTIVE && HiWord(wParam) == 0;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && handleEscape_)
            SendMessage(WM_CLOSE, 0, 0);
        else if (wParam == VK_PAUSE && handlePause_)
            Pause(!timePaused_, renderingPaused_);
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_RETURN && (uint32_t(lParam) & KF_ALTDOWN_BIT) && handleAltEnter_)
        {
            ToggleFullScreen();
            return 0;
        }
        break;
    case WM_CLOSE:
        // Nobody kept the window open: it goes, and with it the loop.
        windows_->DestroyGameWindow();
        windows_->PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefaultWindowProc(message, wParam, lParam);
}

int TFramework::MainLoop()
{
    insideMainLoop_ = true;
    while (!quit_)
    {
        TMessage m;
        if (windows_->PeekMessage(&m))
        {
            if (m.message == WM_QUIT)
            {
                quit_ = true;
                quitCode_ = int(intptr_t(m.wParam));
                break;
            }
            SendMessage(m.message, m.wParam, m.lParam);
        }
        else
            RunFrame();
    }
    insideMainLoop_ = false;
    return exitCode_;
}

bool TFramework::StepFrame()
{
    if (quit_)
        return false;
    insideMainLoop_ = true;
    TMessage m;
    while (windows_->PeekMessage(&m))
    {
        if (m.message == WM_QUIT)
        {
            quit_ = true;
            quitCode_ = int(intptr_t(m.wParam));
            insideMainLoop_ = false;
            return false;
        }
        SendMessage(m.message, m.wParam, m.lParam);
    }
    RunFrame();
    insideMainLoop_ = false;
    return true;
}

void TFramework::Shutdown(int exitCode)
{
    if (shutDown_)
        return;
    shutDown_ = true;
    if (shutdownHook_)
        shutdownHook_(shutdownHookContext_);
    if (windows_->HasWindow() && !insideMainLoop_)
        SendMessage(WM_CLOSE, 0, 0);
    CleanupDevice();
    windows_->DestroyGameWindow();
    if (exitCode_ == kExitOk)
        exitCode_ = exitCode;
}
} // namespace TS50
