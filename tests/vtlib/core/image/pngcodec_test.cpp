/*
 * Decodes small PNGs built in memory and compares the pixels as 32-bit words with alpha in the top
 * byte, then red, green and blue. DecodePng wraps one ReadPngStream call and copies the pixels out
 * before releasing the buffer, so the tests handle plain vectors. The writer is checked by
 * decoding what it wrote, and by a stream that stops accepting bytes. The file tests go through
 * named files and the log, and redirect the log into their own folder for the length of a test.
 */
#include "core/image/pngcodec.h"

#include "core/base/log.h"

#include "core/files/fileindex.h"
#include "core/image/imagestream.h"
#include "imagefixtures.h"
#include "vtlib/core/files/filetestfolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace TS50
{
namespace
{
struct TDecoded
{
    bool ok = false;
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    bool hasAlpha = false;
};

TDecoded DecodePng(const std::string& bytes)
{
    TDecoded d;
    TMemoryImageStream stream(bytes.data(), bytes.size());
    uint32_t* pixels = nullptr;
    d.ok = ReadPngStream(stream, pixels, d.width, d.height, d.hasAlpha);
    // The pixels are copied on success alone, but the pointer is released on both paths, so a
    // failed read has to leave one that ReleasePngPixels accepts.
    if (d.ok)
        d.pixels.assign(pixels, pixels + size_t(d.width) * d.height);
    ReleasePngPixels(pixels);
    return d;
}

std::vector<png_color> Palette(std::initializer_list<uint32_t> rgb)
{
    std::vector<png_color> palette;
    for (uint32_t c : rgb)
        palette.push_back(png_color{png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    return palette;
}

struct TColourCase
{
    const char* what;
    TPngFixture fixture;
    std::vector<uint32_t> expected;
    // Says what the reader reports, which is not the same as having transparent pixels: the two
    // cases with a single transparent colour expect a pixel with alpha 0 and still false here.
    bool hasAlpha;
};

// The rows are the raw packed bytes of all lines, so their length has to match the width, height,
// type and depth.
TPngFixture Fixture(uint32_t w, uint32_t h, int type, int depth, std::vector<uint8_t> rows)
{
    TPngFixture f;
    f.width = w;
    f.height = h;
    f.colorType = type;
    f.depth = depth;
    f.rows = std::move(rows);
    return f;
}

std::vector<TColourCase> ColourCases()
{
    std::vector<TColourCase> cases;
    cases.push_back({"rgb 8",
                     Fixture(2, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 200, 100, 0}),
                     {0xFF0A141E, 0xFFC86400},
                     false});
    cases.push_back(
        {"rgba 8", Fixture(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 40}), {0x280A141E}, true});
    cases.push_back({"grey 8", Fixture(1, 1, PNG_COLOR_TYPE_GRAY, 8, {77}), {0xFF4D4D4D}, false});
    cases.push_back(
        {"grey alpha 8", Fixture(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {77, 5}), {0x054D4D4D}, true});
    // Of a 16-bit sample the high byte is kept: 0xABCD becomes 0xAB in all three colours.
    cases.push_back({"grey 16", Fixture(1, 1, PNG_COLOR_TYPE_GRAY, 16, {0xAB, 0xCD}), {0xFFABABAB}, false});
    cases.push_back({"rgb 16",
                     Fixture(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0xFF, 0x34, 0x00, 0x56, 0x80}),
                     {0xFF123456},
                     false});
    // Alpha comes last in the file but lands in the top byte of the word, so high bytes 1, 2, 3, 4
    // read as 0x04010203.
    cases.push_back({"rgba 16",
                     Fixture(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {1, 0, 2, 0, 3, 0, 4, 0}),
                     {0x04010203},
                     true});
    // The leftmost pixel is the highest bit. 0x81 is 10000001, so the first and last pixels are
    // white, a set bit widening to 255.
    cases.push_back(
        {"grey 1",
         Fixture(8, 1, PNG_COLOR_TYPE_GRAY, 1, {0x81}),
         {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF},
         false});
    {
        // 0x24 is 00 10 01 00 in pairs of bits. The fourth pair only fills up the byte, as the row
        // has three pixels.
        TPngFixture f = Fixture(3, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x24}); // indices 0, 2, 1
        f.palette = Palette({0x102030, 0x405060, 0x708090});
        cases.push_back({"palette 2", f, {0xFF102030, 0xFF708090, 0xFF405060}, false});
        // Two transparency values for three colours: index 0 gets alpha 0, index 1 gets 128, and
        // index 2 stays opaque.
        f.trans = {0, 128};
        cases.push_back({"palette 2 with transparency", f, {0x00102030, 0xFF708090, 0x80405060}, true});
    }
    {
        TPngFixture f = Fixture(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x1F}); // indices 1, 15
        f.palette = Palette({0, 0x0000FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF0000});
        // Index 1 takes alpha 0 from this list and keeps its blue. Index 15 lies past the end of
        // the list and stays opaque.
        f.trans = {255, 0};
        cases.push_back({"palette 4 with transparency", f, {0x000000FF, 0xFFFF0000}, true});
    }
    {
        TPngFixture f = Fixture(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
        f.hasTransColor = true;
        // The transparent colour must match all three samples, so the second pixel, 4 5 6, gets
        // alpha 0 and keeps its colour.
        f.transColor.red = 4;
        f.transColor.green = 5;
        f.transColor.blue = 6;
        cases.push_back({"rgb with transparent colour", f, {0xFF010203, 0x00040506}, false});
    }
    {
        TPngFixture f = Fixture(2, 1, PNG_COLOR_TYPE_GRAY, 8, {9, 50});
        f.hasTransColor = true;
        f.transColor.gray = 50;
        cases.push_back({"grey with transparent value", f, {0xFF090909, 0x00323232}, false});
    }
    return cases;
}

TEST(PngCodecTest, EveryColourTypeReadsAsBlueGreenRedAlpha)
{
    for (const TColourCase& c : ColourCases())
    {
        std::string bytes = MakePng(c.fixture);
        // Stops here if the fixture could not be written, so that is not mistaken for a decoding
        // failure.
        ASSERT_FALSE(bytes.empty()) << c.what;
        TDecoded d = DecodePng(bytes);
        ASSERT_TRUE(d.ok) << c.what;
        EXPECT_EQ(d.width, c.fixture.width) << c.what;
        EXPECT_EQ(d.height, c.fixture.height) << c.what;
        EXPECT_EQ(d.pixels, c.expected) << c.what;
        EXPECT_EQ(d.hasAlpha, c.hasAlpha) << c.what;
    }
}

TEST(PngCodecTest, GammaChunkCorrectsTowardsScreenGamma)
{
    TPngFixture f = Fixture(2, 1, PNG_COLOR_TYPE_GRAY, 8, {128, 255});
    f.gamma = 1.0;
    TDecoded linear = DecodePng(MakePng(f));
    ASSERT_TRUE(linear.ok);
    // 255 x (128 / 255) ^ (1 / 2.2)
    EXPECT_NEAR(double(linear.pixels[0] & 0xFF), 186.0, 1.0);
    // White is the same at any gamma, since 1 raised to any power is 1.
    EXPECT_EQ(linear.pixels[1], 0xFFFFFFFFu);

    // A file gamma of 1 / 2.2 cancels a screen gamma of 2.2, the exponent becomes 1, and 128 comes
    // back as 128.
    f.gamma = 1.0 / 2.2;
    TDecoded matched = DecodePng(MakePng(f));
    ASSERT_TRUE(matched.ok);
    EXPECT_NEAR(double(matched.pixels[0] & 0xFF), 128.0, 1.0);
}

TEST(PngCodecTest, WriterTakesAPaddedPitchAndWritesOnlyTheWidth)
{
    // 3 x 2 pixels in rows of 5 words; the padding must not appear in the file.
    std::vector<uint32_t> locked = {0x11223344, 0x80FF0000, 0x0000FF00, 0xDEADBEEF, 0xDEADBEEF,
                                    0xFF000000, 0x00FFFFFF, 0x7F7F7F7F, 0xDEADBEEF, 0xDEADBEEF};
    TStringImageStream out;
    // The pitch is in bytes: five words of four bytes make 20, of which the first 12 hold a row's
    // three pixels.
    ASSERT_TRUE(WritePngStream(out, locked.data(), 3, 2, 5 * 4));
    TDecoded d = DecodePng(out.Bytes());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 3u);
    EXPECT_EQ(d.height, 2u);
    EXPECT_TRUE(d.hasAlpha);
    // Colours under zero alpha survive, as in 0x0000FF00, so the pixels are not multiplied by
    // their alpha on the way.
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0x11223344, 0x80FF0000, 0x0000FF00, 0xFF000000, 0x00FFFFFF,
                                               0x7F7F7F7F}));
}

// A stream that takes a fixed number of bytes and then refuses more, as a full disk would.
class TShortStream : public TImageStream
{
public:
    explicit TShortStream(size_t limit) : m_limit(limit) {}
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void*, size_t count) override
    {
        // The written count never passes the limit, so the subtraction cannot wrap. With a limit
        // of 40 and 30 bytes taken, a write of 20 takes 10, and the short count is how the writer
        // learns of the failure.
        size_t taken = std::min(count, m_limit - m_written);
        m_written += taken;
        return taken;
    }
    bool SeekTo(uint64_t) override { return false; }
    uint64_t Tell() override { return m_written; }
    uint64_t Size() override { return m_written; }

private:
    size_t m_limit;
    size_t m_written = 0;
};

TEST(PngCodecTest, WriteThatRunsOutOfSpaceFails)
{
    std::vector<uint32_t> pixels(64 * 64, 0x12345678);
    for (size_t limit : {size_t(0), size_t(8), size_t(40), size_t(200)})
    {
        TShortStream out(limit);
        EXPECT_FALSE(WritePngStream(out, pixels.data(), 64, 64, 64 * 4)) << limit;
    }
}

TEST(PngCodecTest, TruncatedOrDamagedFilesFail)
{
    TPngFixture f = Fixture(16, 16, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(16 * 16 * 3));
    for (size_t i = 0; i < f.rows.size(); ++i)
        f.rows[i] = uint8_t(i * 7);
    std::string bytes = MakePng(f);
    // The intact file has to decode first, or the failures below would prove nothing about the
    // damage.
    ASSERT_TRUE(DecodePng(bytes).ok);
    for (size_t length = 0; length < bytes.size() - 12; ++length) // the IEND chunk is not needed
        EXPECT_FALSE(DecodePng(bytes.substr(0, length)).ok) << length;

    std::string badSignature = bytes;
    badSignature[1] = 'Q';
    EXPECT_FALSE(DecodePng(badSignature).ok);
    std::string badHeader = bytes;
    badHeader[20] ^= 0x40; // width, caught by the header's CRC
    EXPECT_FALSE(DecodePng(badHeader).ok);
    std::string badData = bytes;
    badData[bytes.size() / 2] ^= 0x5A;
    EXPECT_FALSE(DecodePng(badData).ok);
    EXPECT_FALSE(DecodePng(std::string("\x89PNG\r\n\x1a\n", 8)).ok);
}

class PngFileTest : public TFileTestFolder
{
protected:
    // The base class comes first, because Path needs the folder it prepares. TearDown runs the
    // other way round and lets go of the log folder before the base class cleans up the folder
    // around it.
    void SetUp() override
    {
        TFileTestFolder::SetUp();
        SetLogFolder(Path("log").c_str());
    }
    void TearDown() override
    {
        SetLogFolder(static_cast<const char*>(nullptr));
        TFileTestFolder::TearDown();
    }
    std::string Log() { return ReadDiskFile("log/logfile.txt"); }
};

TEST_F(PngFileTest, DamagedFilesAreLoggedOnceByNameAndMissingOnesNot)
{
    TPngFixture f = Fixture(16, 16, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(16 * 16 * 3, 7));
    const std::string bytes = MakePng(f);
    std::string badHeader = bytes;
    // Byte 20 lies in the IHDR data, behind the 8-byte signature and the chunk's length and type,
    // so the CRC stops matching and the message names that chunk.
    badHeader[20] ^= 0x40;
    WriteFile("assets/art/cut.png", bytes.substr(0, bytes.size() / 2));
    WriteFile("assets/art/header.png", badHeader);
    WriteFile("assets/art/text.png", "no picture here");
    BuildFileIndex();
    uint32_t* pixels = nullptr;
    uint32_t w = 0, h = 0;
    bool alpha = false;
    for (const char* name : {"art/cut.png", "art/header.png", "art/text.png", "art/missing.png"})
        EXPECT_FALSE(ReadPngFile(TSharedString(name), pixels, w, h, alpha)) << name;
    const std::string log = Log();
    EXPECT_NE(log.find("PNG file art/cut.png could not be decoded: Read Error"), std::string::npos) << log;
    EXPECT_NE(log.find("PNG file art/header.png could not be decoded: IHDR: CRC error"), std::string::npos)
        << log;
    EXPECT_NE(log.find("PNG file art/text.png could not be decoded: no PNG signature"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("missing"), std::string::npos);
    // Three lines for four names: one message for each damaged file and none for the missing one.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

TEST_F(PngFileTest, ReadsAndWritesThroughTheFileLayer)
{
    std::string bytes = MakePng(Fixture(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}));
    WriteFile("assets/art/dot.png", bytes);
    BuildFileIndex();
    // The same PNG is available as a file on disk and as a registered memory file, and ReadPngFile
    // has to give the same pixel for both names.
    RegisterMemoryFile(TSharedString("memory/dot.png"), bytes.data(), uint32_t(bytes.size()));

    for (const char* name : {"memory/dot.png", "art/dot.png"})
    {
        uint32_t* pixels = nullptr;
        uint32_t w = 0, h = 0;
        bool alpha = false;
        ASSERT_TRUE(ReadPngFile(TSharedString(name), pixels, w, h, alpha)) << name;
        EXPECT_EQ(pixels[0], 0x04010203u) << name;
        ReleasePngPixels(pixels);
    }

    uint32_t pixel = 0xFF00FF00;
    // The test creates the folder itself before writing. The prefix "user:" leads to the folder
    // "user", where the file is read back directly from disk.
    std::filesystem::create_directories(Path("user/shots"));
    ASSERT_TRUE(WritePngFile(TSharedString("user:shots/one.png"), &pixel, 1, 1, 4));
    TDecoded d = DecodePng(ReadDiskFile("user/shots/one.png"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, std::vector<uint32_t>{0xFF00FF00});

    // This points at a variable on the stack, so ReadPngFile must set the pointer to null without
    // releasing what it was given.
    uint32_t* pixels = reinterpret_cast<uint32_t*>(&pixel);
    uint32_t w = 7, h = 7;
    bool alpha = false;
    EXPECT_FALSE(ReadPngFile(TSharedString("art/missing.png"), pixels, w, h, alpha));
    EXPECT_EQ(pixels, nullptr);
    // A name that climbs out of the user folder with ".." is refused.
    EXPECT_FALSE(WritePngFile(TSharedString("user:../escape.png"), &pixel, 1, 1, 4));
    RegisterMemoryFile(TSharedString("memory/dot.png"), nullptr, 0);
}
} // namespace
} // namespace TS50
