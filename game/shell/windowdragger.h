// A grip area that drags another window of its dialog, kept inside that window's parent.
#pragma once

#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/window/window.h"

// Window type "WindowDragger". Style "dragwin" names the window to drag, looked up below the dialog.
// Pressing on the grip takes the mouse for the whole drag (the grip is attached to the top modal window),
// so the drag goes on outside the grip until the release.
class TWindowDragger : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;

    void Init(TS50::TWindowStyle& style) override;
    bool OnMouseDown(const TS50::TPoint& point) override;
    bool OnMouseMove(const TS50::TPoint& point) override;
    bool OnMouseUp(const TS50::TPoint& point) override;

    bool IsDragging() const { return m_dragging; }
    const TS50::TPoint& GetGrabOffset() const { return m_grabOffset; }

private:
    TS50::TWindow* FindTarget();
    void MoveTarget(const TS50::TPoint& point);

    TS50::TPoint m_grabOffset;
    bool m_dragging = false;
    TS50::TSharedString m_targetName;
};
