/*
 * Checks how TXSellWindow turns xsell/xsell.xml into game descriptions, buttons and links. The
 * fixture puts the window in a modal dialog and gives it named children, which SetupXSell fills,
 * moves or hides. Each test that needs a file registers its XML in memory, calls SetupXSell and
 * then reads the children, the stored links or the addresses the host was asked to open. Seven
 * games is the most the window takes, and index 0 stands for the site link.
 */
#include "core/window/xsellwindow.h"

#include "core/files/fileindex.h"
#include "core/window/text.h"
#include "windowtestsupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;
using namespace TS50::wintest;

namespace
{
// The TWindowFixture base is constructed before SetUp runs, so the manager is ready when the
// dialog is pushed.
class XSellWindowTest : public ::testing::Test, public TWindowFixture
{
protected:
    void SetUp() override
    {
        dialog = new TProbeModal("dialog", TRect(0, 0, 800, 600));
        manager->PushModal(dialog);
        xsell = static_cast<TXSellWindow*>(TXSellWindow::Create());
        xsell->SetSize(800, 600);
        dialog->AddChild(xsell, true);
        // One more pair than the seven games that can be filled, so a test can see that the eighth
        // stays hidden.
        for (int g = 1; g <= 8; ++g)
        {
            auto* text = new TText();
            text->SetName(("descrip" + std::to_string(g)).c_str());
            xsell->AddChild(text, true);
            text->CreateLayout(300, 40, 0, "__DEFAULT", 16, TColor(), "");
            auto* button = new TWindow();
            button->SetName(("xsellbutton" + std::to_string(g)).c_str());
            // Button 1 starts at (100, 150) with size 41 x 20; the rectangles expected in the
            // first test are worked out from this.
            button->SetPosition(100, 100 + 50 * g);
            button->SetSize(41, 20);
            xsell->AddChild(button, true);
        }
        auto* site = new TWindow();
        site->SetName("gamesite");
        site->SetSize(10, 10);
        xsell->AddChild(site, true);
    }
    // Null data takes the registration away, so no later test finds this file, and it happens
    // before the member holding the text is destroyed.
    void TearDown() override { RegisterMemoryFile("xsell/xsell.xml", nullptr, 0); }

    void UseFile(const std::string& xml)
    {
        // The registration gets a pointer and a length, so the text is kept in a member that
        // outlives the call.
        file = xml;
        RegisterMemoryFile("xsell/xsell.xml", file.data(), static_cast<uint32_t>(file.size()));
    }
    // The root element is left open on purpose: the caller appends a site link, the closing tag or
    // broken text.
    static std::string Entries(int count, const char* colour = "ff0000")
    {
        std::string xml = "<xsell>";
        for (int g = 1; g <= count; ++g)
            xml += "<gameinfo description=\"Game " + std::to_string(g) + "\" linktext=\"Play\" color=\"" +
                   colour + "\" link=\"https://example.org/" + std::to_string(g) + "\"/>";
        return xml;
    }
    std::string Description(int g)
    {
        return static_cast<TText*>(xsell->FindChild(("descrip" + std::to_string(g)).c_str()))
            ->GetText()
            .CStr();
    }
    bool Visible(const std::string& name) { return xsell->FindChild(name.c_str())->GetFlags() & kWinVisible; }

    std::string file;
    TProbeModal* dialog = nullptr;
    TXSellWindow* xsell = nullptr;
};
} // namespace

TEST_F(XSellWindowTest, ThreeEntriesFillTheirWindowsAndHideTheRest)
{
    UseFile(Entries(3) + "<sitelink link=\"https://example.org/\"/></xsell>");
    xsell->SetupXSell();
    // The anchor id carries the button's name, which ties the link in the text to the window of
    // the same number.
    EXPECT_EQ("Game 2 <u><font color=\"ff0000\"><a id='xsellbutton2'>Play</a></font></u>", Description(2));
    EXPECT_EQ(TSharedString("https://example.org/3"), xsell->GetLink(3));
    for (int g = 1; g <= 8; ++g)
    {
        EXPECT_EQ(g <= 3, Visible("descrip" + std::to_string(g))) << g;
        EXPECT_EQ(g <= 3, Visible("xsellbutton" + std::to_string(g))) << g;
    }
    EXPECT_TRUE(Visible("gamesite"));
    // Each button's old top-left corner becomes its centre (41 / 2 rounds toward zero).
    EXPECT_EQ(TRect(80, 140, 121, 160), xsell->FindChild("xsellbutton1")->GetRect());
    // The second setup starts from where the first left the button: 80 - 20 = 60 and 140 - 10 =
    // 130.
    xsell->SetupXSell();
    EXPECT_EQ(TRect(60, 130, 101, 150), xsell->FindChild("xsellbutton1")->GetRect());
}

TEST_F(XSellWindowTest, BadColoursFallBackAndExtraEntriesAreIgnored)
{
    UseFile(Entries(9, "#00ff00") + "</xsell>");
    xsell->SetupXSell();
    EXPECT_NE(std::string::npos, Description(1).find("color=\"003cff\""));
    // Of nine entries the seventh is the last one stored; asking for the eighth gives an empty
    // string.
    EXPECT_EQ(TSharedString("https://example.org/7"), xsell->GetLink(7));
    EXPECT_EQ(TSharedString(""), xsell->GetLink(8));
    EXPECT_FALSE(Visible("descrip8"));
    EXPECT_FALSE(Visible("gamesite")); // no site link
    // Only exactly six hex digits pass. The quote in the fourth case would otherwise end the color
    // attribute the value is written into.
    const std::pair<const char*, const char*> colours[] = {{"00ff00", "00ff00"},
                                                           {"#00ff00", "003cff"},
                                                           {"0f0", "003cff"},
                                                           {"00ff0\"", "003cff"},
                                                           {"", "003cff"}};
    for (const auto& c : colours)
        EXPECT_EQ(TSharedString(c.second), TXSellWindow::CheckColour(c.first)) << c.first;
}

TEST_F(XSellWindowTest, LinksOpenOnlyAsWebAddresses)
{
    UseFile("<xsell><gameinfo link=\"file:///etc/passwd\"/><gameinfo link=\"http://example.org/2\"/>"
            "<sitelink link=\"https://example.org/\"/></xsell>");
    xsell->SetupXSell();
    TLogCapture log;
    // Link 1 is a file address and is refused with a log line, link 2 opens, 0 opens the site
    // link, and 12 has no entry and opens nothing. The host therefore gets two addresses, in call
    // order.
    xsell->LaunchGameLink(1);
    xsell->LaunchGameLink(2);
    xsell->LaunchGameLink(0);
    xsell->LaunchGameLink(12);
    EXPECT_EQ((std::vector<std::string>{"http://example.org/2", "https://example.org/"}), host.urls);
    EXPECT_TRUE(log.Has("not a web address")) << log.Text();
}

TEST_F(XSellWindowTest, MissingFileHidesEveryGame)
{
    RegisterMemoryFile("xsell/xsell.xml", nullptr, 0);
    xsell->SetupXSell();
    for (int g = 1; g <= 8; ++g)
        EXPECT_FALSE(Visible("xsellbutton" + std::to_string(g)));
    // Without a file the site link is empty too.
    EXPECT_EQ(TSharedString(""), xsell->GetLink(0));
}

TEST_F(XSellWindowTest, UnreadableFileHidesEveryGameAndSaysWhy)
{
    TLogCapture log;
    // Both texts begin with two good entries, so the test also shows that entries read before the
    // error are not displayed. The first then nests far past the limit of 256; the second stops in
    // the middle of a tag.
    std::string deep = Entries(2);
    for (int i = 0; i < 100000; ++i)
        deep += "<x>";
    const std::string cases[] = {deep, Entries(2) + "<gameinfo"};
    for (const std::string& text : cases)
    {
        UseFile(text);
        xsell->SetupXSell();
        for (int g = 1; g <= 8; ++g)
            EXPECT_FALSE(Visible("xsellbutton" + std::to_string(g)));
    }
    EXPECT_EQ(
        1,
        log.Count("Cross-sell file xsell/xsell.xml could not be read: elements nested more than 256 deep"));
    // Both cases log the general prefix, but only the deep one gives the nesting reason counted
    // above.
    EXPECT_EQ(2, log.Count("Cross-sell file xsell/xsell.xml could not be read: "));
}
