/*
 * Tests the JPEG reader and writer, and the saving function that picks a writer by file name. JPEG
 * loses detail, so colours are compared within a tolerance, while sizes, alpha and quantizer
 * values must match exactly. The stream tests work in memory; JpegFileTest adds a folder on disk
 * with a file index and a log, since library errors have to show up there as text. Input comes
 * from MakeJpeg or from the writer under test.
 */
#include "core/image/jpegcodec.h"

#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/image/imagefile.h"
#include "core/image/imagestream.h"
#include "core/image/pngcodec.h"
#include "imagefixtures.h"
#include "vtlib/core/files/filetestfolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <string>
#include <vector>

namespace TS50
{
namespace
{
struct TJpegDecoded
{
    bool ok = false;
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
};

// Copies the pixels so that the decoder's buffer can be released before returning. A failed read
// must leave the pointer null, and the release is then called with null.
TJpegDecoded DecodeJpeg(const std::string& bytes)
{
    TJpegDecoded d;
    TMemoryImageStream stream(bytes.data(), bytes.size());
    uint32_t* pixels = nullptr;
    d.ok = ReadJpegStream(stream, pixels, d.width, d.height);
    if (d.ok)
        d.pixels.assign(pixels, pixels + size_t(d.width) * d.height);
    else
        EXPECT_EQ(pixels, nullptr);
    ReleaseJpegPixels(pixels);
    return d;
}

// Shifts 24, 16, 8 and 0 pick alpha, red, green and blue.
int Channel(uint32_t pixel, int shift)
{
    return int((pixel >> shift) & 0xFF);
}

// A smooth 16 x 16 picture the codec keeps within a few levels.
std::vector<uint32_t> Gradient(uint32_t alpha)
{
    std::vector<uint32_t> pixels;
    // Red grows with x and green with y, up to 15 * 16 = 240, so neither spills into the next
    // channel; blue stays at 128.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            pixels.push_back(alpha << 24 | (x * 16) << 16 | (y * 16) << 8 | 128);
    return pixels;
}

TEST(JpegCodecTest, RoundTripKeepsColoursAndGivesOpaqueAlpha)
{
    // The source alpha is 0: JPEG stores none, and every pixel read back must be opaque.
    std::vector<uint32_t> source = Gradient(0);
    TStringImageStream out;
    // The fifth argument is the row length in bytes, not pixels.
    ASSERT_TRUE(WriteJpegStream(out, 0.95f, 16, 16, 16 * 4, source.data()));
    TJpegDecoded d = DecodeJpeg(out.Bytes());
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, 16u);
    ASSERT_EQ(d.height, 16u);
    for (size_t i = 0; i < source.size(); ++i)
    {
        EXPECT_EQ(Channel(d.pixels[i], 24), 255) << i;
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(Channel(d.pixels[i], shift), Channel(source[i], shift), 16) << i << " " << shift;
    }
}

TEST(JpegCodecTest, QualityIsAFractionTruncatedToTheLibraryScale)
{
    std::vector<uint32_t> source = Gradient(255);
    // The first luminance quantizer is 16 at quality 50 and scales with the quality from there.
    struct
    {
        float quality;
        // libjpeg scales the table by 200 - 2 * quality percent from 50 up, and by 5000 / quality
        // below. Quality 90 gives 20 percent of 16, rounded as (16 * 20 + 50) / 100 = 3. For 0.899
        // the quality is cut to 89, so 22 percent gives 4; rounding to 90 would give 3. Quality
        // 100 scales to 0, which is raised to the minimum of 1.
        int quant;
    } cases[] = {{0.5f, 16}, {0.9f, 3}, {0.899f, 4}, {0.25f, 32}, {1.0f, 1}};
    for (const auto& c : cases)
    {
        TStringImageStream out;
        ASSERT_TRUE(WriteJpegStream(out, c.quality, 16, 16, 16 * 4, source.data()));
        EXPECT_EQ(JpegFirstQuantValue(out.Bytes()), c.quant) << c.quality;
    }
}

TEST(JpegCodecTest, WriterTakesAPaddedPitch)
{
    // 8 x 16 pixels, red above blue, in rows of 12 words padded with green.
    std::vector<uint32_t> locked(12 * 16, 0xFF00FF00);
    // Columns 8 to 11 keep the green filler. A writer that took rows as 8 pixels long would carry
    // it into the picture, and the low green limits below would fail.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            locked[y * 12 + x] = y < 8 ? 0xFFFF0000 : 0xFF0000FF;
    TStringImageStream out;
    ASSERT_TRUE(WriteJpegStream(out, 1.0f, 8, 16, 12 * 4, locked.data()));
    TJpegDecoded d = DecodeJpeg(out.Bytes());
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, 8u);
    // The first and last columns, checked in the top row (red) and the bottom row (blue), away
    // from the blurred colour edge in the middle.
    for (uint32_t x : {0u, 7u})
    {
        EXPECT_GT(Channel(d.pixels[x], 16), 200) << x;
        EXPECT_LT(Channel(d.pixels[x], 8), 60) << x;
        EXPECT_GT(Channel(d.pixels[15 * 8 + x], 0), 200) << x;
        EXPECT_LT(Channel(d.pixels[15 * 8 + x], 8), 60) << x;
    }
}

TEST(JpegCodecTest, GreyscaleReadsAsThreeEqualColourBytes)
{
    std::vector<uint8_t> samples(8 * 8);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 4);
    TJpegDecoded d = DecodeJpeg(MakeJpeg(8, 8, 1, samples, 100));
    ASSERT_TRUE(d.ok);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        uint32_t p = d.pixels[i];
        EXPECT_EQ(Channel(p, 0), Channel(p, 8)) << i;
        EXPECT_EQ(Channel(p, 0), Channel(p, 16)) << i;
        EXPECT_EQ(Channel(p, 24), 255) << i;
        // Quality 100 still rounds a little, hence the small tolerance.
        EXPECT_NEAR(Channel(p, 0), samples[i], 3) << i;
    }
}

class JpegFileTest : public TFileTestFolder
{
protected:
    void SetUp() override
    {
        TFileTestFolder::SetUp();
        // The log goes into the test's own folder, where Log can read it back.
        SetLogFolder(Path("log").c_str());
    }
    void TearDown() override
    {
        // The log is detached before the base class tears its folder down.
        SetLogFolder(static_cast<const char*>(nullptr));
        TFileTestFolder::TearDown();
    }
    std::string Log() { return ReadDiskFile("log/logfile.txt"); }
};

TEST_F(JpegFileTest, TruncatedAndCorruptFilesFailAndLogTheLibraryMessage)
{
    std::vector<uint8_t> samples(32 * 32 * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 13);
    std::string bytes = MakeJpeg(32, 32, 3, samples);
    ASSERT_TRUE(DecodeJpeg(bytes).ok);
    // Cuts at each length up to 700 bytes, where the headers and tables lie, then in steps of 37
    // to keep the run short. A picture with missing data must fail as a whole, not come back
    // partly filled.
    for (size_t length = 0; length < bytes.size(); length += (length < 700 ? 1 : 37))
        EXPECT_FALSE(DecodeJpeg(bytes.substr(0, length)).ok) << length;
    EXPECT_NE(Log().find("Premature end of input file"), std::string::npos);

    EXPECT_FALSE(DecodeJpeg("not a jpeg at all").ok);
    // 0x6e and 0x6f are the letters "no" that the input starts with.
    EXPECT_NE(Log().find("Not a JPEG file: starts with 0x6e 0x6f"), std::string::npos);
    std::string noHeight = bytes;
    // FF C0 marks the baseline frame header. After the marker come two length bytes and one
    // precision byte, so the height lies at offsets 5 and 6.
    size_t frame = noHeight.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    noHeight[frame + 5] = noHeight[frame + 6] = 0;
    EXPECT_FALSE(DecodeJpeg(noHeight).ok);
    EXPECT_NE(Log().find("Empty JPEG image"), std::string::npos);
}

TEST_F(JpegFileTest, DamagedFilesAreLoggedOnceByName)
{
    std::vector<uint8_t> samples(32 * 32 * 3, 90);
    const std::string bytes = MakeJpeg(32, 32, 3, samples);
    // Half the file keeps the start intact, so this one fails for lack of data, while the text
    // file fails at its first bytes.
    WriteFile("assets/cut.jpg", bytes.substr(0, bytes.size() / 2));
    WriteFile("assets/text.jpg", "not a jpeg at all");
    BuildFileIndex();
    uint32_t* pixels = nullptr;
    uint32_t w = 0, h = 0;
    EXPECT_FALSE(ReadJpegFile(TSharedString("cut.jpg"), pixels, w, h));
    EXPECT_FALSE(ReadJpegFile(TSharedString("text.jpg"), pixels, w, h));
    const std::string log = Log();
    EXPECT_NE(log.find("JPEG file cut.jpg could not be decoded: Premature end of input file"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("JPEG file text.jpg could not be decoded: Not a JPEG file: starts with 0x6e 0x6f"),
              std::string::npos)
        << log;
    // Two failed reads must give two lines in all: the library message appears inside the line
    // with the file name and not also on its own.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log; // one line each
}

TEST_F(JpegFileTest, ReadsFromTheAssetsAndWritesBelowTheUserFolder)
{
    std::vector<uint8_t> samples(4 * 4 * 3, 200);
    WriteFile("assets/photo.jpg", MakeJpeg(4, 4, 3, samples));
    BuildFileIndex();
    uint32_t* pixels = nullptr;
    uint32_t w = 0, h = 0;
    // The file was written as photo.jpg, so the lookup ignores case.
    ASSERT_TRUE(ReadJpegFile(TSharedString("PHOTO.jpg"), pixels, w, h));
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(pixels[0] >> 24, 0xFFu);
    ReleaseJpegPixels(pixels);
    EXPECT_FALSE(ReadJpegFile(TSharedString("missing.jpg"), pixels, w, h));
    EXPECT_EQ(pixels, nullptr);

    std::vector<uint32_t> source = Gradient(255);
    ASSERT_TRUE(WriteJpegFile(TSharedString("user:shot.jpg"), 0.9f, 16, 16, 64, source.data()));
    EXPECT_TRUE(DecodeJpeg(ReadDiskFile("user/shot.jpg")).ok);
    // A name that climbs out of the user folder is refused.
    EXPECT_FALSE(WriteJpegFile(TSharedString("user:../shot.jpg"), 0.9f, 16, 16, 64, source.data()));
}

TEST_F(JpegFileTest, SaveChoosesTheWriterByTheNameAndRefusesOthers)
{
    // Half alpha, so that the PNG read back at the end can show that alpha was kept.
    std::vector<uint32_t> source = Gradient(0x80);
    struct
    {
        const char* name;
        bool ok;
        const char* magic; // the first bytes of the file written, or null for none
    } cases[] = {
        {"user:a.png", true, "\x89PNG"},
        {"user:a.jpg", true, "\xFF\xD8\xFF"},
        {"user:a.jpg.png", true, "\xFF\xD8\xFF"}, // ".jpg" is tested first
        {"user:shot.bmp", false, nullptr},
        {"user:a.JPG", false, nullptr}, // the tests are case-sensitive
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SaveImageFile(TSharedString(c.name), source.data(), 16, 16, 64, 0.9f), c.ok) << c.name;
        // Skips the five characters of "user:", so "user:a.png" is read from user/a.png. A refused
        // name leaves no file, which reads as empty.
        std::string written = ReadDiskFile(std::string("user/") + (c.name + 5));
        if (c.magic)
            EXPECT_EQ(written.compare(0, strlen(c.magic), c.magic), 0) << c.name;
        else
            EXPECT_TRUE(written.empty()) << c.name;
    }
    std::string log = Log();
    size_t first = log.find("TSurfaceTexture::Save only supports .jpg and .png files");
    ASSERT_NE(first, std::string::npos);
    // Two names were refused, so the message must occur a second time after the first.
    EXPECT_NE(log.find("TSurfaceTexture::Save only supports .jpg and .png files", first + 1),
              std::string::npos);

    // The PNG keeps the alpha the JPEG cannot.
    uint32_t* pixels = nullptr;
    uint32_t w = 0, h = 0;
    bool alpha = false;
    ASSERT_TRUE(ReadPngFile(TSharedString("user:a.png"), pixels, w, h, alpha));
    // Pixel 17 is x = 1, y = 1 of the 16-pixel rows, 0x80101080 in the gradient; PNG is lossless,
    // so it must match exactly.
    EXPECT_EQ(pixels[17], source[17]);
    ReleasePngPixels(pixels);
}
} // namespace
} // namespace TS50
