// The window manager: the window trees, the modal stack, overlays, mouse and keyboard routing.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/platformevent.h"
#include "core/window/windowscriptlink.h"

#include <list>
#include <memory>
#include <set>

namespace TS50
{
class TLuaFunction;
class TMessage;
class TMessageListener;
class TModalWindow;
class TWindow;

// The single owner of the window trees: the modal stack, the overlays drawn above everything, the mouse
// watchers, the keyboard focus, the message queue and listeners, the deferred deletions and the window
// script. Lives on the main thread and takes no lock.
class TWindowManager
{
public:
    // The newest manager becomes the one GetWindowManager answers.
    TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;
    virtual ~TWindowManager();

    // The shutdown's teardown, after the game's shut-down callback: deletes the listeners, pops every
    // modal window, carries out the deferred deletions and deletes the overlays and queued messages. The
    // manager stays usable (empty) until it is destroyed.
    void Teardown();

    TWindowScriptLink* GetWindowScript() const { return m_script; }
    TModalWindow* GetRootWindow() const { return m_root; }
    TModalWindow* GetTopModal() const { return m_modalStack.empty() ? nullptr : m_modalStack.front(); }
    int GetModalCount() const { return static_cast<int>(m_modalStack.size()); }
    // Top first.
    const std::list<TModalWindow*>& GetModalStack() const { return m_modalStack; }

    void SetWindowScript(TWindowScriptLink* script);
    void RegisterWindowType(const TSharedString& name, TWindowCreator creator);
    bool SetLabelTranslation(bool on);
    bool RunScriptInWindow(TWindow* window, const TSharedString& fileName);
    bool DoLuaStringInWindow(TWindow* window, const TSharedString& text);

    // Modal stack.
    void PushRootWindow(TModalWindow* modal);
    void PushModal(TModalWindow* modal);
    void PopModal();
    void DoPopModal(const TSharedString& name);

    // Windows and focus.
    void SetFocus(TWindow* window);
    TWindow* GetFocus() const { return m_focus; }
    void AddOverlayWindow(TWindow* window);
    // Takes the overlay out of the list without deleting it; false when it is not an overlay.
    bool RemoveOverlayWindow(TWindow* window);
    void AddMouseWatcher(TWindow* window);
    void RemoveMouseWatcher(TWindow* window);
    void AddMessageListener(TMessageListener* listener);
    bool RemoveMessageListener(TMessageListener* listener);
    void SafeDestroyWindow(TWindow* window);
    bool IsScheduledForDeletion(const TWindow* window) const;
    void Invalidate() { m_redrawNeeded = true; }
    bool IsRedrawNeeded() const { return m_redrawNeeded; }
    void OnWindowDestroyed(TWindow* window);

    void SetTopModalOnly(bool on) { m_topModalOnly = on; }
    bool GetTopModalOnly() const { return m_topModalOnly; }
    void SetMouseBlocked(bool on) { m_mouseBlocked = on; }
    bool IsMouseBlocked() const { return m_mouseBlocked; }
    // A window of the platform's own (a web page) is shown over the game.
    void SetNativeWindowShown(bool on) { m_nativeWindowShown = on; }
    bool IsNativeWindowShown() const { return m_nativeWindowShown; }

    // Messages.
    void QueueMessage(TMessage* message);
    void DispatchMessages();
    void OnScriptMessage(TMessage* message, TLuaFunction* command);
    int GetQueuedMessageCount() const { return static_cast<int>(m_messages.size()); }

    // Frame entry points.
    void HandleEvent(const TPlatformEvent& event);
    bool Update(float elapsedSeconds);
    void Draw();

private:
    void Deliver(TMessage* message);
    void DoDeferredDeletions();
    void RouteMouse(const TPlatformEvent& event);
    void DrawModalStack();
    void OfferWatchers(const TPlatformEvent& event);
    void LeaveCaptured(TModalWindow* top);
    void BindScriptGlobals();
    void UnbindScriptGlobals();

    TModalWindow* m_root = nullptr;
    bool m_modalStackChanged = false;
    std::list<TModalWindow*> m_modalStack;
    std::list<TWindow*> m_deferred;
    std::list<TWindow*> m_overlays;
    bool m_mouseBlocked = false;
    bool m_nativeWindowShown = false;
    bool m_topModalOnly = false;
    bool m_redrawNeeded = true;
    TWindow* m_focus = nullptr;
    TWindowScriptLink* m_script = nullptr;
    std::list<TMessage*> m_messages;
    std::list<TMessageListener*> m_listeners;
    std::set<TWindow*> m_watchers;
};

// The application's window manager, or none.
TWindowManager* GetWindowManager();
} // namespace TS50
