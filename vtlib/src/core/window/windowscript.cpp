#include "core/window/windowscript.h"

#include "core/base/application.h"
#include "core/base/clock.h"
#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "core/script/luabind.h"
#include "core/script/luaobjectwrapper.h"
#include "core/script/luaquote.h"
#include "core/window/dialoglibrary.h"
#include "core/window/button.h"
#include "core/window/customcursor.h"
#include "core/window/image.h"
#include "core/window/layeredwindow.h"
#include "core/window/luamessage.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/window.h"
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
TScriptAssetLoaderFactory g_loaderFactory = nullptr;

// Message pointer (light userdata) -> its userdata, weak in the values: a message posted from Lua comes
// back to Lua as the very value that was posted.
const char kMessageValuesKey[] = "vtMessageValues";

TMessage** MessageBlock(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(TMessage*) ||
        !lua_getmetatable(L, index))
        return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kMessageMetatableKey);
    const bool isMessage = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return isMessage ? static_cast<TMessage**>(lua_touserdata(L, index)) : nullptr;
}

int MessageGc(lua_State* L)
{
    if (auto** block = static_cast<TMessage**>(lua_touserdata(L, 1)))
    {
        delete *block;
        *block = nullptr;
    }
    return 0;
}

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
        lua_pushlstring(L, text.CStr(), static_cast<size_t>(text.ByteLength()));
        return 1;
    }
    return 0;
}

TWindowManager* Manager()
{
    return GetWindowManager();
}

TModalWindow* TopModal()
{
    TWindowManager* manager = Manager();
    return manager ? manager->GetTopModal() : nullptr;
}

TWindow* FindInTopModal(const TSharedString& name)
{
    TModalWindow* top = TopModal();
    return top ? top->FindChild(name) : nullptr;
}

// The first window of that name on the modal chain: the top modal, then each parent up to the root.
TWindow* FindOnModalChain(const TSharedString& name)
{
    for (TWindow* level = TopModal(); level; level = level->GetParent())
        if (TWindow* hit = level->FindChild(name))
            return hit;
    return nullptr;
}

// Every button of that name in a subtree.
class TButtonsNamed : public TWindowSpider
{
public:
    TButtonsNamed(const TSharedString& name, std::vector<TWindow*>& found) : m_name(name), m_found(found) {}
    bool Visit(TWindow* window) override
    {
        if (window->GetName() == m_name && WindowCast<TButton>(window))
            m_found.push_back(window);
        window->WalkChildren(*this);
        return true;
    }

private:
    const TSharedString& m_name;
    std::vector<TWindow*>& m_found;
};

bool GetTextOf(TWindow* window, TSharedString& text)
{
    TText* textWindow = WindowCast<TText>(window);
    if (!textWindow)
        return false;
    text = textWindow->GetText();
    return true;
}
} // namespace

void SetScriptAssetLoaderFactory(TScriptAssetLoaderFactory factory)
{
    g_loaderFactory = factory;
}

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
    struct TGlobal
    {
        const char* name;
        int (TWindowScript::*method)(lua_State*);
    };
    static const TGlobal globals[] = {
        {"LoaderReset", &TWindowScript::LuaLoaderReset},
        {"_Load", &TWindowScript::LuaLoad},
        {"_Unload", &TWindowScript::LuaUnload},
        {"PostCreate", &TWindowScript::LuaPostCreate},
        {"GetLabel", &TWindowScript::LuaGetLabel},
        {"_RegisterHotkey", &TWindowScript::LuaRegisterHotkey},
        {"SetLabel", &TWindowScript::LuaSetLabel},
        {"TagHotKey", &TWindowScript::LuaTagHotKey},
        {"_SetBitmap", &TWindowScript::LuaSetBitmap},
        {"SetPosition", &TWindowScript::LuaSetPosition},
        {"SetCommand", &TWindowScript::LuaSetCommand},
        {"StripKeyFromLabel", &TWindowScript::LuaStripKeyFromLabel},
        {"SetWindowName", &TWindowScript::LuaSetWindowName},
        {"FillRect", &TWindowScript::LuaFillRect},
        {"GetTimer", &TWindowScript::LuaGetTimer},
        {"GetConfig", &TWindowScript::LuaGetConfig},
        {"IsEnabled", &TWindowScript::LuaIsEnabled},
        {"DoSelectLayer", &TWindowScript::LuaDoSelectLayer},
        {"SetWindowVisible", &TWindowScript::LuaSetWindowVisible},
        {"GetButtonToggleState", &TWindowScript::LuaGetButtonToggleState},
        {"SetButtonToggleState", &TWindowScript::LuaSetButtonToggleState},
        {"PopWindow", &TWindowScript::LuaPopWindow},
        {"RealSetFocus", &TWindowScript::LuaRealSetFocus},
        {"StringToClipboard", &TWindowScript::LuaStringToClipboard},
        {"UpdateWindow", &TWindowScript::LuaUpdateWindow},
        {"PushModal", &TWindowScript::LuaPushModal},
        {"ClearModalChildren", &TWindowScript::LuaClearModalChildren},
        {"GetWindowDepth", &TWindowScript::LuaGetWindowDepth},
        {"DoPopModal", &TWindowScript::LuaDoPopModal},
        {"HandleGetMessage", &TWindowScript::LuaHandleGetMessage},
        {"GenericCreate", &TWindowScript::LuaGenericCreate},
        {"CreateNamedMessage", &TWindowScript::LuaCreateNamedMessage},
        {"CreateCloseMessage", &TWindowScript::LuaCreateCloseMessage},
        {"PostMessage", &TWindowScript::LuaPostMessage},
        {"PostMessageToParent", &TWindowScript::LuaPostMessageToParent},
        {"_GetString", &TWindowScript::LuaGetString},
        {"_StartMovie", &TWindowScript::LuaStartMovie},
        {"_IsMoviePlaying", &TWindowScript::LuaIsMoviePlaying},
        {"StopMovie", &TWindowScript::LuaStopMovie},
        {"ImageLoaded", &TWindowScript::LuaImageLoaded},
        {"DestroyWindow", &TWindowScript::LuaDestroyWindow},
        {"DoFitToChildren", &TWindowScript::LuaDoFitToChildren},
    };
    for (const TGlobal& global : globals)
        BindLuaGlobal(L, global.name, this, global.method);

    RegisterWindowType("Slider", &TSlider::Create);
    RegisterWindowType("Bitmap", &TImage::Create);
    RegisterWindowType("Button", &TButton::Create);
    RegisterWindowType("Text", &TText::Create);
    RegisterWindowType("TextEdit", &TTextEdit::Create);
    RegisterWindowType("Window", &TWindow::Create);
    RegisterWindowType("XSellWindow", &TXSellWindow::Create);
    BindCustomCursorGlobal(L);

    MakeMessageMetatable();
    RunDialogLibrary();
    lua_settop(L, top);
}

TWindowScript::~TWindowScript()
{
    CloseMovie();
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
    lua_settop(L, top);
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
    if (m_creationStack.size() > 1)
        m_creationStack.pop_back();
}

void TWindowScript::SetCurrentWindow(TWindow* window)
{
    m_creationStack.assign(1, window);
}

void TWindowScript::RegisterWindowType(const TSharedString& name, TWindowCreator creator)
{
    // The type name becomes a Lua function name, so only an identifier can be one.
    bool identifier = name.NotEmpty();
    for (const char* p = name.CStr(); identifier && *p; ++p)
        identifier = std::isalpha(static_cast<unsigned char>(*p)) || *p == '_' ||
                     (p != name.CStr() && std::isdigit(static_cast<unsigned char>(*p)));
    if (!identifier || !creator)
    {
        LogMessage("RegisterWindowType: cannot register the window type [%s]", name);
        return;
    }
    const TSharedString quoted = LuaQuote(name);
    const TSharedString text = TSharedString("function ") + name + "( table )\tCreating( " + quoted +
                               ", table );\ttable.typename=" + quoted +
                               ";\n\treturn function() DoWindow( table ) end end;";
    RunProtected(text, text.CStr());
    m_windowTypes[name] = creator;
}

void TWindowScript::Resume()
{
    if (IsSuspended())
        Resume(0);
}

// ---- messages and commands ----

void TWindowScript::PushNewMessage(lua_State* L, TMessage* message)
{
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
    if (!message)
        message = new TMessage(kMsgCommandOnly, TSharedString(), nullptr);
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
        if (Resume(nargs) != LUA_YIELD)
            m_dialogState = 0;
        return true;
    }

    lua_State* L = m_state;
    const int top = lua_gettop(L);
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

bool TWindowScript::InjectFunction()
{
    lua_State* L = GetState();
    if (m_dialogState == 3 && IsSuspended() && L == m_waitState)
    {
        lua_pushnil(L);
        lua_insert(L, -2);
        Resume(2);
        // Taken either way: the coroutine ran the command, whether it waits again or finished.
        return true;
    }
    if (L != m_state)
        lua_xmove(L, m_state, 1);
    lua_setglobal(m_state, "__injectfunction_temp");
    RunProtected("table.insert(gCommandQueue,__injectfunction_temp); __injectfunction_temp = nil;",
                 "InjectFunction deferring a command");
    return true;
}

int TWindowScript::Resume(int nargs)
{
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
    lua_setglobal(M, "gDeferredCommand");
    const int function = lua_gettop(M);
    lua_getglobal(M, "_ALERT");
    lua_insert(M, function);
    if (lua_pcall(M, 0, 1, function) != 0)
    {
        lua_pop(M, 1);
        lua_pushnil(M);
    }
    lua_remove(M, function);
    lua_State* co = GetState();
    lua_xmove(M, co, 1);
    return Resume(1);
}

int TWindowScript::LuaHandleGetMessage(lua_State* L)
{
    if (lua_pushthread(L))
    {
        lua_pop(L, 1);
        return luaL_error(L, "HandleGetMessage called outside the dialog coroutine");
    }
    lua_pop(L, 1);
    if (lua_gettop(L) == 1)
        Schedule(static_cast<int>(std::trunc(lua_tonumber(L, 1))), kScheduleFromRunTime);
    else
        Stop();
    m_dialogState = 3;
    m_waitState = L;
    lua_getglobal(L, "gYieldResult");
    return lua_yield(L, 1);
}

int TWindowScript::LuaCreateNamedMessage(lua_State* L)
{
    PushNewMessage(L, new TMessage(LuaArgInt(L, 1), LuaArgString(L, 2), nullptr));
    return 1;
}

int TWindowScript::LuaCreateCloseMessage(lua_State* L)
{
    TWindow* current = GetCurrentWindow();
    PushNewMessage(L,
                   new TMessage(kMsgCloseWindow, current ? current->GetIdText() : TSharedString(), nullptr));
    return 1;
}

int TWindowScript::PostMessageValue(lua_State* L, bool toParent)
{
    if (!MessageBlock(L, 1) || !*MessageBlock(L, 1))
    {
        LogMessage("%s: ignoring a value that is not a message (%s)",
                   toParent ? "PostMessageToParent" : "PostMessage", luaL_typename(L, 1));
        return 0;
    }
    TWindowManager* manager = Manager();
    if (!manager)
        return 0;
    lua_pushvalue(L, 1);
    auto* wrapper = new TLuaMessageWrapper(L);
    if (toParent)
    {
        TModalWindow* top = manager->GetTopModal();
        wrapper->SetTarget(top ? top->GetParent() : nullptr);
    }
    manager->QueueMessage(wrapper);
    return 0;
}

int TWindowScript::LuaPostMessage(lua_State* L)
{
    return PostMessageValue(L, false);
}

int TWindowScript::LuaPostMessageToParent(lua_State* L)
{
    return PostMessageValue(L, true);
}

// ---- creation and the current window ----

int TWindowScript::LuaGenericCreate(lua_State* L)
{
    if (!lua_istable(L, 1))
        return 0;
    lua_settop(L, 1);
    TLuaTable* table = LuaToTable(L, 1);
    TWindowStyle style(table);
    const TSharedString typeName = style.GetString("typename", TSharedString());
    auto found = m_windowTypes.find(typeName);
    if (found == m_windowTypes.end())
        return 0;
    TWindowCreator creator = found->second;
    TWindow* window = creator();
    // A class-id function answers its own address: that class is not made by type name.
    if (!window || reinterpret_cast<void*>(window) == reinterpret_cast<void*>(creator))
        return 0;
    window->AddFlags(kWinInitPending | kWinPostInitPending);
    AddWindowIn(L, window);
    return 0;
}

bool TWindowScript::AddWindow(TWindow* window)
{
    return AddWindowIn(GetState(), window);
}

bool TWindowScript::AddWindowIn(lua_State* L, TWindow* window)
{
    const int definition = lua_gettop(L);
    TWindow* parent = GetCurrentWindow();
    if (!parent)
    {
        // Only while no dialog runs (the last modal window was popped): there is nowhere to put it.
        LogMessage("GenericCreate: no current window for a new %s", window->GetClassName());
        delete window;
        return false;
    }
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

int TWindowScript::LuaPostCreate(lua_State* L)
{
    TWindow* current = GetCurrentWindow();
    if (!current || !lua_istable(L, 1))
        return 0;
    TLuaTable* table = LuaToTable(L, 1);
    TWindowStyle style(table);
    current->PostChildrenInit(style);
    return 0;
}

int TWindowScript::LuaPopWindow(lua_State*)
{
    PopWindow();
    return 0;
}

int TWindowScript::LuaSetWindowName(lua_State* L)
{
    if (TWindow* current = GetCurrentWindow())
        current->SetName(LuaArgString(L, 1));
    return 0;
}

int TWindowScript::LuaRealSetFocus(lua_State* L)
{
    TWindow* current = GetCurrentWindow();
    TWindowManager* manager = Manager();
    if (manager)
        manager->SetFocus(current ? current->FindChild(LuaArgString(L, 1)) : nullptr);
    return 0;
}

int TWindowScript::LuaDestroyWindow(lua_State* L)
{
    TWindow* current = GetCurrentWindow();
    TWindow* window = current ? current->FindChild(LuaArgString(L, 1)) : nullptr;
    if (window && window->GetParent())
    {
        window->GetParent()->RemoveChild(window);
        if (TWindowManager* manager = Manager())
            manager->SafeDestroyWindow(window);
    }
    return 0;
}

int TWindowScript::LuaDoFitToChildren(lua_State*)
{
    if (TWindow* current = GetCurrentWindow())
        current->FitToChildren();
    return 0;
}

int TWindowScript::LuaDoSelectLayer(lua_State* L)
{
    if (auto* layered = WindowCast<TLayeredWindow>(GetCurrentWindow()))
        layered->SelectLayer(LuaArgInt(L, 1));
    return 0;
}

// ---- windows of the top modal window ----

int TWindowScript::LuaGetLabel(lua_State* L)
{
    const TSharedString name = LuaArgString(L, 1);
    TModalWindow* top = TopModal();
    if (!top)
    {
        lua_pushstring(L, "");
        return 1;
    }
    TWindow* window = top->FindChild(name);
    TSharedString text;
    if (!window)
        text = name + "_is_not_found";
    else if (GetTextOf(window, text))
    {
    }
    else if (WindowCast<TButton>(window))
        text = GetChildLabel(window);
    else
        text = name + "_is_not_a_TText_window_or_TButton";
    lua_pushlstring(L, text.CStr(), static_cast<size_t>(text.ByteLength()));
    return 1;
}

int TWindowScript::LuaSetLabel(lua_State* L)
{
    TWindow* window = FindInTopModal(LuaArgString(L, 1));
    const TSharedString text = LuaArgString(L, 2);
    if (TText* textWindow = WindowCast<TText>(window))
        textWindow->SetText(text);
    else if (WindowCast<TButton>(window))
        SetChildLabel(window, text);
    return 0;
}

int TWindowScript::LuaSetPosition(lua_State* L)
{
    TWindow* window = FindInTopModal(LuaArgString(L, 1));
    if (!window)
        return 0;
    int x = LuaArgInt(L, 2), y = LuaArgInt(L, 3);
    int width = window->GetWidth(), height = window->GetHeight();
    window->ResolveAxis(x, width, false, false, false);
    window->ResolveAxis(y, height, false, false, true);
    window->SetPosition(x, y);
    return 0;
}

int TWindowScript::LuaSetBitmap(lua_State* L)
{
    if (TImage* image = WindowCast<TImage>(FindInTopModal(LuaArgString(L, 1))))
        image->SetTexture(TImage::FetchTexture(LuaArgString(L, 2)), LuaToFloat(L, 3));
    return 0;
}

int TWindowScript::LuaImageLoaded(lua_State* L)
{
    TImage* image = WindowCast<TImage>(FindInTopModal(LuaArgString(L, 1)));
    lua_pushboolean(L, image && image->GetTexture());
    return 1;
}

int TWindowScript::LuaSetCommand(lua_State* L)
{
    TButton* button = WindowCast<TButton>(FindInTopModal(LuaArgString(L, 1)));
    if (!button)
        return 0;
    lua_settop(L, 2);
    button->SetAction(new TButton::LuaAction(new TLuaFunction(L)));
    return 0;
}

int TWindowScript::LuaRegisterHotkey(lua_State* L)
{
    const TSharedString key = LuaArgString(L, 1);
    if (TModalWindow* top = TopModal())
        if (key.NotEmpty())
            top->RegisterHotKey(key, LuaArgString(L, 2));
    return 0;
}

// ---- windows on the modal chain ----

int TWindowScript::LuaSetWindowVisible(lua_State* L)
{
    TWindow* window = FindOnModalChain(LuaArgString(L, 1));
    if (!window)
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    const bool visible = LuaArgBool(L, 2);
    window->SetFlags(visible ? (window->GetFlags() | kWinVisible) : (window->GetFlags() & ~kWinVisible));
    if (!visible && WindowCast<TButton>(window))
        window->OnMouseLeave();
    if (TWindowManager* manager = Manager())
        manager->Invalidate();
    lua_pushboolean(L, 1);
    return 1;
}

int TWindowScript::LuaGetButtonToggleState(lua_State* L)
{
    const TSharedString name = LuaArgString(L, 1);
    bool state = false;
    for (TWindow* level = TopModal(); level; level = level->GetParent())
    {
        std::vector<TWindow*> buttons;
        TButtonsNamed finder(name, buttons);
        finder.Visit(level);
        if (!buttons.empty())
        {
            state = static_cast<TButton*>(buttons.front())->IsOn();
            break;
        }
    }
    lua_pushboolean(L, state);
    return 1;
}

int TWindowScript::LuaSetButtonToggleState(lua_State* L)
{
    const TSharedString name = LuaArgString(L, 1);
    const bool state = LuaArgBool(L, 2);
    std::vector<TWindow*> buttons;
    TButtonsNamed finder(name, buttons);
    // Each level holds the levels above it as children, so only the bottom-most one need be walked.
    TWindow* bottom = nullptr;
    for (TWindow* level = TopModal(); level; level = level->GetParent())
        bottom = level;
    if (bottom)
        finder.Visit(bottom);
    for (TWindow* button : buttons)
        static_cast<TButton*>(button)->SetToggleState(state);
    return 0;
}

// ---- modal windows ----

int TWindowScript::LuaPushModal(lua_State* L)
{
    TWindowManager* manager = Manager();
    if (!manager)
        return 0;
    auto* modal = new TModalWindow();
    modal->SetName(LuaArgString(L, 1));
    manager->PushModal(modal);
    LuaPushString(L, modal->GetIdText());
    return 1;
}

int TWindowScript::LuaDoPopModal(lua_State* L)
{
    if (TWindowManager* manager = Manager())
        manager->DoPopModal(LuaArgString(L, 1));
    return 0;
}

int TWindowScript::LuaClearModalChildren(lua_State*)
{
    TModalWindow* top = TopModal();
    if (!top)
        return 0;
    top->ClearTasks();
    top->DeleteChildren();
    top->SetSize(0, 0);
    top->SetPosition(0, 0);
    return 0;
}

int TWindowScript::LuaGetWindowDepth(lua_State* L)
{
    int depth = 0;
    for (TWindow* w = TopModal(); w; w = w->GetParent())
        ++depth;
    lua_pushnumber(L, depth);
    return 1;
}

int TWindowScript::LuaUpdateWindow(lua_State*)
{
    if (TWindowManager* manager = Manager())
        manager->Invalidate();
    return 0;
}

// ---- services ----

int TWindowScript::LuaGetTimer(lua_State* L)
{
    lua_pushnumber(L, GetEngineTimer());
    return 1;
}

int TWindowScript::LuaGetConfig(lua_State* L)
{
    LuaPushString(L, GetConfig(LuaArgString(L, 1), LuaArgString(L, 2)));
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_pushstring(L, "");
    }
    return 1;
}

int TWindowScript::LuaIsEnabled(lua_State* L)
{
    lua_pushboolean(L, IsEnabled(LuaArgString(L, 1)));
    return 1;
}

int TWindowScript::LuaStringToClipboard(lua_State* L)
{
    IApplication* app = GetApplication();
    lua_pushboolean(L, app && app->StringToClipboard(LuaArgString(L, 1)));
    return 1;
}

int TWindowScript::LuaGetString(lua_State* L)
{
    const TSharedString label = LuaArgString(L, 1);
    TSharedString text;
    if (label.CharAt(0) == '#')
        text = label.Substring(1);
    else
    {
        IApplication* app = GetApplication();
        TStringTable* table = app ? app->GetStringTable() : nullptr;
        text = table ? table->GetString(label, LuaArgString(L, 2), LuaArgString(L, 3), LuaArgString(L, 4),
                                        LuaArgString(L, 5), LuaArgString(L, 6))
                     : TSharedString("#####");
    }
    lua_pushlstring(L, text.CStr(), static_cast<size_t>(text.ByteLength()));
    return 1;
}

void TWindowScript::StripKeyFromLabel(const TSharedString& label, TSharedString& stripped, TSharedString& key)
{
    stripped = label;
    key = TSharedString("");
    const int at = label.FindChar('&');
    if (at < 0)
        return;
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
    const int at = label.FindChar(key.CharAt(key.Length() - 1), TFindFlags(1));
    if (at < 0)
        return label;
    return label.Substring(0, at) + "<u>" + label.Substring(at, 1) + "</u>" + label.Substring(at + 1);
}

int TWindowScript::LuaStripKeyFromLabel(lua_State* L)
{
    TSharedString stripped, key;
    StripKeyFromLabel(LuaArgString(L, 1), stripped, key);
    lua_pushlstring(L, stripped.CStr(), static_cast<size_t>(stripped.ByteLength()));
    lua_pushlstring(L, key.CStr(), static_cast<size_t>(key.ByteLength()));
    return 2;
}

int TWindowScript::LuaTagHotKey(lua_State* L)
{
    const TSharedString text = TagHotKey(LuaArgString(L, 1), LuaArgString(L, 2));
    lua_pushlstring(L, text.CStr(), static_cast<size_t>(text.ByteLength()));
    return 1;
}

int TWindowScript::LuaFillRect(lua_State* L)
{
    auto element = [L](int table, int i) -> double
    {
        if (!lua_istable(L, table))
            return 0;
        lua_rawgeti(L, table, i);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    };
    TRect rect(static_cast<int>(element(1, 1)), static_cast<int>(element(1, 2)),
               static_cast<int>(element(1, 3)), static_cast<int>(element(1, 4)));
    const TColor color(static_cast<float>(element(2, 1)), static_cast<float>(element(2, 2)),
                       static_cast<float>(element(2, 3)), static_cast<float>(element(2, 4)));
    TWindowManager* manager = Manager();
    if (TWindow* screen = manager ? manager->GetRootWindow() : nullptr)
        rect.Intersect(rect, screen->GetScreenRect());
    TWindowRenderer* renderer = GetWindowRenderer();
    renderer->PushClipRect(rect);
    renderer->FillRect(rect, color);
    renderer->PopClipRect();
    return 0;
}

// Movies need the embedded player, which this platform does not have: starting one always fails, so
// dialogs fall back to their still image.
// SEAM: the movie host starts, polls and stops movies here once it exists.
int TWindowScript::LuaStartMovie(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

int TWindowScript::LuaIsMoviePlaying(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

int TWindowScript::LuaStopMovie(lua_State*)
{
    CloseMovie();
    return 0;
}

void TWindowScript::CloseMovie() {}

// ---- loaders ----

int TWindowScript::LuaLoad(lua_State* L)
{
    const TSharedString file = LuaArgString(L, 1), table = LuaArgString(L, 2);
    const TSharedString key = file + ":" + table;
    std::shared_ptr<TScriptAssetLoader>& loader = m_loaderMap[key];
    if (!loader)
    {
        if (!g_loaderFactory)
        {
            m_loaderMap.erase(key);
            return 0;
        }
        loader.reset(g_loaderFactory());
        if (!loader)
        {
            m_loaderMap.erase(key);
            return 0;
        }
        m_loaderList.push_back(loader);
    }
    loader->Run(file, table);
    loader->Start();
    return 0;
}

int TWindowScript::LuaUnload(lua_State* L)
{
    auto found = m_loaderMap.find(LuaArgString(L, 1) + ":" + LuaArgString(L, 2));
    if (found != m_loaderMap.end())
    {
        m_releasedLoaders.push_back(found->second);
        m_loaderMap.erase(found);
    }
    SweepLoaders();
    return 0;
}

int TWindowScript::LuaLoaderReset(lua_State*)
{
    for (auto& loader : m_loaderList)
        m_releasedLoaders.push_back(loader);
    m_loaderList.clear();
    SweepLoaders();
    return 0;
}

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
        if (it->use_count() == 1 && !(*it)->IsPending())
            it = m_releasedLoaders.erase(it);
        else if (it->use_count() > 1)
            it = m_releasedLoaders.erase(it); // still held elsewhere: nothing to release here
        else
            ++it;
    }
}
} // namespace TS50
