/*
 * Drives TButton with mouse events inside a real window tree and a real Lua state, checking looks,
 * capture, mask hits, toggle and radio state, layers, commands and closing. The fixture puts a
 * panel in a modal dialog; a button is built from a Lua table that becomes its style, then fed
 * moves, presses and releases directly. A command reaches the Lua-backed script during the click
 * itself, while the press message and the closing of a dialog wait in the manager until
 * DispatchMessages runs. Tests therefore check command effects right after a click and dispatch
 * before they count presses.
 */
#include "core/window/button.h"

#include "core/script/luaobjectwrapper.h"
#include "core/script/script.h"
#include "core/window/image.h"
#include "core/window/windowstyle.h"
#include "support/luarunner.h"
#include "windowtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace TS50;
using namespace TS50::wintest;

namespace
{
// A texture of given pixels that can be locked for reading.
class TPixelTexture : public TTexture
{
public:
    TPixelTexture(int w, int h, std::vector<uint32_t> pixels) : m_w(w), m_h(h), m_pixels(std::move(pixels)) {}
    int32_t GetWidth() const override { return m_w; }
    int32_t GetHeight() const override { return m_h; }
    // Hands out the vector's own storage, so the pointer is good only while the texture lives. The
    // pitch is counted in pixels, not bytes. A refused lock returns before either output is
    // written.
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t) override
    {
        if (!lockable)
            return false;
        *pixels = m_pixels.data();
        *pitch = m_w;
        return true;
    }
    // Cleared by a test to make Lock fail.
    bool lockable = true;

private:
    int m_w, m_h;
    std::vector<uint32_t> m_pixels;
};

// The script side with a real Lua state: commands arrive with their message and are run.
class TLuaTestScript : public TTestScript
{
public:
    explicit TLuaTestScript(TScript* lua) : m_lua(lua) {}
    lua_State* GetLuaState() override { return m_lua->GetState(); }
    // Takes ownership of the command: it is pushed on the Lua stack, run at once and deleted.
    bool OnScriptMessage(TMessage* m, TLuaFunction* command) override
    {
        if (command)
        {
            command->Push(m_lua->GetState());
            m_lua->RunFunction(0, 0);
            delete command;
        }
        // The base gets a null command because the function has already been run and freed; it
        // still has to see the message, since the tests count what it records.
        return TTestScript::OnScriptMessage(m, nullptr);
    }

private:
    // Not owned. It points at the fixture's own TScript, which is declared earlier and so outlives
    // this object.
    TScript* m_lua;
};

// Walks the layer's window list and compares pointers, so a window can be found in several layers
// at once.
bool InLayer(TButton* b, int layer, TWindow* w)
{
    TWindowList::Iterator it, end;
    b->GetLayer(layer)->Begin(it.Out());
    b->GetLayer(layer)->End(end.Out());
    for (; it != end; ++it)
        if (*it == w)
            return true;
    return false;
}

class ButtonTest : public ::testing::Test, public TWindowFixture
{
protected:
    void SetUp() override
    {
        // Set before any window is made, so that commands go to the script that can run them and
        // not to the base fixture's.
        manager->SetWindowScript(&luaScript);
        dialog = new TProbeModal("dialog", TRect(0, 0, 800, 600));
        manager->PushModal(dialog);
        panel = new TProbeWindow("panel", TRect(0, 0, 800, 600));
        dialog->AddChild(panel, true);
    }
    void TearDown() override
    {
        // The windows outlive this fixture's script side; the base fixture's script sees them go.
        manager.reset();
        // The button operations are set through a free function and not held by the fixture, so
        // defaults are put back for the next test.
        SetButtonOps(TButtonOps());
    }

    // Evaluates the table text into the global "style", which the next call overwrites, and wraps
    // the value fetched from the stack. The style is given a raw pointer to that wrapper, so the
    // wrapper is kept in tables for the rest of the test.
    std::unique_ptr<TWindowStyle> Style(const std::string& table)
    {
        EXPECT_EQ(0, lua.DoLuaString(("style = " + table).c_str()));
        lua_getglobal(lua.GetState(), "style");
        tables.emplace_back(new TLuaTable(lua.GetState()));
        return std::unique_ptr<TWindowStyle>(new TWindowStyle(tables.back().get()));
    }
    // The button joins its parent before Init. If the style leaves the width at zero it becomes
    // 100 x 40, which keeps the default click point (10, 10) inside it; this happens before
    // PostChildrenInit.
    TButton* MakeButton(const std::string& style, TWindow* parent = nullptr)
    {
        auto* b = static_cast<TButton*>(TButton::Create());
        (parent ? parent : panel)->AddChild(b, true);
        auto s = Style(style);
        b->Init(*s);
        if (b->GetWidth() == 0)
            b->SetSize(100, 40);
        b->PostChildrenInit(*s);
        return b;
    }
    // Adds up the records of both scripts, so a test need not know which of the two received the
    // message.
    int CountOf(int type, const std::string& text) const
    {
        return static_cast<int>(
            std::count(script.messages.begin(), script.messages.end(), std::make_pair(type, text)) +
            std::count(luaScript.messages.begin(), luaScript.messages.end(), std::make_pair(type, text)));
    }
    // A press and release at a point of the button.
    void ClickAt(TButton* b, TPoint p = TPoint(10, 10))
    {
        // The move comes first so that the button is in its rollover look and holds the capture,
        // as with a real mouse.
        b->OnMouseMove(p);
        b->OnMouseDown(p);
        b->OnMouseUp(p);
    }
    std::string Global(const char* name) { return testsupport::LuaGlobalText(lua.GetState(), name); }

    // Must stay ahead of luaScript and tables: members are destroyed in reverse order, so the
    // table wrappers go while the Lua state still exists.
    TScript lua;
    TLuaTestScript luaScript{&lua};
    std::vector<std::unique_ptr<TLuaTable>> tables;
    // Neither dialog nor panel is deleted here; both belong to the window tree and go with the
    // manager.
    TProbeModal* dialog = nullptr;
    TProbeWindow* panel = nullptr;
};
} // namespace

TEST_F(ButtonTest, LooksFollowTheMouseAndAReleaseOverItClicks)
{
    TButton* b = MakeButton("{ name = 'ok' }");
    EXPECT_EQ(TButton::kLookNormal, b->GetLook());
    EXPECT_TRUE(b->OnMouseMove(TPoint(5, 5)));
    EXPECT_EQ(TButton::kLookRollover, b->GetLook());
    EXPECT_TRUE(dialog->IsCaptured(b));
    EXPECT_EQ(2, b->GetCurrentLayer());
    b->OnMouseDown(TPoint(5, 5));
    EXPECT_EQ(TButton::kLookPressed, b->GetLook());
    EXPECT_EQ(1, b->GetCurrentLayer());
    b->OnMouseUp(TPoint(5, 5));
    EXPECT_EQ(TButton::kLookRollover, b->GetLook());
    // The click has only queued the press; it is delivered here.
    manager->DispatchMessages();
    EXPECT_EQ(1, CountOf(kMsgButtonPress, "ok"));
    EXPECT_EQ(std::vector<int>{kMsgButtonPress}, panel->messageTypes); // targeted at the parent

    // Moving off the button resets the look and releases the capture.
    EXPECT_FALSE(b->OnMouseMove(TPoint(500, 5)));
    EXPECT_EQ(TButton::kLookNormal, b->GetLook());
    EXPECT_FALSE(dialog->IsCaptured(b));
}

TEST_F(ButtonTest, LeavingDuringAPressCancelsTheClick)
{
    TButton* b = MakeButton("{ name = 'ok' }");
    // No move precedes this press, so the press alone has to take the capture.
    b->OnMouseDown(TPoint(5, 5));
    EXPECT_TRUE(dialog->IsCaptured(b));
    b->OnMouseMove(TPoint(-3, 5)); // outside
    EXPECT_FALSE(dialog->IsCaptured(b));
    b->OnMouseMove(TPoint(5, 5)); // back: rollover, not pressed
    b->OnMouseUp(TPoint(5, 5));
    manager->DispatchMessages();
    EXPECT_EQ(0, CountOf(kMsgButtonPress, "ok"));
}

TEST_F(ButtonTest, MaskThresholdAndScaling)
{
    TButton* b = MakeButton("{ name = 'm' }");
    b->SetSize(40, 40); // a 2 x 2 mask: each cell is 20 x 20 pixels
    auto mask = std::make_shared<TPixelTexture>(
        2, 2, std::vector<uint32_t>{0xFF131313u, 0xFF140000u, 0x00000014u, 0x00001400u});
    b->SetMask(mask);
    ASSERT_TRUE(b->HasMask());
    // A point counts as inside once one colour channel of its cell reaches 20; alpha plays no
    // part. Here x = 5 and y = 5 fall in cell (0, 0), whose channels are all 19, while x = 25
    // falls in column 25 / 20 = 1, where red is 20.
    EXPECT_TRUE(b->IsOutsideMask(TPoint(5, 5)));    // (19, 19, 19)
    EXPECT_FALSE(b->IsOutsideMask(TPoint(25, 5)));  // (20, 0, 0)
    EXPECT_FALSE(b->IsOutsideMask(TPoint(5, 25)));  // blue 20, alpha 0
    EXPECT_FALSE(b->IsOutsideMask(TPoint(39, 39))); // green 20
    EXPECT_TRUE(b->IsOutsideMask(TPoint(40, 10)));  // outside the rectangle
    b->SetSize(80, 80);                             // the mask stretches with the button
    // Cells are now 40 x 40, so (35, 35) lies in cell (0, 0) and is outside. At the old size it
    // would have been in cell (1, 1), which is inside.
    EXPECT_TRUE(b->IsOutsideMask(TPoint(35, 35)));
    EXPECT_FALSE(b->IsOutsideMask(TPoint(45, 35)));

    // A mask that cannot be locked leaves the previous one.
    auto broken = std::make_shared<TPixelTexture>(1, 1, std::vector<uint32_t>{0xFFFFFFFFu});
    broken->lockable = false;
    b->SetMask(broken);
    // The unlockable mask is one white pixel, which would put this point inside; the answer shows
    // that the old mask is still in use.
    EXPECT_TRUE(b->IsOutsideMask(TPoint(35, 35)));
}

TEST_F(ButtonTest, ToggleCommandSeesTheStateBeforeTheClick)
{
    lua.DoLuaString("seen = {}");
    TButton* b = MakeButton(
        "{ name = 'sw', type = 1, command = function() seen[#seen + 1] = tostring(GetButtonName()) end }");
    ASSERT_NE(nullptr, dynamic_cast<TButton::LuaAction*>(b->GetAction()));
    ClickAt(b);
    EXPECT_TRUE(b->IsOn());
    EXPECT_EQ(3, b->GetCurrentLayer()); // on, rollover
    ClickAt(b);
    EXPECT_FALSE(b->IsOn());
    // Nothing has been dispatched yet, so the two messages are the commands, one for each click.
    EXPECT_EQ(2, luaScript.messages.size());
    EXPECT_EQ(2, CountOf(kMsgCommandOnly, "LuaAction:sw"));
    // Global reads a single global as text, so the list is joined first.
    lua.DoLuaString("seenText = table.concat(seen, ',')");
    EXPECT_EQ("sw,sw", Global("seenText"));
}

TEST_F(ButtonTest, ButtonNameReachesTheCommandAsAValueNeverAsCode)
{
    const std::string name = "x]]; injected = true; --[[";
    TButton* b = MakeButton("{ command = function() got = GetButtonName() end }");
    // The name is set after Init has built the command, so GetButtonName must look it up when the
    // command runs. Were the name pasted into Lua source, its "]]" could end a long string and the
    // assignment to "injected" would run.
    b->SetName(name.c_str());
    ClickAt(b);
    EXPECT_EQ(name, Global("got"));
    EXPECT_EQ("<nil>", Global("injected"));
}

TEST_F(ButtonTest, CloseButtonPopsItsDialogAndLeavesItsName)
{
    auto* inner = new TProbeModal("inner", TRect(0, 0, 200, 100));
    manager->PushModal(inner);
    TButton* b = MakeButton("{ name = 'yes', close = true }", inner);
    EXPECT_TRUE(b->GetFlags() & kWinClose);
    ClickAt(b);
    EXPECT_EQ("yes", Global("gReturnValue"));
    // The return value is already set, but the dialog stays up until the messages are dispatched.
    EXPECT_EQ(3, manager->GetModalCount()); // screen, dialog, inner
    manager->DispatchMessages();
    EXPECT_EQ(2, manager->GetModalCount());
}

TEST_F(ButtonTest, CommandThatPopsItsDialogDropsThePressUnlessSentToParent)
{
    for (bool sendToParent : {false, true})
    {
        luaScript.messages.clear();
        auto* inner = new TProbeModal("inner", TRect(0, 0, 200, 100));
        manager->PushModal(inner);
        TButton* b = MakeButton(std::string("{ name = 'go', close = true, sendToParent = ") +
                                    (sendToParent ? "true" : "false") + ", command = function() end }",
                                inner);
        // The command tears the tree down as a script's PopModal would.
        struct TPopAction : TButton::Action
        {
            void Do(TButton*) override { GetWindowManager()->PopModal(); }
        };
        // Replaces the command from the style. This action pops the dialog in the middle of Click,
        // unlike the close flag, whose pop waits for dispatch; b is not used after Click for that
        // reason.
        b->SetAction(new TPopAction());
        b->OnMouseDown(TPoint(5, 5));
        EXPECT_FALSE(b->Click());
        manager->DispatchMessages();
        EXPECT_EQ(sendToParent ? 1 : 0, CountOf(kMsgButtonPress, "go")) << sendToParent;
        // Screen and dialog remain: although the button also has close set, no second dialog is
        // popped.
        EXPECT_EQ(2, manager->GetModalCount());
    }
}

TEST_F(ButtonTest, RadioGroupTurnsOffItsOtherButtonsOnly)
{
    // Children lie newest first: the group runs from a begin-group window to the next one in that order.
    TButton* outside = MakeButton("{ name = 'outside', type = 2, on = true }");
    TButton* first = MakeButton("{ name = 'first', type = 2, beginGroup = true, on = true }");
    TButton* second = MakeButton("{ name = 'second', type = 2, on = true }");
    // A window that is not a button, placed inside the group: the search has to step over it and
    // still reach "second".
    auto* note = new TProbeWindow("note", TRect(0, 0, 5, 5));
    panel->AddChild(note, true);
    TButton* third = MakeButton("{ name = 'third', type = 2 }");
    auto* next = MakeButton("{ name = 'next', type = 2, beginGroup = true, on = true }");
    // List order: next, third, note, second, first, outside. "next" starts a group of next, third,
    // note and second; "first" starts the next group.
    third->SetToggleState(true);
    EXPECT_TRUE(third->IsOn());
    EXPECT_FALSE(next->IsOn());
    EXPECT_FALSE(second->IsOn());
    EXPECT_TRUE(first->IsOn());
    EXPECT_TRUE(outside->IsOn());

    // A button before any begin-group window turns nothing else off.
    auto* lone = new TProbeWindow("lonepanel", TRect(0, 0, 800, 600));
    dialog->AddChild(lone, true);
    TButton* a = MakeButton("{ name = 'a', type = 2, on = true }", lone);
    TButton* b = MakeButton("{ name = 'b', type = 2 }", lone);
    // The list runs b, a with no begin-group window in it, so b has no group to clear and a stays
    // on.
    b->SetToggleState(true);
    EXPECT_TRUE(a->IsOn());
}

TEST_F(ButtonTest, GraphicsFillTheLayersAndAnEmptyEntryRepeatsThePreviousImage)
{
    TButton* b =
        MakeButton("{ name = 'pic', graphics = { 'up.png', '', 'over.png' }, hflip = true, vflip = true }");
    // Images are named by their zero-based place in the graphics list. The empty second entry
    // makes no "image1"; the first image is put in layer 1 as well.
    TWindow* normal = b->FindChild("image0");
    TWindow* over = b->FindChild("image2");
    ASSERT_NE(nullptr, normal);
    ASSERT_NE(nullptr, over);
    EXPECT_EQ(nullptr, b->FindChild("image1"));
    EXPECT_TRUE(InLayer(b, 1, normal)); // pressed shows the normal image
    EXPECT_EQ(0x13, static_cast<TImage*>(normal)->GetDrawFlags());
    b->OnMouseDown(TPoint(1, 1));
    EXPECT_TRUE(normal->GetFlags() & kWinVisible);
    EXPECT_FALSE(over->GetFlags() & kWinVisible);
    b->OnMouseLeave();

    // A label added after initialisation belongs to every layer.
    auto* label = new TWindow();
    // With -1 no single layer is selected, so the child added next is put in all of them. This has
    // to come before AddChild.
    b->SelectLayer(-1);
    b->AddChild(label, true);
    b->SetLook(TButton::kLookRollover);
    EXPECT_TRUE(label->GetFlags() & kWinVisible);
    EXPECT_TRUE(over->GetFlags() & kWinVisible);
    EXPECT_FALSE(normal->GetFlags() & kWinVisible);
}

TEST_F(ButtonTest, MissingSoundsAreSilentAndModalWindowPressesButtons)
{
    TButton* b =
        MakeButton("{ name = 'snd', sound = 'sounds/none', rolloversound = 'sounds/none2', default = true }");
    // A sound that cannot be found leaves a null entry, and the click below has to cope with that.
    EXPECT_EQ(nullptr, b->GetSound(TButton::kClickSound));
    EXPECT_EQ(nullptr, b->GetSound(TButton::kRolloverSound));
    ClickAt(b);
    EXPECT_TRUE(IsButton(b));
    // Enter presses the default button through the button's own press.
    luaScript.messages.clear();
    dialog->OnKeyDown(13, 0);
    manager->DispatchMessages();
    EXPECT_EQ(1, CountOf(kMsgButtonPress, "snd"));
}
