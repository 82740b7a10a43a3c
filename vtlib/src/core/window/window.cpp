// The window: a rectangle in a tree, with flags, children, messages, drawing and mouse handling.
#include "core/window/window.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/script/luabind.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowrenderer.h"

namespace TS50
{
namespace
{
// Keeps windows in a tree and runs geometry, drawing, input, messages and timers over it. Each
// window stores its rectangle relative to its parent, so screen positions come from walking up
// through m_parent. The child list runs from front to back: hit tests read it forwards and drawing
// reads it backwards. Events and messages start at one window and climb until something handles
// them or a modal window ends the climb. The nearest modal ancestor also keeps the captures, the
// covering windows and the timer tasks, so much of this does nothing for a window outside a modal
// tree.
int32_t g_creationCounter = 0;
// One flag for all windows: the next character event to reach HandleEvent uses it up, whichever
// window that is.
bool g_swallowNextChar = false;

void InvalidateScreen()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

bool ContainsRect(const TRect& outer, const TRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

bool IsEmptyRect(const TRect& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// Finds a window in a child list; the iterator is left at it (or at the end).
bool Locate(TWindowList& list, const TWindow* window, TWindowList::Iterator& it)
{
    // Iterators are filled through Out() here, and list changes take Data() from the same object.
    list.Begin(it.Out());
    TWindowList::Iterator end;
    list.End(end.Out());
    for (; it != end; ++it)
        if (*it == window)
            return true;
    return false;
}
} // namespace

// ---- construction and identity ----

TWindow::TWindow() : m_children(new TWindowList())
{
    m_creationNumber = g_creationCounter++;
    // The low eight bits of the creation number go into the top byte of the flags; number 258
    // (0x102) leaves 0x02 there.
    m_flags = kWinEnabled | kWinVisible | (static_cast<uint32_t>(m_creationNumber) << 24);
}

TWindow::~TWindow()
{
    if (m_timer)
    {
        // The link is cut on both sides, so a timer task that outlives the window neither calls
        // OnTimer on it nor writes to its m_timer.
        m_timer->m_window = nullptr;
        m_timer = nullptr;
    }
    InvalidateScreen();
    // The modal parent is found through m_parent, and it must not keep a deleted window in its
    // record of covering windows.
    if (TModalWindow* modal = GetModalParent())
        modal->SetCovering(this, false);
    // Front to back; each child's destructor runs in turn.
    while (!m_children->IsEmpty())
    {
        TWindow* child = m_children->Front();
        // Taken off the list before the delete, so the list never holds a pointer to a deleted
        // child.
        m_children->PopFront();
        delete child;
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->OnWindowDestroyed(this);
    // Lua globals bound to this window now do nothing instead of reaching a deleted window.
    ReleaseLuaBindings(this);
}

TWindow* TWindow::Create()
{
    return new TWindow();
}

TClassId TWindow::ClassId()
{
    return MakeClassId(&TWindow::Create);
}

const char* TWindow::GetClassName() const
{
    return "TWindow";
}

bool TWindow::IsKindOf(TClassId id) const
{
    return id == ClassId();
}

TSharedString TWindow::GetIdText() const
{
    return FormatString("%8x", m_creationNumber);
}

void TWindow::SetSwallowNextChar(bool swallow)
{
    g_swallowNextChar = swallow;
}

bool TWindow::GetSwallowNextChar()
{
    return g_swallowNextChar;
}

// ---- flags ----

bool TWindow::IsEnabledAndVisible() const
{
    // Every window up to and including the nearest modal one must be both enabled and visible. A
    // chain that ends without a modal window gives false, unlike in PassesHitTest.
    for (const TWindow* w = this;; w = w->m_parent)
    {
        if ((w->m_flags & (kWinEnabled | kWinVisible)) != (kWinEnabled | kWinVisible))
            return false;
        if (w->m_flags & kWinModal)
            return true;
        if (!w->m_parent)
            return false;
    }
}

void TWindow::SetFlags(uint32_t requested)
{
    const uint32_t old = m_flags;
    // Read before the flags change, since the comparison below needs the old state of the whole
    // chain.
    const bool wasShown = IsEnabledAndVisible();
    const uint32_t fixedChanges = (old ^ requested) & kWinFixedFlags;
    if (fixedChanges)
        LogMessage(
            "Warning: SetFlags[%p:%s] will ignore your attempt to change these unchangeable flags: %08x",
            this, m_name, fixedChanges);
    // Bits outside kWinChangeableFlags keep their old value whatever was requested; the warning
    // above covers only those in kWinFixedFlags.
    m_flags = (old & ~kWinChangeableFlags) | (requested & kWinChangeableFlags);
    if ((old ^ m_flags) & kWinVisible)
        InvalidateScreen();

    TModalWindow* modal = GetModalParent();
    if (!modal)
        return;
    ReportCover();
    if (wasShown && !IsEnabledAndVisible())
    {
        // When the window drops out of use, captured windows below it and then the window itself
        // are told that the mouse has left, as they might otherwise keep a hover or pressed look.
        TLeaveSpider leave(modal);
        WalkChildren(leave);
        if (modal->IsCaptured(this))
            OnMouseLeave();
    }
}

// Tells the modal parent whether this window hides all of it. The clipped rectangle is compared,
// so a window cut off by its parent does not count unless the rest still spans the modal window.
// As clipping also limits left and top to 0, a modal window that starts at a negative position is
// never reported as covered.
void TWindow::ReportCover()
{
    TModalWindow* modal = GetModalParent();
    if (!modal)
        return;
    // A hidden window hides nothing, so it does not count as covering.
    const bool covers = (m_flags & kWinOpaque) && (m_flags & kWinVisible) &&
                        ContainsRect(GetVisibleScreenRect(), modal->GetScreenRect());
    modal->SetCovering(this, covers);
}

// ---- geometry ----

TRect TWindow::GetScreenRect() const
{
    TRect r = m_rect;
    if (m_parent)
    {
        const TRect p = m_parent->GetScreenRect();
        r.Offset(p.left, p.top);
    }
    return r;
}

TRect TWindow::GetVisibleScreenRect() const
{
    TRect r = GetScreenRect();
    TRect clip = r;
    // A modal window is clipped by the root window instead of its parent, so it may extend beyond
    // the parent. The root itself, or a window with no root to ask, is clipped only at 0 below.
    if (IsModal() || !m_parent)
    {
        TWindowManager* manager = GetWindowManager();
        TWindow* root = manager ? manager->GetRootWindow() : nullptr;
        if (root && root != this)
            clip = root->GetVisibleScreenRect();
    }
    else
    {
        clip = m_parent->GetVisibleScreenRect();
    }
    r.Intersect(r, clip);
    if (r.left < 0)
        r.left = 0;
    if (r.top < 0)
        r.top = 0;
    return r;
}

TPoint TWindow::ClientToScreen(const TPoint& p) const
{
    const TRect r = GetScreenRect();
    return TPoint(p.x + r.left, p.y + r.top);
}

TPoint TWindow::ScreenToClient(const TPoint& p) const
{
    const TRect r = GetScreenRect();
    return TPoint(p.x - r.left, p.y - r.top);
}

void TWindow::SetPosition(int x, int y)
{
    // GetWidth and GetHeight are evaluated before the assignment, so the size survives the move.
    m_rect = TRect(x, y, x + GetWidth(), y + GetHeight());
    InvalidateScreen();
}

void TWindow::SetSize(int width, int height)
{
    m_rect.right = m_rect.left + width;
    m_rect.bottom = m_rect.top + height;
    InvalidateScreen();
    ReportCover();
}

void TWindow::FitToChildren()
{
    // Starts from the current size, so the window can grow but not shrink: at 100 by 50, a child
    // with right 120 and bottom 40 makes it 120 by 50. Child rectangles are relative to this
    // window, so their right and bottom edges are the size needed.
    GetLargest largest(GetWidth(), GetHeight());
    WalkChildren(largest);
    SetSize(largest.m_right, largest.m_bottom);
}

// ---- tree ----

bool TWindow::HasChild(const TWindow* child) const
{
    TWindowList::Iterator it;
    return Locate(*m_children, child, it);
}

// Puts the child in front of its siblings; one already in the list keeps its place. If activation
// fails, the child is unlinked and handed to the manager for destruction, so after a false result
// the caller must not go on using it.
bool TWindow::AddChild(TWindow* child, bool activate)
{
    if (!child)
        return false;
    if (!HasChild(child))
    {
        m_children->PushFront(child);
        child->m_parent = this;
    }
    // Sets the size it already has, for the side effect: now that m_parent is set, ReportCover can
    // reach the modal parent.
    child->SetSize(child->GetWidth(), child->GetHeight());
    if (activate && !child->Activate())
    {
        child->m_parent = nullptr;
        TWindowList::Iterator it;
        if (Locate(*m_children, child, it))
            m_children->Erase(it.Data());
        if (TWindowManager* manager = GetWindowManager())
            manager->SafeDestroyWindow(child);
        return false;
    }
    return true;
}

bool TWindow::RemoveChild(TWindow* child)
{
    TWindowList::Iterator it;
    if (!child || !Locate(*m_children, child, it))
        return false;
    InvalidateScreen();
    m_children->Erase(it.Data());
    // Must happen while m_parent is still set, since GetModalParent walks up through it.
    if (TModalWindow* modal = child->GetModalParent())
        modal->SetCovering(child, false);
    // The removed window is not deleted; the caller decides what becomes of it.
    child->m_parent = nullptr;
    return true;
}

// Changes the place among the siblings. Mode 0 sends the window to the back, 1 to the front, 2 one
// step forward and 3 one step back; any other mode puts it directly in front of the given sibling.
// As drawing runs from back to front, the front window is painted last.
void TWindow::MoveInParent(int mode, TWindow* sibling)
{
    if (!m_parent)
        return;
    TWindowList& list = *m_parent->m_children;
    TWindowList::Iterator self;
    if (!Locate(list, this, self))
        return;
    switch (mode)
    {
    case 0:
        list.Erase(self.Data());
        list.PushBack(this);
        break;
    case 1:
        list.Erase(self.Data());
        list.PushFront(this);
        break;
    case 2:
    {
        TWindowList::Iterator begin;
        list.Begin(begin.Out());
        // Already the front window, so there is nothing to step over.
        if (self == begin)
            return;
        TWindowList::Iterator before = self;
        before.Data()->Prev();
        list.Erase(self.Data());
        list.Insert(before.Data(), this);
        break;
    }
    case 3:
    {
        TWindowList::Iterator after = self;
        ++after;
        TWindowList::Iterator end;
        list.End(end.Out());
        if (after == end)
            return;
        // Moves past the next sibling so that the window lands behind it: with A, B, C and A
        // moving, the place is at C, giving B, A, C.
        ++after;
        list.Erase(self.Data());
        list.Insert(after.Data(), this);
        break;
    }
    default:
    {
        list.Erase(self.Data());
        TWindowList::Iterator at;
        // A sibling that is null, this window itself or not in the same parent sends the window to
        // the back.
        if (sibling && sibling != this && Locate(list, sibling, at))
            list.Insert(at.Data(), this);
        else
            list.PushBack(this);
        break;
    }
    }
    InvalidateScreen();
}

// Depth-first search from front to back that tests this window before its children. Depth 0 tests
// only this window, and a negative depth never reaches 0, so it searches the whole subtree.
TWindow* TWindow::FindChild(const TSharedString& name, int depth)
{
    if (m_name == name)
        return this;
    if (depth == 0)
        return nullptr;
    TWindowList::Iterator it, end;
    m_children->Begin(it.Out());
    m_children->End(end.Out());
    for (; it != end; ++it)
        if (TWindow* hit = (*it)->FindChild(name, depth - 1))
            return hit;
    return nullptr;
}

// Checks the flags of the window and its ancestors up to the nearest modal window. A chain that
// ends at a parentless window passes, so hit tests also work outside a modal tree.
bool TWindow::PassesHitTest(const TWindow* window)
{
    for (const TWindow* w = window;; w = w->m_parent)
    {
        if ((w->m_flags & (kWinEnabled | kWinVisible)) != (kWinEnabled | kWinVisible))
            return false;
        if ((w->m_flags & kWinModal) || !w->m_parent)
            return true;
    }
}

TWindow* TWindow::ChildAtFrom(TWindowList::Iterator it, const TPoint& point)
{
    TWindowList::Iterator end;
    m_children->End(end.Out());
    for (; it != end; ++it)
    {
        TWindow* child = *it;
        // The point is in this window's client coordinates, the same system as the children's
        // rectangles, so no conversion is needed. The first match is the frontmost one from the
        // starting place on.
        if (child->m_rect.Contains(point) && PassesHitTest(child))
            return child;
    }
    return nullptr;
}

// Gives this window itself, never null, when no child is hit; FindChildAt relies on that to end
// its descent.
TWindow* TWindow::ChildAt(const TPoint& point)
{
    TWindowList::Iterator it;
    m_children->Begin(it.Out());
    TWindow* hit = ChildAtFrom(std::move(it), point);
    return hit ? hit : this;
}

TWindow* TWindow::FindChildAt(const TPoint& point, int depth)
{
    if (m_flags & kWinInitPending)
    {
        LogMessage(
            "ERROR: %s[%s][%p] being used before TWindow::Init() was called in the base class. Are you "
            "forgetting to call the base class?",
            GetClassName(), m_name, this);
        // Clearing the flag makes the error appear once per window instead of on each mouse event.
        RemoveFlags(kWinInitPending);
    }
    if (m_flags & kWinPostInitPending)
    {
        LogMessage("ERROR: %s[%s][%p] being used before TWindow::PostChildrenInit() was called in the base "
                   "class. Are you forgetting to call the base class?",
                   GetClassName(), m_name, this);
        RemoveFlags(kWinPostInitPending);
    }
    if (depth == 0)
        return nullptr;
    TWindow* child = ChildAt(point);
    if (child == this)
        return this;
    // The depth counts levels below this window: with depth 1 a direct child is the deepest answer.
    TWindow* deeper = child->FindChildAt(child->ParentToClient(point), depth - 1);
    return deeper ? deeper : child;
}

// Visits direct children only; a spider that wants the whole tree calls this again from its Visit.
// When Visit returns false, this level stops, but outer levels go on unless their own Visit
// returns false too.
void TWindow::WalkChildren(TWindowSpider& spider, bool backwards)
{
    TWindowList::Iterator it, end;
    if (backwards)
    {
        m_children->RBegin(it.Out());
        m_children->REnd(end.Out());
    }
    else
    {
        m_children->Begin(it.Out());
        m_children->End(end.Out());
    }
    while (it != end)
    {
        TWindow* child = *it;
        ++it; // before the visit, which may remove the child
        if (!spider.Visit(child))
            return;
    }
}

void TWindow::DeleteChildren()
{
    // The spider unlinks each child during the walk, which works because WalkChildren steps on
    // before the visit.
    ChildrenDelete spider(this);
    WalkChildren(spider);
}

TModalWindow* TWindow::GetModalParent() const
{
    // The search starts at the parent, so a modal window gets the modal window around it, not
    // itself.
    for (TWindow* w = m_parent; w; w = w->m_parent)
        if (w->IsModal())
            return WindowCast<TModalWindow>(w);
    return nullptr;
}

void TWindow::SetCapture(bool capture)
{
    TModalWindow* modal = GetModalParent();
    if (!modal)
        return;
    if (capture)
        modal->AddCapture(this);
    else
        modal->ReleaseCapture(this);
}

// ---- drawing ----

bool TWindow::DrawTree()
{
    if (!(m_flags & kWinVisible))
        return false;
    TWindowRenderer* renderer = GetWindowRenderer();
    const TRect screen = GetScreenRect();
    TRect clip;
    // Intersecting with the clip rectangle in force keeps a child from drawing outside its
    // ancestors.
    clip.Intersect(renderer->GetClipRect(), screen);
    if (IsEmptyRect(clip))
        return true;
    const bool viewport = screen.right != 0;
    if (viewport)
        renderer->PushViewport(screen);
    renderer->PushClipRect(clip);
    Draw();
    TWindowList::Iterator it, end;
    // Backwards through the list, so the front child is painted last and lies on top. PostDraw
    // then paints over the children.
    m_children->RBegin(it.Out());
    m_children->REnd(end.Out());
    while (it != end)
    {
        TWindow* child = *it;
        ++it;
        // Modal children are left out of their parent's pass.
        if (!child->IsModal())
            child->DrawTree();
    }
    PostDraw();
    if (viewport)
        renderer->PopViewport();
    renderer->PopClipRect();
    return true;
}

// ---- events ----

bool TWindow::HandleEvent(const TPlatformEvent& event)
{
    const TPoint point(event.x, event.y);
    switch (event.type)
    {
    case kEventLeftDown:
        return OnMouseDown(point);
    case kEventOtherButton:
        return OnMouseButton(point, event.code);
    case kEventLeftUp:
        return OnMouseUp(point);
    case kEventMouseMove:
        return OnMouseMove(point);
    case kEventMouseHover:
        return OnMouseHover(point);
    case kEventKeyDown:
        return OnKeyDown(event.code & 0xFF, event.modifiers);
    case kEventKeyUp:
        return OnKeyUp(event.code & 0xFF);
    case kEventChar:
        // The character is reported as handled, so it does not travel on to other windows either.
        if (g_swallowNextChar)
        {
            g_swallowNextChar = false;
            return true;
        }
        return OnChar(TSharedString(static_cast<TCodePoint>(event.code)));
    default:
        return false;
    }
}

// Offers the event to this window, then to what lies behind it at the same point, then to the
// parent, until one handles it. The climb ends at a modal or parentless window. A mouse position
// is converted before each hand-over, so each handler sees its own client coordinates.
bool TWindow::DispatchEvent(const TPlatformEvent& event)
{
    bool handled = HandleEvent(event);

    if (event.type == kEventLeftDown)
    {
        // A left press focuses the nearest window up the chain that takes focus, even if the press
        // was already handled. Finding one marks the event as handled, so it goes no further.
        for (TWindow* w = this; w; w = w->m_parent)
        {
            if ((w->m_flags & kWinTakesFocus) && w->IsEnabledAndVisible())
            {
                TWindowManager* manager = GetWindowManager();
                if (manager && manager->GetFocus() != w)
                    manager->SetFocus(w);
                handled = true;
                break;
            }
        }
    }

    if (handled)
        return true;
    if (IsModal() || !m_parent)
        return false;

    TPlatformEvent copy = event;
    const bool mouse = IsMouseEventType(event.type);
    TPoint inParent(event.x, event.y);
    if (mouse)
    {
        inParent = ClientToParent(inParent);
        copy.x = inParent.x;
        copy.y = inParent.y;
    }

    // Look for the first sibling behind this window at the point; the parent is the fallback.
    TWindow* parent = m_parent;
    TWindowList::Iterator it;
    TWindow* sibling = nullptr;
    if (Locate(*parent->m_children, this, it))
    {
        // Starts just behind this window, because the siblings in front are not candidates. Since
        // each hand-over goes further back or upwards, the search comes to an end.
        ++it;
        sibling = parent->ChildAtFrom(std::move(it), inParent);
    }
    if (!sibling)
        return parent->DispatchEvent(copy);

    // Screen coordinates serve as the common base, as the target may lie several levels below the
    // sibling.
    const TPoint screen = parent->ClientToScreen(inParent);
    // Depth -1 never counts down to 0, so the deepest window at the point is found.
    TWindow* target = sibling->FindChildAt(sibling->ScreenToClient(screen), -1);
    if (mouse)
    {
        const TPoint local = target->ScreenToClient(screen);
        copy.x = local.x;
        copy.y = local.y;
    }
    return target->DispatchEvent(copy);
}

// ---- messages ----

void TWindow::SendMessage(TMessage* message)
{
    if (!message)
        return;
    TWindow* w = this;
    for (;;)
    {
        if (w->OnMessage(message))
        {
            delete message;
            return;
        }
        // Tested after OnMessage, so the modal window gets its own chance before the climb stops
        // there.
        if (w->IsModal())
            break;
        w = w->m_parent;
        if (!w)
        {
            delete message;
            return;
        }
    }
    if (TModalWindow* modal = WindowCast<TModalWindow>(w))
    {
        if (TWindow* focus = modal->GetFocusWindow())
        {
            // The focus window receives what GetWrapped returns, not the message itself; the outer
            // message is still the one to delete.
            if (focus->OnMessage(message->GetWrapped()))
            {
                delete message;
                return;
            }
        }
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->OnScriptMessage(message, nullptr);
    else
        delete message;
}

// ---- timer ----

void TWindow::SetTimer(int periodMs, int kind)
{
    // An existing task is kept, so a second call only reschedules it.
    if (!m_timer)
    {
        TModalWindow* modal = IsModal() ? WindowCast<TModalWindow>(this) : GetModalParent();
        if (!modal)
            return; // outside a modal window's tree no task list would run it
        m_timer = new TWindowAnim(this);
        modal->AddTask(m_timer);
        // Timer periods are measured on the modal window's clock, which must be set before the
        // first Schedule.
        m_timer->SetClock(modal->GetClock());
    }
    m_timer->Schedule(periodMs, kind);
}

void TWindow::StopTimer()
{
    if (m_timer)
    {
        // The task is only detached, not deleted here; its Animate then returns false, and a later
        // SetTimer creates a new one.
        m_timer->m_window = nullptr;
        m_timer = nullptr;
    }
}

TWindowAnim::~TWindowAnim()
{
    // Clears the window's pointer when the task goes first, so that SetTimer does not reschedule a
    // deleted task.
    if (m_window)
        m_window->m_timer = nullptr;
}

bool TWindowAnim::Animate()
{
    return m_window ? m_window->OnTimer() : false;
}

// ---- layout ----

namespace
{
// Steps 3 to 5 of the alignment of one axis: P is the parent's width (or height).
void ResolveValues(int& pos, int& size, int P, bool hasParent, bool centre, bool farEdge)
{
    // An absolute position names the centre or far edge of the window when the matching bit is
    // set: position 100 with size 40 becomes 80 for the centre and 60 for the far edge. The centre
    // wins if both are set.
    if (pos < 40000 || pos >= 120000)
    {
        if (centre || farEdge)
        {
            pos = centre ? pos - size / 2 : pos - size;
            if (size == 0)
                return;
        }
    }
    if (!hasParent)
        return;
    // Positions from 120000 count from the parent's far edge, and those from 40000 from a centred
    // placement. With a parent of 200 and a size of 50, 159950 gives 150 and 80000 gives 75.
    auto resolvePos = [P](int& p, int s)
    {
        if (p >= 120000)
            p = P + (p - 160000);
        else if (p >= 40000)
            p = (P - s) / 2 + (p - 80000);
    };
    // A relative position together with a width measured to the far edge.
    auto combined = [P](int& p, int& s)
    {
        if (p >= 120000)
        {
            // With a parent of 200, position 159900 and size 159990 give a start of 100 and a size
            // of 90, ending 10 before the far edge.
            p = P + (p - 160000);
            s = P + (s - 160000) - p;
            return;
        }
        // Makes the window as large as fits while its middle stays c away from the parent's. With
        // a parent of 200, c = 10 and m = -20, it runs from 30 to 190: the middle is at 110 and 10
        // is left at the far edge. A negative c mirrors this towards the near edge.
        const int c = p - 80000;
        const int m = s - 160000;
        if (c >= 0)
        {
            p = 2 * c - m / 2;
            s = m - 2 * c + P;
        }
        else
        {
            p = -(m / 2);
            s = m + 2 * c + P;
        }
    };
    if (size >= 120000)
    {
        if (pos >= 40000)
            combined(pos, size);
        else
            size = P + (size - 160000) - pos;
    }
    else if (size < 0)
    {
        // A negative size means that the position is the far edge: position 100 with size -30
        // gives a window from 70 to 100.
        size = -size;
        if (size < 120000)
        {
            resolvePos(pos, size);
            pos -= size; // the position was the right edge
        }
        else if (pos >= 40000)
        {
            combined(pos, size);
        }
        else
        {
            // An absolute right edge with a width to the far edge: the width runs from the edge to the
            // parent's far edge, and the window ends at the given edge.
            size = P + (size - 160000) - pos;
            pos -= size;
        }
    }
    else
    {
        resolvePos(pos, size);
    }
}

// Step 1 and 2: whether this pass can place the axis at all.
bool AxisReady(int pos, int size, int P, bool hasParent, int bits, bool secondPass)
{
    // Any relative value needs the parent's size, so the axis waits while that is still 0.
    // Absolute values can be placed at once.
    const bool relative = size < 0 || size >= 120000 || pos >= 40000 || bits != 0;
    if (hasParent && relative && P == 0)
        return false;
    // On the first pass a size of 0 counts as not yet known, and centring or aligning to the far
    // edge would go wrong without it. The second pass goes ahead regardless.
    if (!secondPass && size == 0 && (bits != 0 || pos >= 40000))
        return false;
    return true;
}
} // namespace

void TWindow::ResolveAxis(int& position, int& size, bool centre, bool farEdge, bool vertical) const
{
    const int P = m_parent ? (vertical ? m_parent->GetHeight() : m_parent->GetWidth()) : 0;
    ResolveValues(position, size, P, m_parent != nullptr, centre, farEdge);
}

// Places each axis on its own, so one can be settled while the other waits for a later pass. In
// align, bits 1 and 2 are centre and right edge, and bits 4 and 8 are centre and bottom edge; a
// negative value counts as none.
void TWindow::ApplyAlignValues(int x, int y, int w, int h, int align, bool secondPass)
{
    if (align < 0)
        align = 0;
    const bool hasParent = m_parent != nullptr;

    const int P = hasParent ? m_parent->GetWidth() : 0;
    if (AxisReady(x, w, P, hasParent, align & 3, secondPass))
    {
        ResolveValues(x, w, P, hasParent, (align & 1) != 0, (align & 2) != 0);
        // A left edge or width that is already non-zero is kept, so a repeated pass fills in only
        // what is still 0. The vertical axis follows the same rule.
        SetPosition(m_rect.left != 0 ? m_rect.left : x, m_rect.top);
        SetSize(GetWidth() != 0 ? GetWidth() : w, GetHeight());
    }

    const int Q = hasParent ? m_parent->GetHeight() : 0;
    if (AxisReady(y, h, Q, hasParent, align & 12, secondPass))
    {
        ResolveValues(y, h, Q, hasParent, (align & 4) != 0, (align & 8) != 0);
        SetPosition(m_rect.left, m_rect.top != 0 ? m_rect.top : y);
        SetSize(GetWidth(), GetHeight() != 0 ? GetHeight() : h);
    }
}

// ---- visitors ----

bool ChildrenDelete::Visit(TWindow* window)
{
    // Unlinked first, so that the parent no longer lists a window that is about to be destroyed.
    m_parent->RemoveChild(window);
    if (TWindowManager* manager = GetWindowManager())
        manager->SafeDestroyWindow(window);
    else
        delete window;
    return true;
}

bool GetLargest::Visit(TWindow* window)
{
    if (window->GetRect().right > m_right)
        m_right = window->GetRect().right;
    if (window->GetRect().bottom > m_bottom)
        m_bottom = window->GetRect().bottom;
    return true;
}

bool TLeaveSpider::Visit(TWindow* window)
{
    if (m_modal->IsCaptured(window))
        window->OnMouseLeave();
    // Goes on below windows without capture too, since a captured one can sit at any depth.
    window->WalkChildren(*this);
    return true;
}

bool TModalPoppedSpider::Visit(TWindow* window)
{
    // Descendants are told before the window itself.
    window->WalkChildren(*this);
    window->OnModalPopped();
    return true;
}
} // namespace TS50
