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
} // namespace TS50
