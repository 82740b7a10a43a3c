// Modal windows: the stack of dialogs, hotkeys and the buttons they press.
#pragma once

#include "core/base/clock.h"
#include "core/base/tasklist.h"
#include "core/window/window.h"

#include <map>
#include <memory>
#include <set>

namespace TS50
{
class TTask;

// How the modal window presses buttons, supplied by the button class: its class id, its click and its
// press that answers whether it took it. Until a button class registers, nothing counts as a button.
struct TButtonOps
{
    TClassId classId = nullptr;
    bool (*click)(TWindow* button) = nullptr;
    bool (*sendPress)(TWindow* button) = nullptr;
};
void SetButtonOps(const TButtonOps& ops);
const TButtonOps& GetButtonOps();
bool IsButton(const TWindow* window);

// The root of a dialog or of the game screen: its own task list and clock for the timers of its windows,
// the windows that captured the mouse, a focus child, the opaque windows covering it and its hot keys.
class TModalWindow : public TWindow
{
public:
    TModalWindow();
    ~TModalWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    bool Activate() override;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnChar(const TSharedString& text) override;
    bool OnKeyDown(int key, int modifiers) override;
    void OnFocus(TWindow* previous) override;
    // An empty button name erases the entry.
    virtual void RegisterHotKey(const TSharedString& key, const TSharedString& buttonName);

    static TClassId ClassId();

    void SetFocusWindow(TWindow* window);
    TWindow* GetFocusWindow() const { return m_focusChild; }
    TClockPtr GetClock() const { return m_clock; }

    void AddTask(TTask* task) { m_tasks->Add(task); }
    void RunTasks(int mode) { m_tasks->Run(mode); }
    void ClearTasks() { m_tasks->Clear(); }
    TTaskList& GetTaskList() { return *m_tasks; }

    void AddCapture(TWindow* window);
    void ReleaseCapture(TWindow* window);
    bool IsCaptured(const TWindow* window) const;
    TWindowList& GetCaptured() { return *m_captured; }
    bool GetCaptureChanged() const { return m_captureChanged; }
    void SetCaptureChanged(bool changed) { m_captureChanged = changed; }

    void SetCovering(TWindow* window, bool covers);
    bool IsCoveredBy(TWindow* window) const { return m_covering.count(window) != 0; }

    void PressHotKeyButton(const TSharedString& buttonName);
    static TSharedString CanonicalHotKey(const TSharedString& description);

private:
    std::unique_ptr<TWindowList> m_captured;
    bool m_captureChanged = false;
    std::unique_ptr<TTaskList> m_tasks;
    TWindow* m_focusChild = nullptr;
    std::set<TWindow*> m_covering;
    TClockPtr m_clock;
    std::map<TSharedString, TSharedString> m_hotKeys;
};

// Finds the enabled and visible default and cancel buttons of a subtree.
class FindDefault : public TWindowSpider
{
public:
    bool Visit(TWindow* window) override;
    TWindow* m_default = nullptr;
    TWindow* m_cancel = nullptr;
};

// Sets flags to flags AND mask, optionally over the whole subtree.
class TWindowClearFlags : public TWindowSpider
{
public:
    TWindowClearFlags(uint32_t mask, bool recursive) : m_mask(mask), m_recursive(recursive) {}
    bool Visit(TWindow* window) override;

private:
    uint32_t m_mask;
    bool m_recursive;
};
} // namespace TS50
