// The engine's application object: start-up, the system services and the screen set-up.
#pragma once

#include "core/base/application.h"
#include "core/base/sharedstring.h"
#include "core/base/tasklist.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TS50
{
class TPlatformData;
class TAssetManager;
class TWindowManager;
class TStringTable;
class TTask;

// A system GUID: 16 random bytes.
struct TGuid
{
    uint8_t bytes[16] = {};
};

// The engine's application singleton: owns the platform object and the refresh listeners, finishes the
// engine's start-up and offers the system services (timer, web pages, clipboard, cursor, key names, screen
// set-up, random numbers, tasks).
class TEngineApp : public IApplication
{
public:
    explicit TEngineApp(std::unique_ptr<TPlatformData> platform);
    ~TEngineApp() override;
    TEngineApp(const TEngineApp&) = delete;
    TEngineApp& operator=(const TEngineApp&) = delete;

    static TEngineApp* Get();

    TPlatformData* GetPlatform() const { return m_platform.get(); }
    // True when the engine runs without a window anyone can see (tests, servers, no display).
    bool IsHeadless() const;

    static void Sleep(uint32_t milliseconds);
    void Quit(int exitCode);
    // Opens a web address (http and https only); answers whether a program was started.
    bool OpenUrl(const TSharedString& address);
    bool StringToClipboard(const TSharedString& text) override;
    TSharedString GetClipboardText() override;
    static void MakeGuid(TGuid* out);
    uint32_t Random() override;
    double RandomReal53();
    static TSharedString GetKeyName(int32_t code);

    TWindowManager* GetWindowManager() const;
    TAssetManager* GetAssetManager() const;
    TStringTable* GetStringTable() const override;
    TTaskList* GetTaskList() const override;

    void AddTask(TTask* task) override;
    void RemoveTask(TTask* task) override;
    void AddRefreshListener(TTask* task) override;
    void RemoveRefreshListener(TTask* task) override;
    // Runs the refresh listeners once (after a device reset).
    void RunRefreshListeners();

    void CreateScreen(int width, int height, bool fullScreen, bool keepDesktopAspect, int multisample);
    void GetScreenMode(int* width, int* height, bool* fullScreen, bool* keepAspect,
                       int* multisample) const override;
    bool IsFullScreen() const;
    bool SetFullScreen(bool fullScreen);
    bool IsDeviceOk() const;
    // Called before an out-of-video-memory error is logged anywhere in the engine; it only counts them.
    void OnOutOfVideoMemory() { ++m_outOfVideoMemoryCalls; }
    int GetOutOfVideoMemoryCount() const { return m_outOfVideoMemoryCalls; }
    // Sets the framework's dialog flag (no frames are rendered while it is on) and switches the device's
    // dialog-box mode (for system windows over a full-screen device); false when
    // there is no device or it refused, which is logged.
    bool SetDialogBoxMode(bool on);

    void ShowCursor(bool show) override;
    // An empty texture name selects the built-in cursor with the hot spot (1, 1).
    void SetCursor(const TSharedString& texture, int hotSpotX, int hotSpotY) override;

private:
    int m_outOfVideoMemoryCalls = 0;
    std::unique_ptr<TPlatformData> m_platform;
    TTaskList m_refreshListeners;
};

// The built-in cursor image (a 32 x 32 PNG with alpha, hot spot 1, 1) and its registration as the memory
// file "__systemcursor__.png" unless a real file of that name exists.
const unsigned char* GetSystemCursorPng(uint32_t* size);
void InstallSystemCursorFile();

// Installs (or removes) the application's game window for the web-page, movie and portal hosts.
void InstallAppGameWindow(bool install);

// Replaces the start of the browser program for OpenUrl (tests); an empty function restores it.
void SetUrlSpawnerForTest(std::function<bool(const std::vector<std::string>& argv)> spawner);
} // namespace TS50
