// The framework that owns the window, the device and the message loop.
#pragma once

#include "platform/window/frametimer.h"
#include "platform/window/graphicsdevice.h"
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
    IWindowSystem* GetWindowSystem() const { return windows_; }
    IGraphicsDriver* GetDriver() const { return driver_; }

    // Creates or changes the device. A device that is lost while being created counts as made: the loop
    // tries again when it can. Answers a negative code when the checks refuse every format, the modify
    // callback says no, or the device or a callback fails.
    TDeviceResult CreateDeviceFromSettings(const TDeviceSettings& settings);
    IGraphicsDevice* GetDevice() const { return device_.get(); }
    const TDeviceSettings& GetDeviceSettings() const { return settings_; }
    TBackBufferDesc GetBackBufferDesc() const;
    bool IsDeviceLost() const { return deviceLost_; }
    bool IsWindowed() const { return settings_.windowed; }
    TDeviceResult ToggleFullScreen();
    // Marks the device lost as a present would, and has it reset at the next frame (developer trigger).
    void SimulateDeviceLoss();

    bool IsActive() const { return active_; }
    void Pause(bool pauseTime, bool pauseRendering);
    bool IsTimePaused() const { return timePaused_; }
    bool IsRenderingPaused() const { return renderingPaused_; }
    double GetTime() const { return time_; }
    float GetElapsedTime() const { return elapsed_; }

    // Pumps messages until WM_QUIT, running a frame whenever none waits. Answers the exit code.
    int MainLoop();
    // One pass for a caller that steps frames itself: every waiting message, then one frame. Answers false
    // once WM_QUIT has arrived (no frame runs then).
    bool StepFrame();
    int GetQuitCode() const { return quitCode_; }
    int GetExitCode() const { return exitCode_; }

    // Hands a message to the window procedure now (the engine's message procedure, then the framework's).
    Win::LResult SendMessage(uint32_t message, Win::WParam wParam, Win::LParam lParam);

    // The shutdown hook, a close message to the window (outside the loop), then lost and destroyed, and
    // the window goes. Runs once; the destructor runs no callbacks, so the engine calls this itself.
    void Shutdown(int exitCode = 0);

private:
    void RunFrame();
    void MarkDeviceLost();
    TDeviceResult ChangeDevice(TDeviceSettings settings, bool allowReset);
    TDeviceResult ResetDevice();
    void CleanupDevice();
    void FailAndShutdown(TExitCode code);

    IWindowSystem* windows_;
    IGraphicsDriver* driver_;
    std::unique_ptr<IGraphicsDevice> device_;
    TDeviceSettings settings_;
    bool haveSettings_ = false;
    bool deviceLost_ = false;
    bool forcedLoss_ = false;
    bool objectsCreated_ = false; // the created callback has run for this device
    bool objectsReset_ = false;   // the reset callback has run since the last lost callback

    TIsDeviceAcceptableFn acceptable_ = nullptr;
    void* acceptableContext_ = nullptr;
    TModifyDeviceSettingsFn modify_ = nullptr;
    void* modifyContext_ = nullptr;
    TDeviceCreatedFn created_ = nullptr;
    void* createdContext_ = nullptr;
    TDeviceResetFn reset_ = nullptr;
    void* resetContext_ = nullptr;
    TFrameRenderFn render_ = nullptr;
    void* renderContext_ = nullptr;
    TDeviceLostFn lost_ = nullptr;
    void* lostContext_ = nullptr;
    TDeviceDestroyedFn destroyed_ = nullptr;
    void* destroyedContext_ = nullptr;
    TMsgProcFn msgProc_ = nullptr;
    void* msgProcContext_ = nullptr;
    TFrameMoveFn frameMove_ = nullptr;
    void* frameMoveContext_ = nullptr;
    THookFn lostHook_ = nullptr;
    void* lostHookContext_ = nullptr;
    THookFn shutdownHook_ = nullptr;
    void* shutdownHookContext_ = nullptr;

    bool handleAltEnter_ = true;
    bool handleEscape_ = true;
    bool handlePause_ = true;
    bool showCursorInFullScreen_ = true;
    bool clipCursorInFullScreen_ = false;

    std::string title_;
    TFrameTimer timer_;
    double time_ = 0.0;
    float elapsed_ = 0.0f;
    bool active_ = true;
    bool timePaused_ = false;
    bool renderingPaused_ = false;
    bool insideMainLoop_ = false;
    bool quit_ = false;
    bool shutDown_ = false;
    int quitCode_ = 0;
    int exitCode_ = kExitOk;
};

// What the system's default window procedure answers for the messages the engine hands on to it: our
// windows are all client area.
Win::LResult DefaultWindowProc(uint32_t message, Win::WParam wParam, Win::LParam lParam);
} // namespace TS50
