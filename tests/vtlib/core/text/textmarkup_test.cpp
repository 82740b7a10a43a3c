/*
 * Checks how markup tags in decoded text become layout state. ReadTag cuts one tag out of the text
 * and brings it to a form with lower-case names and no spaces outside quotes; ParseTag matches a
 * tag, updates the state's font, alignment, link and outline, and reports its kind, its length and
 * whether it ends the line. Successive calls on one state build on each other, so the order of the
 * tags within a test matters.
 */
#include "core/text/textmarkup.h"

#include <gtest/gtest.h>

namespace TS50
{
namespace
{
std::u32string U(const char* text)
{
    return DecodeUtf8(text);
}

TEST(TextMarkup, ReadTagLowerCasesNamesKeepsValuesAndDropsSpaces)
{
    std::string tag;
    int length = 0;
    // Spaces and case inside the quotes stay. The length counts source characters, dropped spaces
    // included: 36 up to and with the ">", although the stored tag has only 34.
    ASSERT_TRUE(TTextMarkupState::ReadTag(U("<FONT Face='My Font' COLOR=\"FF00aa\">x"), 0, tag, length));
    EXPECT_EQ(tag, "<fontface='My Font'color=\"FF00aa\">");
    EXPECT_EQ(length, 36);
    EXPECT_FALSE(TTextMarkupState::ReadTag(U("<b never closed"), 0, tag, length));
    // An overlong tag is cut at 128 characters but still removed up to its ">".
    std::string longTag = "<font" + std::string(300, 'x') + ">after";
    ASSERT_TRUE(TTextMarkupState::ReadTag(U(longTag.c_str()), 0, tag, length));
    EXPECT_EQ(tag.size(), 128u);
    // 5 characters of "<font", 300 of filler and the ">" make 306, so a caller can skip the whole
    // tag although only 128 characters were kept.
    EXPECT_EQ(length, 306);
}

// A tag counts as the first table entry it begins with. That is why "blink" turns bold on, and why
// "br" has to be tried before "b": the other way round a line break would be taken for bold and
// would not end its line.
TEST(TextMarkup, TagsMatchByPrefixInTableOrder)
{
    struct TCase
    {
        const char* text;
        TTagResult::EKind kind;
        bool endsLine;
    };
    const TCase cases[] = {
        {"<br>", TTagResult::kBreak, true},          {"<b>", TTagResult::kBold, false},
        {"<bold>", TTagResult::kBold, false},        {"</p>", TTagResult::kEndParagraph, true},
        {"<center>", TTagResult::kCenter, true},     {"</center>", TTagResult::kCenterOff, true},
        {"<cursor>", TTagResult::kCursor, false},    {"<i>", TTagResult::kItalic, false},
        {"</u>", TTagResult::kUnderlineOff, false},  {"<right>", TTagResult::kRight, true},
        {"<tab pos='40'>", TTagResult::kTab, false}, {"<blink>", TTagResult::kBold, false},
        {"<zzz>", TTagResult::kUnknown, false},      {"</outline>", TTagResult::kOutlineOff, false},
    };
    for (const TCase& c : cases)
    {
        // A fresh state for each case keeps a font or alignment pushed by one tag from reaching
        // the next.
        TTextMarkupState state;
        TTagResult result;
        ASSERT_TRUE(state.ParseTag(U(c.text), 0, result)) << c.text;
        EXPECT_EQ(result.kind, c.kind) << c.text;
        EXPECT_EQ(result.endsLine, c.endsLine) << c.text;
        // The tags are plain ASCII, so their byte count equals the number of decoded characters.
        EXPECT_EQ(result.length, static_cast<int>(std::string(c.text).size())) << c.text;
    }
}

TEST(TextMarkup, FontTagsPushAndPopWithinTheStack)
{
    TTextMarkupState state;
    state.GetBaseFont().face = "__DEFAULT";
    state.GetBaseFont().size = 12;
    TTagResult r;
    // Eight hex digits are red, green, blue and alpha: the trailing 80 is 128, hence 128 / 255
    // below.
    ASSERT_TRUE(state.ParseTag(U("<font size='30' color='ff000080' face='fonts/serif.mvec'>"), 0, r));
    EXPECT_EQ(state.GetFont().size, 30);
    EXPECT_EQ(state.GetFont().face, "fonts/serif.mvec");
    EXPECT_FLOAT_EQ(state.GetFont().colour.r, 1.0f);
    EXPECT_NEAR(state.GetFont().colour.a, 128 / 255.0f, 1e-6);
    ASSERT_TRUE(state.ParseTag(U("<font color='#ff0000'>"), 0, r));
    EXPECT_EQ(state.GetFont().size, 30); // copied from the entry below
    EXPECT_FLOAT_EQ(state.GetFont().colour.a, 1.0f);
    // Two fonts were pushed and four are closed: the surplus closing tags stop at depth 0 and
    // leave the base font in place.
    for (int k = 0; k < 4; ++k)
        state.ParseTag(U("</font>"), 0, r);
    EXPECT_EQ(state.GetFontDepth(), 0);
    EXPECT_EQ(state.GetFont().size, 12);

    // Nesting deeper than the stack never leaves it, and the closing tags come back to the base.
    for (int k = 0; k < 100; ++k)
        state.ParseTag(U("<font size='20'>"), 0, r);
    EXPECT_EQ(state.GetFontDepth(), TTextMarkupState::kStackSize - 1);
    for (int k = 0; k < 100; ++k)
        state.ParseTag(U("</font>"), 0, r);
    EXPECT_EQ(state.GetFont().size, 12);
    for (int k = 0; k < 100; ++k)
        state.ParseTag(U("<center>"), 0, r);
    EXPECT_EQ(state.GetAlignDepth(), TTextMarkupState::kStackSize - 1);
    for (int k = 0; k < 100; ++k)
        state.ParseTag(U("</center>"), 0, r);
    // With all alignment tags closed the answer is -1, which leaves the alignment to the layout's
    // own flags.
    EXPECT_EQ(state.GetAlignment(), -1);
}

TEST(TextMarkup, LinksOutlinesAndAttributes)
{
    TTextMarkupState state;
    state.GetBaseFont().colour = TColor(0, 0, 1, 1);
    TTagResult r;
    state.ParseTag(U("<a id='Shop'>"), 0, r);
    EXPECT_EQ(state.linkName, "Shop");
    EXPECT_FLOAT_EQ(state.linkColour.b, 1.0f); // the font's colour without "color"
    state.ParseTag(U("<a color='00ff00'>"), 0, r);
    EXPECT_EQ(state.linkName, "Shop"); // no id: the name stays
    EXPECT_FLOAT_EQ(state.linkColour.g, 1.0f);
    state.ParseTag(U("</a>"), 0, r);
    EXPECT_TRUE(state.linkName.IsEmpty());

    state.ParseTag(U("<outline color='ffffff' track='wide' size='3'>"), 0, r);
    EXPECT_FLOAT_EQ(state.outlineSize, 3.0f);
    EXPECT_EQ(state.track, 1);
    // An outline tag without a size goes back to 2, but one without a colour keeps the last
    // colour. An unknown track value leaves the track as it was, whereas a tag with no track at
    // all sets it to 0.
    state.ParseTag(U("<outline track='other'>"), 0, r);
    EXPECT_EQ(state.track, 1);
    EXPECT_FLOAT_EQ(state.outlineSize, 2.0f);
    EXPECT_FLOAT_EQ(state.outlineColour.r, 1.0f); // the last colour set
    state.ParseTag(U("<outline>"), 0, r);
    EXPECT_EQ(state.track, 0);
    state.ParseTag(U("</outline>"), 0, r);
    EXPECT_FLOAT_EQ(state.outlineSize, 0.0f);
    EXPECT_FLOAT_EQ(state.outlineColour.a, 0.0f);

    std::string value;
    // The tags are given in the form ReadTag leaves them, with the space before the attribute
    // gone, so "size" has to be found right behind "font".
    EXPECT_FALSE(TTextMarkupState::GetAttribute("<fontsize=30>", "size", value)); // unquoted: absent
    EXPECT_TRUE(TTextMarkupState::GetAttribute("<brpad='7'>", "pad", value));
    EXPECT_EQ(value, "7");
}
} // namespace
} // namespace TS50
