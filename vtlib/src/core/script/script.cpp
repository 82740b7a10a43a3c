// The engine's Lua script: its state, its package path and running texts and files.
#include "core/script/script.h"

#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/script/luabind.h"
#include "core/script/luafileloader.h"
#include "core/script/luaobjectwrapper.h"
#include "core/script/luaquote.h"
#include "core/script/scriptcode.h"

#include "lauxlib.h"
#include "lualib.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace TS50
{
namespace
{
const char kDumpTableChunk[] =
    "function _Internal_DumpEntry( key, value, indent ) \n\tlocal _entry = '' \n\t_entry = "
    "string.rep(' ',indent)..tostring(key)..' -> '; \n   if ( type(value) == 'table' ) then \n     _entry = "
    "_entry.. [[{\n]] \n\t\t.. _Internal_DumpTable( value, indent+2 ) \n       .. string.rep(' "
    "',indent)..[[}\n]] "
    "\n\telse \n\t  _entry = _entry .. tostring(value) .. [[\n\n]] ;\n   end \n   return _entry; \nend "
    "\nfunction "
    "_Internal_DumpTable( t, indent ) \n\tif indent>10 then return string.rep(' ',indent)..[[...\n]]; end; "
    "\n\tlocal _accumulated_table_data = ''; \n\tif ( not indent ) then indent = 0 end; \n\ttable.foreach( "
    "t, "
    "function(k,v) _accumulated_table_data = _accumulated_table_data.._Internal_DumpEntry(k,v,indent); end ) "
    "\n\treturn _accumulated_table_data; \nend \nfunction Dumptable( t ) \n  local _table = "
    "_Internal_DumpTable(t,2);  \n  DebugOut( [[Dump Table: \n]].._table ); \n  _accumulated_table_data=''; "
    "\nend \n";

const char kGetClosureChunk[] =
    "function GetClosure( f, ... ) args = {...} return function() return f( toparams(args) ); end; end;\n";

// Scripts alive now; "_SCRIPT" is trusted only when it names one of them.
std::set<const TScript*>& LiveScripts()
{
    static std::set<const TScript*> scripts;
    return scripts;
}

int LuaAlert(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    LogMessage("Lua error: %s", text ? text : luaL_typename(L, -1));
    return 0;
}

void DebugOut(const TSharedString&) {}

int ToParams(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int count = static_cast<int>(lua_objlen(L, 1));
    luaL_checkstack(L, count, "too many elements");
    for (int i = 1; i <= count; ++i)
        lua_rawgeti(L, 1, i);
    return count;
}

// Loads a text under a chunk name and runs it protected, keeping all results; failures are dropped.
void RunChunk(lua_State* L, const char* text, size_t length, const char* chunkName)
{
    if (luaL_loadbuffer(L, text, length, chunkName) == 0)
        lua_pcall(L, 0, LUA_MULTRET, 0);
    else
        lua_pop(L, 1);
}

void RawGetGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Counts a call into Lua on the script that owns the pending handles.
class TCallDepth
{
public:
    explicit TCallDepth(int* depth) : m_depth(depth)
    {
        if (m_depth)
            ++*m_depth;
    }
    ~TCallDepth()
    {
        if (m_depth)
            --*m_depth;
    }

private:
    int* m_depth;
};
} // namespace

TScript::TScript(lua_State* state)
    : TAnimTask(nullptr), m_state(state), m_searchPath(kDefaultScriptSearchPath)
{
    LiveScripts().insert(this);
    Stop();
    if (!m_state)
    {
        m_state = luaL_newstate();
        m_ownsState = true;
        LuaRegisterMainState(m_state);
        lua_pushstring(m_state, "_SCRIPT");
        lua_pushlightuserdata(m_state, this);
        lua_rawset(m_state, LUA_GLOBALSINDEX);
        if (IsEnabled("nojit"))
            DisableJit(m_state);
    }
    InstallGlobals();
    SetSearchPath(TSharedString(kDefaultScriptSearchPath));
}

TScript::~TScript()
{
    DeleteThread();
    ReleasePending();
    // Whatever is still queued here goes while the state is alive.
    for (auto& handle : m_pending)
        handle.reset();
    m_pending.clear();
    if (m_ownsState && m_state)
    {
        lua_gc(m_state, LUA_GCCOLLECT, 0);
        lua_close(m_state);
    }
    m_state = nullptr;
    LiveScripts().erase(this);
}

TScript* TScript::FromState(lua_State* L)
{
    if (!L)
        return nullptr;
    RawGetGlobal(L, "_SCRIPT");
    auto* script = static_cast<TScript*>(lua_touserdata(L, -1));
    const bool light = lua_type(L, -1) == LUA_TLIGHTUSERDATA;
    lua_pop(L, 1);
    if (!light || !LiveScripts().count(script))
        return nullptr;
    return script;
}

void TScript::OpenLibraries(lua_State* L)
{
    // No JIT compiler is built in, so the jit library is never opened.
    static const luaL_Reg libraries[] = {
        {"", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
    };
    for (const luaL_Reg& library : libraries)
    {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }
    InstallLuaFileLoaders(L);
    if (IsEnabled("nojit"))
        DisableJit(L);
}

void TScript::DisableJit(lua_State* L)
{
    RawGetGlobal(L, "jit");
    if (lua_istable(L, -1))
    {
        static const char text[] = "jit.off()";
        RunChunk(L, text, sizeof text - 1, "Disabling LuaJIT because I don't trust it");
    }
    // Without the jit library there is no compiler to switch off.
    lua_pop(L, 1);
}

void TScript::InstallGlobals()
{
    lua_State* L = GetState();
    const int top = lua_gettop(L);
    OpenLibraries(L);
    lua_pushstring(L, "_ALERT");
    lua_pushcfunction(L, LuaAlert);
    lua_rawset(L, LUA_GLOBALSINDEX);
    BindLuaGlobal(L, "DebugOut", &DebugOut);
    BindLuaGlobal(L, "toparams", &ToParams);
    RunChunk(L, kDumpTableChunk, sizeof kDumpTableChunk - 1, "DumpTable");
    RunChunk(L, kGetClosureChunk, sizeof kGetClosureChunk - 1, "GetClosure");
    lua_settop(L, top);
}

lua_State* TScript::GetState() const
{
    const TScript* script = this;
    while (script->m_thread)
        script = script->m_thread;
    return script->m_state;
}

bool TScript::IsSuspended() const
{
    lua_State* L = GetState();
    return L && lua_status(L) == LUA_YIELD;
}

void TScript::SetSearchPath(const TSharedString& path)
{
    m_searchPath = path;
    // A coroutine shares its owner's globals, so the text runs on the owner's state only; running it on a
    // coroutine that is suspended or running would change nothing more.
    if (m_state && !IsThread())
    {
        const int top = lua_gettop(m_state);
        const TSharedString text = TSharedString("package.path=") + LuaQuote(path) + " ;";
        RunChunk(m_state, text.CStr(), static_cast<size_t>(text.ByteLength()), text.CStr());
        lua_settop(m_state, top);
    }
    if (m_thread)
        m_thread->SetSearchPath(path);
}

void TScript::DeferRelease(TLuaObjectWrapper* handle)
{
    if (handle)
        m_pending.emplace_back(handle);
}

void TScript::ReleasePending()
{
    TScript* owner = FromState(m_state);
    if (!owner || owner->m_callDepth > 0)
        return;
    // Destroying a handle touches only the registry, so no new handle can be queued meanwhile.
    std::vector<std::unique_ptr<TLuaObjectWrapper>> pending;
    pending.swap(owner->m_pending);
    for (auto& handle : pending)
        handle.reset();
}

int TScript::RunFunction(int nargs, int nresults)
{
    ReleasePending();
    SetSearchPath(TSharedString(m_searchPath));
    lua_State* L = GetState();
    TScript* owner = FromState(m_state);
    int* depth = owner ? &owner->m_callDepth : &m_callDepth;
    int base = lua_gettop(L) - nargs;
    if (nargs < 0 || base < 1)
        return LUA_ERRRUN;
    lua_checkstack(L, 4);

    RawGetGlobal(L, "_ALERT");
    lua_insert(L, base);
    if (lua_status(L) == LUA_YIELD && nresults <= 1)
    {
        // The coroutine waits, so the call cannot run inside it: it becomes a closure over the function
        // and its arguments, offered to run at the coroutine's next safe point.
        RawGetGlobal(L, "GetClosure");
        lua_insert(L, base + 1);
        int status;
        {
            TCallDepth scope(depth);
            status = lua_pcall(L, nargs + 1, 1, base);
        }
        if (status != 0)
        {
            lua_remove(L, base);
            return status;
        }
        // The handler slot goes before the offer: a taker may resume the coroutine, which rebuilds this
        // stack, so nothing here may rely on its layout afterwards.
        lua_remove(L, base);
        std::unique_ptr<TLuaFunction> closure(new TLuaFunction(L));
        closure->Push(L);
        if (InjectFunction())
            return 0;
        // Refused: the closure runs now, on whatever state is current after the offer.
        L = GetState();
        lua_checkstack(L, 4);
        RawGetGlobal(L, "_ALERT");
        closure->Push(L);
        closure.reset();
        base = lua_gettop(L) - 1;
        nargs = 0;
    }

    int status;
    {
        TCallDepth scope(depth);
        status = lua_pcall(L, nargs, nresults, base);
    }
    lua_remove(L, base);
    if (status != 0)
    {
        if (nresults > 1)
            LogMessage("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)",
                       nresults, status);
        return status;
    }
    if (lua_status(L) == LUA_YIELD || nresults != 1 || !lua_isfunction(L, -1))
        return 0;

    // A function handed back becomes the script's coroutine.
    if (!IsScheduled())
        Schedule(0, kScheduleFromRunTime);
    DeleteThread();
    if (IsThread())
        return 0;
    TLuaThread* thread = NewThread(IsEnabled("nojit") ? -1 : 50000);
    m_thread = thread;
    lua_xmove(L, thread->m_state, 1);
    Resume(0);
    return 0;
}

TLuaThread* TScript::NewThread(int /*cStackSize*/)
{
    // Every coroutine is a plain Lua thread: there is no C-stack coroutine runtime here.
    return new TLuaThread(m_state);
}

void TScript::DeleteThread()
{
    TLuaThread* thread = m_thread;
    if (!thread)
        return;
    m_thread = nullptr;
    if (thread->m_resuming > 0)
        thread->m_orphaned = true; // its resume is still on the stack and deletes it when it returns
    else
        delete thread;
}

int TScript::Resume(int nargs)
{
    ReleasePending();
    if (m_thread)
    {
        TLuaThread* thread = m_thread;
        if (thread->m_logContext.IsEmpty())
            thread->m_logContext = m_logContext;
        ++thread->m_resuming;
        const int status = thread->Resume(nargs);
        --thread->m_resuming;
        if (thread->m_orphaned && thread->m_resuming == 0)
            delete thread;
        return status;
    }
    lua_State* L = m_state;
    // Only a coroutine can be resumed: a script's own state has nothing to resume, and the coroutine
    // that is running now cannot be resumed from inside.
    if (!L || !IsThread() || m_resuming > 1)
    {
        if (L && nargs > 0)
            lua_pop(L, std::min(nargs, lua_gettop(L)));
        return 0;
    }
    // A coroutine that is not waiting starts only when a function lies below the arguments. Anything
    // else on a finished coroutine is leftovers: resuming would try to call them, so they go.
    if (lua_status(L) != LUA_YIELD &&
        (lua_gettop(L) <= nargs || lua_type(L, lua_gettop(L) - nargs) != LUA_TFUNCTION))
    {
        lua_settop(L, 0);
        return 0;
    }
    TScript* owner = FromState(m_state);
    int status;
    {
        TCallDepth scope(owner ? &owner->m_callDepth : &m_callDepth);
        status = lua_resume(L, nargs);
    }
    if (status == 0)
    {
        lua_settop(L, 0);
        return 0;
    }
    if (status == LUA_YIELD)
        return status;
    const char* text = lua_tostring(L, -1);
    if (m_logContext.IsEmpty())
        LogMessage("lua_resume ERROR: %s", text ? text : luaL_typename(L, -1));
    else
        LogMessage("lua_resume ERROR: %s (%s)", text ? text : luaL_typename(L, -1), m_logContext);
    lua_settop(L, 0);
    return status;
}

bool TScript::InjectFunction()
{
    lua_pop(GetState(), 1);
    return false;
}

bool TScript::Animate()
{
    if (Resume(0) != LUA_YIELD)
    {
        Stop();
        DeleteThread();
    }
    if (!IsSuspended())
    {
        Stop();
        DeleteThread();
    }
    return true;
}

namespace
{
// The password the submission dialog's setup statements carry never reaches the log: the contents of
// every gPassEdit='...' literal (up to its closing quote, or the end when the text was cut) become ***.
std::string MaskLuaSecrets(const std::string& text)
{
    static const char kMarker[] = "gPassEdit='";
    std::string out = text;
    for (size_t at = out.find(kMarker); at != std::string::npos; at = out.find(kMarker, at))
    {
        const size_t start = at + sizeof kMarker - 1;
        size_t end = start;
        while (end < out.size() && out[end] != '\'')
            end += out[end] == '\\' ? 2 : 1;
        end = std::min(end, out.size());
        out.replace(start, end - start, "***");
        at = start + 3;
    }
    return out;
}
} // namespace

int TScript::DoLuaString(const char* code, int length, int nresults)
{
    lua_State* L = GetState();
    if (!code)
        code = "";
    if (length < 0)
        length = static_cast<int>(std::strlen(code));
    const std::string text(code, static_cast<size_t>(length));
    const int top = lua_gettop(L);
    const char* phase = "parsing";
    int status = luaL_loadbuffer(L, text.data(), text.size(), text.c_str());
    if (status == 0)
    {
        status = RunFunction(0, nresults == 0 ? 1 : nresults);
        if (status == 0)
        {
            if (nresults == 0)
                lua_settop(L, top);
            return 0;
        }
        phase = "running";
    }

    const int errorTop = lua_gettop(L);
    const int type = lua_type(L, -1);
    if (errorTop > top && (type == LUA_TSTRING || type == LUA_TNUMBER))
    {
        const TSharedString message = FormatString("Lua Error: %s\n\twhen %s", lua_tostring(L, -1), phase);
        LogMessage("DoLuaString %s %s", MaskLuaSecrets(message.CStr()).c_str(), MaskLuaSecrets(text).c_str());
        RawGetGlobal(L, "LuaErrorMessage");
        if (!lua_isnil(L, -1))
        {
            // An error while reporting an error goes to "_ALERT" and no further.
            RawGetGlobal(L, "_ALERT");
            lua_insert(L, -2);
            LuaPushString(L, message);
            lua_pcall(L, 1, 0, -3);
        }
    }
    lua_settop(L, errorTop);
    return status;
}

bool TScript::RunScript(const TSharedString& name)
{
    lua_State* L = GetState();
    const int top = lua_gettop(L);
    if (name.IsEmpty() || !FileExists(name))
        return false;
    SetSearchPath(TSharedString(m_searchPath));
    TSharedString errorText;
    TScriptCodePtr code = LoadScriptCode(name, m_searchPath, errorText);
    int loadStatus = LUA_ERRFILE;
    if (code)
        loadStatus =
            luaL_loadbuffer(L, code->GetBytes(), static_cast<size_t>(code->GetByteCount()), name.CStr());
    if (!code || loadStatus != 0)
    {
        if (errorText.IsEmpty() && code)
            errorText = LuaArgString(L, -1);
        lua_settop(L, top);
        RawGetGlobal(L, "_ALERT");
        LuaPushString(L, errorText);
        lua_pcall(L, 1, 0, 0);
        lua_settop(L, top);
        return false;
    }
    const int status = RunFunction(0, 1);
    lua_settop(L, top);
    if (status != 0)
    {
        // A memory error never reaches the error handler, so this line is all that tells of it.
        LogMessage("Failed to run script %s: %d%s", name, status,
                   status == LUA_ERRMEM ? " (the script ran out of memory)" : "");
        return false;
    }
    return true;
}

void TScript::RunLibrary(const char* text, const char* chunkName)
{
    lua_State* L = GetState();
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, text, std::strlen(text), chunkName) == 0)
        lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);
}

TSharedString TScript::PopString()
{
    lua_State* L = GetState();
    TSharedString text = LuaArgString(L, -1);
    lua_pop(L, 1);
    return text;
}

double TScript::PopNumber()
{
    lua_State* L = GetState();
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

bool TScript::PopBool()
{
    lua_State* L = GetState();
    switch (lua_type(L, -1))
    {
    case LUA_TNIL:
        lua_pop(L, 1);
        return false;
    case LUA_TBOOLEAN:
    {
        const bool value = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return value;
    }
    case LUA_TNUMBER:
        return PopNumber() != 0.0;
    case LUA_TSTRING:
        LogMessage("PopBool used on lua string %s", PopString());
        return false;
    default:
        LogMessage("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                   lua_type(L, -1));
        return false;
    }
}

TColor TScript::PopColor(const TColor& fallback)
{
    lua_State* L = GetState();
    TColor color = fallback;
    if (lua_istable(L, -1))
    {
        float* parts[4] = {&color.r, &color.g, &color.b, &color.a};
        for (int i = 0; i < 4; ++i)
        {
            lua_rawgeti(L, -1, i + 1);
            *parts[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return color;
}

void TScript::SetGlobalString(const char* name, const TSharedString& text)
{
    lua_State* L = GetState();
    lua_pushstring(L, name);
    LuaPushString(L, text);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

TLuaThread::TLuaThread(lua_State* ownerState) : TScript(lua_newthread(ownerState))
{
    // lua_newthread left the coroutine on the owner's stack; the anchor takes it from there.
    m_anchor = std::make_unique<TLuaObjectWrapper>(ownerState);
}

TLuaThread::~TLuaThread()
{
    ReleasePending();
    m_anchor.reset();
    for (auto& handle : m_pending)
        handle.reset();
    m_pending.clear();
    m_state = nullptr;
}
} // namespace TS50
