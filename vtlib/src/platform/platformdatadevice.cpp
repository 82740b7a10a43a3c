// The platform object's device callbacks, the cursor, the renderer's host and the game window.
#include "platform/platformdata.h"

#include "platform/platformdatadetail.h"

namespace TS50
{
using namespace Win;
using namespace PlatformDataDetail;

// Answers true only for an X8R8G8B8 back buffer, after the texture and shader checks have passed.
// With no application, platform or graphics system (the "gfxnull" path) both format checks are
// skipped and the caps alone decide.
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
    // The version is logged only when it differs from the last one seen, so asking about many
    // formats in a row does not repeat the line.
    if (caps.pixelShaderVersion != g_lastPixelShaderVersion)
    {
        LogMessage("Pixel Shader Version: %x", caps.pixelShaderVersion);
        g_lastPixelShaderVersion = caps.pixelShaderVersion;
    }
    if (IsEnabled("needshaders"))
    {
        // Versions compare as plain numbers once the high half of the word is masked off: 1.4 is 1
        // * 256 + 4 = 0x0104, so 1.3 (0x0103) fails and 2.0 (0x0200) passes.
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
    // Direct3D 9 does not allow a lockable back buffer together with multisampling, so the flag is
    // added only when no samples are asked for.
    if (settings->multiSampleType == 0)
        settings->presentFlags |= kPresentFlagLockableBackBuffer;
    return true;
}

TDeviceResult TPlatformData::OnDeviceCreated(IGraphicsDevice*, const TBackBufferDesc&)
{
    if (IGfxSystem* system = GraphicsSystemOf(m_framework.get()))
        ChooseTextureFormats(system);
    // The renderer is told of each stage by number: 2 here, 1 and then 0 around a reset, 4 on loss
    // and 3 on destruction.
    if (TRendererImpl* r = BackEnd())
        r->OnDeviceChange(2);
    return kDeviceOk;
}

TDeviceResult TPlatformData::OnResetDevice(IGraphicsDevice*, const TBackBufferDesc&)
{
    // Held until the method returns, so code that takes the render mutex cannot run between the
    // steps of the reset.
    TMutexLock renderLock(GetRenderMutex());
    MarkLoaderReset();
    SetActive(true);
    if (TRendererImpl* r = BackEnd())
        r->OnDeviceChange(1);
    // Formats are chosen again before the assets reload, so textures made by the reload can use
    // the new choice.
    if (IGfxSystem* system = GraphicsSystemOf(m_framework.get()))
        ChooseTextureFormats(system);
    // Brings back what OnLostDevice unloaded. The refresh listeners run afterwards, and the
    // renderer gets its closing 0 only once both are done.
    if (m_assetManager)
        m_assetManager->ReloadAll();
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
    if (m_assetManager)
        m_assetManager->UnloadAll();
}

void TPlatformData::OnDeviceDestroyed()
{
    if (TRendererImpl* r = BackEnd())
        r->OnDeviceChange(3);
    if (m_assetManager)
        m_assetManager->UnloadAll();
}

// Only records the choice; ApplyCursor loads the texture and hands it to the renderer. Setting the
// same name again keeps the loaded texture, so a change of hot spot alone costs no reload.
void TPlatformData::SetCurrentCursor(const TSharedString& texture, int hotSpotX, int hotSpotY)
{
    if (texture != m_cursorTexture)
        m_cursorTextureRef.reset();
    m_cursorTexture = texture;
    m_cursorHotSpotX = hotSpotX;
    m_cursorHotSpotY = hotSpotY;
}

void TPlatformData::ApplyCursor()
{
    TRendererImpl* r = BackEnd();
    // Without a device there is no cursor image to set, and textures could never load.
    if (!r || !r->GetDevice())
        return;
    // With no name set, the system cursor image is used with its own hot spot of 1, 1, and the
    // stored hot spot is ignored. Both textures load on first use and are then kept.
    if (m_cursorTexture.IsEmpty())
    {
        if (!m_systemCursorTexture)
            m_systemCursorTexture = GetTexture("__systemcursor__.png?alpha");
        r->SetCursor(m_systemCursorTexture, 1, 1);
    }
    else
    {
        if (!m_cursorTextureRef)
            m_cursorTextureRef = GetTexture(m_cursorTexture);
        r->SetCursor(m_cursorTextureRef, m_cursorHotSpotX, m_cursorHotSpotY);
    }
    // The new image takes over the current shown or hidden state, so changing the cursor does not
    // reveal a hidden one.
    ShowDeviceCursor(m_cursorShown);
}

void TPlatformData::ShowDeviceCursor(bool show)
{
    TRendererImpl* r = BackEnd();
    if (IGfxDevice* device = r ? r->GetDevice() : nullptr)
        device->ShowCursor(show);
}

// Starts from the driver's host, if the driver is the graphics one, and then replaces five
// callbacks. Four of them capture this object, so the returned host must not be called after it is
// gone. The framework must already exist.
TRendererImplHost TPlatformData::MakeRendererHost()
{
    TRendererImplHost host;
    if (auto* driver = dynamic_cast<TGfxFrameworkDriver*>(m_framework->GetDriver()))
        host = driver->MakeRendererHost();
    host.letterbox = [this](int* x, int* y) { GetLetterboxOffset(x, y); };
    host.clientSize = [this](int* w, int* h) { m_windows->GetClientSize(w, h); };
    host.cursor = [this](int* x, int* y) { m_windows->GetCursorPos(x, y); };
    host.outOfVideoMemory = []()
    {
        if (TEngineApp* app = TEngineApp::Get())
            app->OnOutOfVideoMemory();
    };
    // Read from the live back buffer at each call, so it reports what the device got and not what
    // was asked for. Without a device, or with a count other than 2, 4 or 6, it gives 0.
    host.multisample = [this]()
    {
        const uint32_t m = m_framework->GetDevice() ? m_framework->GetBackBufferDesc().multiSampleType : 0;
        return (m == 2 || m == 4 || m == 6) ? int(m) : 0;
    };
    return host;
}

// Works out the back buffer size, creates the window if there is none yet, then creates the
// device. The requested size stays apart from the back buffer size, because GetLetterboxOffset
// centres the one within the other.
void TPlatformData::CreateGameWindow(int width, int height, bool fullScreen, bool keepAspect, int multisample)
{
    m_keepDesktopAspect = keepAspect;
    m_requestedWidth = width;
    m_requestedHeight = height;
    m_backBufferWidth = width;
    m_backBufferHeight = height;
    if (fullScreen && keepAspect && height > 0)
    {
        int dw = 0, dh = 0;
        m_windows->GetDesktopSize(&dw, &dh);
        if (dw > 0 && dh > 0)
        {
            // Widens or heightens the back buffer to the desktop's shape. For 800x600 on a
            // 1920x1080 desktop, d is 1.78 - 1.33 = 0.44, so the width becomes 1920 * 600 / 1080 =
            // 1066. Differences up to 0.05 are left alone: 1280x720 on 1366x768 stays as it is.
            const float d = float(dw) / float(dh) - float(width) / float(height);
            if (d > 0.05f)
                m_backBufferWidth = int(unsigned(dw) * unsigned(height) / unsigned(dh));
            else if (d < -0.05f)
                m_backBufferHeight = int(unsigned(dh) * unsigned(width) / unsigned(dw));
        }
    }

    if (!m_windows->HasWindow())
    {
        if (!m_framework->CreateWindow(GetConfig("windowtitle", "Tessera Application").CStr(),
                                       m_backBufferWidth, m_backBufferHeight))
        {
            m_windows->PostQuitMessage(-1);
            return;
        }
        // Without a display there is no window to bind the sound device to.
        const std::shared_ptr<ISoundDevice> sound = GetDirectSound();
        if (sound && m_windows->GetNativeWindow())
        {
            const TSoundResult r =
                sound->SetCooperativeLevel(m_windows->GetNativeWindow(), kSoundLevelPriority);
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
    settings.backBufferWidth = m_backBufferWidth;
    settings.backBufferHeight = m_backBufferHeight;
    settings.backBufferCount = 1;
    settings.swapEffect = kSwapDiscard;
    settings.windowed = !fullScreen;
    // Only 2, 4 and 6 samples are asked for; anything else is none, so the fall-back below always ends.
    int m = (multisample == 2 || multisample == 4 || multisample == 6) ? multisample : 0;
    for (;;)
    {
        settings.multiSampleType = uint32_t(m);
        const TDeviceResult r = m_framework->CreateDeviceFromSettings(settings);
        // A device can be created with fewer samples than asked, so success alone is not enough.
        // Asking for 6 tries 6, 4, 2 and then 0, and the attempt at 0 is final whatever its
        // result.
        const bool gotAsked = r >= 0 && m_framework->GetDevice() &&
                              m_framework->GetBackBufferDesc().multiSampleType == uint32_t(m);
        if (gotAsked || m == 0 || !m_framework->GetDriver())
            break;
        m -= 2;
    }
    // Fetched again, because the back end may have appeared or changed while the device was being
    // created.
    if ((renderer = BackEnd()) != nullptr)
    {
        // A new device holds none of the state sent to the old one.
        renderer->InvalidateStateCaches();
        renderer->SetScreenSize(width, height);
    }
    // From here on the back buffer fields hold the window's real client size, which may differ
    // from the size worked out above.
    m_windows->GetClientSize(&m_backBufferWidth, &m_backBufferHeight);
}

// Half the spare space on each side: a 1066x600 client with 800x600 requested gives 133, 0. If the
// client is smaller than requested in either direction, both offsets are 0.
void TPlatformData::GetLetterboxOffset(int* x, int* y) const
{
    const int dx = m_backBufferWidth - m_requestedWidth;
    const int dy = m_backBufferHeight - m_requestedHeight;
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
        m_viewportScale = value.ToFloat();
}
} // namespace TS50
