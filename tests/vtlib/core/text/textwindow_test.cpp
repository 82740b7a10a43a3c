/*
 * Checks the text window on its own: label translation, its answers before a layout exists, and
 * mouse presses on links. CreateLayout has to come first, since text, line count and clicks depend
 * on the layout it makes.
 */
#include "core/text/textlayout.h"
#include "core/window/text.h"

#include <gtest/gtest.h>

namespace TS50
{
namespace
{
TEST(TextWindow, LabelsShowAsTheyStandUnlessTranslated)
{
    struct TCase
    {
        const char* label;
        bool translate;
        const char* shown;
    };
    // With translation on, a leading "#" is dropped and the rest shown as it is; with it off even
    // the "#" stays.
    const TCase cases[] = {
        {"#Hello", true, "Hello"},   {"12.50", true, "12.50"},          {"", true, ""},
        {"#Hello", false, "#Hello"}, {"plain_key", false, "plain_key"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TText::TranslateLabel(c.label, c.translate), c.shown) << c.label;
}

TEST(TextWindow, WithoutALayoutItShowsNothingAndTakesNoClicks)
{
    TText text;
    text.SetText("ignored");
    EXPECT_TRUE(text.GetText().IsEmpty());
    EXPECT_EQ(text.GetLineCount(), 0);
    EXPECT_FALSE(text.OnMouseDown(TPoint(1, 1)));
    EXPECT_FALSE(text.OnMouseUp(TPoint(1, 1)));
    EXPECT_FALSE(text.OnMouseMove(TPoint(1, 1)));
}

TEST(TextWindow, LayoutHoldsTheTextAndLinksArePressedOnlyWhereTheyWentDown)
{
    TText text;
    text.CreateLayout(300, 100, 0, "__DEFAULT", 16, TColor(0, 0, 0, 1),
                      "<a id='one'>AAAA</a> <a id='two'>BBBB</a>");
    EXPECT_EQ(text.GetWidth(), 300);
    EXPECT_EQ(text.GetLineCount(), 1);
    EXPECT_EQ(text.GetText(), "<a id='one'>AAAA</a> <a id='two'>BBBB</a>");
    const auto& runs = text.GetLayout()->GetLines()[0]->runs;
    int oneX = -1, twoX = -1;
    for (const TTextRun& run : runs)
    {
        // The width check skips runs that cover no pixels; two pixels in from the start lies
        // inside the link.
        if (run.linkName == "one" && run.endX > run.startX)
            oneX = run.startX + 2;
        if (run.linkName == "two" && run.endX > run.startX)
            twoX = run.startX + 2;
    }
    ASSERT_GE(oneX, 0);
    ASSERT_GT(twoX, oneX);
    EXPECT_TRUE(text.OnMouseDown(TPoint(oneX, 8)));
    // Up on the other link: nothing is pressed, the click is still handled.
    EXPECT_TRUE(text.OnMouseUp(TPoint(twoX, 8)));
    // The first release used up the press, so a second one without a new press is not handled.
    EXPECT_FALSE(text.OnMouseUp(TPoint(twoX, 8)));
    // y 90 is below the only line, so no link is hit.
    EXPECT_FALSE(text.OnMouseDown(TPoint(oneX, 90)));
}
} // namespace
} // namespace TS50
