// The window layer on SDL2.
#pragma once

#include "platform/window/screenmapping.h"
#include "platform/window/windowsystembase.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace TS50
{
// The window layer on SDL2: one SDL window, SDL's events turned into the desktop system's messages, SDL's
// clipboard, cursor and mouse capture. Works with any SDL video driver, including "dummy".
// Where a back buffer of the given size is shown in the window (in the window's own coordinates, those
// of its mouse events); the presenter draws through it and the mouse comes back through it.
TScreenMapping SdlScreenMapping(SDL_Window* window, int bufferWidth, int bufferHeight);

class TSdlWindowSystem : public TWindowSystemBase
{
public:
    // Null, with the reason in *error, when SDL's video cannot start (no display).
    static std::unique_ptr<TSdlWindowSystem> Create(std::string* error);
    ~TSdlWindowSystem() override;

    // One SDL event into messages; PeekMessage calls it for every event SDL has, tests may call it directly.
    void HandleSdlEvent(const SDL_Event& event);

    bool IsHeadless() const override { return false; }
    bool CreateGameWindow(const std::string& title, int width, int height, bool fullScreen) override;
    void DestroyGameWindow() override;
    bool HasWindow() const override { return m_window != nullptr; }
    bool SetWindowMode(int width, int height, bool fullScreen) override;
    void GetClientSize(int* width, int* height) const override;
    bool IsFullScreen() const override { return m_fullScreen; }
    void GetDesktopSize(int* width, int* height) const override;
    int GetRefreshRate() const override;
    static constexpr int kDefaultRefreshRate = 60;
    void* GetNativeWindow() const override { return m_window; }
    void SetFocus() override;
    void RaiseWindow() override;
    void ShowSystemCursor(bool show) override;
    void ClipCursor(bool clip) override;
    bool SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() override;
    uint64_t NowMicroseconds() const override;
    void Sleep(uint32_t milliseconds) override;

protected:
    void PumpSystemEvents() override;
    void OnCaptureChanged(bool captured) override;

private:
    TSdlWindowSystem() = default;
    // Window pixels to client coordinates, through the mapping the picture is drawn with.
    void ToClient(int wx, int wy, int* x, int* y) const;

    SDL_Window* m_window = nullptr;
    int m_width = 0, m_height = 0;
    bool m_fullScreen = false;
};
} // namespace TS50
