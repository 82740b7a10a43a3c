#pragma once

#include "platform/rendererbackend.h"

#include <functional>
#include <string>
#include <vector>

namespace TS50
{
class IWindowSystem;

// The renderer of the "gfxnull" path: no device and no pixels. It maps the mouse like a real back end,
// answers the options, and keeps a record of the calls that reach it so the frame order can be checked.
// It stands in until the graphics layer lands.
class TNullRenderer : public IRendererBackEnd
{
public:
    using TOffsetFn = std::function<void(int* x, int* y)>;

    // windows may be null (no mouse); offset gives the game area's letterbox offset.
    TNullRenderer(IWindowSystem* windows, TOffsetFn offset);

    void GetMousePosition(int* x, int* y) override;
    void OnDeviceChange(int kind) override;
    bool IsDeviceOk() const override { return true; }
    void SetScreenSize(int width, int height) override;
    void SetCursor(const TSharedString& texture, int hotSpotX, int hotSpotY) override;
    void ShowCursor(bool show) override;
    void SetOption(const TSharedString& name, const TSharedString& value) override;
    TSharedString GetOption(const TSharedString& name) override;
    bool ChooseTextureFormats(uint32_t, uint32_t) override { return true; }
    void ResetState() override;
    void ToggleStatistics() override { statistics_ = !statistics_; }
    void Clear(uint32_t argb, float depth) override;
    void PushCurrentViewport() override;
    void PopClipRect() override;
    void PushClipRect(int left, int top, int right, int bottom) override;
    void FillRect(int left, int top, int right, int bottom, uint32_t argb) override;

    // The calls so far, one word each ("clear:0:1", "fill", "screen:800x600", ...), and a hook that sees
    // each word as it is recorded.
    const std::vector<std::string>& GetCalls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    void SetCallHook(std::function<void(const std::string&)> hook) { hook_ = std::move(hook); }
    bool IsStatisticsShown() const { return statistics_; }
    bool IsCursorShown() const { return cursorShown_; }
    const TSharedString& GetCursorTexture() const { return cursorTexture_; }
    int GetCursorHotSpotX() const { return hotSpotX_; }
    int GetCursorHotSpotY() const { return hotSpotY_; }
    int GetScreenWidth() const { return width_; }
    int GetScreenHeight() const { return height_; }

private:
    void Record(const std::string& call);

    IWindowSystem* windows_;
    TOffsetFn offset_;
    std::vector<std::string> calls_;
    std::function<void(const std::string&)> hook_;
    bool statistics_ = false;
    bool cursorShown_ = true;
    TSharedString cursorTexture_;
    int hotSpotX_ = 0, hotSpotY_ = 0;
    int width_ = 0, height_ = 0;
};
} // namespace TS50
