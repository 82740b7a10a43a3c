/*
 * Decodes JPEG-2000 images made by MakeJp2 and compares the packed 32-bit pixels with values
 * worked out by hand. Most tests go through DecodeJp2, which reads from memory and copies the
 * pixels so that the decoder's buffer can be released at once. The last test takes the route
 * through the file index instead. On failure the decoder must return false and leave the pixel
 * pointer null.
 */
#include "core/image/jp2codec.h"

#include "core/files/fileindex.h"
#include "core/image/imagestream.h"
#include "imagefixtures.h"
#include "vtlib/core/files/filetestfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TS50
{
namespace
{
struct TJp2Decoded
{
    bool ok = false;
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    bool hasAlpha = false;
};

TJp2Decoded DecodeJp2(const std::string& bytes)
{
    TJp2Decoded d;
    TMemoryImageStream stream(bytes.data(), bytes.size());
    uint32_t* pixels = nullptr;
    d.ok = ReadJp2Stream(stream, pixels, d.width, d.height, d.hasAlpha);
    if (d.ok)
        d.pixels.assign(pixels, pixels + size_t(d.width) * d.height);
    else
        EXPECT_EQ(pixels, nullptr);
    // Also reached after a failed read, with a null pointer.
    ReleaseJp2Pixels(pixels);
    return d;
}

TJp2Component Component(uint32_t precision, std::vector<int32_t> samples, bool alpha = false)
{
    TJp2Component c;
    c.precision = precision;
    c.samples = std::move(samples);
    c.alpha = alpha;
    return c;
}

TEST(Jp2CodecTest, ComponentsFillBlueGreenRedAndAlpha)
{
    struct
    {
        const char* what;
        OPJ_COLOR_SPACE space;
        std::vector<TJp2Component> components;
        bool codestream;
        // Pixels are packed as 0xAARRGGBB with the first component as red: 10, 20, 30 give
        // 0xFF0A141E, where alpha is 0xFF for lack of an alpha component. Four-bit samples shift
        // left by 4, so 15 becomes 0xF0 and not 0xFF. Twelve-bit samples drop their low 4 bits:
        // 0xFFF, 0x800 and 0x00F give 0xFF, 0x80 and 0x00.
        std::vector<uint32_t> expected;
        bool hasAlpha;
    } cases[] = {
        {"rgb",
         OPJ_CLRSPC_SRGB,
         {Component(8, {10, 200}), Component(8, {20, 100}), Component(8, {30, 0})},
         false,
         {0xFF0A141E, 0xFFC86400},
         false},
        {"rgba",
         OPJ_CLRSPC_SRGB,
         {Component(8, {10, 200}), Component(8, {20, 100}), Component(8, {30, 0}),
          Component(8, {0, 77}, true)},
         false,
         {0x000A141E, 0x4DC86400},
         true},
        {"grey", OPJ_CLRSPC_GRAY, {Component(8, {5, 250})}, false, {0xFF050505, 0xFFFAFAFA}, false},
        {"grey alpha",
         OPJ_CLRSPC_GRAY,
         {Component(8, {5, 250}), Component(8, {255, 1}, true)},
         false,
         {0xFF050505, 0x01FAFAFA},
         true},
        // Narrow samples move up to 8 bits.
        {"grey 4 bits", OPJ_CLRSPC_GRAY, {Component(4, {1, 15})}, false, {0xFF101010, 0xFFF0F0F0}, false},
        // Wide samples are scaled down to their top 8 bits.
        {"rgb 12 bits",
         OPJ_CLRSPC_SRGB,
         {Component(12, {0xFFF, 0x123}), Component(12, {0x800, 0x456}), Component(12, {0x00F, 0x789})},
         false,
         {0xFFFF8000, 0xFF124578},
         false},
        {"grey 16 bits",
         OPJ_CLRSPC_GRAY,
         {Component(16, {0xABCD, 0x0100})},
         false,
         {0xFFABABAB, 0xFF010101},
         false},
        {"bare codestream",
         OPJ_CLRSPC_UNSPECIFIED,
         {Component(8, {10, 200}), Component(8, {20, 100}), Component(8, {30, 0})},
         true,
         {0xFF0A141E, 0xFFC86400},
         false},
    };
    for (const auto& c : cases)
    {
        std::string bytes = MakeJp2(2, 1, c.space, c.components, c.codestream);
        // An empty string means the encoder failed, which would otherwise look like a decoder
        // fault.
        ASSERT_FALSE(bytes.empty()) << c.what;
        TJp2Decoded d = DecodeJp2(bytes);
        ASSERT_TRUE(d.ok) << c.what;
        EXPECT_EQ(d.width, 2u) << c.what;
        EXPECT_EQ(d.height, 1u) << c.what;
        EXPECT_EQ(d.pixels, c.expected) << c.what;
        EXPECT_EQ(d.hasAlpha, c.hasAlpha) << c.what;
    }
}

TEST(Jp2CodecTest, TruncatedAndCorruptFilesFail)
{
    std::vector<int32_t> samples(32 * 32);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int32_t((i * 37) & 0xFF);
    std::string bytes = MakeJp2(32, 32, OPJ_CLRSPC_SRGB,
                                {Component(8, samples), Component(8, samples), Component(8, samples)});
    // The whole file has to decode, or the failures below would prove nothing about the cuts.
    ASSERT_TRUE(DecodeJp2(bytes).ok);
    // Starts with an empty input and stops short of the full length, so each piece lacks
    // something.
    for (size_t length = 0; length < bytes.size(); length += 7)
        EXPECT_FALSE(DecodeJp2(bytes.substr(0, length)).ok) << length;
    // These four bytes are the start and size markers of a bare codestream, so the input looks
    // like one until its header turns out to be missing.
    EXPECT_FALSE(DecodeJp2("\xFF\x4F\xFF\x51 but nothing after").ok);
    EXPECT_FALSE(DecodeJp2(std::string(64, 'x')).ok);
}

class Jp2FileTest : public TFileTestFolder
{
};

TEST_F(Jp2FileTest, ReadsThroughTheFileLayer)
{
    // Written before BuildFileIndex, because the file is then looked up by its bare name, without
    // the folder.
    WriteFile("assets/sky.jp2", MakeJp2(3, 2, OPJ_CLRSPC_GRAY, {Component(8, {1, 2, 3, 4, 5, 6})}));
    BuildFileIndex();
    uint32_t* pixels = nullptr;
    uint32_t w = 0, h = 0;
    // Starts as true so that the check for false shows the reader has set it.
    bool alpha = true;
    ASSERT_TRUE(ReadJp2File(TSharedString("sky.jp2"), pixels, w, h, alpha));
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_FALSE(alpha);
    // The last pixel of the second row: grey 6 in all three colours, opaque.
    EXPECT_EQ(pixels[5], 0xFF060606u);
    ReleaseJp2Pixels(pixels);
    EXPECT_FALSE(ReadJp2File(TSharedString("cloud.jp2"), pixels, w, h, alpha));
    // pixels still held the released address before this call, so a failed read must clear it.
    EXPECT_EQ(pixels, nullptr);
}
} // namespace
} // namespace TS50
