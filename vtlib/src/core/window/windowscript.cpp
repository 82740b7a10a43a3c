// The window script: the one Lua environment of the dialogs, its messages, resumption and loaders.
#include "core/window/windowscript.h"

#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/online/flashhost.h"
#include "core/script/luabind.h"
#include "core/script/luaobjectwrapper.h"
#include "core/script/luaquote.h"
#include "core/window/button.h"
#include "core/window/customcursor.h"
#include "core/window/dialoglibrary.h"
#include "core/window/image.h"
#include "core/window/layeredwindow.h"
#include "core/window/luamessage.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/slider.h"
#include "core/window/text.h"
#include "core/window/textedit.h"
#include "core/window/window.h"
#include "core/window/windowmanager.h"
#include "core/window/windowrenderer.h"
#include "core/window/windowstyle.h"
#include "core/window/xsellwindow.h"

#include "lauxlib.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace TS50
{
namespace
{
// Message pointer (light userdata) -> its userdata, weak in the values: a message posted from Lua comes
// back to Lua as the very value that was posted.
const char kMessageValuesKey[] = "vtMessageValues";

// Returns the pointer slot of a message userdata, or null for any other value. Identity is decided
// by comparing the value's metatable with the one MakeMessageMetatable put in the registry. A
// failed check leaves the stack as it was, since lua_getmetatable pushes nothing when it returns
// 0.
TMessage** MessageBlock(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(TMessage*) ||
        !lua_getmetatable(L, index))
        return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kMessageMetatableKey);
    const bool isMessage = lua_rawequal(L, -1, -2) != 0;
    // Both metatables go before the index is used again, so a relative index such as -1 once more
    // names the value itself.
    lua_pop(L, 2);
    return isMessage ? static_cast<TMessage**>(lua_touserdata(L, index)) : nullptr;
}

// Finalizer of a message userdata, which owns its message. The slot is nulled after the delete, so
// later users of the slot, such as MessageIndex and PostMessageValue, can tell that the message is
// gone.
int MessageGc(lua_State* L)
{
    if (auto** block = static_cast<TMessage**>(lua_touserdata(L, 1)))
    {
        delete *block;
        *block = nullptr;
    }
    return 0;
}

// Answers field reads on a message: "type" gives a number and "name" gives the message text. Any
// other key, or a slot already emptied, returns no values, which Lua reads as nil.
int MessageIndex(lua_State* L)
{
    auto** block = static_cast<TMessage**>(lua_touserdata(L, 1));
    TMessage* message = block ? *block : nullptr;
    const char* key = lua_tostring(L, 2);
    if (!message || !key)
        return 0;
    if (std::strcmp(key, "type") == 0)
    {
        lua_pushnumber(L, message->GetType());
        return 1;
    }
    if (std::strcmp(key, "name") == 0)
    {
        const TSharedString& text = message->GetText();
        // Pushed with its byte length, so the text is not cut at an embedded zero byte.
        lua_pushlstring(L, text.CStr(), static_cast<size_t>(text.ByteLength()));
        return 1;
    }
    return 0;
}

} // namespace

// With a null manager the script is still built and returned, and it stays with the caller.
TWindowScript* CreateWindowScript(TWindowManager* manager)
{
    auto* script = new TWindowScript();
    if (manager)
        manager->SetWindowScript(script);
    return script;
}

// ---- construction ----

TWindowScript::TWindowScript() : TScript(nullptr)
{
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    BindGlobals();

    // Each registration compiles a Lua function on the main state. That function looks up Creating
    // and DoWindow only when it is called, so neither has to exist yet.
    RegisterWindowType("Slider", &TSlider::Create);
    RegisterWindowType("Bitmap", &TImage::Create);
    RegisterWindowType("Button", &TButton::Create);
    RegisterWindowType("Text", &TText::Create);
    RegisterWindowType("TextEdit", &TTextEdit::Create);
    RegisterWindowType("Window", &TWindow::Create);
    RegisterWindowType("XSellWindow", &TXSellWindow::Create);
    BindCustomCursorGlobal(L);

    // Must come before any message is pushed: without the registry metatable MessageBlock would
    // recognise no value as a message.
    MakeMessageMetatable();
    RunDialogLibrary();
    lua_settop(L, top);
}

TWindowScript::~TWindowScript()
{
    CloseMovie();
    // A full collection runs finalizers such as MessageGc while this object's members still exist.
    if (m_state)
        lua_gc(m_state, LUA_GCCOLLECT, 0);
    m_loaderMap.clear();
    m_loaderList.clear();
    m_releasedLoaders.clear();
    m_windowTypes.clear();
    m_creationStack.clear();
    // The globals bound to this script stop reaching it before the state goes.
    ReleaseLuaBindings(this);
}

void TWindowScript::MakeMessageMetatable()
{
    lua_State* L = m_state;
    lua_newtable(L);
    lua_pushcfunction(L, MessageGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, MessageIndex);
    lua_setfield(L, -2, "__index");
    lua_setfield(L, LUA_REGISTRYINDEX, kMessageMetatableKey);

    // The second table is the metatable of the first and makes its values weak. The map can
    // therefore find a posted message's userdata without keeping it alive, and an entry disappears
    // when its userdata is collected.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kMessageValuesKey);
}

void TWindowScript::RunDialogLibrary()
{
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    // The error handler lands at top + 1, below the compiled chunk, which is the index lua_pcall
    // is given. Compile errors never reach the handler and are logged instead.
    lua_getglobal(L, "_ALERT");
    if (luaL_loadbuffer(L, kDialogLibrarySource, std::strlen(kDialogLibrarySource), "gScreenInit") == 0)
        lua_pcall(L, 0, LUA_MULTRET, top + 1);
    else
        LogMessage("Lua error: %s", lua_tostring(L, -1));
    lua_settop(L, top);
}

bool TWindowScript::RunProtected(const TSharedString& text, const char* chunkName)
{
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    lua_getglobal(L, "_ALERT");
    const bool compiled =
        luaL_loadbuffer(L, text.CStr(), static_cast<size_t>(text.ByteLength()), chunkName) == 0;
    if (compiled)
        lua_pcall(L, 0, LUA_MULTRET, top + 1);
    else
        LogMessage("Lua error: %s", lua_tostring(L, -1));
    // Drops the handler together with any results or error value, so callers find their stack
    // unchanged.
    lua_settop(L, top);
    // Tells only whether the text compiled: a chunk that compiled and then failed while running
    // still gives true.
    return compiled;
}

bool TWindowScript::DoLuaString(const TSharedString& text)
{
    return TScript::DoLuaString(text.CStr(), text.ByteLength()) == 0;
}

// ---- the window-script link ----

void TWindowScript::PushWindow(TWindow* window)
{
    m_creationStack.push_back(window);
}

void TWindowScript::PopWindow()
{
    // The bottom entry is never popped, so a current window remains after unbalanced pops: from A,
    // B the first pop leaves A and a second changes nothing.
    if (m_creationStack.size() > 1)
        m_creationStack.pop_back();
}

void TWindowScript::SetCurrentWindow(TWindow* window)
{
    // Replaces the whole stack, not just its top. A null window leaves one null entry, so
    // GetCurrentWindow answers null and AddWindowIn refuses new windows.
    m_creationStack.assign(1, window);
}

void TWindowScript::RegisterWindowType(const TSharedString& name, TWindowCreator creator)
{
    // The type name becomes a Lua function name, so only an identifier can be one.
    bool identifier = name.NotEmpty();
    // Letters and underscores may stand anywhere, digits anywhere but first: "Slider2" passes and
    // "2Slider" does not. The cast keeps bytes above 127 from reaching the character tests as
    // negative values, which is undefined.
    for (const char* p = name.CStr(); identifier && *p; ++p)
        identifier = std::isalpha(static_cast<unsigned char>(*p)) || *p == '_' ||
                     (p != name.CStr() && std::isdigit(static_cast<unsigned char>(*p)));
    if (!identifier || !creator)
    {
        LogMessage("RegisterWindowType: cannot register the window type [%s]", name);
        return;
    }
    const TSharedString quoted = LuaQuote(name);
    // For "Slider" this defines a global function Slider that passes its type name and table to
    // Creating, stores the name in table.typename and returns a closure. Only calling that closure
    // runs DoWindow on the table, so a definition can be evaluated before its children are built.
    const TSharedString text = TSharedString("function ") + name + "( table )\tCreating( " + quoted +
                               ", table );\ttable.typename=" + quoted +
                               ";\n\treturn function() DoWindow( table ) end end;";
    RunProtected(text, text.CStr());
    m_windowTypes[name] = creator;
}

void TWindowScript::Resume()
{
    // Does nothing unless the coroutine is suspended; it is then resumed with no values.
    if (IsSuspended())
        Resume(0);
}

// ---- messages and commands ----

void TWindowScript::PushNewMessage(lua_State* L, TMessage* message)
{
    // Room for the userdata, the map, the light key and the copied value that are on the stack
    // together below.
    lua_checkstack(L, 4);
    PushMessage(L, message);
    lua_getfield(L, LUA_REGISTRYINDEX, kMessageValuesKey);
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, message);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// Leaves exactly one value on L on every path and consumes the message: a wrapper is deleted here,
// while a plain message passes to the userdata that PushNewMessage makes.
void TWindowScript::PushMessageValue(lua_State* L, TMessage* message)
{
    lua_checkstack(L, 4);
    if (auto* wrapper = dynamic_cast<TLuaMessageWrapper*>(message))
    {
        TMessage* inner = wrapper->GetWrapped();
        if (inner != wrapper)
        {
            // The wrapper still anchors the Lua value, so its weak entry is there.
            lua_getfield(L, LUA_REGISTRYINDEX, kMessageValuesKey);
            if (lua_istable(L, -1))
            {
                lua_pushlightuserdata(L, inner);
                lua_rawget(L, -2);
                lua_remove(L, -2);
            }
            // Once the original userdata is on the stack, the stack keeps it alive and the wrapper
            // that anchored it can be deleted.
            if (MessageBlock(L, -1))
            {
                delete wrapper;
                return;
            }
            lua_pop(L, 1);
        }
        // A Lua value this script did not make: Lua gets a copy of the message.
        TMessage* copy = new TMessage(wrapper->GetType(), wrapper->GetText(), wrapper->GetTarget());
        delete wrapper;
        PushNewMessage(L, copy);
        return;
    }
    PushNewMessage(L, message);
}

bool TWindowScript::OnScriptMessage(TMessage* message, TLuaFunction* command)
{
    std::unique_ptr<TLuaFunction> commandHolder(command);
    // A command without a message still needs a first value, because the command is passed as the
    // second one.
    if (!message)
        message = new TMessage(kMsgCommandOnly, TSharedString(), nullptr);
    // State 3 with a suspended coroutine means the dialog is waiting, so the message goes straight
    // in as the result of its wait, followed by the command if there is one. Otherwise both are
    // queued below.
    if (IsSuspended() && m_dialogState == 3)
    {
        lua_State* L = GetState();
        PushMessageValue(L, message);
        int nargs = 1;
        if (command)
        {
            command->Push(L);
            nargs = 2;
        }
        // The coroutine ended or failed. State 0 is kept by later resumes, and messages that
        // arrive in it take the queue path.
        if (Resume(nargs) != LUA_YIELD)
            m_dialogState = 0;
        return true;
    }

    lua_State* L = m_state;
    const int top = lua_gettop(L);
    // RunProtected takes only text, so the value travels through a temporary global, which the
    // chunk clears so that it does not keep the message alive.
    PushMessageValue(L, message);
    lua_setglobal(L, "gMessageToQueue");
    RunProtected("table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;", "OnScriptMessage");
    if (command)
    {
        command->Push(L);
        lua_setglobal(L, "gMessageCommand");
        RunProtected("table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;", "OnScriptMessage");
    }
    lua_settop(L, top);
    return true;
}

// Takes the function on top of the current state's stack and either hands it to the waiting dialog
// or appends it to gCommandQueue.
bool TWindowScript::InjectFunction()
{
    lua_State* L = GetState();
    if (m_dialogState == 3 && IsSuspended() && L == m_waitState)
    {
        // Puts nil below the function, so the waiting dialog sees the same order as in
        // OnScriptMessage: no message first, then the command.
        lua_pushnil(L);
        lua_insert(L, -2);
        Resume(2);
        // Taken either way: the coroutine ran the command, whether it waits again or finished.
        return true;
    }
    // The global is set from the main state, so a function on a coroutine's stack has to be moved
    // there first.
    if (L != m_state)
        lua_xmove(L, m_state, 1);
    lua_setglobal(m_state, "__injectfunction_temp");
    RunProtected("table.insert(gCommandQueue,__injectfunction_temp); __injectfunction_temp = nil;",
                 "InjectFunction deferring a command");
    return true;
}

int TWindowScript::Resume(int nargs)
{
    // Leaving state 3 before the coroutine runs makes messages and commands that arrive meanwhile
    // go to the queues instead of resuming a running coroutine.
    if (m_dialogState != 0)
        m_dialogState = 2;
    m_waitState = nullptr;
    const int status = TScript::Resume(nargs);
    if (status != LUA_YIELD)
        return status;

    lua_State* M = m_state;
    lua_getglobal(M, "gDeferredCommand");
    if (!lua_isfunction(M, -1) || !IsSuspended())
    {
        lua_pop(M, 1);
        return LUA_YIELD;
    }
    // The dialog asked for an operation outside its coroutine: run it here and resume with its answer.
    lua_pushnil(M);
    // Cleared before the call, so that the next yield does not run the same command again.
    lua_setglobal(M, "gDeferredCommand");
    const int function = lua_gettop(M);
    lua_getglobal(M, "_ALERT");
    // Slides the handler under the function: if the function was at index 5, the handler is now at
    // 5 and the function at 6, as lua_pcall expects.
    lua_insert(M, function);
    if (lua_pcall(M, 0, 1, function) != 0)
    {
        // The error value is replaced by nil, so the coroutine is resumed with exactly one answer
        // whether the command worked or not.
        lua_pop(M, 1);
        lua_pushnil(M);
    }
    lua_remove(M, function);
    lua_State* co = GetState();
    lua_xmove(M, co, 1);
    // The dialog may defer another command at once, so this recurses until it yields without one
    // or stops running.
    return Resume(1);
}

int TWindowScript::PostMessageValue(lua_State* L, bool toParent)
{
    // The second test rejects a message userdata whose slot has already been emptied.
    if (!MessageBlock(L, 1) || !*MessageBlock(L, 1))
    {
        LogMessage("%s: ignoring a value that is not a message (%s)",
                   toParent ? "PostMessageToParent" : "PostMessage", luaL_typename(L, 1));
        return 0;
    }
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return 0;
    lua_pushvalue(L, 1);
    auto* wrapper = new TLuaMessageWrapper(L);
    if (toParent)
    {
        // The target is the parent of the top modal window, or null when the modal stack is empty.
        TModalWindow* top = manager->GetTopModal();
        wrapper->SetTarget(top ? top->GetParent() : nullptr);
    }
    manager->QueueMessage(wrapper);
    return 0;
}

// ---- creation and the current window ----

bool TWindowScript::AddWindow(TWindow* window)
{
    return AddWindowIn(GetState(), window);
}

bool TWindowScript::AddWindowIn(lua_State* L, TWindow* window)
{
    // Taken as an absolute index, because later pushes move the top and the definition may be
    // needed a second time for the replacement window.
    const int definition = lua_gettop(L);
    TWindow* parent = GetCurrentWindow();
    if (!parent)
    {
        // Only while no dialog runs (the last modal window was popped): there is nowhere to put it.
        LogMessage("GenericCreate: no current window for a new %s", window->GetClassName());
        delete window;
        return false;
    }
    // Adds a window under the parent captured above, initialises it from the definition and makes
    // it current. The order matters: Init comes before the size is published in gDialogWidth and
    // gDialogHeight, and the push lets the definition's children land under this window.
    auto place = [&](TWindow* w) -> bool
    {
        if (!parent->AddChild(w, true))
            return false;
        lua_pushvalue(L, definition);
        TLuaTable table(L);
        TWindowStyle style(&table);
        w->Init(style);
        m_creationStack.push_back(w);
        RunProtected(FormatString("gDialogWidth = %d; gDialogHeight= %d ;", w->GetWidth(), w->GetHeight()),
                     "AddWindow");
        return true;
    };
    if (place(window))
        return true;
    // The parent refused it and has already scheduled it for deletion.
    window->RemoveFlags(kWinInitPending | kWinPostInitPending);
    auto* plain = new TWindow();
    plain->AddFlags(kWinInitPending | kWinPostInitPending);
    place(plain);
    return false;
}

// ---- services ----

void TWindowScript::StripKeyFromLabel(const TSharedString& label, TSharedString& stripped, TSharedString& key)
{
    stripped = label;
    key = TSharedString("");
    const int at = label.FindChar('&');
    if (at < 0)
        return;
    // Only the first ampersand is removed. "Save &As" gives "Save As" with key "@A", and a
    // trailing one, as in "Save&", gives "Save" with the bare key "@". A character above 127 after
    // it leaves the key empty.
    stripped.Erase(at, 1);
    if (at + 1 >= label.Length())
    {
        key = "@";
        return;
    }
    const TCodePoint next = label.CharAt(at + 1);
    if (next <= 127)
        key = TSharedString("@") + TSharedString(next);
}

TSharedString TWindowScript::TagHotKey(const TSharedString& key, const TSharedString& label)
{
    if (key.IsEmpty())
        return label;
    // Only the last character of the key is searched for, which skips the "@" prefix. Key "@F"
    // with label "File" puts underline tags around the F; a character that is not found returns
    // the label unchanged.
    const int at = label.FindChar(key.CharAt(key.Length() - 1), TFindFlags(1));
    if (at < 0)
        return label;
    return label.Substring(0, at) + "<u>" + label.Substring(at, 1) + "</u>" + label.Substring(at + 1);
}

void TWindowScript::CloseMovie()
{
    // The host's destructor closes it.
    m_movie.reset();
}

// ---- loaders ----

bool TWindowScript::Animate()
{
    if (!m_releasedLoaders.empty())
        SweepLoaders();
    return TScript::Animate();
}

void TWindowScript::SweepLoaders()
{
    // A dropped loader goes once neither the map nor the list holds it and it has no loads pending.
    for (auto it = m_releasedLoaders.begin(); it != m_releasedLoaders.end();)
    {
        // A count of 1 means this list is the last holder, so erasing destroys the loader. While
        // it is still pending it stays here and is tried again on the next Animate.
        if (it->use_count() == 1 && !(*it)->IsPending())
            it = m_releasedLoaders.erase(it);
        else if (it->use_count() > 1)
            it = m_releasedLoaders.erase(it); // still held elsewhere: nothing to release here
        else
            ++it;
    }
}
} // namespace TS50
