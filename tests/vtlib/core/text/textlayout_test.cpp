#include "core/text/textlayout.h"

#include "core/files/fileindex.h"
#include "core/text/builtinfont.h"
#include "core/text/shapecommands.h"
#include "core/text/vectorfont.h"
#include "core/text/vectorfontwriter.h"
#include "core/text/vtminivecdraw.h"
#include "vtlib/core/text/squarefont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TS50
{
namespace
{
const TColor kBlack(0, 0, 0, 1);

// The test fonts live in memory under their file names; their bytes must outlive every read.
class TextLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = texttest::MakeSquareFont(U" abcdefghijklmnopqrstuvwxyz-\u00AD");
        m_default = texttest::MakeSquareFont(U"xyz\u00E9");
        RegisterMemoryFile("fonts/squares.mvec", m_main.data(), static_cast<uint32_t>(m_main.size()));
        RegisterMemoryFile("fonts/default.mvec", m_default.data(), static_cast<uint32_t>(m_default.size()));
        TFontCache::Get().Clear();
    }
    void TearDown() override
    {
        TFontCache::Get().Clear();
        RegisterMemoryFile("fonts/squares.mvec", nullptr, 0);
        RegisterMemoryFile("fonts/default.mvec", nullptr, 0);
    }

    // Text of the line as laid out (characters of its runs).
    static std::string LineText(const TTextLayout& layout, int index, const std::string& source)
    {
        std::string out;
        for (const TTextRun& run : layout.GetLines()[index]->runs)
            for (int c = std::max(0, run.firstChar); c <= run.lastChar; ++c)
                out += source[c];
        return out;
    }

    std::vector<uint8_t> m_main, m_default;
};

// Size 10 with a body of 10 units: scale 0.8 x 10 x 4 / 10 = 3.2 quarter pixels per unit; a glyph
// advances 32 quarter pixels (8 pixels) and the first one adds an inset of 4.
TEST_F(TextLayoutTest, RunsMeasureInQuarterPixels)
{
    TTextLayout layout("abc", 200, 100, 16, "fonts/squares.mvec", 10, kBlack);
    ASSERT_EQ(layout.GetLineCount(), 1);
    const TTextLine& line = *layout.GetLines()[0];
    ASSERT_EQ(line.runs.size(), 1u);
    const TTextRun& run = line.runs[0];
    EXPECT_FLOAT_EQ(run.scale, 3.2f);
    EXPECT_EQ(run.startX, 0);
    EXPECT_EQ(run.endX, (4 + 3 * 32) / 4);
    EXPECT_EQ(run.baseline, static_cast<int>(std::lround((10.0f + 0.15f * 10 / 0.8f) * 3.2f)));
    EXPECT_EQ(line.height, 10);
    EXPECT_FLOAT_EQ(line.shiftX, 1.0f + 0.5f);
}

// A line ended by a newline holds its break, so a blank line is as high as a line of text; only a line
// ended by an alignment tag without anything on it stays at height 0.
TEST_F(TextLayoutTest, BlankLinesKeepTheHeightOfTheirBreak)
{
    TTextLayout layout("ab\n\n\ncd\n", 200, 100, 0, "fonts/squares.mvec", 10, kBlack);
    ASSERT_EQ(layout.GetLineCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layout.GetLines()[size_t(i)]->height, 10) << i;
    EXPECT_EQ(layout.GetTotalHeight(), 40);
}

TEST_F(TextLayoutTest, WrapsAfterTheSpaceAndBreaksLongWords)
{
    // Box: inset 1 + "abc" 24 + space 8 + "de" 16 + 1 margin = 50 pixels fits; "abc def" does not.
    const std::string text = "abc def";
    TTextLayout layout(text.c_str(), 50, 100, 0, "fonts/squares.mvec", 10, kBlack);
    ASSERT_EQ(layout.GetLineCount(), 2);
    EXPECT_EQ(LineText(layout, 0, text), "abc");
    EXPECT_EQ(LineText(layout, 1, text), "def");
    EXPECT_EQ(layout.GetLines()[0]->runs.back().endX, (4 + 3 * 32) / 4); // the space does not count

    const std::string word = "abcdefgh";
    TTextLayout wide(word.c_str(), 30, 100, 0, "fonts/squares.mvec", 10, kBlack);
    ASSERT_EQ(wide.GetLineCount(), 3);
    EXPECT_EQ(LineText(wide, 0, word), "abc");
    EXPECT_EQ(LineText(wide, 1, word), "def");
    EXPECT_EQ(LineText(wide, 2, word), "gh");

    // A single character wider than the box stays on its line.
    TTextLayout narrow("ab", 4, 100, 0, "fonts/squares.mvec", 10, kBlack);
    ASSERT_EQ(narrow.GetLineCount(), 2);
    EXPECT_EQ(LineText(narrow, 0, "ab"), "a");

    // No wrapping: only newlines and line tags end lines.
    const std::string many = "abc def ghi\njkl<br>mno";
    TTextLayout flat(many.c_str(), 20, 100, 16, "fonts/squares.mvec", 10, kBlack);
    EXPECT_EQ(flat.GetLineCount(), 3);
}

TEST_F(TextLayoutTest, SoftHyphenShowsOnlyAtABreak)
{
    const std::string text = "abc\xC2\xAD"
                             "def";
    TTextLayout wide(text.c_str(), 200, 100, 0, "fonts/squares.mvec", 10, kBlack);
    ASSERT_EQ(wide.GetLineCount(), 1);
    EXPECT_EQ(wide.GetLines()[0]->runs.back().endX, (4 + 6 * 32) / 4); // takes no width

    TTextLayout broken(text.c_str(), 40, 100, 0, "fonts/squares.mvec", 10, kBlack);
    ASSERT_EQ(broken.GetLineCount(), 2);
    const TTextRun& last = broken.GetLines()[0]->runs.back();
    EXPECT_EQ(last.lastChar, 3); // the hyphen ends the first line
    EXPECT_EQ(last.endX, (4 + 4 * 32) / 4);
    EXPECT_EQ(broken.GetLines()[1]->runs.front().firstChar, 4);
}

TEST_F(TextLayoutTest, CharactersMissingFromTheFaceComeFromTheFallbackFont)
{
    // "x" is in both; "é" only in the fallback; "?" in neither.
    const std::string text = "a\xC3\xA9?b";
    TTextLayout layout(text.c_str(), 200, 100, 0, "fonts/squares.mvec", 10, kBlack);
    ASSERT_EQ(layout.GetLineCount(), 1);
    const auto& runs = layout.GetLines()[0]->runs;
    ASSERT_EQ(runs.size(), 3u);
    TVectorFont* face = TFontCache::Get().GetFont("fonts/squares.mvec");
    TVectorFont* fallback = TFontCache::Get().GetFont("fonts/default.mvec");
    EXPECT_EQ(runs[0].font, face);
    EXPECT_EQ(runs[1].font, fallback);
    EXPECT_EQ(runs[1].primaryFont, face);
    EXPECT_EQ(runs[2].font, face);
    EXPECT_EQ(runs[2].endX - runs[0].startX, (4 + 3 * 32) / 4); // "?" took no room
}

TEST_F(TextLayoutTest, AlignmentFlagsAndTags)
{
    TTextLayout centre("ab", 100, 100, 1, "fonts/squares.mvec", 10, kBlack);
    const TTextLine& c = *centre.GetLines()[0];
    EXPECT_EQ(c.anchorX, 50);
    EXPECT_FLOAT_EQ(c.shiftX, -((4 + 64) / 4) / 2.0f + 1.0f + 0.5f);
    TTextLayout right("ab", 100, 100, 2, "fonts/squares.mvec", 10, kBlack);
    EXPECT_EQ(right.GetLines()[0]->anchorX, 99);
    EXPECT_FLOAT_EQ(right.GetLines()[0]->shiftX, -17.0f + 1.5f);

    // A centred title: an empty first line of height 0, the centred title, then the text as the layout
    // aligns it.
    TTextLayout title("<center>ab</center>cd", 100, 100, 0, "fonts/squares.mvec", 10, kBlack);
    ASSERT_EQ(title.GetLineCount(), 3);
    EXPECT_EQ(title.GetLines()[0]->height, 0);
    EXPECT_EQ(title.GetLines()[1]->alignment, 1);
    EXPECT_EQ(title.GetLines()[1]->height, 10);
    EXPECT_EQ(title.GetLines()[2]->alignment, 0);

    TTextLayout middle("a\nb", 100, 100, 4, "fonts/squares.mvec", 10, kBlack);
    EXPECT_EQ(middle.GetYAnchor(), 50);
    EXPECT_FLOAT_EQ(middle.GetVerticalShift(), -10.0f);
    TTextLayout bottom("a\nb", 100, 100, 8, "fonts/squares.mvec", 10, kBlack);
    EXPECT_EQ(bottom.GetYAnchor(), 100);
    EXPECT_FLOAT_EQ(bottom.GetVerticalShift(), -20.0f);
    TRect bounds = bottom.GetBounds(1.0f);
    EXPECT_EQ(bounds.top, 80);
    EXPECT_EQ(bounds.bottom, 100);
}

TEST_F(TextLayoutTest, MaxScrollCountsLinesThatDoNotFit)
{
    std::string text = "a";
    for (int i = 1; i < 10; ++i)
        text += "<br>a";
    TTextLayout layout(text.c_str(), 100, 100, 0, "fonts/squares.mvec", 20, kBlack);
    ASSERT_EQ(layout.GetLineCount(), 10);
    EXPECT_EQ(layout.GetMaxScroll(1.0f), 5);
    EXPECT_EQ(layout.GetMaxScroll(0.5f), 0);
    layout.SetLinePadding(5);
    EXPECT_EQ(layout.GetMaxScroll(1.0f), 6);
    TTextLayout empty("", 100, 100, 0, "fonts/squares.mvec", 20, kBlack);
    EXPECT_EQ(empty.GetMaxScroll(1.0f), 0);
}

TEST_F(TextLayoutTest, BreakPadAndLinksAndHover)
{
    TTextLayout layout("ab<br pad='6'><a id='go' color='ff0000'>cd</a>ef", 200, 100, 0, "fonts/squares.mvec",
                       10, kBlack);
    ASSERT_EQ(layout.GetLineCount(), 2);
    EXPECT_EQ(layout.GetLines()[0]->height, 16);
    // Line 2 starts at y 16; "cd" lies from pixel 1.5 to 17.5 after the shift.
    EXPECT_EQ(layout.GetLinkAt(TPoint(5, 20)), "go");
    EXPECT_EQ(layout.GetLinkAt(TPoint(20, 20)), "");
    EXPECT_EQ(layout.GetLinkAt(TPoint(5, 5)), "");
    TPoint on(5, 20);
    EXPECT_TRUE(layout.SetHoverLink(&on));
    EXPECT_FALSE(layout.SetHoverLink(&on));
    EXPECT_EQ(layout.GetHoverLink(), "go");
    EXPECT_TRUE(layout.SetHoverLink(nullptr));
    const TTextRun& link = layout.GetLines()[1]->runs[1];
    EXPECT_FLOAT_EQ(link.linkColour.r, 1.0f);
    EXPECT_FLOAT_EQ(link.linkColour.a, 1.0f);
}

TEST_F(TextLayoutTest, SettersLayOutOnlyOnChange)
{
    TTextLayout layout("ab", 100, 100, 0, "", 10, kBlack);
    const int count = layout.GetLayoutCount();
    layout.SetText("ab");
    layout.SetFont("__DEFAULT");
    layout.SetFontSize(10);
    layout.SetColor(kBlack);
    layout.SetFlags(0);
    layout.SetRotation(360.0f, 0, 0); // counts as no rotation
    EXPECT_EQ(layout.GetLayoutCount(), count);
    layout.SetText("abc");
    layout.SetRotation(90.0f, 0, 0);
    EXPECT_EQ(layout.GetLayoutCount(), count + 2);
}

TEST_F(TextLayoutTest, DrawingEmitsTheRunColourAndTheHoverColour)
{
    TTextLayout layout("<a id='k' color='00ff00'>ab</a>", 100, 100, 0, "fonts/squares.mvec", 10,
                       TColor(0, 0, 1, 1));
    std::vector<uint32_t> colours;
    TVtMiniVecDraw::Get().SetSpanObserver([&](int, int, int, TColor32 c, int) { colours.push_back(c.argb); });
    layout.Draw(0, 0, 100, 1.0f, 1.0f);
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours.front() & 0x00FFFFFFu, 0x0000FFu);
    colours.clear();
    TPoint on(5, 5);
    layout.SetHoverLink(&on);
    layout.Draw(0, 0, 100, 1.0f, 0.5f);
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours.front() & 0x00FFFFFFu, 0x00FF00u);
    EXPECT_LE(colours.front() >> 24, 128u);
    colours.clear();
    layout.Draw(0, 0, 100, -1.0f, 1.0f);
    EXPECT_TRUE(colours.empty());
    TVtMiniVecDraw::Get().SetSpanObserver(nullptr);
}

// Emptying the font cache frees the fonts the runs point at: the next draw lays the text out again with
// the fonts loaded anew and draws what it drew before.
TEST_F(TextLayoutTest, TextLaidOutBeforeTheFontCacheEmptiesTakesTheNewFonts)
{
    TTextLayout layout("ab <b>c</b>", 100, 100, 0, "fonts/squares.mvec", 10, TColor(0, 0, 1, 1));
    std::vector<std::vector<int>> spans;
    TVtMiniVecDraw::Get().SetSpanObserver(
        [&](int x, int y, int n, TColor32 c, int) {
            spans.back().insert(spans.back().end(), {x, y, n, int(c.argb)});
        });
    spans.emplace_back();
    layout.Draw(0, 0, 100, 1.0f, 1.0f);
    const int count = layout.GetLayoutCount();
    TFontCache::Get().Clear();
    spans.emplace_back();
    layout.Draw(0, 0, 100, 1.0f, 1.0f);
    TVtMiniVecDraw::Get().SetSpanObserver(nullptr);
    EXPECT_EQ(layout.GetLayoutCount(), count + 1);
    ASSERT_EQ(layout.GetLineCount(), 1);
    for (const TTextRun& run : layout.GetLines()[0]->runs)
    {
        if (run.size)
        {
            EXPECT_EQ(run.font, TFontCache::Get().GetFont("fonts/squares.mvec"));
        }
    }
    ASSERT_FALSE(spans[0].empty());
    EXPECT_EQ(spans[1], spans[0]);
}
} // namespace
} // namespace TS50
