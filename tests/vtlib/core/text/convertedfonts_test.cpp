// The fonts the converter makes (the built-in font, the sample content's fonts and fresh output of the
// tool) read back as the fonts in use are drawn: per contour a move, the text-colour fill, then closed
// lines and curves, at most one new fill layer between contours (for composites whose parts overlap), and
// nothing outside that command set.
#include "core/text/builtinfont.h"
#include "core/text/shapecommands.h"
#include "core/text/vectorfontimage.h"
#include "core/text/vectorfontwriter.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace TS50
{
namespace
{
// A file that cannot be opened gives an empty vector and no error, so the caller has to check what
// it builds from the bytes.
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Checks one glyph's command stream and answers its number of contours (-1 when it is malformed).
int CheckGlyph(const TVectorFontImage& font, int index, int* layers = nullptr)
{
    int newLayers = 0;
    const TShapeBytes shape = font.GetShape(index);
    TShapeReader reader(shape);
    TShapeCommand command;
    int contours = 0;
    int segments = 0;
    // Holds what must come next: a move at the start and after a new layer, a fill after a move,
    // and then kShapeLine, which stands for a line, a curve, or a move that begins the next
    // contour. A triangle therefore reads as move, fill, line, line, line, with the last line back
    // at the start point.
    int expect = kShapeMove;
    std::int16_t startX = 0, startY = 0, x = 0, y = 0;
    // A contour is closed when it has at least two segments and its last point equals its start.
    // Before the first contour this holds as well, which lets a glyph without ink pass with 0
    // contours.
    auto closed = [&] { return contours == 0 || (segments >= 2 && x == startX && y == startY); };
    while (reader.Next(command))
    {
        if (command.code == kShapeNewLayer)
        {
            // A layer may start only after a finished contour. The increment stands last so that
            // it runs only once the other conditions have passed, and a second layer makes the
            // glyph malformed.
            if (contours == 0 || !closed() || expect == kShapeFillColour || ++newLayers > 1)
                return -1;
            expect = kShapeMove;
            continue;
        }
        if (expect == kShapeMove && command.code != kShapeMove)
            return -1;
        if (command.code == kShapeMove)
        {
            // This also refuses two moves in a row, because the first one has left a contour
            // without segments.
            if (!closed())
                return -1;
            ++contours;
            segments = 0;
            startX = x = command.x;
            startY = y = command.y;
            expect = kShapeFillColour;
            continue;
        }
        if (expect == kShapeFillColour)
        {
            if (command.code != kShapeFillColour || command.colour != 1)
                return -1;
            expect = kShapeLine;
            continue;
        }
        if (expect != kShapeLine || (command.code != kShapeLine && command.code != kShapeCurve))
            return -1;
        ++segments;
        x = command.x;
        y = command.y;
    }
    // Next answers false for a finished, a truncated and a damaged stream alike; only the state
    // tells them apart.
    if (reader.GetState() != TShapeReader::EState::kEnded || !closed())
        return -1;

    // The record's ink extents are the bounds of what the shape draws.
    TVectorGlyph glyph;
    // The reader now stands just past the end command, so the copy holds this glyph's commands and
    // nothing after them.
    glyph.shape.assign(shape.data, shape.data + reader.GetPosition());
    TVectorFontWriter::SetInkFromShape(glyph);
    const TVectorGlyphRecord record = font.GetRecord(index);
    if (glyph.xmin != record.xmin || glyph.xmax != record.xmax || glyph.ymin != record.ymin ||
        glyph.ymax != record.ymax)
        return -1;
    if (layers)
        *layers = 1 + newLayers;
    return contours;
}

void CheckFont(const TVectorFontImage& font, const std::string& name)
{
    // A failure here returns from CheckFont only; the calling test goes on.
    ASSERT_TRUE(font.HasMagic()) << name;
    for (int i = 0; i < font.GetGlyphCount(); ++i)
    {
        EXPECT_GE(CheckGlyph(font, i), 0) << name << " glyph U+" << std::hex << font.GetRecord(i).code;
        if (i > 0)
        {
            // The strict comparison refuses repeated codes as well as codes out of order.
            EXPECT_LT(font.GetRecord(i - 1).code, font.GetRecord(i).code) << name;
        }
    }
    // y grows downwards: capitals reach above the baseline, descenders below it.
    EXPECT_GT(font.GetAscent(), 0.0f) << name;
    EXPECT_GT(font.GetDescent(), 0.0f) << name;
    EXPECT_LT(font.GetYMin(font.FindGlyph('W')), 0.0f) << name;
    EXPECT_GT(font.GetYMax(font.FindGlyph('g')), 0.0f) << name;
    // An "o" has an outer and an inner outline, an "i" a stem and a dot, and a space has no
    // contour but still an advance.
    EXPECT_EQ(CheckGlyph(font, font.FindGlyph('o')), 2) << name;
    EXPECT_EQ(CheckGlyph(font, font.FindGlyph('i')), 2) << name;
    EXPECT_EQ(CheckGlyph(font, font.FindGlyph(' ')), 0) << name;
    EXPECT_GT(font.GetAdvance(font.FindGlyph(' ')), 0.0f) << name;
    EXPECT_GT(font.GetAdvance(font.FindGlyph('W')), font.GetAdvance(font.FindGlyph('l'))) << name;
    for (std::uint32_t code = 0x20; code <= 0x7E; ++code)
        EXPECT_GE(font.FindGlyph(code), 0) << name << " lacks " << code;
}

TEST(ConvertedFonts, BuiltinFontHasExactlyItsGlyphSet)
{
    const std::uint8_t* data = GetBuiltinFontData();
    TVectorFontImage font;
    ASSERT_TRUE(font.Load(std::vector<std::uint8_t>(data, data + GetBuiltinFontSize())));
    CheckFont(font, "built-in");

    // Both ends are included, so the ranges hold 95 + 95 + 1 + 1 + 26 + 70 + 48 + 132 = 468 codes.
    const std::pair<std::uint32_t, std::uint32_t> ranges[] = {
        {0x20, 0x7E},     {0xA1, 0xFF},     {0x2C6, 0x2C6},   {0x2DC, 0x2DC},
        {0x200E, 0x2027}, {0x202A, 0x206F}, {0x20A0, 0x20CF}, {0x2100, 0x2183},
    };
    std::set<std::uint32_t> expected;
    for (const auto& range : ranges)
        for (std::uint32_t code = range.first; code <= range.second; ++code)
            expected.insert(code);
    std::set<std::uint32_t> actual;
    for (int i = 0; i < font.GetGlyphCount(); ++i)
        actual.insert(font.GetRecord(i).code);
    // The set would swallow a repeated code, so the number of records is compared on its own.
    EXPECT_EQ(font.GetGlyphCount(), 468);
    EXPECT_EQ(actual, expected);
    EXPECT_GE(CheckGlyph(font, font.FindGlyph(0x20AC)), 1); // the euro sign has ink
}

TEST(ConvertedFonts, SampleContentFontsReadBack)
{
    for (const char* face : {"default", "spartan", "serif"})
    {
        const std::string path =
            std::string(TS50::testsupport::SourceDir()) + "/assets/fonts/" + face + ".mvec";
        TVectorFontImage font;
        ASSERT_TRUE(font.Load(ReadFile(path))) << path;
        CheckFont(font, face);
        EXPECT_GE(font.FindGlyph(0xE9), 0) << face; // Latin-1 letters for the sample strings
        // The cedilla overlaps the "C": even-odd filling in one layer would cut a hole there.
        int layers = 0;
        EXPECT_EQ(CheckGlyph(font, font.FindGlyph(0xC7), &layers), 2) << face;
        EXPECT_EQ(layers, 2) << face;
        // CheckGlyph writes the layer count only for a well-formed glyph; after a failure the 2
        // from the line before would still be there.
        EXPECT_EQ(CheckGlyph(font, font.FindGlyph('C'), &layers), 1) << face;
        EXPECT_EQ(layers, 1) << face;
    }
}

// Runs the built mvecfont tool on the installed DejaVu Sans, with a fresh temporary folder for
// each test. Where either file is absent the tests are skipped, not failed.
class ConverterTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mTool = std::string(TS50::testsupport::BuildDir()) + "/tools/mvecfont/mvecfont";
        mTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (!FileExists(mTool) || !FileExists(mTtf))
            GTEST_SKIP() << "needs the mvecfont tool and DejaVu Sans";
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/mvecfont_test_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        mFolder = folder;
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp; the name is then still empty and
        // there is no folder to remove.
        if (!mFolder.empty())
            std::system(("rm -rf '" + mFolder + "'").c_str());
    }
    // Answers the raw status of system(), which the tests compare only with 0. The command passes
    // through the shell, which splits it at spaces, and the tool's output is thrown away.
    int Run(const std::string& arguments)
    {
        return std::system((mTool + " " + arguments + " > /dev/null 2>&1").c_str());
    }

    std::string mTool, mTtf, mFolder;
};

TEST_F(ConverterTool, WritesOnlyKnownCommandsAndFillsMissingCodesOnRequest)
{
    const std::string out = mFolder + "/font.mvec";
    // Ranges are hexadecimal with both ends included: 20-7E is 95 codes, and E9 and 10FFFD make
    // 97.
    ASSERT_EQ(Run("--font " + mTtf + " --ranges 20-7E,E9,10FFFD --all-codes --out " + out), 0);
    TVectorFontImage font;
    ASSERT_TRUE(font.Load(ReadFile(out)));
    CheckFont(font, "fresh");
    EXPECT_EQ(font.GetGlyphCount(), 95 + 2);
    // A code point the source font lacks is an empty glyph that takes no room.
    const int missing = font.FindGlyph(0x10FFFD);
    ASSERT_GE(missing, 0);
    EXPECT_EQ(CheckGlyph(font, missing), 0);
    EXPECT_EQ(font.GetAdvance(missing), 0.0f);

    // Without --all-codes the code that the font lacks is dropped, which leaves only 57, the "W".
    ASSERT_EQ(Run("--font " + mTtf + " --ranges 57,10FFFD --out " + out), 0);
    ASSERT_TRUE(font.Load(ReadFile(out)));
    EXPECT_EQ(font.GetGlyphCount(), 1);
}

TEST_F(ConverterTool, EmSizeScalesTheCoordinates)
{
    ASSERT_EQ(Run("--font " + mTtf + " --ranges 57 --out " + mFolder + "/a.mvec"), 0);
    ASSERT_EQ(Run("--font " + mTtf + " --ranges 57 --em 1024 --out " + mFolder + "/b.mvec"), 0);
    TVectorFontImage a(ReadFile(mFolder + "/a.mvec")), b(ReadFile(mFolder + "/b.mvec"));
    // The default em is expected to give twice the coordinates of 1024. Coordinates are stored in
    // steps of 1/128, so the tolerance is two steps, room for the rounding of both fonts.
    EXPECT_NEAR(b.GetAscent() * 2, a.GetAscent(), 2 / 128.0f);
    EXPECT_NEAR(b.GetAdvance(0) * 2, a.GetAdvance(0), 2 / 128.0f);
}

TEST_F(ConverterTool, RefusesBadRequests)
{
    const std::string out = mFolder + "/bad.mvec";
    // After the range without "W" come a reversed range, one that is not hexadecimal, a missing
    // source font, a request without an output and an unknown option.
    const std::string requests[] = {
        "--font " + mTtf + " --ranges 61-7A --out " + out, // no "W": the font would have no ascent
        "--font " + mTtf + " --ranges 7E-20 --out " + out,
        "--font " + mTtf + " --ranges zz --out " + out,
        "--font " + mFolder + "/none.ttf --out " + out,
        "--font " + mTtf,
        "--bogus",
    };
    for (const std::string& request : requests)
    {
        EXPECT_NE(Run(request), 0) << request;
        // The requests share one output path, so a file left by one of them would also fail those
        // after it.
        EXPECT_FALSE(FileExists(out)) << request;
    }
}
} // namespace
} // namespace TS50
