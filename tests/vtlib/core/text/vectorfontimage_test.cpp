/*
 * Checks the font file format from both ends: glyphs built from shape commands go through the
 * writer into a byte image, and the image reader has to find them again, derive line metrics from
 * them and refuse tables that reach outside the bytes. Coordinates are stored in 1/128 units with
 * y growing downwards, so a negative y lies above the baseline. Most damaged images are cut or
 * patched copies of one sample font, whose glyph order and metrics many expected numbers rest on.
 */
#include "core/text/vectorfontimage.h"

#include "core/text/shapecommands.h"
#include "core/text/vectorfontwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace TS50
{
namespace
{
// A glyph whose ink is a box of the given extents (1/128 font units).
TVectorGlyph BoxGlyph(std::uint32_t code, std::int16_t xmin, std::int16_t xmax, std::int16_t ymin,
                      std::int16_t ymax, std::int16_t advance)
{
    TShapeWriter shape;
    shape.Move(xmin, ymin);
    shape.FillColour(1);
    shape.Line(xmax, ymin);
    shape.Line(xmax, ymax);
    shape.Line(xmin, ymax);
    shape.Line(xmin, ymin);
    shape.End();
    TVectorGlyph glyph;
    glyph.code = code;
    glyph.shape = shape.TakeBytes();
    // The ink box is worked out from the shape, so the stored extents agree with what is drawn.
    // The advance is not part of the shape and is set by hand.
    EXPECT_TRUE(TVectorFontWriter::SetInkFromShape(glyph));
    glyph.advance = advance;
    return glyph;
}

// Without a shape there is no ink to measure, so the extents are left alone. The writer still
// stores an end command for such a glyph, as the space in the sample font shows.
TVectorGlyph EmptyGlyph(std::uint32_t code, std::int16_t advance)
{
    TVectorGlyph glyph;
    glyph.code = code;
    glyph.advance = advance;
    return glyph;
}

// Ascent 10 (from "W"), descent 3 (from "g"; the underscore and U+0100 reach lower but do not count).
std::vector<std::uint8_t> SampleFont()
{
    // The codes are added out of order and the writer sorts them, so the indexes used in the tests
    // are 0 for the space, 1 for 'W', 2 for '_', 3 for 'g', 4 for U+00C5 and 5 for U+0100.
    TVectorFontWriter writer;
    writer.AddGlyph(BoxGlyph(0x100, 0, 1000, -1000, 768, 1100));
    writer.AddGlyph(BoxGlyph('g', 64, 1000, -768, 384, 1152));
    writer.AddGlyph(BoxGlyph('W', 0, 1536, -1280, 0, 1600));
    writer.AddGlyph(BoxGlyph('_', 0, 1024, 512, 640, 1024));
    writer.AddGlyph(BoxGlyph(0xC5, 0, 1400, -1792, 0, 1500));
    writer.AddGlyph(EmptyGlyph(' ', 512));
    return writer.Write();
}

// Overwrites four bytes, lowest first: 0x0102 goes in as 02 01 00 00. A position outside the image
// makes at() throw instead of writing past the end.
void PutU32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        image.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Position of a record's shape offset, the last 4 of its 18 bytes. For glyph 2 that is 12 + 2 × 18
// + 14 = 62. The index counts in sorted order, not in the order of adding.
std::size_t OffsetField(int glyph)
{
    return kVectorFontHeaderSize + kVectorFontGlyphRecordSize * glyph + 14;
}

TEST(VectorFontImage, GlyphTableIsSortedAndSearchable)
{
    TVectorFontImage font(SampleFont());
    ASSERT_TRUE(font.HasMagic());
    ASSERT_EQ(font.GetGlyphCount(), 6);
    const std::uint32_t codes[] = {' ', 'W', '_', 'g', 0xC5, 0x100};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(font.FindGlyph(codes[i]), i);
        EXPECT_EQ(font.GetRecord(i).code, codes[i]);
    }
    // Below the first, above the last and between codes.
    for (std::uint32_t absent : {0u, 31u, 33u, 88u, 0x101u, 0xFFFFFFFFu})
        EXPECT_EQ(font.FindGlyph(absent), -1) << absent;

    // Stored values are divided by 128: 1152 / 128 = 9, 64 / 128 = 0.5, -768 / 128 = -6 and 384 /
    // 128 = 3.
    const int g = font.FindGlyph('g');
    EXPECT_FLOAT_EQ(font.GetAdvance(g), 9.0f);
    EXPECT_FLOAT_EQ(font.GetXMin(g), 0.5f);
    EXPECT_FLOAT_EQ(font.GetXMax(g), 1000 / 128.0f);
    EXPECT_FLOAT_EQ(font.GetYMin(g), -6.0f);
    EXPECT_FLOAT_EQ(font.GetYMax(g), 3.0f);
}

TEST(VectorFontImage, AscentFromWDescentFromAsciiWithoutUnderscore)
{
    TVectorFontImage font(SampleFont());
    // 'W' reaches 1280 / 128 = 10 units up; the 14 units of U+00C5 do not raise the ascent. The
    // body of 10 + 3 = 13 gives margins of 2.4375 above and 0.8125 below.
    EXPECT_FLOAT_EQ(font.GetAscent(), 10.0f);
    EXPECT_FLOAT_EQ(font.GetDescent(), 3.0f);
    EXPECT_FLOAT_EQ(font.GetMargin(true), 0.15f * 13.0f / 0.8f);
    EXPECT_FLOAT_EQ(font.GetMargin(false), 0.05f * 13.0f / 0.8f);
    EXPECT_FLOAT_EQ(GetFontBodyFraction(), 0.8f);
}

// The line box reaches up by ascent plus margin and down by descent plus margin. A glyph that
// passes it is scaled by box / reach on the side where it sticks out: for U+0100 the 7.8 above
// fits into 12.4375, but 3.8125 / 6 below gives about 0.635.
TEST(VectorFontImage, FitFactorsSquashOnlyGlyphsBeyondTheLineBox)
{
    TVectorFontImage font(SampleFont());
    const float above = 10.0f + 0.15f * 13.0f / 0.8f; // 12.4375
    const float below = 3.0f + 0.05f * 13.0f / 0.8f;  // 3.8125
    struct Case
    {
        std::uint32_t code;
        float factor;
    };
    const Case cases[] = {
        {'W', 1.0f},           {'g', 1.0f},
        {' ', 1.0f},           {0xC5, above / 14.0f}, // reaches 14 units above the baseline
        {0x100, below / 6.0f},                        // 6 below the baseline outweighs its 7.8 above
        {'_', below / 5.0f},                          // left out of the descent, so it is squashed itself
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(font.GetFitFactor(font.FindGlyph(c.code)), c.factor) << c.code;
    // Squashing leaves the advance alone.
    EXPECT_FLOAT_EQ(font.GetAdvance(font.FindGlyph(0xC5)), 1500 / 128.0f);
}

TEST(VectorFontImage, IndexOutsideTheTableAnswersDefaults)
{
    TVectorFontImage font(SampleFont());
    // Index 6 is the first one past the six glyphs, and -1 is FindGlyph's answer for an absent
    // code.
    for (int index : {-1, 6, 1000})
    {
        EXPECT_EQ(font.GetAdvance(index), 0.0f);
        EXPECT_EQ(font.GetXMin(index), 0.0f);
        EXPECT_EQ(font.GetXMax(index), 0.0f);
        EXPECT_EQ(font.GetFitFactor(index), 1.0f);
        EXPECT_EQ(font.GetShape(index).data, nullptr);
        EXPECT_EQ(font.GetShape(index).size, 0u);
    }
}

TEST(VectorFontImage, ShapesAreReadInPlaceFromTheImage)
{
    TVectorFontImage font(SampleFont());
    const std::vector<std::uint8_t>& bytes = font.GetBytes();
    // The span points into the font's own bytes, so it is usable only as long as the font keeps
    // this image.
    const TShapeBytes w = font.GetShape(font.FindGlyph('W'));
    ASSERT_GE(w.data, bytes.data());
    // The span runs to the end of the image, not to the end of this glyph; the end command is what
    // stops the reader.
    EXPECT_EQ(w.data + w.size, bytes.data() + bytes.size());

    TShapeReader reader(w);
    TShapeCommand command;
    ASSERT_TRUE(reader.Next(command));
    EXPECT_EQ(command.code, kShapeMove);
    EXPECT_EQ(command.x, 0);
    EXPECT_EQ(command.y, -1280);
    while (reader.Next(command))
    {
    }
    EXPECT_EQ(reader.GetState(), TShapeReader::EState::kEnded);

    // A space is the end command alone.
    const TShapeBytes space = font.GetShape(font.FindGlyph(' '));
    ASSERT_GE(space.size, 1u);
    EXPECT_EQ(space.data[0], kShapeEnd);
}

// A missing magic is not a refusal: Load returns true and leaves a font without glyphs. An empty
// image and one shorter than the magic are treated the same way.
TEST(VectorFontImage, ImageWithoutMagicHasNoGlyphs)
{
    std::vector<std::uint8_t> wrongMagic = SampleFont();
    wrongMagic[3] = '5';
    const std::vector<std::vector<std::uint8_t>> images = {{}, {'M', 'V', 'C'}, wrongMagic};
    for (const std::vector<std::uint8_t>& image : images)
    {
        TVectorFontImage font;
        EXPECT_TRUE(font.Load(image));
        EXPECT_FALSE(font.HasMagic());
        EXPECT_EQ(font.GetGlyphCount(), 0);
        EXPECT_EQ(font.FindGlyph('W'), -1);
        EXPECT_EQ(font.GetAscent(), 0.0f);
        EXPECT_EQ(font.GetDescent(), 0.0f);
    }
}

TEST(VectorFontImage, TablesAndOffsetsBeyondTheFileAreRefused)
{
    const std::vector<std::uint8_t> good = SampleFont();
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> image;
    };
    std::vector<Case> cases;
    // Eleven bytes hold the magic but not the whole 12-byte header, so this is refused and not
    // taken for a file without magic.
    cases.push_back({"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 11)});
    cases.push_back(
        {"table cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 12 + 18 * 6 - 1)});
    std::vector<std::uint8_t> count = good;
    // Two bytes of 0xFF make the count at least 65535, whose table alone would take more than a
    // million bytes.
    count[4] = 0xFF;
    count[5] = 0xFF;
    cases.push_back({"count beyond the file", count});
    std::vector<std::uint8_t> atEnd = good;
    // An offset equal to the size is the first position outside. Record 5 is the last one, so the
    // check has to cover the table to its end.
    PutU32(atEnd, OffsetField(5), static_cast<std::uint32_t>(good.size()));
    cases.push_back({"offset at the end", atEnd});
    std::vector<std::uint8_t> far = good;
    // Adding even a small length to this offset in 32 bits would wrap round to a low number that
    // looks valid.
    PutU32(far, OffsetField(2), 0xFFFFFFFFu);
    cases.push_back({"offset far beyond", far});

    for (const Case& c : cases)
    {
        // Each bad image is loaded over a good one: a failed Load has to drop the old glyphs too,
        // or the font would go on answering from the image it held before.
        TVectorFontImage font(good);
        ASSERT_EQ(font.GetGlyphCount(), 6);
        EXPECT_FALSE(font.Load(c.image)) << c.name;
        EXPECT_EQ(font.GetGlyphCount(), 0) << c.name;
        EXPECT_EQ(font.FindGlyph('W'), -1) << c.name;
        EXPECT_EQ(font.GetShape(0).data, nullptr) << c.name;
    }

    // The last byte is still inside the file: taken, and the shape reader stops at the image's end.
    std::vector<std::uint8_t> last = good;
    PutU32(last, OffsetField(0), static_cast<std::uint32_t>(good.size() - 1));
    TVectorFontImage font;
    EXPECT_TRUE(font.Load(last));
    EXPECT_EQ(font.GetShape(0).size, 1u);
}

TEST(VectorFontImage, ShapeWithoutEndCommandStopsAtTheImageEnd)
{
    TVectorFontWriter writer;
    writer.AddGlyph(BoxGlyph('W', 0, 100, -100, 0, 120));
    TVectorGlyph open;
    open.code = 'x';
    // A move to (0, 0) and a line to (10, 10), each a command byte and two 16-bit coordinates,
    // with no end command. These bytes have to come last in the image: with another shape behind
    // them the reader would run on into it.
    open.shape = {kShapeMove, 0, 0, 0, 0, kShapeLine, 10, 0, 10, 0};
    writer.AddGlyph(open);
    TVectorFontImage font(writer.Write());
    ASSERT_EQ(font.GetGlyphCount(), 2);
    TShapeReader reader(font.GetShape(font.FindGlyph('x')));
    TShapeCommand command;
    int commands = 0;
    while (reader.Next(command))
        ++commands;
    // Both complete commands are delivered before the reader reports the missing end.
    EXPECT_EQ(commands, 2);
    EXPECT_EQ(reader.GetState(), TShapeReader::EState::kTruncated);
}

TEST(VectorFontImage, FontWithoutWHasNoAscentAndFiniteFitFactors)
{
    TVectorFontWriter writer;
    writer.AddGlyph(BoxGlyph('a', 0, 100, -100, 0, 120));
    writer.AddGlyph(BoxGlyph(0x2000, 0, 100, -100, 50, 120));
    TVectorFontImage font(writer.Write());
    // The 'a' does not go below the baseline and U+2000 does not count for the descent, so the
    // line box has no height. The plain ratio for 'a' would be 0 / 0.78 = 0 and squash it to
    // nothing; the factor has to stay above 0.
    EXPECT_EQ(font.GetAscent(), 0.0f);
    for (int i = 0; i < font.GetGlyphCount(); ++i)
    {
        EXPECT_TRUE(std::isfinite(font.GetFitFactor(i))) << i;
        EXPECT_GT(font.GetFitFactor(i), 0.0f) << i;
    }
}

TEST(VectorFontWriter, LaterGlyphReplacesAndIdenticalShapesAreShared)
{
    TVectorFontWriter writer;
    writer.AddGlyph(BoxGlyph('W', 0, 100, -100, 0, 120));
    writer.AddGlyph(BoxGlyph('M', 0, 100, -100, 0, 130));
    writer.AddGlyph(BoxGlyph('M', 0, 200, -100, 0, 250));
    writer.AddGlyph(BoxGlyph('N', 0, 100, -100, 0, 140));
    const std::vector<std::uint8_t> image = writer.Write();
    TVectorFontImage font(image);
    ASSERT_EQ(font.GetGlyphCount(), 3);
    EXPECT_EQ(font.GetRecord(font.FindGlyph('M')).advance, 250);
    // 'N' has the same box as 'W' and shares its bytes although the advances differ, since 140 and
    // 120 are kept in the records.
    EXPECT_EQ(font.GetRecord(font.FindGlyph('N')).offset, font.GetRecord(font.FindGlyph('W')).offset);
    EXPECT_NE(font.GetRecord(font.FindGlyph('M')).offset, font.GetRecord(font.FindGlyph('W')).offset);
    // Header, table, two distinct boxes of 5 + 2 + 4 × 5 + 1 bytes.
    EXPECT_EQ(image.size(), 12u + 18 * 3 + 2 * 28);
    EXPECT_EQ(std::memcmp(image.data(), "MVC4", 4), 0);
}

TEST(VectorFontWriter, TooManyGlyphsWriteNothing)
{
    TVectorFontWriter writer;
    // Codes 0 to 65535 make 65536 glyphs, one more than 16 bits can count. Write then answers with
    // an empty image, not with part of the glyphs.
    for (std::uint32_t code = 0; code <= 65535; ++code)
        writer.AddGlyph(EmptyGlyph(code, 1));
    EXPECT_TRUE(writer.Write().empty());
}

TEST(VectorFontWriter, InkBoundsFollowCurvesNotTheirControlPoints)
{
    TShapeWriter shape;
    shape.Move(0, 0);
    shape.FillColour(1);
    // Halfway along, the curve is at 0.25 × 0 + 0.5 × -100 + 0.25 × 0 = -50. Counting the control
    // point as ink would give -100, and fit factors based on that would squash glyphs that fit.
    shape.Curve(50, -100, 100, 0); // peaks at y = -50
    shape.Line(0, 0);
    shape.End();
    TVectorGlyph glyph;
    glyph.shape = shape.TakeBytes();
    ASSERT_TRUE(TVectorFontWriter::SetInkFromShape(glyph));
    EXPECT_EQ(glyph.xmin, 0);
    EXPECT_EQ(glyph.xmax, 100);
    EXPECT_EQ(glyph.ymin, -50);
    EXPECT_EQ(glyph.ymax, 0);

    // A shape that cannot be read through to its end answers false, which is what the check in
    // BoxGlyph looks for.
    glyph.shape = {kShapeMove, 0, 0, 0, 0, 42};
    EXPECT_FALSE(TVectorFontWriter::SetInkFromShape(glyph));
}
} // namespace
} // namespace TS50
