// A button that can take the mouse only on the opaque pixels of its image and yields to one drawn above.
#pragma once

#include "core/base/point.h"
#include "core/window/button.h"

// Window type "OverlappingButton". With the pixel test on, a point counts only where the button's first
// image is drawn (alpha at least 1); whether on or off, a point where an overlapping sibling above it
// passes its own pixel test belongs to that sibling. A refused point leaves the button's look and passes
// the event to the window below.
class TOverlappingButton : public TS50::TButton
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }

    bool OnMouseDown(const TS50::TPoint& point) override;
    bool OnMouseUp(const TS50::TPoint& point) override;
    bool OnMouseMove(const TS50::TPoint& point) override;

    void SetPixelHitTest(bool on) { m_pixelHitTest = on; }
    bool GetPixelHitTest() const { return m_pixelHitTest; }
    // The point (in the button's coordinates) on the image; true without the pixel test, an image or a
    // texture.
    bool HitTestPixel(const TS50::TPoint& point);
    // The pixel test, and no overlapping button above this one taking the point.
    bool HitTestOverlap(const TS50::TPoint& point);

private:
    bool m_pixelHitTest = false;
};
