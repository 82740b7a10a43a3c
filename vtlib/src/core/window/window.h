// The window: a rectangle in a tree, with flags, children, messages, drawing and mouse handling.
#pragma once

#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/task.h"
#include "core/base/vtlist.h"
#include "core/window/classid.h"
#include "core/window/platformevent.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class TMessage;
class TModalWindow;
class TWindow;
class TWindowAnim;
class TWindowStyle;

// The flag word of a window.
enum TWindowFlags : uint32_t
{
    kWinModal = 0x1,
    kWinTakesFocus = 0x2,
    kWinMarker = 0x4,
    kWinBeginGroup = 0x8,
    kWinEnabled = 0x100,
    kWinVisible = 0x200,
    kWinOpaque = 0x1000,
    kWinInitPending = 0x2000,
    kWinPostInitPending = 0x4000,
    kWinSendToParent = 0x10000,
    kWinClose = 0x20000,
    kWinDefault = 0x40000,
    kWinCancel = 0x80000,
    kWinCreationMask = 0xFF000000u,
};

// Only these bits change through SetFlags; the rest are written by constructors.
constexpr uint32_t kWinChangeableFlags = 0x00FFFF08u;
constexpr uint32_t kWinFixedFlags = 0xFF0000F7u;

inline bool IsMouseEventType(int type)
{
    return (type >= kEventLeftDown && type <= kEventMouseMove) || type == kEventMouseHover;
}

// A visitor over the direct children of a window.
class TWindowSpider
{
public:
    virtual ~TWindowSpider() = default;
    // False stops the walk.
    virtual bool Visit(TWindow* window) = 0;
};

using TWindowList = TVtLinkList<TWindow*>;

// The base of every window: a node of a window tree with a rectangle in its parent's coordinates,
// drawn inside its clip rectangle, answering input events bubbled through the tree and window messages.
class TWindow
{
public:
    TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsInstanceOf(TClassId id) const { return IsKindOf(id); }
    virtual ~TWindow();
    // False refuses an addition made with activation.
    virtual bool Activate() { return true; }
    virtual void Init(TWindowStyle& style);
    virtual void PostChildrenInit(TWindowStyle& style);
    virtual void Draw() {}
    virtual void PostDraw() {}
    virtual bool AddChild(TWindow* child, bool activate);
    virtual bool RemoveChild(TWindow* child);
    virtual void OnModalPopped() {}
    virtual void SetScale(float, float) {}
    virtual bool OnMessage(TMessage*) { return false; }
    // False ends the timer.
    virtual bool OnTimer() { return false; }
    virtual void SetCapture(bool capture);
    virtual bool OnMouseDown(const TPoint&) { return false; }
    virtual bool OnMouseButton(const TPoint&, int) { return false; }
    virtual bool OnMouseUp(const TPoint&) { return false; }
    virtual bool OnMouseMove(const TPoint&) { return false; }
    virtual bool OnMouseLeave() { return false; }
    virtual bool ReservedQuery() { return false; }
    virtual bool OnChar(const TSharedString&) { return false; }
    virtual bool OnKeyDown(int, int) { return false; }
    virtual bool OnKeyUp(int) { return false; }
    virtual bool OnMouseHover(const TPoint&) { return false; }
    virtual void OnFocus(TWindow*) {}
    virtual void ReservedNotify(int) {}

    // The factory registered as "Window".
    static TWindow* Create();
    static TClassId ClassId();

    // Identity.
    TSharedString GetName() const { return m_name; }
    void SetName(const TSharedString& name) { m_name = name; }
    // The creation number as "%8x".
    TSharedString GetIdText() const;
    int GetCreationNumber() const { return m_creationNumber; }

    // Flags.
    uint32_t GetFlags() const { return m_flags; }
    bool IsModal() const { return (m_flags & kWinModal) != 0; }
    void SetFlags(uint32_t flags);
    void AddFlags(uint32_t bits) { SetFlags(m_flags | bits); }
    void RemoveFlags(uint32_t bits) { SetFlags(m_flags & ~bits); }
    // Enabled and visible up to and including the modal window; never inside a tree without one.
    bool IsEnabledAndVisible() const;

    // Geometry.
    const TRect& GetRect() const { return m_rect; }
    int GetWidth() const { return m_rect.Width(); }
    int GetHeight() const { return m_rect.Height(); }
    TRect GetClientRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
    TRect GetScreenRect() const;
    virtual TRect GetVisibleScreenRect() const;
    TPoint ClientToScreen(const TPoint& p) const;
    TPoint ScreenToClient(const TPoint& p) const;
    // Both corners of the rectangle from screen to window coordinates, in place.
    void ScreenToClient(TRect& rect) const
    {
        rect.TopLeft() = ScreenToClient(rect.TopLeft());
        rect.BottomRight() = ScreenToClient(rect.BottomRight());
    }
    TPoint ClientToParent(const TPoint& p) const { return TPoint(p.x + m_rect.left, p.y + m_rect.top); }
    TPoint ParentToClient(const TPoint& p) const { return TPoint(p.x - m_rect.left, p.y - m_rect.top); }
    void SetPosition(int x, int y);
    void MoveTo(int x, int y) { SetPosition(x, y); }
    void SetSize(int width, int height);
    void FitToChildren();

    // Tree.
    TWindow* GetParent() const { return m_parent; }
    TWindowList& GetChildren() { return *m_children; }
    bool HasChild(const TWindow* child) const;
    void MoveInParent(int mode, TWindow* sibling = nullptr);
    TWindow* FindChild(const TSharedString& name, int depth = -1);
    TWindow* ChildAt(const TPoint& point);
    TWindow* FindChildAt(const TPoint& point, int depth = -1);
    void WalkChildren(TWindowSpider& spider, bool backwards = false);
    void DeleteChildren();
    TModalWindow* GetModalParent() const;

    // Behaviour.
    bool DrawTree();
    bool DispatchEvent(const TPlatformEvent& event);
    // Takes ownership of the message.
    void SendMessage(TMessage* message);
    void SetTimer(int periodMs, int kind);
    void StopTimer();
    TWindowAnim* GetTimerTask() const { return m_timer; }

    // Layout from the style table.
    void ApplyAlign(TWindowStyle& style, bool secondPass);
    // One axis of the alignment: resolves the position and size values against the parent's extent.
    void ResolveAxis(int& position, int& size, bool centre, bool farEdge, bool vertical = false) const;
    // The alignment with its values already read ("align" -1 counts as 0).
    void ApplyAlignValues(int x, int y, int w, int h, int align, bool secondPass);

    // The character event that follows a key which fired a hot key is dropped.
    static void SetSwallowNextChar(bool swallow);
    static bool GetSwallowNextChar();

protected:
    // Constructors of window classes write fixed bits with this, not with SetFlags.
    void SetFlagsDirect(uint32_t flags) { m_flags = flags; }

    // The hit test of ChildAt: enabled and visible up to the modal window or the top of the tree.
    static bool PassesHitTest(const TWindow* window);
    // The first child from position on that contains the point and passes the hit test, else none.
    TWindow* ChildAtFrom(TWindowList::Iterator position, const TPoint& point);
    // Reports to the modal window whether this window covers it.
    void ReportCover();

private:
    friend class TWindowAnim;

    bool HandleEvent(const TPlatformEvent& event);

    TWindow* m_parent = nullptr;
    std::unique_ptr<TWindowList> m_children;
    TRect m_rect;
    TSharedString m_name;
    uint32_t m_flags;
    int32_t m_creationNumber;
    TWindowAnim* m_timer = nullptr;
};

// The kind-tested down-cast.
template <class T> T* WindowCast(TWindow* window)
{
    return (window && window->IsKindOf(T::ClassId())) ? static_cast<T*>(window) : nullptr;
}
template <class T> const T* WindowCast(const TWindow* window)
{
    return (window && window->IsKindOf(T::ClassId())) ? static_cast<const T*>(window) : nullptr;
}

// A window's timer task: runs the window's OnTimer. Either side may be destroyed first.
class TWindowAnim : public TAnimTask
{
public:
    explicit TWindowAnim(TWindow* window) : m_window(window) {}
    ~TWindowAnim() override;
    bool Animate() override;
    TWindow* GetWindow() const { return m_window; }

private:
    friend class TWindow;
    TWindow* m_window;
};

// Removes every child and schedules it for deletion.
class ChildrenDelete : public TWindowSpider
{
public:
    explicit ChildrenDelete(TWindow* parent) : m_parent(parent) {}
    bool Visit(TWindow* window) override;

private:
    TWindow* m_parent;
};

// The largest right and bottom edges of the direct children.
class GetLargest : public TWindowSpider
{
public:
    GetLargest(int right, int bottom) : m_right(right), m_bottom(bottom) {}
    bool Visit(TWindow* window) override;
    int m_right;
    int m_bottom;
};

// Tells the captured windows of a subtree that the mouse left them.
class TLeaveSpider : public TWindowSpider
{
public:
    explicit TLeaveSpider(TModalWindow* modal) : m_modal(modal) {}
    bool Visit(TWindow* window) override;

private:
    TModalWindow* m_modal;
};

// Every descendant hears OnModalPopped, children before their parent.
class TModalPoppedSpider : public TWindowSpider
{
public:
    bool Visit(TWindow* window) override;
};
} // namespace TS50
