// The platform object: the engine's window and device side.
#pragma once

#include "core/base/mersennetwister.h"
#include "core/base/sharedstring.h"
#include "core/base/tasklist.h"
#include "core/render/texture.h"
#include "platform/platformevent.h"
#include "platform/window/framework.h"
#include "platform/window/instancelock.h"
#include "platform/window/windowsystem.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace TS50
{
class TStringTable;
class TWindowManager;
class TAssetManager;
struct TRendererImplHost;

// The engine's window and device side: folders, the single-instance lock, window and back-buffer sizes,
// the cursor, the game's callbacks and the queue of platform events, and the nine callbacks through which
// the framework drives the engine. One per process, created by the platform main and owned by the
// application object.
class TPlatformData
{
public:
    struct TCallbacks
    {
        TGameDrawFn draw = nullptr;
        TGameUpdateFn update = nullptr;
        TGameEventFn event = nullptr;
        TGameShutdownFn shutdown = nullptr;
    };

    // windows is the window layer the framework runs on (headless or SDL). The command line must outlive
    // the object. A second instance (allowMultiple false, lock held elsewhere) is only detected here:
    // IsOtherInstanceRunning then answers true and the caller exits.
    // driver is the graphics device factory the framework creates devices with (not owned; null: no
    // device, the "gfxnull" path).
    TPlatformData(const char* commandLine, int showFlag, bool allowMultiple,
                  std::unique_ptr<IWindowSystem> windows, IGraphicsDriver* driver = nullptr);
    // The same with a driver the platform object owns (it outlives the framework).
    TPlatformData(const char* commandLine, int showFlag, bool allowMultiple,
                  std::unique_ptr<IWindowSystem> windows, std::unique_ptr<IGraphicsDriver> driver);
    ~TPlatformData();
    TPlatformData(const TPlatformData&) = delete;
    TPlatformData& operator=(const TPlatformData&) = delete;

    bool IsOtherInstanceRunning() const { return otherInstance_; }

    // The nine framework callbacks.
    static bool OnDeviceAcceptable(const TDeviceCaps& caps, TDeviceFormat adapterFormat,
                                   TDeviceFormat backBufferFormat, bool windowed, void* context);
    static bool OnModifyDeviceSettings(TDeviceSettings* settings, const TDeviceCaps& caps, void* context);
    TDeviceResult OnDeviceCreated(IGraphicsDevice* device, const TBackBufferDesc& backBuffer);
    TDeviceResult OnResetDevice(IGraphicsDevice* device, const TBackBufferDesc& backBuffer);
    void OnFrameRender(IGraphicsDevice* device, double time, float elapsedSeconds);
    void OnLostDevice();
    void OnDeviceDestroyed();
    Win::LResult WindowProc(void* window, uint32_t message, Win::WParam wParam, Win::LParam lParam,
                            bool* noFurtherProcessing);
    void OnFrameMove(double time, float elapsedSeconds);
    // Registers the nine callbacks with the framework in the engine's order, and the changed framework
    // steps (the lost-device sound pause and the "shutdown" setting).
    void RegisterFrameworkCallbacks();

    // Events.
    void PostEvent(int32_t type, int32_t code, int32_t modifiers, int32_t x, int32_t y, bool queued);
    void PostKeyEvent(uint32_t virtualKey, bool down, int32_t modifiers, bool queued);
    void DispatchEvents();
    size_t GetQueuedEventCount() const { return events_.size(); }

    // Activation and the sound pause.
    void SetActive(bool active);
    bool IsActive() const { return active_; }
    void SetLostPause(bool paused);
    void UpdateSoundPause();
    // The sound step of every frame; by default the sound manager's frame step.
    void SetSoundStep(std::function<void()> step) { soundStep_ = std::move(step); }

    // Window, device and screen.
    void CreateGameWindow(int width, int height, bool fullScreen, bool keepDesktopAspect, int multisample);
    void GetLetterboxOffset(int* x, int* y) const;
    bool TrackHover();
    int GetRequestedWidth() const { return requestedWidth_; }
    int GetRequestedHeight() const { return requestedHeight_; }
    int GetBackBufferWidth() const { return backBufferWidth_; }
    int GetBackBufferHeight() const { return backBufferHeight_; }
    bool GetKeepDesktopAspect() const { return keepDesktopAspect_; }

    // The settings hook.
    void OnConfigChanged(const TSharedString& key, const TSharedString& value);
    float GetViewportScale() const { return viewportScale_; }

    // Folders and names.
    void SetupFolders(const TSharedString& gameName);
    TSharedString GetGameName() const { return gameName_; }
    TSharedString GetVersion() const { return version_; }
    TSharedString GetInternalName() const { return internalName_; }
    TSharedString GetUserFolder() const { return userFolder_; }
    TSharedString GetCommonFolder() const { return commonFolder_; }
    TSharedString GetDesktopFolder() const { return desktopFolder_; }
    TSharedString GetAssetsFolder() const { return assetsFolder_; }
    TSharedString GetProgramFolder() const { return programFolder_; }
    TSharedString GetStartFolder() const { return startFolder_; }
    const char* GetCommandLine() const { return commandLine_; }
    // The folder "-wd=" switched to, or the empty text.
    TSharedString GetWorkingFolderSwitch() const { return workingFolderSwitch_; }

    // Hosting.
    void SetHosted(bool hosted) { hosted_ = hosted; }
    bool IsHosted() const { return hosted_; }
    void SetTestMode(bool on) { testMode_ = on; }
    bool IsTestMode() const { return testMode_; }
    void SetHostWindow(uintptr_t window) { hostWindow_ = window; }
    uintptr_t GetHostWindow() const { return hostWindow_; }

    void SetCallbacks(const TCallbacks& callbacks) { callbacks_ = callbacks; }

    // The run limit: after this many frames the loop quits by itself (0: no limit).
    void SetFrameLimit(int frames) { frameLimit_ = frames; }
    int GetFrameLimit() const { return frameLimit_; }
    int GetFrameCount() const { return frameCount_; }

    // Cursor state, applied by the application object.
    bool IsCursorShown() const { return cursorShown_; }
    void SetCursorShown(bool shown) { cursorShown_ = shown; }
    void SetCurrentCursor(const TSharedString& texture, int hotSpotX, int hotSpotY);
    const TSharedString& GetCurrentCursorTexture() const { return cursorTexture_; }
    int GetCursorHotSpotX() const { return cursorHotSpotX_; }
    int GetCursorHotSpotY() const { return cursorHotSpotY_; }
    // Hands the current cursor (the system cursor when none is set) to the renderer back end and shows or
    // hides the device cursor.
    void ApplyCursor();
    // Shows or hides the device's cursor; nothing without a device.
    void ShowDeviceCursor(bool show);

    // What the renderer back end asks of the platform: the framework's current device (through a
    // graphics-layer driver), the letterbox offset, the client size, the cursor and the screen mode.
    TRendererImplHost MakeRendererHost();

    // Owned objects.
    TWindowManager* GetWindowManager() const { return windowManager_.get(); }
    void DeleteWindowManager();
    // Marks the asset loader as having seen a device reset (under the loader's own lock).
    void MarkLoaderReset();
    TAssetManager* GetAssetManager() const { return assetManager_.get(); }
    TStringTable* GetStringTable() const { return stringTable_.get(); }
    TTaskList& GetTaskList() { return taskList_; }
    TMersenneTwister& GetRandom() { return random_; }
    IWindowSystem* GetWindowSystem() const { return windows_.get(); }
    TFramework* GetFramework() const { return framework_.get(); }
    void DeleteStringTableAndAssetManager();

    // Milliseconds of the window layer's clock since construction.
    uint32_t GetElapsedMilliseconds() const;
    int GetScreenWidth() const { return screenWidth_; }
    int GetScreenHeight() const { return screenHeight_; }

private:
    int32_t KeyModifiers(Win::LParam lParam) const;
    int32_t MouseModifiers(Win::WParam wParam) const;
    void DeliverEvent(TPlatformEvent event);

    const char* commandLine_;
    int showFlag_;
    bool hosted_ = false;
    bool testMode_ = false;
    float viewportScale_ = 1.0f;
    bool cursorShown_ = true;
    TSharedString cursorTexture_;
    int cursorHotSpotX_ = 0, cursorHotSpotY_ = 0;
    bool active_ = true;
    bool lostPause_ = false;
    TSharedString assetsFolder_, programFolder_, programFile_, userFolder_, commonFolder_, desktopFolder_,
        systemFolder_, startFolder_;
    uint64_t startTimeUs_ = 0;
    bool hoverPending_ = false;
    bool mouseLeft_ = false;
    bool leavePending_ = false;
    std::unique_ptr<TWindowManager> windowManager_;
    std::unique_ptr<TAssetManager> assetManager_;
    std::unique_ptr<TStringTable> stringTable_;
    TMersenneTwister random_;
    bool keepDesktopAspect_ = false;
    int requestedWidth_ = 0, requestedHeight_ = 0;
    int backBufferWidth_ = 0, backBufferHeight_ = 0;
    TTaskList taskList_;
    TCallbacks callbacks_;
    uintptr_t hostWindow_ = 0;
    std::deque<TPlatformEvent> events_;
    TSharedString gameName_, version_, internalName_;
    TInstanceLock instanceLock_;
    bool otherInstance_ = false;
    int screenWidth_ = 0, screenHeight_ = 0;
    uint32_t highSurrogate_ = 0;
    TSharedString workingFolderSwitch_;
    std::function<void()> soundStep_;
    int frameLimit_ = 0;
    int frameCount_ = 0;

    TTexturePtr cursorTextureRef_;
    TTexturePtr systemCursorTexture_;

    std::unique_ptr<IWindowSystem> windows_;
    std::unique_ptr<IGraphicsDriver> ownedDriver_;
    std::unique_ptr<TFramework> framework_;
};

// The single-instance base name of a program path: lower-cased, without "/", "\\" and ":".
TSharedString MakeInstanceBaseName(const TSharedString& programPath);
} // namespace TS50
