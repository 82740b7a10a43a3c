#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>

namespace TS50
{
// What the platform and the application object ask of the renderer and its device back end. The graphics
// layer implements it; until it does, the null renderer (the "gfxnull" path) stands in.
class IRendererBackEnd
{
public:
    virtual ~IRendererBackEnd() = default;

    // The cursor position in game-area coordinates (client coordinates minus the letterbox offset).
    virtual void GetMousePosition(int* x, int* y) = 0;
    // 2 created, 1 reset begins, 0 reset done, 4 lost, 3 destroyed.
    virtual void OnDeviceChange(int kind) = 0;
    virtual bool IsDeviceOk() const = 0;
    virtual void SetScreenSize(int width, int height) = 0;
    // The device cursor: a texture name (the empty text for the built-in cursor) and its hot spot.
    virtual void SetCursor(const TSharedString& texture, int hotSpotX, int hotSpotY) = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual void SetOption(const TSharedString& name, const TSharedString& value) = 0;
    virtual TSharedString GetOption(const TSharedString& name) = 0;
    // The texture-format probe of the device checks; false when no format fits.
    virtual bool ChooseTextureFormats(uint32_t adapter, uint32_t adapterFormat) = 0;
    virtual void ResetState() = 0;
    virtual void ToggleStatistics() = 0;

    // The frame's clear of the whole client area.
    virtual void Clear(uint32_t argb, float depth) = 0;
    // The front end's viewport and clip stacks, as far as start-up and screen set-up use them.
    virtual void PushCurrentViewport() = 0;
    virtual void PopClipRect() = 0;
    virtual void PushClipRect(int left, int top, int right, int bottom) = 0;
    // An untextured rectangle in game-area coordinates.
    virtual void FillRect(int left, int top, int right, int bottom, uint32_t argb) = 0;
    // Shows the finished frame where no device presents it.
    virtual void PresentFrame() {}
};

// The process's renderer: created by the platform main after the application object, deleted by the
// application object's destructor. GetRenderer answers null outside that span.
IRendererBackEnd* GetRendererBackEnd();
void SetRendererBackEnd(IRendererBackEnd* renderer); // takes ownership; null deletes the current one
void DestroyRendererBackEnd();
} // namespace TS50
