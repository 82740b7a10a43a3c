/*
 * Checks what a modal window does with input that its children leave alone: hot keys, Enter and
 * Escape, web address messages, and the focus it hands to a child. It also covers the opaque flag,
 * layered children and class identity. The modal code knows buttons only through the table given
 * to SetButtonOps, so the fixture installs a counting button there. Events enter through Send, and
 * their effect is read from the button counters, the trace, or the messages that reached the
 * script.
 */
#include "core/window/modalwindow.h"

#include "core/window/layeredwindow.h"
#include "windowtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace TS50;
using namespace TS50::wintest;

namespace
{
// A stand-in button: counts clicks and presses and answers what the test says.
class TTestButton : public TLayeredWindow
{
public:
    explicit TTestButton(const char* name, uint32_t flags = 0) : TLayeredWindow(1)
    {
        SetName(name);
        SetSize(10, 10);
        AddFlags(flags);
    }
    static TWindow* Create() { return new TTestButton("button"); }
    // The class id is made from the factory function's address, so each class with its own Create
    // has its own id. IsKindOf compares with it and then asks the base class.
    static TClassId ClassId() { return MakeClassId(&TTestButton::Create); }
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TLayeredWindow::IsKindOf(id); }

    int clicks = 0;
    int presses = 0;
    // Set to false, it makes the button refuse a press, which sends the modal window to its
    // fallback.
    bool pressAnswer = true;
};

class ModalWindowTest : public ::testing::Test, public TWindowFixture
{
protected:
    void SetUp() override
    {
        TButtonOps ops;
        // The class id tells which windows count as buttons. A hot key goes through click, Enter
        // and Escape through sendPress, and separate counters keep the two paths apart.
        ops.classId = TTestButton::ClassId();
        ops.click = [](TWindow* w)
        {
            ++static_cast<TTestButton*>(w)->clicks;
            return true;
        };
        ops.sendPress = [](TWindow* w)
        {
            auto* b = static_cast<TTestButton*>(w);
            ++b->presses;
            return b->pressAnswer;
        };
        SetButtonOps(ops);
        dialog = new TProbeModal("dialog", TRect(0, 0, 400, 300));
        manager->PushModal(dialog);
        // This flag is static and shared by all windows, so it is reset before and after each test
        // to keep one from affecting the next. The button table is emptied in TearDown for the
        // same reason.
        TWindow::SetSwallowNextChar(false);
    }
    void TearDown() override
    {
        SetButtonOps(TButtonOps());
        TWindow::SetSwallowNextChar(false);
    }
    TTestButton* AddButton(TWindow* parent, const char* name, uint32_t flags = 0)
    {
        auto* b = new TTestButton(name, flags);
        parent->AddChild(b, true);
        return b;
    }
    int CountOf(int type) const
    {
        return static_cast<int>(std::count_if(script.messages.begin(), script.messages.end(),
                                              [type](const auto& m) { return m.first == type; }));
    }
    TProbeModal* dialog = nullptr;
};
} // namespace

TEST(HotKeyText, CanonicalForms)
{
    // Modifiers and longer key names become lower case and a single character upper case,
    // "control" is shortened to "ctrl", and a leading @ stays in place. Different spellings of one
    // key thus end up as the same lookup text.
    const std::pair<const char*, const char*> cases[] = {
        {"ctrl-s", "ctrl-S"},
        {"control-s", "ctrl-S"},
        {"Ctrl-S", "ctrl-S"},
        {"ctrl-S", "ctrl-S"},
        {"Control-Q", "ctrl-Q"},
        {"Shift-Alt-F1", "shift-alt-f1"},
        {"alt-shift-f1", "shift-alt-f1"}, // the order in the description does not matter
        {"shift-alt-f1", "shift-alt-f1"},
        {"Escape", "escape"},
        {"@x", "@X"},
        {"@Escape", "@escape"},
        {"@", "@"},
        {"q", "Q"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.second, TModalWindow::CanonicalHotKey(c.first).CStr()) << c.first;
}

TEST_F(ModalWindowTest, HotKeyPressesItsButtonAndSwallowsTheCharacter)
{
    TTestButton* quit = AddButton(dialog, "quit");
    dialog->RegisterHotKey("Control-Q", "quit");
    Send(kEventKeyDown, 0, 0, 'Q', kModControl);
    EXPECT_EQ(1, quit->clicks);
    // The character the platform sends for the same key is dropped, once.
    Send(kEventChar, 0, 0, 17);
    EXPECT_EQ(0, CountOf(kMsgDefaultAction));
    // The flag is cleared by the character it drops, so the next typed one gets through.
    EXPECT_FALSE(TWindow::GetSwallowNextChar());

    Send(kEventKeyDown, 0, 0, 'Q'); // without Control: no hot key
    EXPECT_EQ(1, quit->clicks);

    // This text and the "Control-Q" used above both become "ctrl-Q", so it reaches the same entry.
    dialog->RegisterHotKey("ctrl-q", ""); // an empty name erases the entry
    Send(kEventKeyDown, 0, 0, 'Q', kModControl);
    EXPECT_EQ(1, quit->clicks);
}

TEST_F(ModalWindowTest, AtHotKeyFiresWithAnyModifiersUnlessAMoreSpecificOneExists)
{
    TTestButton* pause = AddButton(dialog, "pause");
    TTestButton* special = AddButton(dialog, "special");
    dialog->RegisterHotKey("@p", "pause");
    Send(kEventKeyDown, 0, 0, 'P');
    Send(kEventKeyDown, 0, 0, 'P', kModAlt | kModControl);
    EXPECT_EQ(2, pause->clicks);
    dialog->RegisterHotKey("shift-p", "special");
    // An entry for the exact combination wins over the @ entry, so pause stays at 2 clicks.
    Send(kEventKeyDown, 0, 0, 'P', kModShift);
    EXPECT_EQ(2, pause->clicks);
    EXPECT_EQ(1, special->clicks);
}

TEST_F(ModalWindowTest, HotKeyWithoutItsButtonIsLoggedButStillHandled)
{
    TLogCapture log;
    // Two ways to miss: "gone" names no window at all, while "notabutton" names a window whose
    // class is not the button class.
    auto* plain = new TProbeWindow("notabutton");
    dialog->AddChild(plain, true);
    dialog->RegisterHotKey("x", "gone");
    dialog->RegisterHotKey("y", "notabutton");
    Send(kEventKeyDown, 0, 0, 'X');
    Send(kEventKeyDown, 0, 0, 'Y');
    EXPECT_TRUE(log.Has("ERROR: Hot key button not found. Button:'gone'")) << log.Text();
    EXPECT_TRUE(log.Has("ERROR: Hot key button not found. Button:'notabutton'"));
    // The key counts as handled even without a button, so its character is still going to be
    // swallowed.
    EXPECT_TRUE(TWindow::GetSwallowNextChar());
}

TEST_F(ModalWindowTest, EnterPressesTheEnabledVisibleDefaultButtonElseSendsDefaultAction)
{
    TWindow* panel = new TWindow();
    dialog->AddChild(panel, true);
    // The default button sits inside a panel, so the search has to go below the modal's direct
    // children.
    TTestButton* ok = AddButton(panel, "ok", kWinDefault);
    TTestButton* cancel = AddButton(dialog, "cancel", kWinCancel);

    // Character 13 is Enter and 27 is Escape.
    Send(kEventChar, 0, 0, 13);
    EXPECT_EQ(1, ok->presses);
    EXPECT_EQ(0, CountOf(kMsgDefaultAction));

    Send(kEventChar, 0, 0, 27);
    EXPECT_EQ(1, cancel->presses);

    // A press the button does not take falls back to the message.
    ok->pressAnswer = false;
    Send(kEventChar, 0, 0, 13);
    EXPECT_EQ(1, CountOf(kMsgDefaultAction));
    ok->pressAnswer = true;

    // Disabled or hidden default buttons do not count.
    ok->RemoveFlags(kWinEnabled);
    Send(kEventChar, 0, 0, 13);
    ok->AddFlags(kWinEnabled);
    ok->RemoveFlags(kWinVisible);
    Send(kEventChar, 0, 0, 13);
    // The two presses are the first Enter and the refused one; disabled and hidden buttons are not
    // asked. The three messages come from the refused, the disabled and the hidden case.
    EXPECT_EQ(2, ok->presses);
    EXPECT_EQ(3, CountOf(kMsgDefaultAction));

    // Other characters are not the modal window's.
    Send(kEventChar, 0, 0, 'a');
    EXPECT_EQ(3, CountOf(kMsgDefaultAction));
}

TEST_F(ModalWindowTest, DefaultActionStartsAtTheFocusWindow)
{
    auto* field = new TProbeWindow("field");
    dialog->AddChild(field, true);
    manager->SetFocus(field);
    // Drops what the set-up and the focus change have recorded, so the comparison starts with the
    // key.
    Trace().clear();
    Send(kEventChar, 0, 0, 13); // the field does not take Enter; the event climbs to the modal window
    // The character reaches the field first. The modal window then answers with message type 2,
    // kMsgDefaultAction, which starts at the field again and climbs through the dialog to the
    // script.
    const std::vector<std::string> want = {"field:char13", "field:msg2", "dialog:msg2", "script:msg2"};
    EXPECT_EQ(want, Trace());
}

TEST_F(ModalWindowTest, HttpMessagesOpenTheAddressAndAreHandled)
{
    // The prefix is cut off before the address is opened, whatever the message type. An empty
    // address is handled but opens nothing, and the third text passes on because the prefix is not
    // at its start.
    manager->QueueMessage(new TMessage(kMsgButtonPress, "http=https://example.org/x", dialog));
    manager->QueueMessage(new TMessage(kMsgGeneric, "http=", dialog));
    manager->QueueMessage(new TMessage(kMsgGeneric, "xhttp=https://example.org", dialog));
    manager->DispatchMessages();
    EXPECT_EQ(std::vector<std::string>{"https://example.org/x"}, host.urls);
    ASSERT_EQ(1u, script.messages.size()); // only the one that does not begin with "http="
    EXPECT_EQ("xhttp=https://example.org", script.messages[0].second);
}

TEST_F(ModalWindowTest, FocusChildTakesTheFocusFromItsModal)
{
    auto* field = new TProbeWindow("field");
    dialog->AddChild(field, true);
    // With no focus held by the modal window, SetFocusWindow just remembers the field.
    manager->SetFocus(nullptr);
    dialog->SetFocusWindow(field);
    EXPECT_EQ(nullptr, manager->GetFocus()); // the modal did not hold the focus
    manager->SetFocus(dialog);
    EXPECT_EQ(field, manager->GetFocus()); // OnFocus passes it on
    manager->SetFocus(nullptr);
    Send(kEventLeftDown, 350, 250); // a press on the modal's own area gives it back
    EXPECT_EQ(field, manager->GetFocus());
}

TEST_F(ModalWindowTest, OpaqueChildCoveringTheModalMakesItOpaque)
{
    auto* cover = new TProbeWindow("cover", TRect(0, 0, 400, 300));
    cover->AddFlags(kWinOpaque);
    dialog->AddChild(cover, true);
    EXPECT_TRUE(dialog->GetFlags() & kWinOpaque);
    // One column short of the modal's 400 is enough to lose the flag, so it is worked out again on
    // each resize of the child.
    cover->SetSize(399, 300);
    EXPECT_FALSE(dialog->GetFlags() & kWinOpaque);
    cover->SetSize(400, 300);
    // The child covers everything again at this point, so it is the removal that clears the flag.
    dialog->RemoveChild(cover);
    EXPECT_FALSE(dialog->GetFlags() & kWinOpaque);
    // A removed child no longer belongs to its parent, so the test has to delete it.
    delete cover;
}

TEST_F(ModalWindowTest, LayersShowOneSetOfChildrenAtATime)
{
    auto* layered = new TLayeredWindow(3);
    dialog->AddChild(layered, true);
    TWindow* w[3];
    for (int i = 0; i < 3; ++i)
    {
        // AddChild puts a window in the layer selected at that moment, so the selection comes
        // first.
        layered->SelectLayer(i);
        w[i] = new TWindow();
        layered->AddChild(w[i], true);
    }
    // Selecting -1 stands for all layers, so the next child is put in each of the three.
    layered->SelectLayer(-1);
    TWindow* everywhere = new TWindow();
    layered->AddChild(everywhere, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(2, layered->GetLayer(i)->Size()) << i; // its own window and the one of every layer

    layered->SelectLayer(2);
    EXPECT_FALSE(w[0]->GetFlags() & kWinVisible);
    EXPECT_FALSE(w[1]->GetFlags() & kWinVisible);
    EXPECT_TRUE(w[2]->GetFlags() & kWinVisible);
    // This window is in the hidden layers as well as in the shown one, and being in the shown one
    // has to win.
    EXPECT_TRUE(everywhere->GetFlags() & kWinVisible);

    // A single removal takes the window out of every layer; an entry left behind would point to a
    // deleted window.
    layered->RemoveChild(everywhere);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, layered->GetLayer(i)->Size());
    delete everywhere;
}

TEST_F(ModalWindowTest, ClassIdentity)
{
    EXPECT_STREQ("TModalWindow", dialog->GetClassName());
    EXPECT_TRUE(dialog->IsKindOf(TWindow::ClassId()));
    EXPECT_EQ(dialog, WindowCast<TModalWindow>(dialog));
    EXPECT_EQ(nullptr, WindowCast<TScreen>(dialog));
    // The cast follows the class chain: a screen is also a modal window, while the dialog above is
    // no screen.
    EXPECT_EQ(screen, WindowCast<TModalWindow>(screen));
    EXPECT_STREQ("TScreen", screen->GetClassName());
    EXPECT_STREQ("_screen_", screen->GetName().CStr());
    EXPECT_TRUE(screen->GetFlags() & kWinMarker);
    // The base class's id is its factory.
    TWindow* made = reinterpret_cast<TWindow* (*)()>(TWindow::ClassId())();
    // The id could be turned back into a function pointer and called because it holds the address
    // of Create. The caller owns the window it returns.
    EXPECT_STREQ("TWindow", made->GetClassName());
    delete made;
}
