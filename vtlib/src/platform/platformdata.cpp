#include "platform/platformdata.h"

#include "core/app/engineapp.h"
#include "core/app/onlineservices.h"
#include "core/asset/assetmanager.h"
#include "core/asset/loader.h"
#include "core/asset/rendermutex.h"
#include "core/base/mutex.h"
#include "core/sound/soundmanager.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"
#include "core/base/config.h"
#include "core/base/engineversion.h"
#include "core/base/log.h"
#include "core/gamestate/gamestate.h"
#include "core/files/stringtable.h"
#include "core/files/textconv.h"
#include "platform/platformmain.h"
#include "core/render/renderer.h"
#include "core/text/vectorfont.h"
#include "core/text/vtminivecdraw.h"
#include "platform/dxtexturedata.h"
#include "platform/gfxframeworkadapter.h"
#include "core/render/rendererimpl.h"
#include "platform/soundmanagerdata.h"

#include <filesystem>

namespace TS50
{
using namespace Win;

namespace
{
uint32_t g_lastPixelShaderVersion = 0;
const char kDefaultGameName[] = "Tessera Application";

TPlatformData* Self(void* context)
{
    return static_cast<TPlatformData*>(context);
}

// The device's pixel and vertex shader versions as major * 256 + minor.
uint32_t ShaderVersion(uint32_t word)
{
    return word & 0xFFFF;
}

// The renderer is the process's one front end and its back end; both may be absent (before the platform
// main creates the renderer, after the application object deleted it, and in tests).
TRendererImpl* BackEnd()
{
    return TRendererImpl::Get();
}

TRenderer* FrontEnd()
{
    TRendererImpl* impl = TRendererImpl::Get();
    return impl ? impl->GetFrontEnd() : nullptr;
}

// The graphics system behind the framework's driver; null on the "gfxnull" path.
IGfxSystem* GraphicsSystemOf(const TFramework* framework)
{
    const auto* driver =
        framework ? dynamic_cast<const TGfxFrameworkDriver*>(framework->GetDriver()) : nullptr;
    return driver ? driver->GetSystem().get() : nullptr;
}

IGfxDevice* GfxDeviceOf(IGraphicsDevice* device)
{
    if (auto* adapter = dynamic_cast<TGfxFrameworkDevice*>(device))
        return adapter->GetGfxDevice().get();
    TRendererImpl* impl = BackEnd();
    return impl ? impl->GetDevice() : nullptr;
}
} // namespace

TSharedString MakeInstanceBaseName(const TSharedString& programPath)
{
    std::string base;
    for (const char* p = programPath.CStr(); *p; ++p)
    {
        const char c = *p;
        if (c == '/' || c == '\\' || c == ':')
            continue;
        base += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return base.c_str();
}

TPlatformData::TPlatformData(const char* commandLine, int showFlag, bool allowMultiple,
                             std::unique_ptr<IWindowSystem> windows, IGraphicsDriver* driver)
    : commandLine_(commandLine ? commandLine : ""), showFlag_(showFlag), windows_(std::move(windows))
{
    if (!driver)
        driver = ownedDriver_.get();
    framework_ = std::make_unique<TFramework>(windows_.get(), driver);
    windows_->GetDesktopSize(&screenWidth_, &screenHeight_);

    windowManager_ = std::make_unique<TWindowManager>();
    assetManager_ = std::make_unique<TAssetManager>();
    stringTable_ = std::make_unique<TStringTable>();

    systemFolder_ = "/usr/lib/";
    programFolder_ = GetConfig("programdir", "");
    programFile_ = GetConfig("exepath", "");
    startFolder_ = GetConfig("startupdir", "");

    if (!allowMultiple)
    {
        const TSharedString base = MakeInstanceBaseName(GetShortPath(programFile_));
        // Without a lock file nothing is known of other instances: this one runs.
        const TSharedString userFolder = GetSystemFolder(kFolderAppData, GetConfig("gamename", kDefaultGameName));
        if (instanceLock_.Acquire(TInstanceLock::MakeLockPath(base.CStr(), userFolder.CStr())) ==
            TInstanceLock::kHeldElsewhere)
        {
            // The other instance's window cannot be raised from here; this one only leaves.
            otherInstance_ = true;
            return;
        }
    }

    assetsFolder_ = programFolder_ + "assets/";
    startTimeUs_ = windows_->NowMicroseconds();
    userFolder_ = programFolder_;
    commonFolder_ = programFolder_;
    desktopFolder_ = programFolder_;
    version_ = GetEngineVersion();
    internalName_ = GetConfig("internalname", "TesseraGame");
    gameName_ = GetConfig("gamename", kDefaultGameName);
}

TPlatformData::TPlatformData(const char* commandLine, int showFlag, bool allowMultiple,
                             std::unique_ptr<IWindowSystem> windows, std::unique_ptr<IGraphicsDriver> driver)
    : TPlatformData(commandLine, showFlag, allowMultiple, std::move(windows), driver.get())
{
    ownedDriver_ = std::move(driver);
}

// The framework is given up first, so none of its callbacks reach a half-destroyed object.
TPlatformData::~TPlatformData()
{
    framework_.reset();
    ownedDriver_.reset();
    cursorTextureRef_.reset();
    systemCursorTexture_.reset();
    events_.clear();
    taskList_.Clear();
    instanceLock_.Release();
    TFontCache::Get().Clear();
}

void TPlatformData::MarkLoaderReset()
{
    TLoader* loader = assetManager_ ? assetManager_->GetLoader() : nullptr;
    if (!loader)
        return;
    TMutexLock lock(loader->GetMutex());
    loader->SetRequeue(true);
}

void TPlatformData::DeleteWindowManager()
{
    windowManager_.reset();
}

void TPlatformData::DeleteStringTableAndAssetManager()
{
    stringTable_.reset();
    assetManager_.reset();
}

uint32_t TPlatformData::GetElapsedMilliseconds() const
{
    return uint32_t((windows_->NowMicroseconds() - startTimeUs_) / 1000);
}

void TPlatformData::RegisterFrameworkCallbacks()
{
    TFramework* f = framework_.get();
    f->SetCallbackDeviceAcceptable(&TPlatformData::OnDeviceAcceptable);
    f->SetCallbackDeviceCreated([](IGraphicsDevice* d, const TBackBufferDesc& b, void* c)
                                { return Self(c)->OnDeviceCreated(d, b); },
                                this);
    f->SetCallbackDeviceReset([](IGraphicsDevice* d, const TBackBufferDesc& b, void* c)
                              { return Self(c)->OnResetDevice(d, b); },
                              this);
    f->SetCallbackFrameRender(
        [](IGraphicsDevice* d, double t, float e, void* c) { Self(c)->OnFrameRender(d, t, e); }, this);
    f->SetCallbackDeviceLost([](void* c) { Self(c)->OnLostDevice(); }, this);
    f->SetCallbackDeviceDestroyed([](void* c) { Self(c)->OnDeviceDestroyed(); }, this);
    f->SetCallbackMsgProc([](void* w, uint32_t m, WParam wp, LParam lp, bool* nf, void* c)
                          { return Self(c)->WindowProc(w, m, wp, lp, nf); },
                          this);
    f->SetCallbackFrameMove([](double t, float e, void* c) { Self(c)->OnFrameMove(t, e); }, this);
    f->SetCallbackModifyDeviceSettings(&TPlatformData::OnModifyDeviceSettings);

    f->SetDeviceLostHook(
        [](void*)
        {
            // Sound stops while a full-screen game is switched away.
            TEngineApp* app = TEngineApp::Get();
            if (app && app->GetPlatform()->IsActive())
                app->GetPlatform()->SetLostPause(true);
        },
        nullptr);
    f->SetShutdownHook([](void*) { SetConfig("shutdown", "1"); }, nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Events

void TPlatformData::PostEvent(int32_t type, int32_t code, int32_t modifiers, int32_t x, int32_t y,
                              bool queued)
{
    TPlatformEvent e;
    e.type = type;
    e.code = code;
    e.modifiers = modifiers;
    e.x = x;
    e.y = y;
    if (x == kCurrentMousePosition && y == kCurrentMousePosition)
    {
        if (TRendererImpl* r = BackEnd())
        {
            const TPoint p = r->GetMousePosition();
            e.x = p.x;
            e.y = p.y;
        }
    }
    if (queued)
    {
        events_.push_back(e);
        return;
    }
    DeliverEvent(e);
}

void TPlatformData::DeliverEvent(TPlatformEvent e)
{
    bool answer = false;
    if (TEngineApp::Get() && windowManager_ && callbacks_.event)
        answer = callbacks_.event(&e);
    if (!answer)
        windows_->PostQuitMessage(0);
}

void TPlatformData::PostKeyEvent(uint32_t vk, bool down, int32_t modifiers, bool queued)
{
    PostEvent(down ? kEventKeyDown : kEventKeyUp, TranslateKey(vk), modifiers, kCurrentMousePosition,
              kCurrentMousePosition, queued);
}

void TPlatformData::DispatchEvents()
{
    while (!events_.empty())
    {
        TPlatformEvent e = events_.front();
        if (TEngineApp::Get() && windowManager_ && callbacks_.event)
            callbacks_.event(&e);
        events_.pop_front();
    }
}

void TPlatformData::SetActive(bool active)
{
    if (!TEngineApp::Get() || active == active_)
        return;
    PostEvent(kEventActivate, active ? 1 : 0, 0, kCurrentMousePosition, kCurrentMousePosition, true);
    active_ = active;
    UpdateSoundPause();
}

void TPlatformData::SetLostPause(bool paused)
{
    if (paused == lostPause_)
        return;
    lostPause_ = paused;
    UpdateSoundPause();
}

void TPlatformData::UpdateSoundPause()
{
    TSoundManager* sound = GetSoundManager();
    if (!sound)
        return;
    sound->SetPaused(!(active_ && !lostPause_));
}

// ---------------------------------------------------------------------------------------------------------
// The window procedure

int32_t TPlatformData::KeyModifiers(LParam lParam) const
{
    int32_t m = 0;
    if (windows_->IsKeyDown(VK_SHIFT))
        m |= kModShift;
    if (windows_->IsKeyDown(VK_CONTROL))
        m |= kModControl;
    if (uint32_t(lParam) & KF_EXTENDED_BIT)
        m |= kModExtended;
    return m;
}

int32_t TPlatformData::MouseModifiers(WParam wParam) const
{
    const uint32_t keys = GetKeyStateWParam(wParam);
    int32_t m = 0;
    if (keys & MK_SHIFT)
        m |= kModShift;
    if (keys & MK_CONTROL)
        m |= kModControl;
    return m;
}

bool TPlatformData::TrackHover()
{
    return windows_->TrackMouseEvent(TME_HOVER, HOVER_DEFAULT);
}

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
        SetActive((state == WA_ACTIVE || state == WA_CLICKACTIVE) && !minimised);
        return 0;
    }
    case WM_CLOSE:
        NotifyCloseListeners();
        if (TWindowManager* windows = windowManager_.get())
            if (TWindowScriptLink* script = windows->GetWindowScript())
                script->CloseMovie();
        PostEvent(kEventClose, 0, 0, kHere, kHere, true);
        *noFurther = true;
        return 0;
    case WM_ERASEBKGND:
        *noFurther = true;
        return 1;
    case WM_SETCURSOR:
        if (LoWord(uintptr_t(lParam)) != uint32_t(HTCLIENT))
            return 0;
        ShowDeviceCursor(cursorShown_);
        *noFurther = true;
        return 1;
    case WM_NCHITTEST:
    {
        const LResult hit = DefaultWindowProc(message, wParam, lParam);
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
        if (uint32_t(lParam) & KF_ALTDOWN_BIT)
        {
            if (wParam == VK_RETURN)
            {
                if (hosted_ && !IsPortalQueryMode())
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
        if (wParam == VK_INSERT && (m & ~kModExtended) != kModShift)
            return 0;
        PostKeyEvent(uint32_t(wParam), true, m, false);
        return 0;
    }
    case WM_SYSKEYUP:
        if (uint32_t(lParam) & KF_ALTDOWN_BIT)
        {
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
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            highSurrogate_ = c;
            return 0;
        }
        if (c >= 0xDC00 && c <= 0xDFFF)
        {
            if (highSurrogate_ == 0)
                return 0;
            c = (highSurrogate_ - 0xD800) * 1024 + (c - 0xDC00) + 0x10000;
            highSurrogate_ = 0;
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
        if (!hoverPending_)
            hoverPending_ = TrackHover();
        if (!leavePending_)
            leavePending_ = windows_->TrackMouseEvent(TME_LEAVE);
        mouseLeft_ = false;
        return 0;
    }
    case WM_MOUSEHOVER:
        hoverPending_ = TrackHover();
        PostEvent(kEventMouseHover, 0, 0, kHere, kHere, false);
        return 0;
    case WM_MOUSELEAVE:
        PostEvent(kEventMouseLeave, 0, MouseModifiers(wParam), kHere, kHere, false);
        hoverPending_ = false;
        leavePending_ = false;
        mouseLeft_ = true;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    {
        if (windowManager_ && windowManager_->IsMouseBlocked())
            return 0;
        if (hostWindow_ != 0)
            windows_->SetFocus();
        windows_->SetCapture();
        const int32_t m = MouseModifiers(wParam);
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
        if (windowManager_ && windowManager_->IsMouseBlocked())
            return 0;
        windows_->ReleaseCapture();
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
        if (windowManager_ && windowManager_->IsMouseBlocked())
            return 0;
        PostEvent(kEventOtherButton, GetWheelDeltaWParam(wParam) > 0 ? kWheelForward : kWheelBackward,
                  MouseModifiers(wParam), kHere, kHere, false);
        return 0;
    case WM_USER:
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

// ---------------------------------------------------------------------------------------------------------
// Frames

void TPlatformData::OnFrameMove(double, float elapsedSeconds)
{
    DispatchEvents();
    if (callbacks_.update)
        callbacks_.update(elapsedSeconds);
    if (soundStep_)
        soundStep_();
    else if (TSoundManager* sound = GetSoundManager())
        sound->Update();
}

void TPlatformData::OnFrameRender(IGraphicsDevice* device, double, float)
{
    if (IGfxDevice* gfx = GfxDeviceOf(device))
    {
        GfxViewport saved;
        const bool haveSaved = GfxSucceeded(gfx->GetViewport(&saved));
        int w = 0, h = 0;
        windows_->GetClientSize(&w, &h);
        GfxViewport whole;
        whole.Width = uint32_t(w > 0 ? w : backBufferWidth_);
        whole.Height = uint32_t(h > 0 ? h : backBufferHeight_);
        gfx->SetViewport(whole);
        const GfxResult r = gfx->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
        if (GfxFailed(r))
        {
            if (TRendererImpl* impl = BackEnd())
                impl->LogDxError(r, __LINE__);
        }
        if (haveSaved)
            gfx->SetViewport(saved);
    }
    if (callbacks_.draw)
        callbacks_.draw();
    // The device cursor is drawn over each presented frame; it follows the mouse as a hardware cursor
    // would.
    if (IGfxDevice* gfx = GfxDeviceOf(device))
    {
        int x = 0, y = 0;
        windows_->GetCursorPos(&x, &y);
        gfx->SetCursorPosition(x, y, 0);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The device

bool TPlatformData::OnDeviceAcceptable(const TDeviceCaps& caps, TDeviceFormat adapterFormat,
                                       TDeviceFormat backBufferFormat, bool, void*)
{
    TEngineApp* app = TEngineApp::Get();
    IGfxSystem* system =
        app && app->GetPlatform() ? GraphicsSystemOf(app->GetPlatform()->GetFramework()) : nullptr;
    if (system && !ChooseTextureFormats(system))
        return false;
    if (system && !CheckBackBufferTextureUsages(system, static_cast<GfxFormat>(backBufferFormat)))
        return false;
    if (!(caps.caps2 & kCaps2DynamicTextures))
    {
        LogMessage("Device failed: No support for dynamic textures.");
        return false;
    }
    if (caps.pixelShaderVersion != g_lastPixelShaderVersion)
    {
        LogMessage("Pixel Shader Version: %x", caps.pixelShaderVersion);
        g_lastPixelShaderVersion = caps.pixelShaderVersion;
    }
    if (IsEnabled("needshaders"))
    {
        if (ShaderVersion(caps.pixelShaderVersion) < 0x0104)
        {
            LogMessage("Device failed: No support for pixel shader 1.4.");
            return false;
        }
        if (ShaderVersion(caps.vertexShaderVersion) < 0x0101)
        {
            LogMessage("Device failed: No support for vertex shader 1.1.");
            return false;
        }
    }
    return backBufferFormat == kFormatX8R8G8B8;
}

bool TPlatformData::OnModifyDeviceSettings(TDeviceSettings* settings, const TDeviceCaps&, void*)
{
    settings->behaviorFlags |= kCreateMultithreaded;
    if (settings->multiSampleType == 0)
        settings->presentFlags |= kPresentFlagLockableBackBuffer;
    return true;
}

TDeviceResult TPlatformData::OnDeviceCreated(IGraphicsDevice*, const TBackBufferDesc&)
{
    if (IGfxSystem* system = GraphicsSystemOf(framework_.get()))
        ChooseTextureFormats(system);
    if (TRendererImpl* r = BackEnd())
        r->OnDeviceChange(2);
    return kDeviceOk;
}

TDeviceResult TPlatformData::OnResetDevice(IGraphicsDevice*, const TBackBufferDesc&)
{
    TMutexLock renderLock(GetRenderMutex());
    MarkLoaderReset();
    SetActive(true);
    if (TRendererImpl* r = BackEnd())
        r->OnDeviceChange(1);
    if (IGfxSystem* system = GraphicsSystemOf(framework_.get()))
        ChooseTextureFormats(system);
    if (assetManager_)
        assetManager_->ReloadAll();
    if (TEngineApp* app = TEngineApp::Get())
        app->RunRefreshListeners();
    if (TRendererImpl* r = BackEnd())
        r->OnDeviceChange(0);
    if (TRenderer* r = FrontEnd())
        r->SetOption("initcache", "1");
    // Vector text places its spans by offsets measured on the device, so a new device is measured again.
    TVtMiniVecDraw::Get().Calibrate();
    ApplyCursor();
    return kDeviceOk;
}

void TPlatformData::OnLostDevice()
{
    SetLostPause(false);
    if (TRendererImpl* r = BackEnd())
        r->OnDeviceChange(4);
    if (assetManager_)
        assetManager_->UnloadAll();
}

void TPlatformData::OnDeviceDestroyed()
{
    if (TRendererImpl* r = BackEnd())
        r->OnDeviceChange(3);
    if (assetManager_)
        assetManager_->UnloadAll();
}

void TPlatformData::SetCurrentCursor(const TSharedString& texture, int hotSpotX, int hotSpotY)
{
    if (texture != cursorTexture_)
        cursorTextureRef_.reset();
    cursorTexture_ = texture;
    cursorHotSpotX_ = hotSpotX;
    cursorHotSpotY_ = hotSpotY;
}

void TPlatformData::ApplyCursor()
{
    TRendererImpl* r = BackEnd();
    // Without a device there is no cursor image to set, and textures could never load.
    if (!r || !r->GetDevice())
        return;
    if (cursorTexture_.IsEmpty())
    {
        if (!systemCursorTexture_)
            systemCursorTexture_ = GetTexture("__systemcursor__.png?alpha");
        r->SetCursor(systemCursorTexture_, 1, 1);
    }
    else
    {
        if (!cursorTextureRef_)
            cursorTextureRef_ = GetTexture(cursorTexture_);
        r->SetCursor(cursorTextureRef_, cursorHotSpotX_, cursorHotSpotY_);
    }
    ShowDeviceCursor(cursorShown_);
}

void TPlatformData::ShowDeviceCursor(bool show)
{
    TRendererImpl* r = BackEnd();
    if (IGfxDevice* device = r ? r->GetDevice() : nullptr)
        device->ShowCursor(show);
}

TRendererImplHost TPlatformData::MakeRendererHost()
{
    TRendererImplHost host;
    if (auto* driver = dynamic_cast<TGfxFrameworkDriver*>(framework_->GetDriver()))
        host = driver->MakeRendererHost();
    host.letterbox = [this](int* x, int* y) { GetLetterboxOffset(x, y); };
    host.clientSize = [this](int* w, int* h) { windows_->GetClientSize(w, h); };
    host.cursor = [this](int* x, int* y) { windows_->GetCursorPos(x, y); };
    host.outOfVideoMemory = []()
    {
        if (TEngineApp* app = TEngineApp::Get())
            app->OnOutOfVideoMemory();
    };
    host.multisample = [this]()
    {
        const uint32_t m = framework_->GetDevice() ? framework_->GetBackBufferDesc().multiSampleType : 0;
        return (m == 2 || m == 4 || m == 6) ? int(m) : 0;
    };
    return host;
}

void TPlatformData::CreateGameWindow(int width, int height, bool fullScreen, bool keepAspect, int multisample)
{
    keepDesktopAspect_ = keepAspect;
    requestedWidth_ = width;
    requestedHeight_ = height;
    backBufferWidth_ = width;
    backBufferHeight_ = height;
    if (fullScreen && keepAspect && height > 0)
    {
        int dw = 0, dh = 0;
        windows_->GetDesktopSize(&dw, &dh);
        if (dw > 0 && dh > 0)
        {
            const float d = float(dw) / float(dh) - float(width) / float(height);
            if (d > 0.05f)
                backBufferWidth_ = int(unsigned(dw) * unsigned(height) / unsigned(dh));
            else if (d < -0.05f)
                backBufferHeight_ = int(unsigned(dh) * unsigned(width) / unsigned(dw));
        }
    }

    if (!windows_->HasWindow())
    {
        if (!framework_->CreateWindow(GetConfig("windowtitle", "Tessera Application").CStr(),
                                      backBufferWidth_, backBufferHeight_))
        {
            windows_->PostQuitMessage(-1);
            return;
        }
        // Without a display there is no window to bind the sound device to.
        const std::shared_ptr<ISoundDevice> sound = GetDirectSound();
        if (sound && windows_->GetNativeWindow())
        {
            const TSoundResult r =
                sound->SetCooperativeLevel(windows_->GetNativeWindow(), kSoundLevelPriority);
            if (r < 0)
            {
                VT_LOG_SOUND_ERROR(r);
                return;
            }
        }
    }
    TRendererImpl* renderer = BackEnd();
    if (renderer)
        renderer->SetScreenSize(width, height);

    TDeviceSettings settings;
    settings.backBufferWidth = backBufferWidth_;
    settings.backBufferHeight = backBufferHeight_;
    settings.backBufferCount = 1;
    settings.swapEffect = kSwapDiscard;
    settings.windowed = !fullScreen;
    // Only 2, 4 and 6 samples are asked for; anything else is none, so the fall-back below always ends.
    int m = (multisample == 2 || multisample == 4 || multisample == 6) ? multisample : 0;
    for (;;)
    {
        settings.multiSampleType = uint32_t(m);
        const TDeviceResult r = framework_->CreateDeviceFromSettings(settings);
        const bool gotAsked = r >= 0 && framework_->GetDevice() &&
                              framework_->GetBackBufferDesc().multiSampleType == uint32_t(m);
        if (gotAsked || m == 0 || !framework_->GetDriver())
            break;
        m -= 2;
    }
    if ((renderer = BackEnd()) != nullptr)
    {
        // A new device holds none of the state sent to the old one.
        renderer->InvalidateStateCaches();
        renderer->SetScreenSize(width, height);
    }
    windows_->GetClientSize(&backBufferWidth_, &backBufferHeight_);
}

void TPlatformData::GetLetterboxOffset(int* x, int* y) const
{
    const int dx = backBufferWidth_ - requestedWidth_;
    const int dy = backBufferHeight_ - requestedHeight_;
    if (dx < 0 || dy < 0)
    {
        *x = 0;
        *y = 0;
        return;
    }
    *x = dx / 2;
    *y = dy / 2;
}

void TPlatformData::OnConfigChanged(const TSharedString& key, const TSharedString& value)
{
    if (key == "memorymax")
        SetLogFolder(TSharedString::Printf("__MEMORYMAX__=%d", value.ToInt()));
    else if (key == "viewportscale")
        viewportScale_ = value.ToFloat();
}

// ---------------------------------------------------------------------------------------------------------
// Folders

void TPlatformData::SetupFolders(const TSharedString& gameName)
{
    if (!(hosted_ && !IsPortalQueryMode()))
    {
        userFolder_ = GetSystemFolder(kFolderAppData, gameName);
        commonFolder_ = GetSystemFolder(kFolderCommonAppData, gameName);
        if (commonFolder_.IsEmpty())
            commonFolder_ = userFolder_;
        desktopFolder_ = GetSystemFolder(kFolderDesktop, gameName);
        if (desktopFolder_.IsEmpty())
            desktopFolder_ = userFolder_;
    }
    const auto dropSlash = [](TSharedString& folder)
    {
        const int n = folder.ByteLength();
        if (n > 0 && (folder.CStr()[n - 1] == '/' || folder.CStr()[n - 1] == '\\'))
            folder = TSharedString(folder.CStr(), n - 1);
    };
    dropSlash(userFolder_);
    dropSlash(commonFolder_);

    const std::string line = commandLine_;
    const size_t wd = line.find("-wd=");
    if (wd != std::string::npos)
    {
        std::string rest = line.substr(wd + 4);
        std::string folder;
        if (!rest.empty() && rest[0] == '"')
        {
            const size_t end = rest.find('"', 1);
            folder = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        }
        else
            folder = rest.substr(0, rest.find(' '));
        // The log is not open yet at this point of start-up; the platform main logs the line again once
        // it is.
        LogMessage("Switching current directory to: %s", TSharedString(folder.c_str()));
        std::error_code error;
        std::filesystem::current_path(folder, error);
        workingFolderSwitch_ = folder.c_str();
    }
    SetConfig("userdata", userFolder_);
    SetConfig("commondata", commonFolder_);
    SetConfig("workingdir", assetsFolder_);
}
} // namespace TS50
