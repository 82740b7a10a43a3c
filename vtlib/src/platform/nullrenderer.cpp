/*
 * Owns the process's single renderer back end and implements the one that draws nothing. Drawing
 * calls end in Record, which appends a short text to a bounded list and then runs the hook. Cursor
 * and screen-size calls also store their values for the getters. The mouse position and the system
 * cursor's visibility go through the window layer and leave no record.
 */
#include "platform/nullrenderer.h"

#include "core/base/config.h"
#include "core/base/log.h"
#include "platform/window/windowsystem.h"

#include <memory>

namespace TS50
{
namespace
{
std::unique_ptr<IRendererBackEnd> g_renderer;
// The record stays bounded however long the game runs.
constexpr size_t kMaxRecordedCalls = 4096;
} // namespace

IRendererBackEnd* GetRendererBackEnd()
{
    return g_renderer.get();
}

void SetRendererBackEnd(IRendererBackEnd* renderer)
{
    // Takes ownership and deletes the previous back end, so the pointer must come from new and
    // must not be the one already held.
    g_renderer.reset(renderer);
}

void DestroyRendererBackEnd()
{
    g_renderer.reset();
}

TNullRenderer::TNullRenderer(IWindowSystem* windows, TOffsetFn offset)
    : windows_(windows), offset_(std::move(offset))
{
}

void TNullRenderer::Record(const std::string& call)
{
    // At 4096 entries the oldest 2048 go in one step, so the new call becomes entry 2049;
    // positions in GetCalls shift when this happens.
    if (calls_.size() >= kMaxRecordedCalls)
        calls_.erase(calls_.begin(), calls_.begin() + kMaxRecordedCalls / 2);
    calls_.push_back(call);
    if (hook_)
        hook_(call);
}

void TNullRenderer::GetMousePosition(int* x, int* y)
{
    int cx = 0, cy = 0;
    if (windows_)
        windows_->GetCursorPos(&cx, &cy);
    int ox = 0, oy = 0;
    // A cursor at 500,300 with an offset of 100,0 gives 400,300. Nothing is clamped, so left of
    // the game area x is negative.
    if (offset_)
        offset_(&ox, &oy);
    *x = cx - ox;
    *y = cy - oy;
}

void TNullRenderer::OnDeviceChange(int kind)
{
    Record("device:" + std::to_string(kind));
}

void TNullRenderer::SetScreenSize(int width, int height)
{
    width_ = width;
    height_ = height;
    Record("screen:" + std::to_string(width) + "x" + std::to_string(height));
}

void TNullRenderer::SetCursor(const TSharedString& texture, int hotSpotX, int hotSpotY)
{
    cursorTexture_ = texture;
    hotSpotX_ = hotSpotX;
    hotSpotY_ = hotSpotY;
    Record(std::string("cursor:") + texture.CStr());
}

void TNullRenderer::ShowCursor(bool show)
{
    cursorShown_ = show;
    // Without a device the system's cursor is the device cursor.
    if (windows_)
        windows_->ShowSystemCursor(show);
}

void TNullRenderer::SetOption(const TSharedString& name, const TSharedString& value)
{
    if (name == "failure")
        LogMessage("DirectX Failure: %s", value);
    Record(std::string("option:") + name.CStr() + "=" + value.CStr());
}

TSharedString TNullRenderer::GetOption(const TSharedString& name)
{
    if (name == "gfxnull")
        return "1";
    // Values given to SetOption are recorded but not stored, so asking for them here gives the
    // empty text.
    return TSharedString();
}

void TNullRenderer::ResetState()
{
    Record("resetstate");
}

void TNullRenderer::Clear(uint32_t argb, float depth)
{
    // The colour is hex without leading zeros: 0xff000000 with depth 1.0 gives "clear:ff000000:1".
    char text[64];
    std::snprintf(text, sizeof(text), "clear:%x:%g", unsigned(argb), double(depth));
    Record(text);
}

void TNullRenderer::PushCurrentViewport()
{
    Record("pushviewport");
}

void TNullRenderer::PopClipRect()
{
    Record("popclip");
}

void TNullRenderer::PushClipRect(int left, int top, int right, int bottom)
{
    Record("pushclip:" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) +
           "," + std::to_string(bottom));
}

void TNullRenderer::FillRect(int, int, int, int, uint32_t)
{
    Record("fill");
}
} // namespace TS50
