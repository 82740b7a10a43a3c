/*
 * Runs the dialog library's Lua functions in a script state and checks constants, style lookup,
 * modal dialogs, message waits and pauses. Run executes a chunk directly, while StartDialog starts
 * one that may stop in a wait; Send and Frame then give it a message or time to go on. Results are
 * left in Lua globals, and G reads them back as text, with "<nil>" for one that is not set. A
 * global that is still nil therefore shows that a chunk has not got past its wait.
 */
#include "core/window/dialoglibrary.h"

#include "core/window/message.h"
#include "core/window/modalwindow.h"

#include "windowscripttestsupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;

namespace
{
class DialogLibraryTest : public TWindowScriptTestBase
{
protected:
    void Send(int type, const char* text)
    {
        // The message goes straight to the window script with no window attached, and a chunk
        // waiting for it has already gone on when this returns.
        script->OnScriptMessage(new TMessage(type, text, nullptr), nullptr);
    }
};
} // namespace

TEST_F(DialogLibraryTest, ConstantsHoldTheirValues)
{
    // The button alignments are sums of the flags above them: 5 is kHAlignCenter 1 plus
    // kVAlignCenter 4, and 4 is kHAlignLeft 0 plus kVAlignCenter 4.
    const std::pair<const char*, const char*> constants[] = {
        {"kHAlignLeft", "0"},
        {"kHAlignCenter", "1"},
        {"kHAlignRight", "2"},
        {"kVAlignTop", "0"},
        {"kVAlignCenter", "4"},
        {"kVAlignBottom", "8"},
        {"kNoWrap", "16"},
        {"kPush", "0"},
        {"kToggle", "1"},
        {"kRadio", "2"},
        {"kAllLayers", "-1"},
        {"kCenter", "80000"},
        {"kMax", "160000"},
        {"kDefault", "128"},
        {"kPushButtonAlignment", "5"},
        {"kRadioButtonAlignment", "4"},
        {"kToggleButtonAlignment", "5"},
        {"kGeneric", "0"},
        {"kCloseWindow", "1"},
        {"kDefaultAction", "2"},
        {"kButtonPress", "3"},
        {"kPressAnyKey", "4"},
        {"kQuitNow", "5"},
        {"kModalClosed", "6"},
        {"kTextEditChanged", "7"},
        {"kCommandOnly", "8"},
        {"kSliderValChanged", "9"},
        {"kSliderMouseUp", "10"},
        {"kSliderPageUp", "11"},
        {"kSliderPageDown", "12"},
        {"kUserMessageBase", "1000"},
        {"kCmdLine", "cmdline"},
        {"kLevel", "level"},
        {"kSubLevel", "sublevel"},
        {"kPause", "pause"},
        {"kMute", "mute"},
        {"kBreakNow", "breaknow"},
        {"kScore", "score"},
        {"kGameMode", "gamemode"},
        {"kGameOver", "gameover"},
        {"kCheatMode", "cheatmode"},
        {"kComputerId", "computerid"},
        {"kInstallKey", "installkey"},
        {"kGameName", "gamename"},
        {"kGameVersion", "version"},
        {"kEncryptionKey", "encryptionkey"},
        {"kHiscoreLocalOnly", "hiscorelocal"},
        {"kHiscoreAnonymous", "hiscoreanon"},
        {"gCurID", "100"},
        {"gBeginGroup", "0"},
    };
    for (const auto& c : constants)
        EXPECT_EQ(c.second, G(c.first)) << c.first;
    // Tables have no text to compare, so the seven type names are joined into one string.
    Run("tables = type(idtable)..type(gParent)..type(gCurrentDefaultStyle)..type(gClosedWindows).."
        "type(gCommandQueue)..type(gMessageQueue)..type(gDialogTable)");
    EXPECT_EQ("tabletabletabletabletabletabletable", G("tables"));
    EXPECT_EQ("<nil>", G("gDeferredCommand"));
}

TEST_F(DialogLibraryTest, ColoursAndStyleLookups)
{
    // Color divides its arguments by 255, so 51 becomes 0.2, and an alpha left out becomes 1.
    // FColor fills in the same alpha.
    Run("c = Color(255, 0, 51); c3 = c[3]; c4 = c[4]; f = FColor(0.5, 0, 0)[4]; h = Color(0, 0, 0, 51)[4]");
    EXPECT_EQ("0.2", G("c3"));
    EXPECT_EQ("1", G("c4"));
    EXPECT_EQ("1", G("f"));
    EXPECT_EQ("0.2", G("h"));
    // GetTag looks in the given table, then in the default style, then up the chain of parents;
    // colour is found two parents up. A value of false counts as absent, so the search goes on
    // past it.
    Run("SetDefaultStyle({ font = 'base', parent = { size = 12, parent = { colour = 'red' } } }); "
        "own = GetTag({ font = 'mine' }, 'font'); fromDefault = GetTag({}, 'font'); "
        "fromChain = GetTag({}, 'colour'); falseFalls = GetTag({ font = false }, 'font'); "
        "missing = GetTag({}, 'nothing')");
    EXPECT_EQ("mine", G("own"));
    EXPECT_EQ("base", G("fromDefault"));
    EXPECT_EQ("red", G("fromChain"));
    EXPECT_EQ("base", G("falseFalls"));
    EXPECT_EQ("<nil>", G("missing"));
}

TEST_F(DialogLibraryTest, StyleChangesLastToTheEndOfTheirSiblingList)
{
    // Window and Group return a function, and the trailing () runs it. The functions in the list
    // are called during that run, so they see the style as it stands at their place in the list.
    Run("outer = { font = 'outer' }; SetDefaultStyle(outer); "
        "Window{ name='box', w=10, h=10, SetStyle({ font = 'inner' }), "
        "  Group{ function() seenInGroup = GetTag({}, 'font') end }, "
        "  function() seenInside = GetTag({}, 'font') end }(); "
        "seenAfter = GetTag({}, 'font')");
    EXPECT_EQ("inner", G("seenInGroup"));
    EXPECT_EQ("inner", G("seenInside"));
    EXPECT_EQ("outer", G("seenAfter"));
    // AppendStyle lays its entries over the current default: size is new, while font still comes
    // from the outer style.
    Run("AppendStyle({ size = 3 })(); appended = GetTag({}, 'font') .. GetTag({}, 'size')");
    EXPECT_EQ("outer3", G("appended"));
}

TEST_F(DialogLibraryTest, DistributeSpreadsOverTheDialogSize)
{
    // The size is divided by one more than the number of points: 300 / 3 = 100 puts two points at
    // 100 and 200, and 100 / 4 = 25 is the first of three. DistributeX leaves its divisor in a
    // global, which still reads 3 after the DistributeY call.
    Run("Window{ w=300, h=100 }(); PopWindow(); gDialogWidth = 300; gDialogHeight = 100; "
        "local x = DistributeX(2); x1 = x[1]; x2 = x[2]; y1 = DistributeY(3)[1]");
    EXPECT_EQ("100", G("x1"));
    EXPECT_EQ("200", G("x2"));
    EXPECT_EQ("3", G("divisor"));
    EXPECT_EQ("25", G("y1"));
}

TEST_F(DialogLibraryTest, DoModalAnswersTheValueTheDialogClosedWith)
{
    AddFile("scripts/ask.lua", "Window{ name='question', w=200, h=80 }()\nasked = true\n");
    // The chunk stops inside DoModal, so answer stays unset until the new dialog has closed.
    StartDialog("answer = DoModal('scripts/ask.lua'); afterwards = gReturnValue");
    EXPECT_EQ("true", G("asked"));
    ASSERT_EQ(2, manager->GetModalCount());
    TModalWindow* dialog = manager->GetTopModal();
    EXPECT_EQ("scripts/ask.lua", std::string(dialog->GetName().CStr()));
    EXPECT_NE(nullptr, dialog->FindChild("question"));

    // A button's command would do this while the dialog waits.
    Run("CloseWindow('yes')");
    // The waiting chunk needs frames to notice the close, so a few are run before its answer is
    // read.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ("yes", G("answer"));
    // DoModal has already cleared gReturnValue by the time it returns, so a later dialog cannot
    // pick up this one's answer.
    EXPECT_EQ("<nil>", G("afterwards"));
    EXPECT_EQ(1, manager->GetModalCount());
}

TEST_F(DialogLibraryTest, DisplayDialogWithoutAScriptOpensNothing)
{
    StartDialog("r = DisplayDialog({ '' }); r2 = DisplayDialog({}); finished = true");
    // No frame has run, so neither the empty name nor the missing one made the chunk wait.
    EXPECT_EQ("true", G("finished"));
    EXPECT_EQ("<nil>", G("r"));
    EXPECT_EQ(1, manager->GetModalCount());
}

TEST_F(DialogLibraryTest, ModalClosedForAnotherWindowIsRemembered)
{
    StartDialog("id = PushModal('mine'); WaitForCloseMessage(id); done = true");
    const std::string id = G("id");
    // A close message for another window does not end the wait, but its name is noted in
    // gClosedWindows.
    Send(kMsgModalClosed, "other");
    Run("otherClosed = gClosedWindows['other']");
    EXPECT_EQ("true", G("otherClosed"));
    EXPECT_EQ("<nil>", G("done"));
    Send(kMsgModalClosed, id.c_str());
    EXPECT_EQ("true", G("done"));
}

TEST_F(DialogLibraryTest, PauseStopsAtAKeyAndKeepsOtherMessages)
{
    StartDialog("Pause(5000, true); paused = true; q = #gMessageQueue; first = gMessageQueue[1].name");
    // Neither message ends the pause. Both are put in gMessageQueue in the order they came, which
    // gives a length of 2 with "during" first; the key message that ends the pause is not added.
    Send(1000, "during");
    Send(kMsgButtonPress, "button");
    EXPECT_EQ("<nil>", G("paused"));
    Send(kMsgPressAnyKey, "mouse:up");
    EXPECT_EQ("true", G("paused"));
    EXPECT_EQ("2", G("q"));
    EXPECT_EQ("during", G("first"));
}

TEST_F(DialogLibraryTest, PauseEndsWhenItsTimeHasPassed)
{
    StartDialog("Pause(100); paused = true");
    Frame(50);
    EXPECT_EQ("<nil>", G("paused"));
    // 50 is short of the 100 asked for, and 50 + 60 = 110 is past it.
    Frame(60);
    Frame(1);
    EXPECT_EQ("true", G("paused"));
}

TEST_F(DialogLibraryTest, WaitingRunsQueuedCommandsAndKeepsTheMessage)
{
    // A command queued while the dialog was busy runs at its next wake-up; the message it came with waits.
    StartDialog("m = WaitForMessage(); got = m.name; result = gYieldResult");
    Run("table.insert(gCommandQueue, function() return 'ran' end)");
    // One wake-up does both jobs: the queued function runs and its result goes to gYieldResult,
    // then WaitForMessage returns the message.
    Send(1000, "kept");
    EXPECT_EQ("kept", G("got"));
    EXPECT_EQ("ran", G("result"));
}

TEST_F(DialogLibraryTest, FlushMessagesEmptiesBothQueues)
{
    // No dialog is waiting yet, so the message stays queued until FlushMessages drops it.
    Send(1000, "old");
    Run("table.insert(gCommandQueue, function() flushedRan = true end)");
    StartDialog("FlushMessages(); flushed = #gMessageQueue + #gCommandQueue");
    // A command that had survived the flush would get its chance to run in this frame.
    Frame();
    EXPECT_EQ("0", G("flushed"));
    EXPECT_EQ("<nil>", G("flushedRan"));
}

TEST_F(DialogLibraryTest, ClosuresKeepTheirOwnArguments)
{
    // Each closure puts its own arguments into the global args when it is called. Since b is made
    // before a runs, a has to hold its own copy; b runs last, so args[1] ends as 'b'.
    Run("local a = GetClosure(function(x, y) return x .. y end, 'a', 1); "
        "local b = GetClosure(function(x) return x end, 'b'); ra = a(); rb = b(); latest = args[1]");
    EXPECT_EQ("a1", G("ra"));
    EXPECT_EQ("b", G("rb"));
    EXPECT_EQ("b", G("latest"));
}

TEST_F(DialogLibraryTest, WrappersConvertTheirArguments)
{
    // The leading # makes GetString return the rest of the text as it is. The other calls name no
    // existing window, or pass nil for the key, and must get through without a script error.
    Run("s = GetString('#shown', nil, false, 3); SetFocus('nobody'); RegisterHotkey(nil, 'x'); "
        "SetBitmap('none', 'img')");
    EXPECT_EQ("shown", G("s"));
    EXPECT_EQ(nullptr, manager->GetFocus());
}
