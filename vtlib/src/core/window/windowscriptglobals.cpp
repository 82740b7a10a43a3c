// The window script's Lua globals: one function per global, and the table that binds them.
#include "core/window/windowscript.h"

#include "core/base/application.h"
#include "core/base/clock.h"
#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "core/online/flashhost.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/layeredwindow.h"
#include "core/window/luamessage.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/window.h"
#include "core/window/windowmanager.h"
#include "core/window/windowrenderer.h"
#include "core/window/windowstyle.h"

#include "lauxlib.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace TS50
{
namespace
{
// Implements the Lua globals of a window script, each as a TWindowScript method that reads its
// arguments from the Lua stack, acts, and returns the number of results it pushed. BindGlobals
// ties the names to the methods on one object, so the calls share its creation stack, type
// registry, loaders and movie. Functions used while a window is being built act on the current
// window of the creation stack; functions that look windows up by name for labels, pictures or
// toggles start at the top modal window. Asset loaders pass from _Load through a released list,
// which SweepLoaders handles after _Unload or LoaderReset.
TScriptAssetLoaderFactory g_loaderFactory = nullptr;

TWindowManager* Manager()
{
    return GetWindowManager();
}

TModalWindow* TopModal()
{
    TWindowManager* manager = Manager();
    return manager ? manager->GetTopModal() : nullptr;
}

// Answers null both when there is no top modal window and when the name has no match. LuaGetLabel
// must tell these two apart, so it calls TopModal itself.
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
        // Only TButton windows are collected, and the toggle functions rely on that when they
        // static_cast the entries without another check.
        if (window->GetName() == m_name && WindowCast<TButton>(window))
            m_found.push_back(window);
        // The window is recorded before its children are walked, so a matching window precedes its
        // own descendants in the list. LuaGetButtonToggleState takes the front entry.
        window->WalkChildren(*this);
        return true;
    }

private:
    // Both members are references, so the name and the vector must outlive the finder. The callers
    // keep all three as locals of one function.
    const TSharedString& m_name;
    std::vector<TWindow*>& m_found;
};

// Answers false and leaves the text untouched when the window is not a TText, which lets
// LuaGetLabel go on to try it as a button.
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
    // One factory serves every script object. _Load asks it only for a key it has no loader for,
    // so a later change affects new loaders alone, and until a factory is set such a _Load does
    // nothing.
    g_loaderFactory = factory;
}

void TWindowScript::BindGlobals()
{
    lua_State* L = m_state;
    struct TGlobal
    {
        const char* name;
        int (TWindowScript::*method)(lua_State*);
    };
    // A new global needs a method of this signature and a row here. The Lua name and the method
    // name need not agree: LuaLoad is reached as "_Load".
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
}

int TWindowScript::LuaHandleGetMessage(lua_State* L)
{
    // lua_pushthread answers 1 on the main thread, which has nothing to yield to, so the call ends
    // in a Lua error there. On a coroutine the pushed thread must be popped again before
    // lua_gettop counts the arguments, or a call without arguments would look like one with a
    // time.
    if (lua_pushthread(L))
    {
        lua_pop(L, 1);
        return luaL_error(L, "HandleGetMessage called outside the dialog coroutine");
    }
    lua_pop(L, 1);
    // Exactly one argument sets a schedule, with the fraction cut off: 12.9 is passed on as 12. No
    // argument, or more than one, stops the schedule instead.
    if (lua_gettop(L) == 1)
        Schedule(static_cast<int>(std::trunc(lua_tonumber(L, 1))), kScheduleFromRunTime);
    else
        Stop();
    m_dialogState = 3;
    // The coroutine's own state is kept, because L here is the thread that yields and not
    // necessarily m_state.
    m_waitState = L;
    lua_getglobal(L, "gYieldResult");
    // Yielding has to be the function's return expression. The one value handed to whoever resumed
    // the coroutine is the global gYieldResult, pushed just above.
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
    // With no current window the close message is still created, but carries an empty id text.
    PushNewMessage(L,
                   new TMessage(kMsgCloseWindow, current ? current->GetIdText() : TSharedString(), nullptr));
    return 1;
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
    // Extra arguments are dropped, leaving the style table as the only value on the stack for the
    // steps that follow.
    lua_settop(L, 1);
    TLuaTable* table = LuaToTable(L, 1);
    TWindowStyle style(table);
    const TSharedString typeName = style.GetString("typename", TSharedString());
    auto found = m_windowTypes.find(typeName);
    // An unregistered type name, including the empty one a style without "typename" gives, creates
    // nothing and raises no Lua error.
    if (found == m_windowTypes.end())
        return 0;
    TWindowCreator creator = found->second;
    TWindow* window = creator();
    // A class-id function answers its own address: that class is not made by type name.
    if (!window || reinterpret_cast<void*>(window) == reinterpret_cast<void*>(creator))
        return 0;
    // Both pending marks are set before AddWindowIn, so the window already carries them when it is
    // added.
    window->AddFlags(kWinInitPending | kWinPostInitPending);
    AddWindowIn(L, window);
    return 0;
}

// Applies the style to whichever window is current, so a script has to call this before PopWindow
// takes that window off the creation stack.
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
    // When there is no current window or the name is not found, SetFocus still runs and receives
    // null.
    if (manager)
        manager->SetFocus(current ? current->FindChild(LuaArgString(L, 1)) : nullptr);
    return 0;
}

int TWindowScript::LuaDestroyWindow(lua_State* L)
{
    TWindow* current = GetCurrentWindow();
    TWindow* window = current ? current->FindChild(LuaArgString(L, 1)) : nullptr;
    // The search covers the current window, not the top modal one. A window without a parent is
    // left alone; otherwise it leaves its parent's children first, so the parent no longer lists
    // it when the manager gets it for destruction.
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
    // Without a top modal window the label is an empty string. The other failures answer a
    // readable text instead of nil: GetLabel("score") gives "score_is_not_found" when no child has
    // that name.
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
    // The length is given in bytes, as Lua expects, so the string is not measured again and a zero
    // byte inside it would not cut it short.
    lua_pushlstring(L, text.CStr(), static_cast<size_t>(text.ByteLength()));
    return 1;
}

int TWindowScript::LuaSetLabel(lua_State* L)
{
    TWindow* window = FindInTopModal(LuaArgString(L, 1));
    const TSharedString text = LuaArgString(L, 2);
    // A text window takes the text itself, while a button's label is set through SetChildLabel.
    // Other kinds of window, and names that are not found, are ignored without notice to the
    // script.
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
    // Width and height are local copies that only help to resolve the coordinates. They are not
    // written back, so the window keeps its size and only its position is set.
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
    // False covers four cases alike: no top modal window, no such child, a child that is not an
    // image, and an image without a texture.
    lua_pushboolean(L, image && image->GetTexture());
    return 1;
}

int TWindowScript::LuaSetCommand(lua_State* L)
{
    TButton* button = WindowCast<TButton>(FindInTopModal(LuaArgString(L, 1)));
    if (!button)
        return 0;
    // TLuaFunction is given no stack index, so the stack is cut to two entries to put the command
    // on top. A missing second argument is filled with nil by the same call.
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
    // Unlike SetLabel or SetPosition, this also reaches windows below the top modal one. The
    // nearest level wins, and the result tells the script whether a window was found, not whether
    // its visibility changed.
    TWindow* window = FindOnModalChain(LuaArgString(L, 1));
    if (!window)
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    const bool visible = LuaArgBool(L, 2);
    // Only the kWinVisible bit is changed, so the window's other flags survive.
    window->SetFlags(visible ? (window->GetFlags() | kWinVisible) : (window->GetFlags() & ~kWinVisible));
    // Hiding a button does not move the mouse, so the button is told here that the mouse has left
    // it.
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
    // Searches from the top modal window towards the root and stops at the first level with a
    // match, so a button on top hides one of the same name further down. Without a match the
    // answer is false.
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
    // Unlike the getter, which reads one button, this changes every button of the name on all
    // modal levels.
    std::vector<TWindow*> buttons;
    TButtonsNamed finder(name, buttons);
    // Each level holds the levels above it as children, so only the bottom-most one need be walked.
    TWindow* bottom = nullptr;
    for (TWindow* level = TopModal(); level; level = level->GetParent())
        bottom = level;
    if (bottom)
        finder.Visit(bottom);
    // The matches are gathered before the first one is changed, so no walk over the window tree is
    // under way while SetToggleState runs.
    for (TWindow* button : buttons)
        static_cast<TButton*>(button)->SetToggleState(state);
    return 0;
}

// ---- modal windows ----

int TWindowScript::LuaPushModal(lua_State* L)
{
    TWindowManager* manager = Manager();
    // The manager is checked before anything is allocated, so no modal window is made that nobody
    // would take. The script then gets no result, which reads as nil.
    if (!manager)
        return 0;
    auto* modal = new TModalWindow();
    modal->SetName(LuaArgString(L, 1));
    manager->PushModal(modal);
    // The script receives the window's id text, not the name it passed in.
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
    // Empties the top modal window but keeps it on the modal stack. Its tasks are cleared before
    // the children are deleted, so they are gone by the time the children go, and the rectangle is
    // reset to nothing for the next content.
    top->ClearTasks();
    top->DeleteChildren();
    top->SetSize(0, 0);
    top->SetPosition(0, 0);
    return 0;
}

int TWindowScript::LuaGetWindowDepth(lua_State* L)
{
    int depth = 0;
    // The top modal window itself counts, as does each parent. A modal window whose parent has no
    // parent gives 2, and no modal window gives 0.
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
    // A nil result becomes an empty string, so a script can join or compare it as text without a
    // test.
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
    // Without an application the script gets false, the same answer as for a failed copy.
    lua_pushboolean(L, app && app->StringToClipboard(LuaArgString(L, 1)));
    return 1;
}

int TWindowScript::LuaGetString(lua_State* L)
{
    const TSharedString label = LuaArgString(L, 1);
    TSharedString text;
    // A leading '#' marks literal text: "#Play" gives "Play" and never reaches the string table.
    // Other labels are looked up with five further arguments, and "#####" stands in when there is
    // no application or no table.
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

int TWindowScript::LuaStripKeyFromLabel(lua_State* L)
{
    TSharedString stripped, key;
    StripKeyFromLabel(LuaArgString(L, 1), stripped, key);
    lua_pushlstring(L, stripped.CStr(), static_cast<size_t>(stripped.ByteLength()));
    lua_pushlstring(L, key.CStr(), static_cast<size_t>(key.ByteLength()));
    // Two results, in this order: the label without its key, then the key. A script has to take
    // both in one assignment.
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
    // Reads one array element and leaves the stack balanced. A missing table or element, or one
    // that is not a number, counts as 0, so the colour {1, 0, 0} gets 0 as its fourth component.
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
    // The rectangle is cut to the root window's screen area when there is one; without a root
    // window it is used as given.
    if (TWindow* screen = manager ? manager->GetRootWindow() : nullptr)
        rect.Intersect(rect, screen->GetScreenRect());
    TWindowRenderer* renderer = GetWindowRenderer();
    // The clip rectangle is pushed for this one fill only and must be popped again, or later
    // drawing would stay confined to it.
    renderer->PushClipRect(rect);
    renderer->FillRect(rect, color);
    renderer->PopClipRect();
    return 0;
}

// Without a movie player on the platform no movie starts, and dialogs fall back to their still picture.
int TWindowScript::LuaStartMovie(lua_State* L)
{
    // Lua also counts a number as a string here. Any other type becomes an empty name, which
    // starts nothing and leaves a movie already held untouched.
    const char* name = lua_isstring(L, 1) ? lua_tostring(L, 1) : "";
    const bool textVariables = lua_toboolean(L, 2) != 0;
    const bool exclusive = lua_toboolean(L, 3) != 0;
    bool started = false;
    if (name && *name)
    {
        // One movie at a time: a new one replaces the one kept.
        m_movie = std::make_unique<TFlashHost>(name);
        started = m_movie->Open(false, textVariables, exclusive);
        // The earlier movie has already been replaced at this point, so a failed open leaves no
        // movie at all and _IsMoviePlaying answers false.
        if (!started)
            m_movie.reset();
    }
    lua_pushboolean(L, started ? 1 : 0);
    return 1;
}

int TWindowScript::LuaIsMoviePlaying(lua_State* L)
{
    lua_pushboolean(L, m_movie && m_movie->IsPlaying() ? 1 : 0);
    return 1;
}

int TWindowScript::LuaStopMovie(lua_State*)
{
    CloseMovie();
    return 0;
}

// ---- loaders ----

int TWindowScript::LuaLoad(lua_State* L)
{
    const TSharedString file = LuaArgString(L, 1), table = LuaArgString(L, 2);
    // A loader belongs to a pair of file and table: "menu.lua" and "Art" give "menu.lua:Art".
    // _Unload must be called with the same two strings to find it.
    const TSharedString key = file + ":" + table;
    // Indexing the map inserts an empty entry for a new key. Both failure paths below erase it
    // again, as _Unload would otherwise pass a null loader on to the released list.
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
        // Only a new loader joins the list, so loading the same pair again does not list it twice.
        // The reused loader is still run and started anew.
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
        // The loader is put on the released list before its map entry is erased. A pair that was
        // never loaded changes nothing here, yet the sweep still runs.
        m_releasedLoaders.push_back(found->second);
        m_loaderMap.erase(found);
    }
    SweepLoaders();
    return 0;
}

int TWindowScript::LuaLoaderReset(lua_State*)
{
    // Each loader is copied to the released list before the main list is cleared, so clearing it
    // does not drop the last reference. What becomes of them is left to SweepLoaders.
    for (auto& loader : m_loaderList)
        m_releasedLoaders.push_back(loader);
    m_loaderList.clear();
    SweepLoaders();
    return 0;
}
} // namespace TS50
