// A button inside a scrolling pane that ignores the mouse where the pane has scrolled it out of sight.
#pragma once

#include "core/base/point.h"
#include "core/window/button.h"

// Window type "ScrollableButton". A press or move at a point outside the screen rectangle of any ancestor
// up to its modal window leaves the button and passes the event on; releases are the plain button's.
class TScrollableButton : public TS50::TButton
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }

    bool OnMouseDown(const TS50::TPoint& point) override;
    bool OnMouseMove(const TS50::TPoint& point) override;

    // The point (in the button's coordinates) lies outside an ancestor up to the modal parent.
    bool IsClippedAt(const TS50::TPoint& point) const;
};
