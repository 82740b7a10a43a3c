// The framework that owns the window, the device and the message loop.
#pragma once

#include "platform/window/frametimer.h"
#include "platform/window/graphicsdevice.h"
#include "platform/window/presentpacer.h"
#include "platform/window/windowsystem.h"

#include <memory>
#include <string>

namespace TS50
{
// The application framework that owns the window, the device and the message loop: it creates and resets
// the device through the nine callbacks of the engine, pumps the window's messages through the engine's
// message procedure, and runs frames (frame move, frame render, present) whenever no message waits.
//
// Device life cycle, in callback order: acceptable, modify settings, created, reset; then frames; on loss
// (a present or test that reports it) nothing until the device can be reset, then lost, reset; a change of
// device that cannot be a reset is lost, destroyed, created, reset; shutdown is lost, destroyed.
class TFramework
{
public:
    using TIsDeviceAcceptableFn = bool (*)(const TDeviceCaps& caps, TDeviceFormat adapterFormat,
                                           TDeviceFormat backBufferFormat, bool windowed, void* context);
    using TModifyDeviceSettingsFn = bool (*)(TDeviceSettings* settings, const TDeviceCaps& caps,
                                             void* context);
    using TDeviceCreatedFn = TDeviceResult (*)(IGraphicsDevice* device, const TBackBufferDesc& backBuffer,
                                               void* context);
    using TDeviceResetFn = TDeviceCreatedFn;
    using TFrameRenderFn = void (*)(IGraphicsDevice* device, double time, float elapsedTime, void* context);
    using TDeviceLostFn = void (*)(void* context);
    using TDeviceDestroyedFn = void (*)(void* context);
    using TMsgProcFn = Win::LResult (*)(void* window, uint32_t message, Win::WParam wParam,
                                        Win::LParam lParam, bool* noFurtherProcessing, void* context);
    using TFrameMoveFn = void (*)(double time, float elapsedTime, void* context);
    using THookFn = void (*)(void* context);

    // Exit codes the framework reports when it has to give up.
    enum TExitCode
    {
        kExitOk = 0,
        kExitCreateDeviceFailed = 2,
        kExitResetDeviceFailed = 3,
        kExitDeviceObjectsFailed = 4,
    };

    // driver may be null: no device is ever made ("gfxnull") and frames run with a null device.
    TFramework(IWindowSystem* windows, IGraphicsDriver* driver);
    ~TFramework();
    TFramework(const TFramework&) = delete;
    TFramework& operator=(const TFramework&) = delete;

    void SetCallbackDeviceAcceptable(TIsDeviceAcceptableFn fn, void* context = nullptr);
    void SetCallbackModifyDeviceSettings(TModifyDeviceSettingsFn fn, void* context = nullptr);
    void SetCallbackDeviceCreated(TDeviceCreatedFn fn, void* context = nullptr);
    void SetCallbackDeviceReset(TDeviceResetFn fn, void* context = nullptr);
    void SetCallbackFrameRender(TFrameRenderFn fn, void* context = nullptr);
    void SetCallbackDeviceLost(TDeviceLostFn fn, void* context = nullptr);
    void SetCallbackDeviceDestroyed(TDeviceDestroyedFn fn, void* context = nullptr);
    void SetCallbackMsgProc(TMsgProcFn fn, void* context = nullptr);
    void SetCallbackFrameMove(TFrameMoveFn fn, void* context = nullptr);

    // Runs every time the framework marks the device lost (sound is paused there).
    void SetDeviceLostHook(THookFn fn, void* context);
    // Runs first in Shutdown (the engine stores its "shutdown" setting there).
    void SetShutdownHook(THookFn fn, void* context);

    // The framework's own keys: Alt+Enter toggles full screen, Escape closes the window, Pause stops the
    // frame clock. They act only on messages the message procedure did not claim.
    void SetHotkeyHandling(bool altEnterTogglesFullScreen, bool escapeQuits, bool pauseStopsClock);
    // The cursor in full screen: shown, and held inside the window.
    void SetCursorSettings(bool showInFullScreen, bool clipInFullScreen);

    // The window; its client size follows the device's back buffer.
    bool CreateWindow(const std::string& title, int width = 640, int height = 480);
    void* GetWindow() const;
    IWindowSystem* GetWindowSystem() const { return m_windows; }
    IGraphicsDriver* GetDriver() const { return m_driver; }

    // Creates or changes the device. A device that is lost while being created counts as made: the loop
    // tries again when it can. Answers a negative code when the checks refuse every format, the modify
    // callback says no, or the device or a callback fails.
    TDeviceResult CreateDeviceFromSettings(const TDeviceSettings& settings);
    IGraphicsDevice* GetDevice() const { return m_device.get(); }
    const TDeviceSettings& GetDeviceSettings() const { return m_settings; }
    TBackBufferDesc GetBackBufferDesc() const;
    bool IsDeviceLost() const { return m_deviceLost; }
    bool IsWindowed() const { return m_settings.windowed; }
    TDeviceResult ToggleFullScreen();
    // Marks the device lost as a present would, and has it reset at the next frame (developer trigger).
    void SimulateDeviceLoss();

    bool IsActive() const { return m_active; }
    void Pause(bool pauseTime, bool pauseRendering);
    bool IsTimePaused() const { return m_timePaused; }
    bool IsRenderingPaused() const { return m_renderingPaused; }
    // While a system window (a web page, a movie) shows over the game no frame is rendered; frames still
    // move.
    void SetDialogMode(bool on) { m_dialogMode = on; }
    bool IsInDialogMode() const { return m_dialogMode; }
    double GetTime() const { return m_time; }
    float GetElapsedTime() const { return m_elapsed; }

    // Pumps messages until WM_QUIT, running a frame whenever none waits. Answers the exit code.
    int MainLoop();
    // One pass for a caller that steps frames itself: every waiting message, then one frame. Answers false
    // once WM_QUIT has arrived (no frame runs then).
    bool StepFrame();
    int GetQuitCode() const { return m_quitCode; }
    int GetExitCode() const { return m_exitCode; }

    // Hands a message to the window procedure now (the engine's message procedure, then the framework's).
    Win::LResult SendMessage(uint32_t message, Win::WParam wParam, Win::LParam lParam);

    // The shutdown hook, a close message to the window (outside the loop), then lost and destroyed, and
    // the window goes. Runs once; the destructor runs no callbacks, so the engine calls this itself.
    void Shutdown(int exitCode = 0);

private:
    void RunFrame();
    // Holds the present back until the display's next refresh.
    void WaitForRefresh();
    void MarkDeviceLost();
    TDeviceResult ChangeDevice(TDeviceSettings settings, bool allowReset);
    TDeviceResult ResetDevice();
    void CleanupDevice();
    void FailAndShutdown(TExitCode code);

    IWindowSystem* m_windows;
    IGraphicsDriver* m_driver;
    std::unique_ptr<IGraphicsDevice> m_device;
    TDeviceSettings m_settings;
    bool m_haveSettings = false;
    bool m_deviceLost = false;
    bool m_forcedLoss = false;
    bool m_objectsCreated = false; // the created callback has run for this device
    bool m_objectsReset = false;   // the reset callback has run since the last lost callback

    TIsDeviceAcceptableFn m_acceptable = nullptr;
    void* m_acceptableContext = nullptr;
    TModifyDeviceSettingsFn m_modify = nullptr;
    void* m_modifyContext = nullptr;
    TDeviceCreatedFn m_created = nullptr;
    void* m_createdContext = nullptr;
    TDeviceResetFn m_reset = nullptr;
    void* m_resetContext = nullptr;
    TFrameRenderFn m_render = nullptr;
    void* m_renderContext = nullptr;
    TDeviceLostFn m_lost = nullptr;
    void* m_lostContext = nullptr;
    TDeviceDestroyedFn m_destroyed = nullptr;
    void* m_destroyedContext = nullptr;
    TMsgProcFn m_msgProc = nullptr;
    void* m_msgProcContext = nullptr;
    TFrameMoveFn m_frameMove = nullptr;
    void* m_frameMoveContext = nullptr;
    THookFn m_lostHook = nullptr;
    void* m_lostHookContext = nullptr;
    THookFn m_shutdownHook = nullptr;
    void* m_shutdownHookContext = nullptr;

    bool m_handleAltEnter = true;
    bool m_handleEscape = true;
    bool m_handlePause = true;
    bool m_showCursorInFullScreen = true;
    bool m_clipCursorInFullScreen = false;

    std::string m_title;
    TFrameTimer m_timer;
    TPresentPacer m_pacer;
    double m_time = 0.0;
    float m_elapsed = 0.0f;
    bool m_active = true;
    bool m_timePaused = false;
    bool m_renderingPaused = false;
    bool m_dialogMode = false;
    bool m_insideMainLoop = false;
    bool m_quit = false;
    bool m_shutDown = false;
    int m_quitCode = 0;
    int m_exitCode = kExitOk;
};

// Another event loop that lives inside the frame loop (the web engine's): every frame runs it once with
// 0, and a frame that would idle lets it wait up to that many milliseconds for its own events in place of
// the sleep. Null: none. Process-wide, main thread only.
using TFramePumpFn = void (*)(uint32_t waitMilliseconds);
void SetFramePump(TFramePumpFn pump);

// What the system's default window procedure answers for the messages the engine hands on to it: our
// windows are all client area.
Win::LResult DefaultWindowProc(uint32_t message, Win::WParam wParam, Win::LParam lParam);
} // namespace TS50
