// The mouse watcher overlay that releases the hover claims on each move, and the mouse-blocking bitmap.
#pragma once

#include "core/window/image.h"
#include "core/window/window.h"

#include <cstdint>
#include <memory>

// Made once at start-up; its constructor puts it at the front of the window manager's overlays, which own
// it from then on. It sees every mouse move first, releases the cursor's and the world rollover's claims
// and lets the move go on.
class TMouseWatcher : public TS50::TWindow
{
public:
    TMouseWatcher();
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override { return "TMouseWatcher"; }
    bool IsKindOf(TS50::TClassId id) const override;
    bool OnMouseMove(const TS50::TPoint& point) override;
};

// Window type "MouseBlockBitmap": an image that swallows the mouse on its opaque pixels (alpha above 0)
// and lets it through elsewhere. The mask is built once, after the children, assuming an unscaled image
// at the window's top-left corner.
class TMouseBlockBitmap : public TS50::TImage
{
public:
    TMouseBlockBitmap();
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    static TMouseBlockBitmap* Cast(TS50::TWindow* window)
    {
        return TS50::WindowCast<TMouseBlockBitmap>(window);
    }
    const char* GetClassName() const override { return "TMouseBlockBitmap"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnMouseDown(const TS50::TPoint& point) override;
    bool OnMouseUp(const TS50::TPoint& point) override;
    bool OnMouseMove(const TS50::TPoint& point) override;

    bool GetMaskAt(const TS50::TPoint& point) const;
    bool HasMask() const { return m_mask != nullptr; }
    // Builds the mask from the texture's alpha; none without a texture or when it cannot be locked.
    void BuildMask();

private:
    std::unique_ptr<uint8_t[]> m_mask;
    int m_maskWidth = 0;
    int m_maskHeight = 0;
};
