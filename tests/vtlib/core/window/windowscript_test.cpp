/*
 * Drives the window script through Lua chunks and direct native calls, then checks the windows,
 * messages and globals that result. A test either runs a chunk straight through or starts a dialog
 * coroutine that stops in a wait, and then feeds that dialog with OnScriptMessage or moves the
 * clock with Frame. Messages posted through the manager sit in its queue until a Frame delivers
 * them. Results are left in Lua globals and read back as text with G. GetDialogState reads 1 on a
 * fresh script, 3 while a dialog waits for a message and 0 once it has finished. The closing tests
 * run the sample main loop from the assets folder.
 */
#include "core/window/windowscript.h"
#include "support/testfolders.h"

#include "core/base/config.h"
#include "core/script/luaobjectwrapper.h"
#include "core/window/button.h"
#include "core/window/luamessage.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"

#include "windowscripttestsupport.h"

#include "lauxlib.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
class WindowScriptTest : public TWindowScriptTestBase
{
protected:
    TLuaFunction* NewCommand(const char* body)
    {
        // Compiles the body without running it and leaves the chunk on top of the stack of L,
        // which is where TLuaFunction picks it up. A body that does not compile would leave an
        // error text there instead.
        luaL_loadstring(L, body);
        return new TLuaFunction(L);
    }
};

// A window whose activation always fails, so every parent refuses it.
class TRefusedWindow : public TWindow
{
public:
    static TWindow* Create() { return new TRefusedWindow(); }
    bool Activate() override { return false; }
    const char* GetClassName() const override { return "TRefusedWindow"; }
};

// A class-id function in the creator's place: it answers its own address.
TWindow* SelfAnsweringCreator()
{
    // The result is a code address dressed up as a window, so it may be compared but not used as
    // an object. A caller that treated it as a real window would read machine code as its members.
    return reinterpret_cast<TWindow*>(&SelfAnsweringCreator);
}

// Joins the names in list order, front child first, so a test can check the set of children and
// their order in one comparison. A parent without children gives an empty string.
std::string ChildNames(TWindow* parent)
{
    std::string names;
    TWindowList::Iterator it, end;
    parent->GetChildren().Begin(it.Out());
    parent->GetChildren().End(end.Out());
    for (; it != end; ++it)
        names += std::string(names.empty() ? "" : ",") + (*it)->GetName().CStr();
    return names;
}
} // namespace

TEST_F(WindowScriptTest, RegistersTheWindowGlobalsAndTheDialogLibrary)
{
    const char* globals[] = {
        "LoaderReset", "_Load", "_Unload", "PostCreate", "GetLabel", "_RegisterHotkey", "SetLabel",
        "TagHotKey", "_SetBitmap", "SetPosition", "SetCommand", "StripKeyFromLabel", "SetWindowName",
        "FillRect", "GetTimer", "GetConfig", "IsEnabled", "DoSelectLayer", "SetWindowVisible",
        "GetButtonToggleState", "SetButtonToggleState", "PopWindow", "RealSetFocus", "StringToClipboard",
        "UpdateWindow", "PushModal", "ClearModalChildren", "GetWindowDepth", "DoPopModal", "HandleGetMessage",
        "GenericCreate", "CreateNamedMessage", "CreateCloseMessage", "PostMessage", "PostMessageToParent",
        "_GetString", "_StartMovie", "_IsMoviePlaying", "StopMovie", "ImageLoaded", "DestroyWindow",
        "DoFitToChildren",
        // the dialog library and the window type available without the stock windows
        "DoModal", "WaitForMessage", "MakeDialog", "DoWindow", "Window"};
    // Checks the list above, not the engine: 42 names from the window script plus the 5 after the
    // inner comment. Adding or dropping a name means changing the matching number here.
    EXPECT_EQ(42u + 5u, sizeof globals / sizeof globals[0]);
    for (const char* name : globals)
    {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_isfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "vtMessageMetatable");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
    // No dialog has been started yet, which is a different state from the 0 that a finished dialog
    // leaves behind.
    EXPECT_EQ(1, script->GetDialogState());
}

TEST_F(WindowScriptTest, TheSixWindowTypesAreRegistered)
{
    for (const char* type : {"Slider", "Bitmap", "Button", "Text", "TextEdit", "Window"})
    {
        EXPECT_TRUE(script->HasWindowType(type)) << type;
        lua_getglobal(L, type);
        EXPECT_TRUE(lua_isfunction(L, -1)) << type;
        lua_pop(L, 1);
    }
    // A definition has two steps: the type name applied to a table gives back something callable,
    // and the trailing parentheses build the window. Without them nothing would appear under the
    // screen.
    Run("Button{ name='b' }(); Text{ name='t' }(); Slider{ name='s' }()");
    EXPECT_STREQ("TButton", screen->FindChild("b", 1)->GetClassName());
    EXPECT_STREQ("TText", screen->FindChild("t", 1)->GetClassName());
    EXPECT_STREQ("TSlider", screen->FindChild("s", 1)->GetClassName());
}

TEST_F(WindowScriptTest, DefinitionTablesBuildNestedWindowsUnderTheCurrentWindow)
{
    // Children are written as unnamed entries of the parent's table, so one trailing call builds
    // the whole tree. The inner window is made first and the second one last, which is why
    // gDialogWidth ends at 5 and not at 300 or 30.
    Run("Window{ name='panel', x=10, y=20, w=300, h=200, Window{ name='inner', w=30, h=40 }, "
        "Window{ name='second', w=5, h=5 } }()");
    TWindow* panel = screen->FindChild("panel", 1);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(300, panel->GetWidth());
    EXPECT_EQ(10, panel->GetRect().left);
    EXPECT_EQ("second,inner", ChildNames(panel)); // each new child goes in front
    // Init and PostChildrenInit ran, and the creation stack is back at the screen.
    EXPECT_EQ(0u, panel->GetFlags() & (kWinInitPending | kWinPostInitPending));
    ASSERT_EQ(1u, script->GetCreationStack().size());
    EXPECT_EQ(screen, script->GetCurrentWindow());
    EXPECT_EQ("5", G("gDialogWidth")); // the last window made
    EXPECT_EQ("Window", G("typename"));
}

TEST_F(WindowScriptTest, UnknownTypesAndClassIdCreatorsCreateNothing)
{
    // Covers three ways to name no usable type: one that was not registered, none at all, and one
    // whose creator answers its own address. The last must be recognised before the result is used
    // as a window.
    script->RegisterWindowType("NotByName", &SelfAnsweringCreator);
    Run("GenericCreate{ typename='NoSuchType', name='a' }");
    Run("GenericCreate{ name='b' }");
    Run("GenericCreate{ typename='NotByName', name='c' }");
    EXPECT_TRUE(screen->GetChildren().IsEmpty());
    // A failed creation must not leave an entry on the creation stack, or the next window would be
    // built under the wrong parent.
    EXPECT_EQ(1u, script->GetCreationStack().size());
}

// Activate answers false here, so the window made by the registered creator cannot join the
// screen. The definition still has to yield a window called r with its size and its child, hence
// the check that the class is TWindow and the width is 50.
TEST_F(WindowScriptTest, RefusedWindowIsReplacedByAPlainWindowThatTakesItsChildren)
{
    script->RegisterWindowType("Refused", &TRefusedWindow::Create);
    Run("Refused{ name='r', w=50, h=60, Window{ name='child' } }()");
    TWindow* stand = screen->FindChild("r", 1);
    ASSERT_NE(nullptr, stand);
    EXPECT_STREQ("TWindow", stand->GetClassName());
    EXPECT_EQ(50, stand->GetWidth());
    EXPECT_NE(nullptr, stand->FindChild("child", 1));
    EXPECT_EQ(screen, script->GetCurrentWindow());
    Frame(); // the refused window's deferred deletion
}

// The stack starts with the screen as its single entry. Two pops in a row must both leave it
// there, because later definitions need a current window to be built under.
TEST_F(WindowScriptTest, PopWindowKeepsTheLastEntry)
{
    Run("PopWindow() PopWindow()");
    ASSERT_EQ(1u, script->GetCreationStack().size());
    EXPECT_EQ(screen, script->GetCurrentWindow());
}

TEST_F(WindowScriptTest, MessagesAndCommandsWithoutAWaitingDialogAreQueuedLast)
{
    script->OnScriptMessage(new TMessage(3, "first", nullptr), nullptr);
    // The command has to be stored, not run, at this point. The chunk below calls it once, so ran
    // is 1; had it also run on arrival, ran would be 2.
    script->OnScriptMessage(new TMessage(1001, "second", nullptr), NewCommand("ran = (ran or 0) + 1"));
    // New entries go to the end of gMessageQueue, so the index n = 2 finds the second message.
    // Commands have a queue of their own, which holds one entry because the first message came
    // without a command.
    Run("n = #gMessageQueue; last = gMessageQueue[n].name; lastType = gMessageQueue[n].type; "
        "other = gMessageQueue[n].other; c = #gCommandQueue; gCommandQueue[c]()");
    EXPECT_EQ("2", G("n"));
    EXPECT_EQ("second", G("last"));
    EXPECT_EQ("1001", G("lastType"));
    EXPECT_EQ("<nil>", G("other"));
    EXPECT_EQ("1", G("c"));
    EXPECT_EQ("1", G("ran"));
}

// Each OnScriptMessage call resumes the coroutine at once, on the caller's stack, so the globals
// can be checked without a Frame. The dialog then runs on to its next HandleGetMessage or to its
// end.
TEST_F(WindowScriptTest, WaitingDialogIsResumedWithTheMessageAndCommand)
{
    StartDialog("local m, c = HandleGetMessage(); t = m.type; n = m.name; ct = type(c); "
                "m, c = HandleGetMessage(); t2 = m.type; n2 = m.name; c()");
    EXPECT_EQ(3, script->GetDialogState());
    script->OnScriptMessage(new TMessage(kMsgButtonPress, "ok", nullptr), nullptr);
    EXPECT_EQ("3", G("t"));
    EXPECT_EQ("ok", G("n"));
    // This is the string that type(c) gave, so it shows that the dialog received nil as its
    // command. A global that had not been set would read differently.
    EXPECT_EQ("nil", G("ct"));
    EXPECT_EQ(3, script->GetDialogState());

    // A command alone arrives as a command-only message with empty text.
    script->OnScriptMessage(nullptr, NewCommand("done = true"));
    EXPECT_EQ("8", G("t2"));
    EXPECT_EQ("", G("n2"));
    EXPECT_EQ("true", G("done"));
    EXPECT_EQ(0, script->GetDialogState()); // the dialog finished on a message resume
}

TEST_F(WindowScriptTest, QueuedMessagesAreServedNewestFirst)
{
    // Both messages arrive before there is a dialog, so they are queued. The two waits are then
    // answered from the end of the queue without suspending, and the dialog is through both by the
    // time StartDialog returns.
    script->OnScriptMessage(new TMessage(1000, "older", nullptr), nullptr);
    script->OnScriptMessage(new TMessage(1000, "newer", nullptr), nullptr);
    StartDialog("a = WaitForMessage().name; b = WaitForMessage().name");
    EXPECT_EQ("newer", G("a"));
    EXPECT_EQ("older", G("b"));
}

TEST_F(WindowScriptTest, TimeoutAnswersNothingAFrameLaterAndNoTimeoutWaits)
{
    StartDialog("first = WaitForMessage(1); timedOut = (first == nil); second = WaitForMessage(); "
                "got = second.name");
    // The timeout is not answered inside the call that starts the wait: timedOut is still unset,
    // since the dialog has not got past its first line. One Frame of 20 is enough to resume it
    // with nil.
    EXPECT_EQ("<nil>", G("timedOut"));
    Frame();
    EXPECT_EQ("true", G("timedOut"));
    // Moves the clock on by 5000 in all. A wait without a timeout must outlast that, so the dialog
    // stays in state 3 until a real message comes.
    for (int i = 0; i < 5; ++i)
        Frame(1000);
    EXPECT_EQ("<nil>", G("got"));
    EXPECT_EQ(3, script->GetDialogState());
    script->OnScriptMessage(new TMessage(1000, "late", nullptr), nullptr);
    EXPECT_EQ("late", G("got"));
}

// While the dialog sits in WaitForMessage, a chunk run from native code is handed to it as a
// command. The wait has to carry on afterwards and must not mistake the command, or the 5 it
// returns, for the message it is waiting for.
TEST_F(WindowScriptTest, NativeCallWhileTheDialogWaitsRunsInsideItAsACommand)
{
    StartDialog("gYieldResult = nil; local m = WaitForMessage(); final = m.name");
    Run("injected = (injected or 0) + 1; return 5");
    // Exactly 1 shows that the chunk ran before Run returned, and ran once. The second chunk takes
    // the count to 2 in the same way.
    EXPECT_EQ("1", G("injected"));
    EXPECT_EQ(3, script->GetDialogState()); // it waits again
    Run("injected = injected + 1");
    EXPECT_EQ("2", G("injected"));
    script->OnScriptMessage(new TMessage(1000, "end", nullptr), nullptr);
    EXPECT_EQ("end", G("final"));
    EXPECT_EQ(0, script->GetDialogState());
    Frame();
    Run("after = 1"); // the finished coroutine no longer takes calls
    EXPECT_EQ("1", G("after"));
}

TEST_F(WindowScriptTest, RepeatedNativeCallsIntoTheWaitingDialogKeepItsStackSteady)
{
    StartDialog("gYieldResult = nil; local m = WaitForMessage(); final = m.name");
    Run("function Count() counted = (counted or 0) + 1 end");
    // Taken while the dialog waits, so this is the Lua state that native calls go through at that
    // moment. The loop pushes Count onto it directly and lets RunFunction consume it.
    lua_State* co = script->GetState();
    const int height = lua_gettop(co);
    for (int i = 0; i < 50; ++i)
    {
        lua_getglobal(co, "Count");
        ASSERT_EQ(0, script->RunFunction(0, 0));
        ASSERT_EQ(co, script->GetState());
        // The height must return to its starting value after each call. A single slot left behind
        // per call would add up to 50 here and would in time overrun the stack of a dialog that
        // waits for long.
        ASSERT_EQ(height, lua_gettop(co)) << "after call " << i;
    }
    EXPECT_EQ("50", G("counted"));
    EXPECT_EQ(3, script->GetDialogState());
    script->OnScriptMessage(new TMessage(1000, "end", nullptr), nullptr);
    EXPECT_EQ("end", G("final"));
    EXPECT_EQ(0, script->GetDialogState());
}

// A bare coroutine.yield is not a wait for a message, so nothing inside the coroutine is ready to
// take a command. The chunk is stored in gCommandQueue and Run still reports success, although
// queuedRan stays unset.
TEST_F(WindowScriptTest, NativeCallWhileTheDialogIsSuspendedElsewhereIsQueued)
{
    StartDialog("coroutine.yield(); resumed = true");
    Run("queuedRan = true");
    EXPECT_EQ("<nil>", G("queuedRan"));
    lua_State* main = L;
    // The queue is read through the main state with the plain Lua API. Another Run would itself be
    // queued and would change the length being checked.
    lua_getglobal(main, "gCommandQueue");
    EXPECT_EQ(1u, lua_objlen(main, -1));
    lua_pop(main, 1);
}

TEST_F(WindowScriptTest, DeferredCommandRunsOutsideTheCoroutineAndResumesWithItsAnswer)
{
    // The dialog sets the function and then yields; the function runs between that yield and the
    // resume, and its result becomes what Yield returns. In Lua 5.1 coroutine.running gives nil on
    // the main thread, which is how the function tells where it is. The global has to be cleared,
    // or the next yield would run it again.
    StartDialog(
        "gDeferredCommand = function() return coroutine.running() == nil and 'outside' or 'inside' end; "
        "answer = Yield()");
    EXPECT_EQ("outside", G("answer"));
    EXPECT_EQ("<nil>", G("gDeferredCommand"));
}

// The message passes from Lua into the manager's queue and back. The comparison with sent requires
// that the dialog gets a value equal to the one it posted, not just one with the same type and
// name.
TEST_F(WindowScriptTest, PostedMessageComesBackAsTheSameValue)
{
    StartDialog("sent = CreateNamedMessage(1005, 'hello'); PostMessage(sent); local m = WaitForMessage(); "
                "same = (m == sent); t = m.type");
    EXPECT_EQ(1, manager->GetQueuedMessageCount());
    Frame();
    EXPECT_EQ("true", G("same"));
    EXPECT_EQ("1005", G("t"));
}

TEST_F(WindowScriptTest, PostingANonMessageIsIgnoredAndLogged)
{
    // A table that merely looks like a message, a string and nil are each turned down with one log
    // line, hence the count of 3. None of them raises a Lua error, since Run would then fail.
    Run("PostMessage({ type = 3 }) PostMessage('text') PostMessageToParent(nil)");
    EXPECT_EQ(0, manager->GetQueuedMessageCount());
    EXPECT_EQ(3, Count(ReadLog(), "is not a message"));
}

TEST_F(WindowScriptTest, PostMessageToParentTargetsTheParentOfTheTopModal)
{
    // With dlg on top of the screen, the parent is the screen. The message must therefore not go
    // to dlg, even though dlg is the window that is active when it is sent.
    Run("PushModal('dlg'); PostMessageToParent(CreateNamedMessage(1000, 'up'))");
    EXPECT_EQ(1, manager->GetQueuedMessageCount());
    // Delivered to the screen, unhandled there, so it ends in the script's queue.
    Frame();
    Run("n = gMessageQueue[#gMessageQueue].name");
    EXPECT_EQ("up", G("n"));
}

// The screen counts as depth 1, so the two dialogs give 2 and 3. Popping by the id of the lower
// dialog removes the one above it as well, which takes the depth from 3 straight back to 1.
TEST_F(WindowScriptTest, ModalWindowsAndTheirDepth)
{
    Run("id = PushModal('dialog'); d1 = GetWindowDepth(); PushModal('inner'); d2 = GetWindowDepth()");
    EXPECT_EQ("2", G("d1"));
    EXPECT_EQ("3", G("d2"));
    TModalWindow* top = manager->GetTopModal();
    ASSERT_NE(nullptr, top);
    EXPECT_EQ("inner", std::string(top->GetName().CStr()));
    Run("DoPopModal(id); d3 = GetWindowDepth()");
    EXPECT_EQ("1", G("d3"));
}

// A failed lookup answers with a text that contains the window's name, not with nil or an error.
// The text differs between a window of the wrong type and a name that was not found.
TEST_F(WindowScriptTest, LabelLookupsReportMissingAndWrongWindows)
{
    Run("PushModal('dlg'); Window{ name='plain' }(); a = GetLabel('plain'); b = GetLabel('ghost')");
    EXPECT_EQ("plain_is_not_a_TText_window_or_TButton", G("a"));
    EXPECT_EQ("ghost_is_not_found", G("b"));
}

// A button keeps its label in a Text child named label, and SetLabel and GetLabel on the button go
// through to that child. A button without such a child answers an empty string, not the wrong-type
// text.
TEST_F(WindowScriptTest, LabelsOfTextWindowsAndButtons)
{
    Run("PushModal('dlg'); Text{ name='caption', w=200, h=30, label='start' }(); Button{ name='ok', w=80, "
        "h=30, Text{ name='label', w=80, h=30, label='x' } }(); "
        "Button{ name='bare' }(); SetLabel('caption', 'Hello'); SetLabel('ok', 'Fine'); "
        "a = GetLabel('caption'); b = GetLabel('ok'); c = GetLabel('bare')");
    EXPECT_EQ("Hello", G("a"));
    EXPECT_EQ("Fine", G("b"));
    EXPECT_EQ("", G("c"));
}

TEST_F(WindowScriptTest, ToggleStateOfEveryButtonOfThatNameUpTheModalChain)
{
    // One button called opt lies on the screen and another on the dialog above it. Setting the
    // state has to reach both, while a name that matches no button reads as false, the same as a
    // button that is off.
    Run("Button{ name='opt', type=kToggle }(); PushModal('dlg'); Button{ name='opt', type=kToggle }(); "
        "before = GetButtonToggleState('opt'); SetButtonToggleState('opt', true); "
        "after = GetButtonToggleState('opt'); none = GetButtonToggleState('nobody')");
    EXPECT_EQ("false", G("before"));
    EXPECT_EQ("true", G("after"));
    EXPECT_EQ("false", G("none"));
    TButton* below = WindowCast<TButton>(screen->FindChild("opt", 1));
    TButton* above = WindowCast<TButton>(manager->GetTopModal()->FindChild("opt", 1));
    ASSERT_NE(nullptr, below);
    ASSERT_NE(nullptr, above);
    EXPECT_TRUE(below->IsOn());
    EXPECT_TRUE(above->IsOn());
}

TEST_F(WindowScriptTest, WindowVisibilityAndPositionOnTheModalChain)
{
    // SetWindowVisible finds base on the screen below the dialog and answers whether it found a
    // window. SetPosition with 5, 6 has no effect there, so left stays 0 until the dialog is
    // popped.
    Run("Window{ name='base', w=100, h=40 }(); PushModal('dlg'); "
        "found = SetWindowVisible('base', false); missing = SetWindowVisible('nobody', true); "
        "SetPosition('base', 5, 6)");
    TWindow* base = screen->FindChild("base", 1);
    ASSERT_NE(nullptr, base);
    EXPECT_EQ("true", G("found"));
    EXPECT_EQ("false", G("missing"));
    EXPECT_EQ(0u, base->GetFlags() & kWinVisible);
    // SetPosition looks under the top modal only.
    EXPECT_EQ(0, base->GetRect().left);
    // For the width of 100, centring gives (800 - 100) / 2 = 350. The offset of 40 is taken from
    // the far edge alone, so top is 600 - 40 = 560; taking off the window's height as well would
    // give 520.
    Run("DoPopModal('dlg'); SetPosition('base', kCenter, kMax - 40)");
    EXPECT_EQ(350, base->GetRect().left); // centred in 800
    EXPECT_EQ(560, base->GetRect().top);  // 40 before the far edge of 600, no align bits
}

// The ampersand is dropped and the character after it becomes the key, with its case kept. At the
// end of a label there is no such character, so the key is a lone @. In A&&B the second ampersand
// is that character, so it stays in the text and also becomes the key. A first byte outside ASCII,
// as in the last case, gives no key but still loses its ampersand.
TEST_F(WindowScriptTest, StripKeyFromLabel)
{
    struct TCase
    {
        const char* label;
        const char* stripped;
        const char* key;
    } cases[] = {
        {"Save", "Save", ""},   {"&Save", "Save", "@S"}, {"Sa&ve", "Save", "@v"},
        {"Save&", "Save", "@"}, {"A&&B", "A&B", "@&"},   {"x&\xc3\xa9t\xc3\xa9", "x\xc3\xa9t\xc3\xa9", ""},
    };
    for (const TCase& c : cases)
    {
        TSharedString stripped, key;
        TWindowScript::StripKeyFromLabel(c.label, stripped, key);
        EXPECT_STREQ(c.stripped, stripped.CStr()) << c.label;
        EXPECT_STREQ(c.key, key.CStr()) << c.label;
    }
    Run("s, k = StripKeyFromLabel('&Quit')");
    EXPECT_EQ("Quit", G("s"));
    EXPECT_EQ("@Q", G("k"));
}

// The last character of the key is the one looked for, so ctrl+a marks the a in Cancel and not the
// C. Case is ignored in the search, but the label keeps its own letters: @V marks the small v. An
// empty key or one that does not occur leaves the label as it was.
TEST_F(WindowScriptTest, TagHotKey)
{
    struct TCase
    {
        const char* key;
        const char* label;
        const char* tagged;
    } cases[] = {
        {"@s", "Save", "<u>S</u>ave"}, {"@V", "Save", "Sa<u>v</u>e"},         {"", "Save", "Save"},
        {"@z", "Save", "Save"},        {"ctrl+a", "Cancel", "C<u>a</u>ncel"},
    };
    for (const TCase& c : cases)
        EXPECT_STREQ(c.tagged, TWindowScript::TagHotKey(c.key, c.label).CStr()) << c.key << " " << c.label;
    Run("t = TagHotKey('@q', 'Quit', 'ignored')");
    EXPECT_EQ("<u>Q</u>uit", G("t"));
}

TEST_F(WindowScriptTest, ServicesAnswerFromTheEngine)
{
    SetConfig("wsTestKey", "abc");
    // The timer reads 1000 because the fixture starts its clock there and no Frame has moved it.
    // The leading # makes _GetString hand back the rest of the text as it stands.
    Run("c = GetConfig('wsTestKey', 'x'); d = GetConfig('wsMissing', 'dflt'); t = GetTimer(); "
        "s = _GetString('#literal', '', '', '', '', '')");
    EXPECT_EQ("abc", G("c"));
    EXPECT_EQ("dflt", G("d"));
    EXPECT_EQ("1000", G("t"));
    EXPECT_EQ("literal", G("s"));
    // The key is blanked again so that abc does not stay in the configuration after this test.
    SetConfig("wsTestKey", "");
}

TEST_F(WindowScriptTest, MoviesCannotStartHereSoTheDialogCarriesOn)
{
    // The dialog must run to its end inside StartDialog: a movie that fails to start answers false
    // at once, and waiting for it to finish would hang the script.
    StartDialog("started = StartMovie('intro.swf', false, true); playing = IsMoviePlaying()");
    EXPECT_EQ("false", G("started"));
    EXPECT_EQ("false", G("playing"));
    Run("empty = _StartMovie('', false, false)");
    EXPECT_EQ("false", G("empty"));
}

namespace
{
// Kept outside the loader because the script owns the loaders and destroys them itself; the entry
// written by the destructor has to outlive the object. Tests clear it before use, since it is
// shared.
std::vector<std::string> g_loaderCalls;
class TFakeLoader : public TScriptAssetLoader
{
public:
    ~TFakeLoader() override { g_loaderCalls.push_back("destroyed"); }
    bool Run(const TSharedString& file, const TSharedString& table) override
    {
        g_loaderCalls.push_back(std::string("load ") + file.CStr() + ":" + table.CStr());
        return true;
    }
    void Start() override { g_loaderCalls.push_back("start"); }
    bool IsPending() const override { return false; }
};
TScriptAssetLoader* MakeFakeLoader()
{
    return new TFakeLoader();
}
} // namespace

TEST_F(WindowScriptTest, LoadersAreKeptByFileAndTableAndReleasedInOrder)
{
    // The fake factory must be in place before the first Load, as that is when loaders are made.
    g_loaderCalls.clear();
    SetScriptAssetLoaderFactory(&MakeFakeLoader);
    Run("Load('a.lua', 'x'); Load('a.lua', 'x'); Load('b.lua'); DelayedUnload('a.lua', 'x'); "
        "DelayedUnload('b.lua', nil)");
    // Loading the same file and table again repeats the load and the start, but on the loader that
    // exists already. Leaving out the table gives an empty name after the colon.
    const std::vector<std::string> loaded = {"load a.lua:x", "start",       "load a.lua:x",
                                             "start",        "load b.lua:", "start"};
    EXPECT_EQ(loaded, g_loaderCalls);
    g_loaderCalls.clear();
    Run("Flush()");
    EXPECT_TRUE(g_loaderCalls.empty()); // the loader list still holds them
    Run("LoaderReset(); Flush()");
    // Three loads end in two destructions, one for a.lua with x and one for b.lua. Both steps are
    // needed: LoaderReset drops the list's hold and Flush carries out the delayed unload.
    EXPECT_EQ(std::vector<std::string>({"destroyed", "destroyed"}), g_loaderCalls);
    SetScriptAssetLoaderFactory(nullptr);
}

namespace
{
// A file that cannot be opened gives an empty string, which SetUp turns into a failure that names
// the file. Binary mode keeps the bytes as they are on disk.
std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts the two sample scripts from the source tree where the script engine can find them, under
// their names without the assets prefix. The base SetUp has to run first, as it builds the script
// and the screen.
class MainLoopScriptTest : public TWindowScriptTestBase
{
protected:
    void SetUp() override
    {
        TWindowScriptTestBase::SetUp();
        for (const char* name : {"scripts/demos.lua", "scripts/demo.lua"})
        {
            const std::string text = ReadSourceFile(std::string("assets/") + name);
            ASSERT_FALSE(text.empty()) << name;
            AddFile(name, text);
        }
    }
};
} // namespace

TEST_F(MainLoopScriptTest, SampleMainLoopShowsTheDemoDialogUntilAClick)
{
    ASSERT_TRUE(script->RunScript("scripts/demos.lua"));
    // RunScript comes back while the dialog is still waiting, so the count holds the screen and
    // the demo. It drops to 1 when the demo closes.
    ASSERT_EQ(2, manager->GetModalCount());
    TModalWindow* demo = manager->GetTopModal();
    EXPECT_EQ("demo", std::string(demo->GetName().CStr()));
    TWindow* panel = demo->FindChild("demopanel", 1);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(160, panel->GetRect().left); // centred in 800
    for (const char* name : {"titlebar", "tile1", "tile2", "tile3", "footer"})
        EXPECT_NE(nullptr, panel->FindChild(name, 1)) << name;
    EXPECT_EQ(120 - 40, panel->FindChild("tile1", 1)->GetRect().left);

    // A frame without input must leave the dialog open, which shows that the click below is what
    // ends it.
    Frame();
    EXPECT_EQ(2, manager->GetModalCount());
    TPlatformEvent up;
    up.type = kEventLeftUp;
    // The panel starts at 160 from the left, so a release at 5 falls outside it and no window
    // claims the event.
    up.x = 5;
    up.y = 5;
    manager->HandleEvent(up); // no window takes it: a press-any-key message
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ("shown", G("gDemoAnswer"));
    EXPECT_EQ(1, manager->GetModalCount());
    // The shortened word matches both Error and error in the log.
    EXPECT_EQ(std::string::npos, ReadLog().find("rror"));
}

TEST_F(MainLoopScriptTest, SampleMainLoopClosesTheDemoWhenItsTimeIsUp)
{
    // Has to be set before the script starts. The first frame brings the elapsed time to 500, with
    // the demo still open; the four that follow bring it to 1700, well past one second.
    SetConfig("demoseconds", "1");
    ASSERT_TRUE(script->RunScript("scripts/demos.lua"));
    Frame(500);
    EXPECT_EQ(2, manager->GetModalCount());
    for (int i = 0; i < 4; ++i)
        Frame(300);
    EXPECT_EQ("shown", G("gDemoAnswer"));
    EXPECT_EQ(1, manager->GetModalCount());
    SetConfig("demoseconds", "");
}
