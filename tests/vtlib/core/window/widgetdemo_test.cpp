// The sample widget page run headless through the window script after the first demo page.

#include "core/base/config.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/modalwindow.h"
#include "core/window/slider.h"
#include "core/window/text.h"
#include "core/window/textedit.h"
#include "core/window/xsellwindow.h"
#include "support/testfolders.h"

#include "windowscripttestsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace TS50;

namespace
{
// A file that cannot be opened gives an empty string rather than an error, so the caller has to
// check for that. Binary mode keeps the bytes as they are on disk.
std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fixture that loads the real demo scripts and the sample game list into the script harness, then
// works the widget page through platform events as a player would. Results are read back from the
// script's globals and from the page's status line.
class WidgetDemoScriptTest : public TWindowScriptTestBase
{
protected:
    void SetUp() override
    {
        TWindowScriptTestBase::SetUp();
        for (const char* name :
             {"scripts/demos.lua", "scripts/demo.lua", "scripts/widgetdemo.lua", "xsell/xsell.xml"})
        {
            const std::string text = ReadSourceFile(std::string("assets/") + name);
            ASSERT_FALSE(text.empty()) << name;
            // Registered without the "assets/" prefix, since the scripts are run by their short
            // names.
            AddFile(name, text);
        }
        // Starts the list of opened addresses empty, so a test can count exactly the ones it
        // caused.
        host.urls.clear();
        // As in the game: labels go through the string table, and "#" marks one shown as written.
        manager->SetLabelTranslation(true);
    }

    // Hands one event straight to the manager. Mouse events use x and y, character events use
    // code, and whatever a caller leaves out is 0.
    void Event(int type, int x = 0, int y = 0, int code = 0)
    {
        TPlatformEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.code = code;
        manager->HandleEvent(e);
    }
    // Presses and releases the mouse over the middle of a window.
    void Click(TWindow* window)
    {
        const TRect r = window->GetScreenRect();
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        // The move comes first, as with a real mouse, so the pointer is already over the window
        // when the button goes down.
        Event(kEventMouseMove, x, y);
        Event(kEventLeftDown, x, y);
        Event(kEventLeftUp, x, y);
        // The frame lets the script react to the click before the caller looks at its globals.
        Frame();
    }
    // Runs the demo chain past its first page (closed by a click nobody takes) onto the widget page.
    TModalWindow* OpenWidgetPage()
    {
        EXPECT_TRUE(script->RunScript("scripts/demos.lua"));
        Frame();
        Event(kEventLeftUp, 5, 5);
        // The chain needs some frames to close the first page and put up the next one.
        for (int i = 0; i < 3; ++i)
            Frame();
        TModalWindow* top = manager->GetTopModal();
        // Null when another page is on top, so every caller must check the result before using it.
        return top && top->GetName() == "widgetdemo" ? top : nullptr;
    }
    std::string Label(TWindow* window) { return GetChildLabel(window).CStr(); }
    std::string Status(TModalWindow* page)
    {
        TText* status = WindowCast<TText>(page->FindChild("widgetstatus"));
        return status ? status->GetText().CStr() : "<none>";
    }
};
} // namespace

TEST_F(WidgetDemoScriptTest, ThePageHoldsEveryWidget)
{
    TModalWindow* page = OpenWidgetPage();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ("shown", G("gDemoAnswer"));
    TWindow* panel = page->FindChild("widgetpanel", 1);
    ASSERT_NE(nullptr, panel);
    // A left edge of 100 in a width of 800 leaves 100 on the right as well if the panel is 600
    // wide.
    EXPECT_EQ(100, panel->GetRect().left) << "centred in 800";

    EXPECT_NE(nullptr, WindowCast<TImage>(page->FindChild("widgetbackdrop")));
    TButton* push = WindowCast<TButton>(page->FindChild("widgetpush"));
    TButton* toggle = WindowCast<TButton>(page->FindChild("widgettoggle"));
    ASSERT_NE(nullptr, push);
    ASSERT_NE(nullptr, toggle);
    EXPECT_EQ(TButton::kPush, push->GetType());
    EXPECT_EQ(TButton::kToggle, toggle->GetType());
    EXPECT_EQ("Press me", Label(push));
    for (int i = 1; i <= 3; ++i)
    {
        TButton* radio =
            WindowCast<TButton>(page->FindChild(TSharedString(("widgetradio" + std::to_string(i)).c_str())));
        ASSERT_NE(nullptr, radio) << i;
        EXPECT_EQ(TButton::kRadio, radio->GetType());
        // Only the first radio button starts switched on.
        EXPECT_EQ(i == 1, radio->IsOn()) << i;
    }
    EXPECT_NE(nullptr, WindowCast<TSlider>(page->FindChild("widgetslider")));
    EXPECT_NE(nullptr, WindowCast<TTextEdit>(page->FindChild("widgetedit")));
    EXPECT_EQ("Try the widgets", Status(page));

    // The more-games list is filled from the sample file: three entries, the rest hidden.
    ASSERT_NE(nullptr, WindowCast<TXSellWindow>(page->FindChild("widgetxsell")));
    TText* first = WindowCast<TText>(page->FindChild("descrip1"));
    ASSERT_NE(nullptr, first);
    // The description carries a link whose id is the name of a button, which ties the text to the
    // button that opens the game's address.
    EXPECT_NE(std::string::npos, std::string(first->GetText().CStr()).find("<a id='xsellbutton1'>"));
    EXPECT_EQ(std::string("More games"), WindowCast<TText>(page->FindChild("centertext1"))->GetText().CStr());

    // Leaving out the first letter finds both "Error" and "error" in the log.
    EXPECT_EQ(std::string::npos, ReadLog().find("rror"));
}

TEST_F(WidgetDemoScriptTest, ThePageAnswersClicksAndKeys)
{
    TModalWindow* page = OpenWidgetPage();
    ASSERT_NE(nullptr, page);

    Click(page->FindChild("widgetpush"));
    EXPECT_EQ("1", G("gWidgetPresses"));
    EXPECT_EQ("Pressed 1 times", Status(page));

    TButton* toggle = WindowCast<TButton>(page->FindChild("widgettoggle"));
    Click(toggle);
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ("Switched on", Status(page));

    Click(page->FindChild("widgetradio3"));
    EXPECT_EQ("3", G("gWidgetChoice"));
    EXPECT_TRUE(WindowCast<TButton>(page->FindChild("widgetradio3"))->IsOn());
    // Choosing the third radio button must also release the first, which was on when the page
    // opened.
    EXPECT_FALSE(WindowCast<TButton>(page->FindChild("widgetradio1"))->IsOn());

    // Typing into the text edit once it has the focus.
    TTextEdit* edit = WindowCast<TTextEdit>(page->FindChild("widgetedit"));
    // Focus is set directly instead of by a click, so this part tests typing alone.
    manager->SetFocus(edit);
    Event(kEventChar, 0, 0, 'A');
    // "<" would open a tag in marked-up text; here it has to reach the script and the status line
    // as a plain character.
    Event(kEventChar, 0, 0, '<');
    Frame();
    EXPECT_EQ("A<", G("gWidgetEditText"));
    EXPECT_EQ("Hello, A<", Status(page));

    // A game's link opens its web address.
    TWindow* link = page->FindChild("xsellbutton2");
    ASSERT_NE(nullptr, link);
    // Calls the button's own Click, not the helper above, so the result does not depend on where
    // the button lies or whether the mouse can reach it.
    WindowCast<TButton>(link)->Click();
    Frame();
    ASSERT_EQ(1u, host.urls.size());
    EXPECT_EQ("https://lanternlane.example.com/", host.urls[0]);

    Click(page->FindChild("widgetdone"));
    Frame();
    EXPECT_EQ("done", G("gWidgetDemoAnswer"));
    // Only the page itself has closed; one modal window remains beneath it.
    EXPECT_EQ(1, manager->GetModalCount());
}

TEST_F(WidgetDemoScriptTest, ThePageClosesWhenItsTimeIsUp)
{
    // Set before the page opens, so that the page starts with the short limit.
    SetConfig("widgetseconds", "1");
    ASSERT_NE(nullptr, OpenWidgetPage());
    // Five frames of 300 add up to 1500, past the one second allowed; three would stop at 900.
    for (int i = 0; i < 5; ++i)
        Frame(300);
    EXPECT_EQ("timeout", G("gWidgetDemoAnswer"));
    EXPECT_EQ(1, manager->GetModalCount());
    // Blanked again so that the one-second limit does not carry over into other tests.
    SetConfig("widgetseconds", "");
}
