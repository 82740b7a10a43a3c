// The window dragger: the grab offset, the drag clamped to the parent's screen rectangle.
#include "shell/windowdragger.h"

#include "common/cursormanager.h"
#include "core/render/enginefunctions.h"
#include "core/window/modalwindow.h"
#include "core/window/windowstyle.h"

using namespace TS50;

// Lets a grip move another window of its dialog with the mouse. Init stores the target's name, a
// press records how far the target's corner lies from the pointer, and each move or the release
// adds that offset to the pointer in MoveTarget. The target is looked up by name every time, so no
// pointer to it is held between events.
TWindow* TWindowDragger::Create()
{
    return new TWindowDragger();
}

TClassId TWindowDragger::ClassId()
{
    return MakeClassId(&TWindowDragger::Create);
}

const char* TWindowDragger::GetClassName() const
{
    return "TWindowDragger";
}

bool TWindowDragger::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TWindowDragger::Init(TWindowStyle& style)
{
    m_dragging = false;
    m_targetName = style.GetString("dragwin", "");
    TWindow::Init(style);
}

// Null when the grip has no modal parent, no name was styled or no child matches; callers must
// test for it.
TWindow* TWindowDragger::FindTarget()
{
    TModalWindow* modal = GetModalParent();
    return modal && m_targetName.NotEmpty() ? modal->FindChild(m_targetName, -1) : nullptr;
}

bool TWindowDragger::OnMouseDown(const TPoint& point)
{
    m_dragging = true;
    const TPoint p = ClientToScreen(point);
    if (TWindow* target = FindTarget())
    {
        const TRect& rect = target->GetRect();
        TPoint corner(rect.left, rect.top);
        if (TWindow* parent = target->GetParent())
            corner = parent->ClientToScreen(corner);
        // With the corner at (100, 80) and a press at (130, 90) the offset is (-30, -10), so
        // moving the pointer to (200, 150) puts the corner at (170, 140).
        m_grabOffset = TPoint(corner.x - p.x, corner.y - p.y);
    }
    // The grip keeps the mouse until the release, wherever it goes.
    AttachToTopModal(this);
    return true;
}

bool TWindowDragger::OnMouseMove(const TPoint& point)
{
    if (m_dragging)
    {
        MoveTarget(point);
        return true;
    }
    if (TCursorManager* cursors = TCursorManager::Get())
        cursors->SetMode(0);
    return true;
}

bool TWindowDragger::OnMouseUp(const TPoint& point)
{
    if (!m_dragging)
        return false;
    MoveTarget(point);
    DetachFromTopModal(this);
    m_dragging = false;
    return true;
}

void TWindowDragger::MoveTarget(const TPoint& point)
{
    const TPoint p = ClientToScreen(point);
    TWindow* target = FindTarget();
    if (!target)
        return;
    TPoint position(p.x + m_grabOffset.x, p.y + m_grabOffset.y);
    if (position.x < 0)
        position.x = 0;
    if (position.y < 0)
        position.y = 0;
    const int width = target->GetWidth(), height = target->GetHeight();
    if (TWindow* parent = target->GetParent())
    {
        const TRect bounds = parent->GetScreenRect();
        // For a right edge of 800 and a width of 200, x stops at 600.
        if (position.x + width > bounds.right)
            position.x = bounds.right - width;
        if (position.y + height > bounds.bottom)
            position.y = bounds.bottom - height;
        // The sums above are in screen coordinates, but MoveTo needs the parent's.
        position = parent->ScreenToClient(position);
    }
    target->MoveTo(position.x, position.y);
}
