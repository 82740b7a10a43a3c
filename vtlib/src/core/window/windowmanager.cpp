// The window manager: the window trees, the modal stack, overlays, mouse and keyboard routing.
#include "core/window/windowmanager.h"

#include "core/asset/assetmanager.h"
#include "core/base/log.h"
#include "core/base/tasklist.h"
#include "core/script/luabind.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/window.h"
#include "core/window/windowhost.h"
#include "core/window/windowrenderer.h"

#include <algorithm>
#include <vector>

namespace TS50
{
namespace
{
TWindowManager* g_manager = nullptr;

bool IsInList(TWindowList& list, const TWindow* window)
{
    TWindowList::Iterator it, end;
    list.Begin(it.Out());
    list.End(end.Out());
    for (; it != end; ++it)
        if (*it == window)
            return true;
    return false;
}

// Window handlers can change the list while it is being walked, so callers loop over a copy. An
// entry may name a window that has since left the list; Resync weeds those out.
std::vector<TWindow*> Snapshot(TWindowList& list)
{
    std::vector<TWindow*> copy;
    TWindowList::Iterator it, end;
    list.Begin(it.Out());
    list.End(end.Out());
    for (; it != end; ++it)
        copy.push_back(*it);
    return copy;
}

// Drops from a snapshot the windows that are no longer in the live list.
void Resync(std::vector<TWindow*>& snapshot, TWindowList& live)
{
    // Dropped entries become null instead of being erased, so the caller's index or iterator into
    // the snapshot stays valid. Only pointer values are compared; the window itself is not
    // touched.
    for (TWindow*& w : snapshot)
        if (w && !IsInList(live, w))
            w = nullptr;
}

// Shared edges count as contained: an 800 by 600 window at the origin contains a root rectangle of
// exactly that size, but not one whose right edge is 801.
bool ContainsRect(const TRect& outer, const TRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

bool IsDeviceUsable()
{
    TWindowHost* host = GetWindowHost();
    return host && host->IsDeviceOk();
}

// Whether a window lies in (or is) the subtree of root.
bool IsInSubtree(const TWindow* window, const TWindow* root)
{
    for (const TWindow* w = window; w; w = w->GetParent())
        if (w == root)
            return true;
    return false;
}
} // namespace

TWindowManager* GetWindowManager()
{
    return g_manager;
}

TWindowManager::TWindowManager()
{
    g_manager = this;
}

TWindowManager::~TWindowManager()
{
    // Teardown runs while g_manager is still set, so code reached from window destructors can
    // still find this manager through GetWindowManager.
    Teardown();
    UnbindScriptGlobals();
    if (g_manager == this)
        g_manager = nullptr;
}

// Listeners still registered are owned by the manager and deleted here. PopModal only schedules
// its window, so the deferred deletions must follow the loop. Messages go last because destroying
// windows can queue more of them.
void TWindowManager::Teardown()
{
    for (TMessageListener* listener : m_listeners)
        delete listener;
    m_listeners.clear();
    while (!m_modalStack.empty())
        PopModal();
    DoDeferredDeletions();
    std::list<TWindow*> overlays;
    // The list is emptied before its windows are deleted, since OnWindowDestroyed removes entries
    // from m_overlays and would otherwise disturb this loop.
    overlays.swap(m_overlays);
    for (TWindow* overlay : overlays)
        delete overlay;
    for (TMessage* message : m_messages)
        delete message;
    m_messages.clear();
}

// ---- script ----

void TWindowManager::SetWindowScript(TWindowScriptLink* script)
{
    if (m_script && m_script != script)
        UnbindScriptGlobals();
    m_script = script;
    if (!script)
        return;
    // A script linked when windows are already open gets the top modal window pushed before its
    // globals are bound and its frame task is added.
    if (TModalWindow* top = GetTopModal())
        script->PushWindow(top);
    BindScriptGlobals();
    if (TTask* task = script->GetFrameTask())
        if (TWindowHost* host = GetWindowHost())
            if (TTaskList* list = host->GetTaskList())
                list->Add(task);
}

void TWindowManager::RegisterWindowType(const TSharedString& name, TWindowCreator creator)
{
    if (m_script)
        m_script->RegisterWindowType(name, creator);
}

bool TWindowManager::SetLabelTranslation(bool on)
{
    if (!m_script)
        return false;
    // The old setting is returned so that a caller can restore it afterwards; false also comes
    // back when no script is linked.
    const bool previous = m_script->GetLabelTranslation();
    m_script->SetLabelTranslation(on);
    return previous;
}

bool TWindowManager::RunScriptInWindow(TWindow* window, const TSharedString& fileName)
{
    if (!m_script)
        return false;
    // The window is on the script's window stack just for the duration of the run. The pop comes
    // before the result is returned, so a failed script leaves the stack balanced too.
    m_script->PushWindow(window);
    const bool ok = m_script->RunScript(fileName);
    m_script->PopWindow();
    return ok;
}

bool TWindowManager::DoLuaStringInWindow(TWindow* window, const TSharedString& text)
{
    if (!m_script)
        return false;
    m_script->PushWindow(window);
    const bool ok = m_script->DoLuaString(text);
    m_script->PopWindow();
    return ok;
}

// ---- modal stack ----

void TWindowManager::PushRootWindow(TModalWindow* modal)
{
    if (!modal)
        return;
    m_root = modal;
    PushModal(modal);
    // The first window has no parent to take a size from in PushModal, so it gets the viewport's
    // size here, followed by another Activate with that size in place.
    const TRect viewport = GetWindowRenderer()->GetViewport();
    modal->SetSize(viewport.Width(), viewport.Height());
    modal->Activate();
}

void TWindowManager::PushModal(TModalWindow* modal)
{
    if (!modal)
        return;
    TModalWindow* previous = GetTopModal();
    if (previous && !previous->GetCaptured().IsEmpty())
    {
        // The window that was on top is about to stop receiving the mouse, so its captured windows
        // are told that the mouse left. Those without a modal parent are skipped.
        for (TWindow* w : Snapshot(previous->GetCaptured()))
            if (w->GetModalParent())
                w->OnMouseLeave();
    }
    m_modalStack.push_front(modal);
    if (previous)
    {
        // The new window becomes a child of the previous top, so the modal stack is also a chain
        // of parents. DoPopModal and OnWindowDestroyed rely on this when they climb with
        // GetParent. The clock paused here is started again by DoPopModal, not by PopModal.
        previous->AddChild(modal, false);
        if (TClockPtr clock = previous->GetClock())
            clock->Pause();
    }
    SetFocus(modal);
    if (m_script)
        m_script->SetCurrentWindow(modal);
    modal->Activate();
    // A width of 0 means that no size was chosen: under an 800 by 600 parent the window becomes
    // 800 by 600. Any other width keeps the window's own size.
    if (modal->GetWidth() == 0 && modal->GetParent())
        modal->SetSize(modal->GetParent()->GetWidth(), modal->GetParent()->GetHeight());
    Invalidate();
}

void TWindowManager::PopModal()
{
    if (m_modalStack.empty())
        return;
    TModalWindow* top = m_modalStack.front();
    if (top)
    {
        if (TWindow* parent = top->GetParent())
            parent->RemoveChild(top);
        // This only schedules the deletion, which is why top can still be used below for
        // ClearTasks, the OnModalPopped walk and the comparison with m_root.
        SafeDestroyWindow(top);
    }
    m_modalStack.pop_front();
    if (top)
        top->ClearTasks();

    if (TModalWindow* next = GetTopModal())
    {
        if (m_script)
            m_script->SetCurrentWindow(next);
        SetFocus(next);
    }
    else if (m_script)
    {
        m_script->SetCurrentWindow(nullptr);
    }
    if (top)
    {
        TModalPoppedSpider popped;
        top->WalkChildren(popped);
    }
    if (m_root == top)
        m_root = nullptr;
    Invalidate();
    // DrawModalStack works on a copy of the stack and stops when it sees this flag, so a pop
    // during drawing ends that walk.
    m_modalStackChanged = true;
}

// The name may be a window's name or its id text. The parent chain is searched before anything is
// popped, so an unknown name closes nothing. With C on B on A, the name "B" pops C and then B, and
// A's clock starts.
void TWindowManager::DoPopModal(const TSharedString& name)
{
    auto matches = [&name](const TWindow* w) { return w->GetName() == name || w->GetIdText() == name; };
    bool found = false;
    for (TWindow* w = GetTopModal(); w; w = w->GetParent())
    {
        if (matches(w))
        {
            found = true;
            break;
        }
    }
    if (found)
    {
        while (TModalWindow* top = GetTopModal())
        {
            const bool last = matches(top);
            PopModal();
            if (last)
                break;
        }
    }
    if (TModalWindow* top = GetTopModal())
        if (TClockPtr clock = top->GetClock())
            clock->Start();
}

// ---- windows and focus ----

void TWindowManager::SetFocus(TWindow* window)
{
    TWindow* previous = m_focus;
    // The field changes before OnFocus runs, so the handler already sees the new focus and may
    // move it again. The previous window gets no call of its own; it is only passed as the
    // argument.
    m_focus = window;
    if (window)
        window->OnFocus(previous);
}

void TWindowManager::AddOverlayWindow(TWindow* window)
{
    if (!window)
        return;
    m_overlays.push_front(window);
    window->Activate();
}

bool TWindowManager::RemoveOverlayWindow(TWindow* window)
{
    auto it = std::find(m_overlays.begin(), m_overlays.end(), window);
    if (it == m_overlays.end())
        return false;
    // The window is taken off the list but not deleted, so it is the caller's again; Teardown
    // deletes just the overlays still listed.
    m_overlays.erase(it);
    Invalidate();
    return true;
}

void TWindowManager::AddMouseWatcher(TWindow* window)
{
    if (window)
        m_watchers.insert(window);
}

void TWindowManager::RemoveMouseWatcher(TWindow* window)
{
    m_watchers.erase(window);
}

void TWindowManager::AddMessageListener(TMessageListener* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

bool TWindowManager::RemoveMessageListener(TMessageListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return false;
    m_listeners.erase(it);
    return true;
}

bool TWindowManager::IsScheduledForDeletion(const TWindow* window) const
{
    return std::find(m_deferred.begin(), m_deferred.end(), window) != m_deferred.end();
}

// Deletion waits for DoDeferredDeletions, so a window can ask for its own destruction from inside
// one of its handlers. A second request is only logged, which keeps a window from being queued
// twice.
void TWindowManager::SafeDestroyWindow(TWindow* window)
{
    if (!window)
        return;
    if (IsScheduledForDeletion(window))
        LogMessage("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]", window,
                   window->GetName());
    else
        m_deferred.push_back(window);
    // Messages aimed at the window or its descendants lose their target but stay queued. Deliver
    // then offers them to the listeners and after that to the focused or top modal window.
    for (TMessage* message : m_messages)
        if (message->GetTarget() && IsInSubtree(message->GetTarget(), window))
            message->SetTarget(nullptr);
    m_watchers.erase(window);
    for (TModalWindow* modal : m_modalStack)
        if (modal)
            modal->ReleaseCapture(window);
}

void TWindowManager::DoDeferredDeletions()
{
    if (m_deferred.empty())
        return;
    // Deleting a window may schedule more (a modal window's destructor queues a message, children may
    // schedule others); take them in request order until none are left.
    while (!m_deferred.empty())
    {
        TWindow* window = m_deferred.front();
        // The entry leaves the queue before the delete, because OnWindowDestroyed also edits
        // m_deferred and new requests may be appended meanwhile.
        m_deferred.pop_front();
        delete window;
    }
    Invalidate();
}

// Forgets a dying window by comparing pointers, so that focus, watchers, captures, overlays, the
// deletion queue, the root and the modal stack no longer refer to it. The window's own capture
// list is left alone.
void TWindowManager::OnWindowDestroyed(TWindow* window)
{
    if (m_focus == window)
        SetFocus(nullptr);
    m_watchers.erase(window);
    for (TModalWindow* modal : m_modalStack)
        if (modal && modal != window)
            modal->ReleaseCapture(window);
    m_overlays.remove(window);
    // Each modal window can remember a focus window of its own, so the chain of modal parents is
    // climbed to clear that too.
    for (TWindow* w = GetTopModal(); w && w->IsModal(); w = w->GetParent())
    {
        TModalWindow* modal = WindowCast<TModalWindow>(w);
        if (modal && modal != window && modal->GetFocusWindow() == window)
            modal->SetFocusWindow(nullptr);
    }
    // A window scheduled and then deleted by its parent must not be deleted again.
    m_deferred.remove(window);
    if (m_root == window)
        m_root = nullptr;
    m_modalStack.remove(static_cast<TModalWindow*>(nullptr));
    // Erasing yields the following position, so the loop header has no increment; a plain ++it
    // after an erase would use an invalid iterator.
    for (auto it = m_modalStack.begin(); it != m_modalStack.end();)
        it = (static_cast<TWindow*>(*it) == window) ? m_modalStack.erase(it) : std::next(it);
}

// ---- messages ----

void TWindowManager::QueueMessage(TMessage* message)
{
    if (message)
        m_messages.push_back(message);
}

void TWindowManager::DispatchMessages()
{
    // Each message is taken off before delivery, and the loop tests the live queue, so messages
    // queued by a handler go out in this same call. It ends once handlers queue nothing more.
    while (!m_messages.empty())
    {
        TMessage* message = m_messages.front();
        m_messages.pop_front();
        Deliver(message);
    }
}

// Owns the message until it is deleted here or passed to SendMessage. Listeners are asked only
// about messages without a target, and they see the wrapped message while the destination window
// gets the outer one.
void TWindowManager::Deliver(TMessage* message)
{
    TMessage* seen = message->GetWrapped();
    if (message->GetType() == kMsgQuitNow)
    {
        delete message;
        if (TWindowHost* host = GetWindowHost())
            host->Quit(0);
        return;
    }
    TWindow* destination = message->GetTarget();
    if (!destination)
    {
        // The loop uses a copy, so a listener may register or remove listeners while it handles
        // the message.
        for (TMessageListener* listener :
             std::vector<TMessageListener*>(m_listeners.begin(), m_listeners.end()))
        {
            if (listener->OnMessage(seen))
            {
                delete message;
                return;
            }
        }
        destination = m_focus ? m_focus : GetTopModal();
        if (!destination)
        {
            delete message;
            return;
        }
    }
    destination->SendMessage(message);
}

void TWindowManager::OnScriptMessage(TMessage* message, TLuaFunction* command)
{
    if (m_script)
    {
        m_script->OnScriptMessage(message, command);
        return;
    }
    LogMessage("TWindowManager::OnScriptMessage dumps message[%p] command[%p] without processing [no script]",
               message, static_cast<void*>(command));
    delete message;
}

// ---- frame entry points ----

void TWindowManager::HandleEvent(const TPlatformEvent& event)
{
    // Finished loads are handed back here, so that nothing keeps them referenced between frames.
    if (TAssetManager* assets = GetAssetManager())
        assets->Update();
    // Pending messages and deletions are settled before the event is routed, so a window closed by
    // an earlier message does not receive it.
    DispatchMessages();
    if (event.type == kEventClose && m_script)
        m_script->Resume();
    DoDeferredDeletions();
    if (m_modalStack.empty())
        return;
    TModalWindow* top = m_modalStack.front();
    if (!top)
    {
        if (TWindowHost* host = GetWindowHost())
            host->Quit(0);
        return;
    }

    switch (event.type)
    {
    case kEventLeftDown:
    case kEventOtherButton:
    case kEventLeftUp:
    case kEventMouseMove:
    case kEventMouseHover:
        RouteMouse(event);
        break;
    case kEventMouseLeave:
        OfferWatchers(event);
        LeaveCaptured(top);
        DispatchMessages();
        break;
    // Keys go to the focused window, or to the top modal window when nothing has focus.
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventChar:
        (m_focus ? m_focus : static_cast<TWindow*>(top))->DispatchEvent(event);
        DispatchMessages();
        break;
    case kEventActivate:
        break;
    default:
        DispatchMessages();
        // The top is read again because the messages just delivered may have pushed or popped a
        // modal window.
        if (TModalWindow* now = GetTopModal())
            now->DispatchEvent(event);
        break;
    }
}

void TWindowManager::OfferWatchers(const TPlatformEvent& event)
{
    // A watcher may remove others while handling the event, so each is checked against the live
    // set before its call. Results are ignored: watchers observe an event but cannot consume it,
    // and they receive the coordinates unconverted.
    const std::vector<TWindow*> watchers(m_watchers.begin(), m_watchers.end());
    for (TWindow* w : watchers)
        if (m_watchers.count(w))
            w->DispatchEvent(event);
}

void TWindowManager::LeaveCaptured(TModalWindow* top)
{
    std::vector<TWindow*> snapshot = Snapshot(top->GetCaptured());
    for (TWindow*& w : snapshot)
    {
        if (!w)
            continue;
        // The flag is cleared before each call so that it reports only changes made by this
        // handler. When the top modal window changes, the walk stops, as the snapshot belongs to
        // the old one.
        top->SetCaptureChanged(false);
        w->OnMouseLeave();
        if (GetTopModal() != top)
            return;
        if (top->GetCaptureChanged())
            Resync(snapshot, top->GetCaptured());
    }
}

// Offers a mouse event to the watchers, then the captured windows, then the overlays, then the top
// modal window's tree. From the captured windows on, the first one to handle it ends the routing.
void TWindowManager::RouteMouse(const TPlatformEvent& event)
{
    const TPoint screen(event.x, event.y);
    auto localEvent = [&event, &screen](TWindow* w)
    {
        // Every receiver gets its own copy in its own coordinates: for a window whose corner is at
        // screen (100, 50), an event at (130, 70) arrives as (30, 20).
        TPlatformEvent e = event;
        const TPoint p = w->ScreenToClient(screen);
        e.x = p.x;
        e.y = p.y;
        return e;
    };

    OfferWatchers(event);

    TModalWindow* top = GetTopModal();
    if (top && !top->GetCaptured().IsEmpty())
    {
        std::vector<TWindow*> snapshot = Snapshot(top->GetCaptured());
        for (size_t i = 0; i < snapshot.size(); ++i)
        {
            TWindow* w = snapshot[i];
            if (!w)
                continue;
            if (!w->GetScreenRect().Contains(screen))
            {
                top->SetCaptureChanged(false);
                w->OnMouseLeave();
                // Only the captured stage ends here: the event still goes on to the overlays and
                // the new top window.
                if (GetTopModal() != top)
                    break;
                if (top->GetCaptureChanged())
                    Resync(snapshot, top->GetCaptured());
                // A window that gave up its capture in OnMouseLeave is passed over. One that kept
                // it still gets the event although the mouse is outside, as a drag needs.
                if (!top->IsCaptured(w))
                    continue;
            }
            top->SetCaptureChanged(false);
            const bool handled = w->DispatchEvent(localEvent(w));
            // Messages queued by this handler are not dispatched here; they wait for the next
            // Update or HandleEvent.
            if (handled || GetTopModal() != top)
                return;
            if (top->GetCaptureChanged())
                Resync(snapshot, top->GetCaptured());
        }
    }

    const std::vector<TWindow*> overlays(m_overlays.begin(), m_overlays.end());
    for (TWindow* overlay : overlays)
    {
        // An earlier overlay's handler may have removed this one, so it is looked up by pointer
        // before it is used.
        if (std::find(m_overlays.begin(), m_overlays.end(), overlay) == m_overlays.end())
            continue;
        if ((overlay->GetFlags() & (kWinEnabled | kWinVisible)) != (kWinEnabled | kWinVisible))
            continue;
        TWindow* target = overlay->FindChildAt(overlay->ScreenToClient(screen), -1);
        if (target && target->DispatchEvent(localEvent(target)))
        {
            DispatchMessages();
            return;
        }
    }

    bool handled = false;
    if (TModalWindow* now = GetTopModal())
    {
        TWindow* target = now->FindChildAt(now->ScreenToClient(screen), -1);
        if (target)
            handled = target->DispatchEvent(localEvent(target));
    }
    // Reached only if no captured window or overlay handled the event, so a left release that
    // nothing wanted turns into a kMsgPressAnyKey message.
    if (!handled && event.type == kEventLeftUp)
        QueueMessage(new TMessage(kMsgPressAnyKey, "mouse:up", nullptr));
    DispatchMessages();
}

bool TWindowManager::Update(float)
{
    TWindowHost* host = GetWindowHost();
    if (!host)
        return false;
    // Tasks run first so that the messages they queue are delivered in the same update. Deletions
    // come last, when no task or handler is still running on a window.
    if (TTaskList* tasks = host->GetTaskList())
        tasks->Run(0);
    DispatchMessages();
    if (TModalWindow* top = GetTopModal())
        top->RunTasks(0);
    DoDeferredDeletions();
    return true;
}

void TWindowManager::Draw()
{
    m_modalStackChanged = false;
    if (m_modalStack.empty())
        return;
    if (IsDeviceUsable())
    {
        if (TTaskList* tasks = GetWindowHost()->GetTaskList())
            tasks->Run(1);
        if (TModalWindow* top = GetTopModal())
            top->RunTasks(1);
    }
    // Cleared again because the tasks above may have popped a modal window. DrawModalStack would
    // take a leftover flag as a change during drawing and draw nothing.
    m_modalStackChanged = false;
    TWindowRenderer* renderer = GetWindowRenderer();
    if (!renderer->BeginDraw())
        return;
    renderer->ClearDepth(1.0f);
    // Reset only after BeginDraw succeeded, so a failed attempt keeps the redraw request, and
    // before drawing, so a request made while drawing survives.
    m_redrawNeeded = false;
    DrawModalStack();
    const std::vector<TWindow*> overlays(m_overlays.begin(), m_overlays.end());
    for (TWindow* overlay : overlays)
        overlay->DrawTree();
    renderer->EndDraw();
}

void TWindowManager::DrawModalStack()
{
    if (m_modalStackChanged || !GetWindowHost() || m_modalStack.empty() || !IsDeviceUsable())
        return;
    if (m_topModalOnly)
    {
        if (TModalWindow* top = GetTopModal())
            top->DrawTree();
        return;
    }
    const TRect rootRect = m_root ? m_root->GetScreenRect() : TRect();
    // Top first: find the highest window that hides everything below it.
    std::vector<TModalWindow*> stack(m_modalStack.begin(), m_modalStack.end());
    // Starts at the bottom window, which is right when nothing hides it. The stack was found
    // non-empty above, so the subtraction cannot wrap.
    size_t start = stack.size() - 1;
    for (size_t i = 0; i < stack.size(); ++i)
    {
        TModalWindow* w = stack[i];
        if (w && (w->GetFlags() & kWinOpaque) && ContainsRect(w->GetScreenRect(), rootRect))
        {
            start = i;
            break;
        }
    }
    // Draws from start up to the top, so that higher windows cover lower ones. With D, C, B, A
    // listed top first and C hiding the rest, start is 1 and C is drawn, then D. Testing before
    // the decrement lets the unsigned index reach 0 and stop.
    for (size_t i = start + 1; i-- > 0;)
    {
        // Drawing a window can run code that pops a modal window or loses the device, so both are
        // tested before each one.
        if (!IsDeviceUsable() || m_modalStackChanged)
            return;
        if (stack[i])
            stack[i]->DrawTree();
    }
}

// ---- the manager's Lua globals ----

void TWindowManager::BindScriptGlobals()
{
    if (lua_State* L = m_script ? m_script->GetLuaState() : nullptr)
        BindLuaGlobal(L, "SetTopModalOnly", this, &TWindowManager::SetTopModalOnly);
}

// A global bound to this manager must not outlive it: it is rebound to a function that does nothing.
void TWindowManager::UnbindScriptGlobals()
{
    ReleaseLuaBindings(this);
}
} // namespace TS50
