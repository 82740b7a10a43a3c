#include "core/files/stringtable.h"
#include "core/text/textlayout.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "support/testfolders.h"

#include "windowscripttestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

using namespace TS50;

namespace
{
std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample demo chain with its demo dialog and the text demo page, run headless; the first demo is
// clicked away so the text page is on top.
class TextDemoScriptTest : public TWindowScriptTestBase
{
protected:
    void SetUp() override
    {
        TWindowScriptTestBase::SetUp();
        for (const char* name : {"scripts/demos.lua", "scripts/demo.lua", "scripts/textdemo.lua"})
        {
            const std::string text = ReadSourceFile(std::string("assets/") + name);
            ASSERT_FALSE(text.empty()) << name;
            AddFile(name, text);
        }
        strings.ParseRows(ReadSourceFile("assets/strings.xml"));
        ASSERT_TRUE(script->RunScript("scripts/demos.lua"));
        Frame();
        Click();
        for (int i = 0; i < 3; ++i)
            Frame();
        ASSERT_EQ("shown", G("gDemoAnswer"));
        ASSERT_EQ(2, manager->GetModalCount());
        page = manager->GetTopModal();
        ASSERT_EQ("textdemo", std::string(page->GetName().CStr()));
    }

    void Click()
    {
        TPlatformEvent up;
        up.type = kEventLeftUp;
        up.x = 5;
        up.y = 5;
        manager->HandleEvent(up); // outside every window: a press-any-key message
    }
    TText* TextWindow(const char* name) { return WindowCast<TText>(page->FindChild(name, -1)); }

    TStringTable strings;
    TModalWindow* page = nullptr;
};

TEST_F(TextDemoScriptTest, PageShowsTheStringTableLabelsInTextWindows)
{
    const char* const labels[][2] = {
        {"textdemotitle", "TEXTDEMO_TITLE"},   {"textdemored", "TEXTDEMO_RED"},
        {"textdemoright", "TEXTDEMO_RIGHT"},   {"textdemostyles", "TEXTDEMO_STYLES"},
        {"textdemolink", "TEXTDEMO_LINK"},     {"textdemoparagraph", "TEXTDEMO_PARAGRAPH"},
        {"textdemofooter", "TEXTDEMO_FOOTER"},
    };
    for (const auto& entry : labels)
    {
        SCOPED_TRACE(entry[0]);
        TText* text = TextWindow(entry[0]);
        ASSERT_NE(nullptr, text);
        ASSERT_NE(nullptr, text->GetLayout()) << "the window has a size";
        // Translation is off in this harness, so the window holds its label; the table has its text.
        EXPECT_EQ(entry[1], std::string(text->GetText().CStr()));
        TSharedString stored;
        EXPECT_TRUE(strings.GetStoredText(entry[1], stored));
        EXPECT_TRUE(stored.NotEmpty());
    }
    EXPECT_NE(nullptr, page->FindChild("textdemomore", -1)) << "the link's button";

    // The texts' markup lays out as meant: the red line is red at half alpha, the outline has its size.
    TSharedString red, right, styles;
    ASSERT_TRUE(strings.GetStoredText("TEXTDEMO_RED", red));
    TTextLayout redLayout(red, 600, 28, 0, "", 20, TColor(1, 1, 1, 1));
    bool halfRed = false;
    for (const auto& line : redLayout.GetLines())
        for (const TTextRun& run : line->runs)
            halfRed |= run.lastChar >= run.firstChar && run.colour.r == 1.0f && run.colour.g == 0.0f &&
                       std::fabs(run.colour.a - 128.0f / 255.0f) < 0.01f;
    EXPECT_TRUE(halfRed);
    ASSERT_TRUE(strings.GetStoredText("TEXTDEMO_RIGHT", right));
    TTextLayout rightLayout(right, 600, 32, TTextLayout::kRight, "", 24, TColor(1, 1, 1, 1));
    bool outlined = false;
    for (const auto& line : rightLayout.GetLines())
        for (const TTextRun& run : line->runs)
            outlined |= run.lastChar >= run.firstChar && run.outlineSize == 2.0f;
    EXPECT_TRUE(outlined);
    ASSERT_TRUE(strings.GetStoredText("TEXTDEMO_STYLES", styles));
    TTextLayout styleLayout(styles, 600, 26, 0, "", 18, TColor(1, 1, 1, 1));
    bool bold = false, italic = false, underline = false;
    for (const auto& line : styleLayout.GetLines())
        for (const TTextRun& run : line->runs)
            bold |= run.bold != 0, italic |= run.italic != 0, underline |= run.underline != 0;
    EXPECT_TRUE(bold && italic && underline);

    // The paragraph's text does not fit its box, and its window scrolls up through the box.
    TWindow* box = page->FindChild("textdemoscroll", -1);
    ASSERT_NE(nullptr, box);
    TSharedString paragraphText;
    ASSERT_TRUE(strings.GetStoredText("TEXTDEMO_PARAGRAPH", paragraphText));
    TTextLayout paragraphLayout(paragraphText, 600, 300, 0, "", 16, TColor(1, 1, 1, 1));
    EXPECT_GT(paragraphLayout.GetTotalHeight(), box->GetHeight());
    TText* paragraph = TextWindow("textdemoparagraph");
    const int before = paragraph->GetRect().top;
    Frame(400);
    Frame(400);
    EXPECT_LT(paragraph->GetRect().top, before);

    Click();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ("shown", G("gTextDemoAnswer"));
    EXPECT_EQ(1, manager->GetModalCount());
    EXPECT_EQ(std::string::npos, ReadLog().find("rror"));
}

TEST_F(TextDemoScriptTest, TheLinkClosesThePage)
{
    TText* link = TextWindow("textdemolink");
    ASSERT_NE(nullptr, link);
    // What the window shows with translation on.
    TSharedString translated;
    ASSERT_TRUE(strings.GetStoredText("TEXTDEMO_LINK", translated));
    link->SetText(translated);
    TPoint on(-1, -1);
    for (int x = 0; x < link->GetWidth() && on.x < 0; ++x)
        if (link->GetLayout()->GetLinkAt(TPoint(x, 10)) == TSharedString("textdemomore"))
            on = TPoint(x, 10);
    ASSERT_GE(on.x, 0) << "the link is somewhere on the line";
    // A link draws in the text's colour and in its own colour only under the mouse: the gold comes from
    // the font tag around it, the white from the link.
    bool gold = false;
    for (const auto& line : link->GetLayout()->GetLines())
        for (const TTextRun& run : line->runs)
            if (run.linkName == TSharedString("textdemomore") && run.lastChar >= run.firstChar)
            {
                EXPECT_EQ(run.colour.ToARGB().argb, 0xFFFFD040u);
                EXPECT_EQ(run.linkColour.ToARGB().argb, 0xFFFFFFFFu);
                gold = true;
            }
    EXPECT_TRUE(gold);
    EXPECT_TRUE(link->OnMouseDown(on));
    EXPECT_TRUE(link->OnMouseUp(on));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ("link", G("gTextDemoAnswer"));
    EXPECT_EQ(1, manager->GetModalCount());
}

TEST_F(TextDemoScriptTest, PageClosesWhenItsTimeIsUp)
{
    for (int i = 0; i < 14; ++i)
        Frame(400);
    EXPECT_EQ("shown", G("gTextDemoAnswer"));
    EXPECT_EQ(1, manager->GetModalCount());
    EXPECT_EQ(std::string::npos, ReadLog().find("rror"));
}
} // namespace
