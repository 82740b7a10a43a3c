/*
 * Surrounds a real TWindowManager with doubles that record what they are asked to do. Probe
 * windows, the script link and the screen append short strings such as "name:down" to one shared
 * trace, while the host, script and renderer also keep lists of their own. TWindowFixture installs
 * the doubles before it makes the manager and takes them away after the manager is gone. A test
 * sends events or steps the time by hand, then compares the trace and the lists with what it
 * expects.
 */
#pragma once

#include "core/base/clock.h"
#include "core/base/log.h"
#include "core/base/tasklist.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/windowhost.h"
#include "core/window/windowmanager.h"
#include "core/window/windowrenderer.h"
#include "core/window/windowscriptlink.h"
#include "support/logcapture.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace TS50
{
namespace wintest
{
// A process-wide record of what the test windows were asked to do, in order.
inline std::vector<std::string>& Trace()
{
    // A static inside an inline function is one object for the whole program, so test files that
    // include this header share the same trace.
    static std::vector<std::string> trace;
    return trace;
}

// A window that records its handler calls and answers what the test tells it to.
class TProbeWindow : public TWindow
{
public:
    explicit TProbeWindow(const char* name, TRect rect = TRect())
    {
        SetName(name);
        SetPosition(rect.left, rect.top);
        SetSize(rect.Width(), rect.Height());
    }
    // The name is still readable here because the base class is destroyed after this body. The
    // "~name" entry lets a test check when, and in which order, windows are deleted.
    ~TProbeWindow() override { Trace().push_back(std::string("~") + GetName().CStr()); }

    // The handlers return these flags unchanged, so a test decides per window whether a call
    // counts as handled; the call is recorded either way.
    bool handleMouse = false;
    bool handleKeys = false;
    bool handleMessages = false;
    bool keepTimer = true;
    int timerRuns = 0;
    TPoint lastPoint;
    std::vector<int> messageTypes;

    bool OnMouseDown(const TPoint& p) override { return Note("down", p); }
    bool OnMouseUp(const TPoint& p) override { return Note("up", p); }
    bool OnMouseMove(const TPoint& p) override { return Note("move", p); }
    bool OnMouseLeave() override
    {
        Trace().push_back(std::string(GetName().CStr()) + ":leave");
        return false;
    }
    bool OnKeyDown(int key, int) override
    {
        Trace().push_back(std::string(GetName().CStr()) + ":key" + std::to_string(key));
        return handleKeys;
    }
    bool OnChar(const TSharedString& text) override
    {
        // Only the first character is recorded, as a number: "A" gives "name:char65".
        Trace().push_back(std::string(GetName().CStr()) + ":char" + std::to_string(text.CharAt(0)));
        return handleKeys;
    }
    bool OnMessage(TMessage* m) override
    {
        // The message is only read here, not deleted, unlike in TTestScript.
        messageTypes.push_back(m->GetType());
        Trace().push_back(std::string(GetName().CStr()) + ":msg" + std::to_string(m->GetType()));
        return handleMessages;
    }
    bool OnTimer() override
    {
        ++timerRuns;
        Trace().push_back(std::string(GetName().CStr()) + ":timer");
        return keepTimer;
    }
    void Draw() override { Trace().push_back(std::string(GetName().CStr()) + ":draw"); }
    void OnFocus(TWindow*) override { Trace().push_back(std::string(GetName().CStr()) + ":focus"); }
    void OnModalPopped() override { Trace().push_back(std::string(GetName().CStr()) + ":popped"); }

private:
    // The trace entry holds no coordinates. A test that cares about them reads lastPoint, which
    // the next mouse down, up or move overwrites.
    bool Note(const char* what, const TPoint& p)
    {
        lastPoint = p;
        Trace().push_back(std::string(GetName().CStr()) + ":" + what);
        return handleMouse;
    }
};

// A modal window that keeps its real message handling: the trace entry is written first, then
// TModalWindow decides the result.
class TProbeModal : public TModalWindow
{
public:
    explicit TProbeModal(const char* name, TRect rect = TRect())
    {
        SetName(name);
        SetPosition(rect.left, rect.top);
        SetSize(rect.Width(), rect.Height());
    }
    ~TProbeModal() override { Trace().push_back(std::string("~") + GetName().CStr()); }
    void Draw() override { Trace().push_back(std::string(GetName().CStr()) + ":draw"); }
    bool OnMessage(TMessage* m) override
    {
        Trace().push_back(std::string(GetName().CStr()) + ":msg" + std::to_string(m->GetType()));
        return TModalWindow::OnMessage(m);
    }
};

class TProbeScreen : public TScreen
{
public:
    void Draw() override
    {
        // Written before the base class draws, so the screen's entry comes ahead of any that its
        // drawing causes.
        Trace().push_back("_screen_:draw");
        TScreen::Draw();
    }
};

// The application side: a task list, a device that can be lost, and records of quits and addresses.
class TTestHost : public TWindowHost
{
public:
    TTaskList tasks;
    bool deviceOk = true;
    std::vector<int> quits;
    std::vector<std::string> urls;

    TTaskList* GetTaskList() override { return &tasks; }
    bool IsDeviceOk() override { return deviceOk; }
    void Quit(int code) override { quits.push_back(code); }
    void OpenUrl(const TSharedString& a) override { urls.push_back(a.CStr()); }
    // Printable ASCII, 32 to 126, is named by its own character, so 65 gives "A". Other codes
    // apart from 13 and 27 give an empty string.
    TSharedString GetKeyName(int code) override
    {
        switch (code)
        {
        case 13:
            return "Enter";
        case 27:
            return "Escape";
        default:
            return (code >= 32 && code < 127) ? TSharedString(static_cast<TCodePoint>(code))
                                              : TSharedString();
        }
    }
};

// The dialog-script side: keeps every message that reaches it.
class TTestScript : public TWindowScriptLink
{
public:
    std::vector<std::pair<int, std::string>> messages;
    std::vector<TWindow*> stack;

    bool OnScriptMessage(TMessage* m, TLuaFunction*) override
    {
        // Type and text are copied out first because the message is deleted below. This link takes
        // ownership, so a caller must not touch the message afterwards.
        messages.emplace_back(m->GetType(), m->GetText().CStr());
        Trace().push_back("script:msg" + std::to_string(m->GetType()));
        delete m;
        return true;
    }
    void PushWindow(TWindow* w) override { stack.push_back(w); }
    void PopWindow() override
    {
        // The bottom entry is never popped, and popping an empty stack does nothing.
        if (stack.size() > 1)
            stack.pop_back();
    }
    // Replaces the whole stack with this one window, whatever was pushed before.
    void SetCurrentWindow(TWindow* w) override { stack.assign(1, w); }
    void RegisterWindowType(const TSharedString&, TWindowCreator) override {}
    void Resume() override { Trace().push_back("script:resume"); }
    bool GetLabelTranslation() const override { return translation; }
    void SetLabelTranslation(bool on) override { translation = on; }
    bool RunScript(const TSharedString&) override { return true; }
    bool DoLuaString(const TSharedString&) override { return true; }
    lua_State* GetLuaState() override { return nullptr; }
    bool translation = false;
};

// Records draws and the clip rectangle each window drew inside.
class TRecordingRenderer : public TNullWindowRenderer
{
public:
    std::vector<TRect> clips;
    int begins = 0;
    int ends = 0;
    void PushClipRect(const TRect& clip) override
    {
        // The list only grows and pops are not recorded, so it shows the order of clips and not
        // their nesting.
        clips.push_back(clip);
        TNullWindowRenderer::PushClipRect(clip);
    }
    bool BeginDraw() override
    {
        ++begins;
        return true;
    }
    void EndDraw() override { ++ends; }
};

// A manager with an 800 x 600 screen, a host, a script and a renderer installed; the engine timer is
// stepped by hand.
class TWindowFixture
{
public:
    TWindowFixture()
    {
        // The lambda reads the member at each call, so writing to now moves the engine's time at
        // once. It holds a pointer to this fixture, which is why the destructor must remove it.
        SetTimerSource([this] { return now; });
        SetWindowHost(&host);
        SetWindowRenderer(&renderer);
        manager.reset(new TWindowManager());
        manager->SetWindowScript(&script);
        screen = new TProbeScreen();
        manager->PushRootWindow(screen);
        // Drops whatever the setup itself recorded, so a test starts with an empty trace.
        Trace().clear();
    }
    ~TWindowFixture()
    {
        // The manager goes first, while the host, renderer and timer it may call on the way out
        // are still installed.
        manager.reset();
        SetWindowRenderer(nullptr);
        SetWindowHost(nullptr);
        SetTimerSource(nullptr);
        Trace().clear();
    }

    TPlatformEvent Event(int type, int x = 0, int y = 0, int code = 0, int modifiers = 0)
    {
        TPlatformEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.code = code;
        e.modifiers = modifiers;
        return e;
    }
    void Send(int type, int x = 0, int y = 0, int code = 0, int modifiers = 0)
    {
        manager->HandleEvent(Event(type, x, y, code, modifiers));
    }

    // Time stands still until a test changes this.
    int now = 0;
    TTestHost host;
    TTestScript script;
    TRecordingRenderer renderer;
    std::unique_ptr<TWindowManager> manager;
    // Handed to the manager in the constructor; the fixture never deletes it.
    TScreen* screen = nullptr;
};

using TLogCapture = testsupport::TLogCapture;
} // namespace wintest
} // namespace TS50
