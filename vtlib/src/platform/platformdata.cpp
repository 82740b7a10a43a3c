// The platform object: construction, the framework's callbacks and teardown.
#include "platform/platformdata.h"

#include "platform/platformdatadetail.h"

namespace TS50
{
using namespace Win;

using namespace PlatformDataDetail;

TSharedString MakeInstanceBaseName(const TSharedString& programPath)
{
    std::string base;
    for (const char* p = programPath.CStr(); *p; ++p)
    {
        // Dropping the separators leaves a single name with no folder parts: "/opt/Game/Play"
        // becomes "optgameplay". Only A to Z are lowered; other bytes pass unchanged.
        const char c = *p;
        if (c == '/' || c == '\\' || c == ':')
            continue;
        base += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return base.c_str();
}

TPlatformData::TPlatformData(const char* commandLine, int showFlag, bool allowMultiple,
                             std::unique_ptr<IWindowSystem> windows, IGraphicsDriver* driver)
    : m_commandLine(commandLine ? commandLine : ""), m_showFlag(showFlag), m_windows(std::move(windows))
{
    if (!driver)
        driver = m_ownedDriver.get();
    // The windows parameter was moved from in the initializer list, so the body must go through
    // m_windows. The framework keeps working on that object, which therefore has to outlive it.
    m_framework = std::make_unique<TFramework>(m_windows.get(), driver);
    m_windows->GetDesktopSize(&m_screenWidth, &m_screenHeight);

    m_windowManager = std::make_unique<TWindowManager>();
    m_assetManager = std::make_unique<TAssetManager>();
    m_stringTable = std::make_unique<TStringTable>();

    m_systemFolder = "/usr/lib/";
    // These settings are read once, here, so they must be in place before construction. The
    // program file has to be known before the lock below, whose name is built from it.
    m_programFolder = GetConfig("programdir", "");
    m_programFile = GetConfig("exepath", "");
    m_startFolder = GetConfig("startupdir", "");

    if (!allowMultiple)
    {
        const TSharedString base = MakeInstanceBaseName(GetShortPath(m_programFile));
        // Without a lock file nothing is known of other instances: this one runs.
        const TSharedString userFolder =
            GetSystemFolder(kFolderAppData, GetConfig("gamename", kDefaultGameName));
        const std::string lockPath = TInstanceLock::MakeLockPath(base.CStr(), userFolder.CStr());
        if (m_instanceLock.Acquire(lockPath) == TInstanceLock::kHeldElsewhere)
        {
            // The running instance brings its window to the front when it next looks at its lock; this one
            // only asks and leaves.
            TInstanceLock::AskHolderToRaise(lockPath);
            // Returning here leaves the version, the names and the assets, user, common and
            // desktop folders empty and the start time at 0. The framework and the managers
            // already exist, so the destructor still runs normally.
            m_otherInstance = true;
            return;
        }
    }

    // The text is joined without a separator, so "programdir" must end in a slash: "/opt/game/"
    // gives "/opt/game/assets/".
    m_assetsFolder = m_programFolder + "assets/";
    m_startTimeUs = m_windows->NowMicroseconds();
    // The user, common and desktop folders start out as the program folder, so their getters have
    // an answer from the beginning.
    m_userFolder = m_programFolder;
    m_commonFolder = m_programFolder;
    m_desktopFolder = m_programFolder;
    m_version = GetEngineVersion();
    m_internalName = GetConfig("internalname", "TesseraGame");
    m_gameName = GetConfig("gamename", kDefaultGameName);
}

TPlatformData::TPlatformData(const char* commandLine, int showFlag, bool allowMultiple,
                             std::unique_ptr<IWindowSystem> windows, std::unique_ptr<IGraphicsDriver> driver)
    : TPlatformData(commandLine, showFlag, allowMultiple, std::move(windows), driver.get())
{
    // The framework already holds the raw pointer from the delegated constructor. Moving the
    // unique_ptr changes only the owner, not the address, so that pointer stays good.
    m_ownedDriver = std::move(driver);
}

// The framework is given up first, so none of its callbacks reach a half-destroyed object.
TPlatformData::~TPlatformData()
{
    // The channel goes while m_windows still exists, because SetHostChannel calls into it. The
    // framework then goes before the driver that makes its devices; the window layer is left to
    // member destruction, after this body.
    SetHostChannel(nullptr);
    m_framework.reset();
    m_ownedDriver.reset();
    m_cursorTextureRef.reset();
    m_systemCursorTexture.reset();
    m_events.clear();
    m_taskList.Clear();
    m_instanceLock.Release();
    TFontCache::Get().Clear();
}

void TPlatformData::MarkLoaderReset()
{
    // Does nothing once DeleteStringTableAndAssetManager has run, or while the manager has no
    // loader.
    TLoader* loader = m_assetManager ? m_assetManager->GetLoader() : nullptr;
    if (!loader)
        return;
    TMutexLock lock(loader->GetMutex());
    loader->SetRequeue(true);
}

void TPlatformData::DeleteWindowManager()
{
    // Lets the owner end the window manager ahead of the destructor; GetWindowManager answers null
    // from then on.
    m_windowManager.reset();
}

void TPlatformData::DeleteStringTableAndAssetManager()
{
    // The string table goes before the asset manager. Both getters answer null afterwards, and a
    // second call changes nothing.
    m_stringTable.reset();
    m_assetManager.reset();
}

uint32_t TPlatformData::GetElapsedMilliseconds() const
{
    // The difference is taken in microseconds and cut to 32 bits only after the division:
    // 5,000,000 to 5,250,000 gives 250. The result wraps to 0 after about 49.7 days, so compare
    // two readings by unsigned subtraction.
    return uint32_t((m_windows->NowMicroseconds() - m_startTimeUs) / 1000);
}

void TPlatformData::RegisterFrameworkCallbacks()
{
    // The lambdas capture nothing, so they can serve as plain function pointers, and this object
    // travels as the context that Self turns back. The framework must therefore never call them
    // after this object is gone. The two static callbacks need no object and are given no context.
    TFramework* f = m_framework.get();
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
            // This hook gets no context and finds the platform through the application object,
            // which may not exist. A platform that is already inactive is left as it is.
            if (app && app->GetPlatform()->IsActive())
                app->GetPlatform()->SetLostPause(true);
        },
        nullptr);
    f->SetShutdownHook(
        [](void* c)
        {
            // The setting is already "1" while the loader is being ended. The asset manager may
            // have been deleted before this point, hence the check.
            SetConfig("shutdown", "1");
            // The loader thread ends its running load before the device goes: an upload must never meet a
            // device that is being torn down. Later waits load inline.
            if (TAssetManager* assets = Self(c)->GetAssetManager())
                assets->ShutdownLoader();
        },
        this);
}
void TPlatformData::SetHostChannel(std::unique_ptr<THostChannel> channel)
{
    // The portal is cleared only if it still points at this object's channel, so one installed by
    // other code stays. This has to come before the assignment below, which destroys the old
    // channel.
    if (m_hostChannel && GetPortalChannel() == m_hostChannel.get())
        SetPortalChannel(nullptr);
    m_hostChannel = std::move(channel);
    // A null channel is passed on as well, which is how the destructor detaches the window layer.
    // The portal gets only a real channel, since the old one was already withdrawn above.
    m_windows->SetHostChannel(m_hostChannel.get());
    if (m_hostChannel)
        SetPortalChannel(m_hostChannel.get());
}
} // namespace TS50
