// The window script's side of the window manager.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/classid.h"

struct lua_State;

namespace TS50
{
class TMessage;
class TWindow;
class TLuaFunction;
class TTask;

using TWindowCreator = TWindow* (*)();

// The window script's side of the manager: where unhandled messages end, the creation stack, the
// window-type registry and the label-translation flag. The dialog script object implements it.
class TWindowScriptLink
{
public:
    virtual ~TWindowScriptLink() = default;

    // Takes ownership of both (either may be null).
    virtual bool OnScriptMessage(TMessage* message, TLuaFunction* command) = 0;
    virtual void PushWindow(TWindow* window) = 0;
    // Never removes the last entry.
    virtual void PopWindow() = 0;
    // Makes the window the only entry of the creation stack (null leaves the single entry none).
    virtual void SetCurrentWindow(TWindow* window) = 0;
    virtual void RegisterWindowType(const TSharedString& name, TWindowCreator creator) = 0;
    // Resumes the dialog coroutine with no values.
    virtual void Resume() = 0;
    virtual bool GetLabelTranslation() const = 0;
    virtual void SetLabelTranslation(bool on) = 0;
    virtual bool RunScript(const TSharedString& fileName) = 0;
    virtual bool DoLuaString(const TSharedString& text) = 0;
    // The script's Lua state, where the manager binds its own globals; null when it has none.
    virtual lua_State* GetLuaState() = 0;
    // The task that runs the script every frame (the manager adds it to the application's list), or null.
    virtual TTask* GetFrameTask() { return nullptr; }
    // The platform window was asked to close: a playing movie stops.
    virtual void CloseMovie() {}
};
} // namespace TS50
