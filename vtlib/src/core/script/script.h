// The engine's Lua script: its state, its package path and running texts and files.
#pragma once

#include "core/base/color.h"
#include "core/base/sharedstring.h"
#include "core/base/task.h"

#include "lua.h"

#include <memory>
#include <vector>

namespace TS50
{
class TLuaObjectWrapper;
class TLuaThread;

// The package.path every script starts with.
constexpr const char* kDefaultScriptSearchPath = "?.lua;scripts/?.lua;../?.lua;../../?.lua";

// One Lua environment of the engine, run as a per-frame task. A script made without a state makes its
// own plain Lua 5.1 state; a called function that hands back a function starts that function as the
// script's one coroutine, which the task resumes while it is due.
class TScript : public TAnimTask
{
public:
    // A null state makes a new state with the engine's globals. The task starts unscheduled.
    explicit TScript(lua_State* state = nullptr);
    ~TScript() override;
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    // Resumes the coroutine; always true, so the task list keeps the script.
    bool Animate() override;
    // Offered a function (on top of the current state) that must run while the coroutine waits; true
    // when it was taken. Either way the function is popped.
    virtual bool InjectFunction();
    // Resumes the innermost coroutine with the top nargs values: 0 finished, 1 yielded, else an error.
    virtual int Resume(int nargs);
    virtual bool IsThread() const { return false; }

    // The state to use now: the innermost coroutine's, else the script's own.
    lua_State* GetState() const;
    bool IsSuspended() const;
    TLuaThread* GetThread() const { return m_thread; }

    const TSharedString& GetSearchPath() const { return m_searchPath; }
    void SetSearchPath(const TSharedString& path);
    // Who runs this script, added to its resume errors so that a log of many scripts says whose it was;
    // its coroutines report under the same name.
    const TSharedString& GetLogContext() const { return m_logContext; }
    void SetLogContext(const TSharedString& context) { m_logContext = context; }

    // Calls the function below the top nargs values: 0 or the Lua error code; results stay on the stack.
    int RunFunction(int nargs, int nresults);
    // Compiles and runs a text (length -1: its full byte length): 0 or the Lua error code.
    int DoLuaString(const char* code, int length = -1, int nresults = 0);
    // True when the file was found, compiled and ran without error.
    bool RunScript(const TSharedString& name);
    // Runs a library text built into the engine on the script's state under its chunk name, protected and
    // without an error handler; a text that fails to compile or run is dropped silently, and the stack is
    // left as it was.
    void RunLibrary(const char* text, const char* chunkName);

    // A coroutine on this script's main state; size -1 asks for a plain Lua thread (every coroutine here
    // is one). The caller owns it.
    TLuaThread* NewThread(int cStackSize);

    // Queues a handle for destruction at the next safe point (the script owns it from now on).
    void DeferRelease(TLuaObjectWrapper* handle);
    // Destroys the queued handles of the script named by the state's "_SCRIPT". While a call into Lua
    // made by that script is still running, nothing is destroyed: a bound operation may still be using
    // the handles made for its arguments.
    void ReleasePending();

    // Readers of the top value of the current state; each pops it.
    TSharedString PopString();
    double PopNumber();
    // nil false; booleans as they are; numbers true unless 0; a string false (logged); any other type
    // false (logged) and left on the stack.
    bool PopBool();
    // Elements 1 to 4 of the table on top; a value that is not a table gives the fallback.
    TColor PopColor(const TColor& fallback = TColor());
    void SetGlobalString(const char* name, const TSharedString& text);

    // Construction steps.
    static void OpenLibraries(lua_State* L);
    static void DisableJit(lua_State* L);
    void InstallGlobals();

    // The live script named by the "_SCRIPT" global of L's universe, or null.
    static TScript* FromState(lua_State* L);

protected:
    // Deletes the coroutine, or, while it is being resumed, leaves it to the resume to delete.
    void DeleteThread();

    lua_State* m_state;
    TLuaThread* m_thread = nullptr;
    std::vector<std::unique_ptr<TLuaObjectWrapper>> m_pending;
    TSharedString m_searchPath;
    TSharedString m_logContext;

private:
    friend class TLuaThread;

    bool m_ownsState = false;
    // Calls into Lua in progress (RunFunction, Resume) on this script.
    int m_callDepth = 0;
    // Set while this script's Resume runs; a coroutine deleted meanwhile is deleted when it returns.
    int m_resuming = 0;
    bool m_orphaned = false;
};

// A coroutine of a script: a Lua thread on the owner's main state, anchored in the registry while the
// object lives.
class TLuaThread : public TScript
{
public:
    explicit TLuaThread(lua_State* ownerState);
    ~TLuaThread() override;

    bool IsThread() const override { return true; }

private:
    std::unique_ptr<TLuaObjectWrapper> m_anchor;
};
} // namespace TS50
