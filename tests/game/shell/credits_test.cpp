// The credits window: columns, header colour, the blank tail, the doubled text and the seamless scroll.
#include "dialogtestsupport.h"

#include "core/text/textlayout.h"
#include "shell/credits.h"

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
// The window keeps three layouts: whole lines go to the full one, and the two halves of a line
// with a bar go to the left and right ones. A layout that does not use a line gets a blank one in
// its place, so the rows of all three stay level.
class CreditsTest : public TDialogTest
{
protected:
    TCredits* Open(const std::string& style)
    {
        if (!Build("CreditsWindow{ name = 'credits', x = 0, y = 0, " + style + " }()"))
            return nullptr;
        return FindAs<TCredits>("credits");
    }
    // A missing layout gives a readable text, so the comparison fails with a message instead of
    // reading through null.
    static std::string Text(TTextLayout* layout) { return layout ? layout->GetText().CStr() : "<none>"; }
    // The layouts hold the whole text, blank tail included, two times in a row; the second copy is
    // what follows the first one on the screen as it scrolls.
    static std::string Twice(const std::string& text) { return text + text; }
};
} // namespace

TEST_F(CreditsTest, ColumnsSplitAtTheBarAndHeadersTakeTheirColour)
{
    // The input mixes outer blanks, a tab, a carriage return, spaces around a bar and a last line
    // without a line break. None of these may show up in the layouts.
    WriteAsset("credits.txt", "  [Gardening]\t \r\nHead gardener|Molly Reed\nSeeds | Silas\nlast line");
    StartGame();
    // 100 / 20 gives five blank lines after the text.
    TCredits* credits = Open("w = 400, h = 100, file = 'credits.txt', fontsize = 20, time = 1000, "
                             "columnwidth = 150, columngap = 10, headercolor = { 1, 0.5, 0, 1 }");
    ASSERT_NE(credits, nullptr) << Log();
    // The digits run red, green, blue, alpha: 1, 0.5, 0 and 1 become ff, 7f, 00 and ff.
    EXPECT_EQ(std::string(credits->GetHeaderColor().CStr()), "ff7f00ff") << "127.5 truncates to 127";
    const std::string tail = "\n\n\n\n\n";
    // The two blank rows between the header and the last line belong to the gardener and the
    // seeds, which are in the side columns.
    EXPECT_EQ(Text(credits->GetFullLayout()),
              Twice("<font color='ff7f00ff'>Gardening</font>\n\n\nlast line\n" + tail));
    EXPECT_EQ(Text(credits->GetLeftLayout()), Twice("\nHead gardener\nSeeds\n\n" + tail));
    EXPECT_EQ(Text(credits->GetRightLayout()), Twice("\nMolly Reed\nSilas\n\n" + tail));
    // Each bracketed part of a line gets its own font tag, the outer blanks go, and the line break
    // is added here.
    EXPECT_EQ(credits->FormatCreditsLine(" \t[a] b [c]\t "),
              TSharedString("<font color='ff7f00ff'>a</font> b <font color='ff7f00ff'>c</font>\n"));
}

TEST_F(CreditsTest, LongLinesArriveInPiecesThatKeepEveryCharacter)
{
    const std::string longLine(1500, 'x');
    WriteAsset("credits.txt", longLine + "\nend");
    StartGame();
    TCredits* credits = Open("w = 400, h = 40, file = 'credits.txt', fontsize = 20, time = 1000");
    ASSERT_NE(credits, nullptr) << Log();
    // The 1500 characters break after 1023, leaving 477. After "end" come its own line break and
    // 40 / 20 = 2 blank lines.
    std::string one = std::string(1023, 'x') + "\n" + std::string(477, 'x') + "\nend\n\n\n";
    EXPECT_EQ(Text(credits->GetFullLayout()), Twice(one));
}

TEST_F(CreditsTest, AMissingFileGivesBlankLinesAndStillRuns)
{
    StartGame();
    TCredits* credits = Open("w = 400, h = 60, file = 'nothere.txt', fontsize = 20, time = 1000");
    ASSERT_NE(credits, nullptr) << Log();
    // A height of 60 at font size 20 gives three blank lines, and doubling makes six.
    EXPECT_EQ(Text(credits->GetFullLayout()), "\n\n\n\n\n\n");
    EXPECT_EQ(Text(credits->GetLeftLayout()), "\n\n\n\n\n\n");
    Frames(3);
    EXPECT_NE(credits->GetTimerTask(), nullptr);
}

TEST_F(CreditsTest, ScrollStandsStillDuringThePauseAndLoopsWithoutASeam)
{
    WriteAsset("credits.txt", "one\ntwo|three\nfour\n");
    StartGame();
    TCredits* credits =
        Open("w = 400, h = 100, file = 'credits.txt', fontsize = 20, time = 2000, intropause = 500");
    ASSERT_NE(credits, nullptr) << Log();
    const int loop = credits->GetLoopHeight();
    // One copy of the text: three lines and five blank ones.
    EXPECT_EQ(loop * 2, credits->GetLeftLayout()->GetBounds(1.0f).bottom);
    EXPECT_GT(loop, 0);
    EXPECT_FLOAT_EQ(credits->GetScrollOffset(0), 0.0f);
    EXPECT_FLOAT_EQ(credits->GetScrollOffset(499), 0.0f);
    EXPECT_FLOAT_EQ(credits->GetScrollOffset(500), 0.0f);
    // 1000 of the 2000 that a loop takes have passed since the pause of 500, so the text is half
    // way.
    EXPECT_FLOAT_EQ(credits->GetScrollOffset(1500), loop / 2.0f);
    EXPECT_NEAR(credits->GetScrollOffset(2499), loop * 1999.0f / 2000.0f, 1e-3);
    // At a full loop the second copy stands exactly where the first one began, so the jump back to
    // 0 cannot be seen.
    EXPECT_FLOAT_EQ(credits->GetScrollOffset(2500), 0.0f) << "one loop after the pause it is back at 0";

    // The clock starts at the first draw; the frames are 20 ms apart.
    Frames(1);
    EXPECT_FLOAT_EQ(credits->GetLeftLayout()->GetFirstShownLine(), 0.0f);
    // Twenty more frames bring the clock to 400, still below the pause of 500.
    Frames(20);
    EXPECT_FLOAT_EQ(credits->GetLeftLayout()->GetFirstShownLine(), 0.0f) << "still in the pause";
    // Now the clock is at about 1000, a quarter of the way through the loop.
    Frames(30);
    const float line = credits->GetLeftLayout()->GetFirstShownLine();
    EXPECT_GT(line, 0.0f);
    EXPECT_FLOAT_EQ(credits->GetRightLayout()->GetFirstShownLine(), line)
        << "the three layouts move together";
    EXPECT_FLOAT_EQ(credits->GetFullLayout()->GetFirstShownLine(), line);
}

TEST_F(CreditsTest, AZeroTimeOrFontSizeLeavesTheTextStill)
{
    WriteAsset("credits.txt", "one\ntwo\n");
    StartGame();
    // A loop time of 0 cannot be divided by, so the offset has to stay 0 however late it is asked
    // for.
    TCredits* still = Open("w = 400, h = 100, file = 'credits.txt', fontsize = 20, time = 0");
    ASSERT_NE(still, nullptr) << Log();
    EXPECT_FLOAT_EQ(still->GetScrollOffset(12345), 0.0f);
    Frames(5);
    EXPECT_FLOAT_EQ(still->GetLeftLayout()->GetFirstShownLine(), 0.0f);

    TCredits* tiny = Open("w = 400, h = 100, file = 'credits.txt', fontsize = 0, time = 1000");
    ASSERT_NE(tiny, nullptr) << Log();
    EXPECT_FLOAT_EQ(tiny->GetScrollOffset(700), 0.0f);
    EXPECT_EQ(Text(tiny->GetFullLayout()), Twice("one\ntwo\n")) << "no blank tail to divide by zero for";
    Frames(5);
}
