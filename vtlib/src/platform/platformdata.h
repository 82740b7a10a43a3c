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
class THostChannel;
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

    bool IsOtherInstanceRunning() const { return m_otherInstance; }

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
    size_t GetQueuedEventCount() const { return m_events.size(); }

    // Activation and the sound pause.
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    void SetLostPause(bool paused);
    void UpdateSoundPause();
    // The sound step of every frame; by default the sound manager's frame step.
    void SetSoundStep(std::function<void()> step) { m_soundStep = std::move(step); }

    // Window, device and screen.
    void CreateGameWindow(int width, int height, bool fullScreen, bool keepDesktopAspect, int multisample);
    void GetLetterboxOffset(int* x, int* y) const;
    bool TrackHover();
    int GetRequestedWidth() const { return m_requestedWidth; }
    int GetRequestedHeight() const { return m_requestedHeight; }
    int GetBackBufferWidth() const { return m_backBufferWidth; }
    int GetBackBufferHeight() const { return m_backBufferHeight; }
    bool GetKeepDesktopAspect() const { return m_keepDesktopAspect; }

    // The settings hook.
    void OnConfigChanged(const TSharedString& key, const TSharedString& value);
    float GetViewportScale() const { return m_viewportScale; }

    // Folders and names.
    void SetupFolders(const TSharedString& gameName);
    TSharedString GetGameName() const { return m_gameName; }
    TSharedString GetVersion() const { return m_version; }
    TSharedString GetInternalName() const { return m_internalName; }
    TSharedString GetUserFolder() const { return m_userFolder; }
    TSharedString GetCommonFolder() const { return m_commonFolder; }
    TSharedString GetDesktopFolder() const { return m_desktopFolder; }
    TSharedString GetAssetsFolder() const { return m_assetsFolder; }
    TSharedString GetProgramFolder() const { return m_programFolder; }
    TSharedString GetStartFolder() const { return m_startFolder; }
    const char* GetCommandLine() const { return m_commandLine; }
    // The folder "-wd=" switched to, or the empty text.
    TSharedString GetWorkingFolderSwitch() const { return m_workingFolderSwitch; }

    // Hosting.
    void SetHosted(bool hosted) { m_hosted = hosted; }
    bool IsHosted() const { return m_hosted; }
    void SetTestMode(bool on) { m_testMode = on; }
    bool IsTestMode() const { return m_testMode; }
    void SetHostWindow(uintptr_t window) { m_hostWindow = window; }
    uintptr_t GetHostWindow() const { return m_hostWindow; }
    // The channel to the hosting program: the window layer reads its commands, the portal bridge posts to
    // it.
    void SetHostChannel(std::unique_ptr<THostChannel> channel);
    THostChannel* GetHostChannel() const { return m_hostChannel.get(); }

    void SetCallbacks(const TCallbacks& callbacks) { m_callbacks = callbacks; }

    // The run limit: after this many frames the loop quits by itself (0: no limit).
    void SetFrameLimit(int frames) { m_frameLimit = frames; }
    int GetFrameLimit() const { return m_frameLimit; }
    int GetFrameCount() const { return m_frameCount; }

    // Cursor state, applied by the application object.
    bool IsCursorShown() const { return m_cursorShown; }
    void SetCursorShown(bool shown) { m_cursorShown = shown; }
    void SetCurrentCursor(const TSharedString& texture, int hotSpotX, int hotSpotY);
    const TSharedString& GetCurrentCursorTexture() const { return m_cursorTexture; }
    int GetCursorHotSpotX() const { return m_cursorHotSpotX; }
    int GetCursorHotSpotY() const { return m_cursorHotSpotY; }
    // Hands the current cursor (the system cursor when none is set) to the renderer back end and shows or
    // hides the device cursor.
    void ApplyCursor();
    // Shows or hides the device's cursor; nothing without a device.
    void ShowDeviceCursor(bool show);

    // What the renderer back end asks of the platform: the framework's current device (through a
    // graphics-layer driver), the letterbox offset, the client size, the cursor and the screen mode.
    TRendererImplHost MakeRendererHost();

    // Owned objects.
    TWindowManager* GetWindowManager() const { return m_windowManager.get(); }
    void DeleteWindowManager();
    // Marks the asset loader as having seen a device reset (under the loader's own lock).
    void MarkLoaderReset();
    TAssetManager* GetAssetManager() const { return m_assetManager.get(); }
    TStringTable* GetStringTable() const { return m_stringTable.get(); }
    TTaskList& GetTaskList() { return m_taskList; }
    TMersenneTwister& GetRandom() { return m_random; }
    IWindowSystem* GetWindowSystem() const { return m_windows.get(); }
    TFramework* GetFramework() const { return m_framework.get(); }
    void DeleteStringTableAndAssetManager();

    // Milliseconds of the window layer's clock since construction.
    uint32_t GetElapsedMilliseconds() const;
    int GetScreenWidth() const { return m_screenWidth; }
    int GetScreenHeight() const { return m_screenHeight; }

private:
    int32_t KeyModifiers(Win::LParam lParam) const;
    int32_t MouseModifiers(Win::WParam wParam) const;
    void DeliverEvent(TPlatformEvent event);

    const char* m_commandLine;
    int m_showFlag;
    bool m_hosted = false;
    bool m_testMode = false;
    float m_viewportScale = 1.0f;
    bool m_cursorShown = true;
    TSharedString m_cursorTexture;
    int m_cursorHotSpotX = 0, m_cursorHotSpotY = 0;
    bool m_active = true;
    bool m_lostPause = false;
    TSharedString m_assetsFolder, m_programFolder, m_programFile, m_userFolder, m_commonFolder,
        m_desktopFolder, m_systemFolder, m_startFolder;
    uint64_t m_startTimeUs = 0;
    bool m_hoverPending = false;
    bool m_mouseLeft = false;
    bool m_leavePending = false;
    std::unique_ptr<TWindowManager> m_windowManager;
    std::unique_ptr<TAssetManager> m_assetManager;
    std::unique_ptr<TStringTable> m_stringTable;
    TMersenneTwister m_random;
    bool m_keepDesktopAspect = false;
    int m_requestedWidth = 0, m_requestedHeight = 0;
    int m_backBufferWidth = 0, m_backBufferHeight = 0;
    TTaskList m_taskList;
    TCallbacks m_callbacks;
    uintptr_t m_hostWindow = 0;
    std::deque<TPlatformEvent> m_events;
    TSharedString m_gameName, m_version, m_internalName;
    TInstanceLock m_instanceLock;
    bool m_otherInstance = false;
    uint32_t m_lastRaiseCheckMs = 0;
    int m_screenWidth = 0, m_screenHeight = 0;
    uint32_t m_highSurrogate = 0;
    TSharedString m_workingFolderSwitch;
    std::function<void()> m_soundStep;
    int m_frameLimit = 0;
    int m_frameCount = 0;

    TTexturePtr m_cursorTextureRef;
    TTexturePtr m_systemCursorTexture;

    std::unique_ptr<THostChannel> m_hostChannel;
    std::unique_ptr<IWindowSystem> m_windows;
    std::unique_ptr<IGraphicsDriver> m_ownedDriver;
    std::unique_ptr<TFramework> m_framework;
};

// The single-instance base name of a program path: lower-cased, without "/", "\\" and ":".
TSharedString MakeInstanceBaseName(const TSharedString& programPath);
} // namespace TS50
