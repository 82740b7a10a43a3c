// The scrollable button: clipped by its ancestors' screen rectangles up to its modal window.
#include "shell/scrollablebutton.h"

#include "core/window/modalwindow.h"

using namespace TS50;

// Makes a button that reacts to presses and moves only where its ancestors leave it visible. Both
// mouse handlers ask IsClippedAt first and go on to the plain button only when the point is not
// clipped.
TWindow* TScrollableButton::Create()
{
    return new TScrollableButton();
}

TClassId TScrollableButton::ClassId()
{
    return MakeClassId(&TScrollableButton::Create);
}

const char* TScrollableButton::GetClassName() const
{
    return "TScrollableButton";
}

bool TScrollableButton::IsKindOf(TClassId id) const
{
    return id == ClassId() || TButton::IsKindOf(id);
}

bool TScrollableButton::IsClippedAt(const TPoint& point) const
{
    const TPoint screen = ClientToScreen(point);
    const TModalWindow* modal = GetModalParent();
    // The modal window's own rectangle is tested before the walk stops, so a point outside it is
    // clipped too, while windows above it do not count. With no modal parent the walk goes on to
    // the topmost window.
    for (const TWindow* w = GetParent(); w; w = w->GetParent())
    {
        if (!w->GetScreenRect().Contains(screen))
            return true;
        if (w == modal)
            return false;
    }
    return false;
}

bool TScrollableButton::OnMouseDown(const TPoint& point)
{
    if (IsClippedAt(point))
    {
        OnMouseLeave();
        return false;
    }
    return TButton::OnMouseDown(point);
}

bool TScrollableButton::OnMouseMove(const TPoint& point)
{
    if (IsClippedAt(point))
    {
        // The leave comes first so that a button scrolled from under the mouse does not stay in
        // its hover state.
        OnMouseLeave();
        return false;
    }
    return TButton::OnMouseMove(point);
}
