/*
 * Reads palette PNGs through ReadPalettePngStream and ReadPng, in index mode and expanded to four
 * bytes a pixel, with and without a separate RIFF palette file. SixteenColours and RiffPalette
 * build the input bytes. Read runs one decode over memory streams, copies the results into a TRead
 * and releases the buffers, and it also checks that a failed decode leaves both pointers null. The
 * last test goes through named files and needs the file index built after they are written.
 */
#include "core/image/palettepng.h"

#include "core/files/fileindex.h"
#include "core/image/imagestream.h"
#include "core/image/pngcodec.h"
#include "imagefixtures.h"
#include "vtlib/core/files/filetestfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace TS50
{
namespace
{
// 4 x 2 pixels, 4 bits a pixel, 16 colours: colour i is (i * 16, 255 - i * 16, i); index 0 transparent.
TPngFixture SixteenColours()
{
    TPngFixture f;
    f.width = 4;
    f.height = 2;
    f.colorType = PNG_COLOR_TYPE_PALETTE;
    f.depth = 4;
    // At 4 bits a pixel the high half of a byte is the left pixel, so 0x01 gives indices 0 and 1,
    // and a row of four pixels takes two bytes.
    f.rows = {0x01, 0x23, 0xFE, 0xDC}; // indices 0 1 2 3 / 15 14 13 12
    for (int i = 0; i < 16; ++i)
        f.palette.push_back(png_color{png_byte(i * 16), png_byte(255 - i * 16), png_byte(i)});
    // A transparency list may be shorter than the palette. The colours it does not reach, here 1
    // to 15, are opaque.
    f.trans = {0};
    return f;
}

// A RIFF palette file whose data chunk announces chunkSize bytes; entries gives the red, green, blue of
// each entry actually present.
std::string RiffPalette(int32_t chunkSize, const std::vector<uint32_t>& entries, const char* magic = "RIFF")
{
    // Takes exactly four characters, so a different magic such as RIFX keeps the rest of the
    // layout unchanged.
    std::string bytes(magic, 4);
    auto put32 = [&bytes](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(v >> (8 * i)));
    };
    // The size after the magic counts everything behind it: four bytes of form type, eight of
    // chunk header, and the chunk itself. A chunk of 1028 gives 1040.
    put32(uint32_t(chunkSize + 12));
    bytes += "PAL data";
    put32(uint32_t(chunkSize));
    // The length is spelled out because the literal starts with a zero byte and would otherwise
    // end there.
    bytes += std::string("\x00\x03", 2);
    // The entry count is stored low byte first and ends a 24-byte header, so entry i starts at
    // byte 24 + 4 * i. A matching chunk size is 4 + 4 * entries: 12 for two, 1028 for 256.
    bytes.push_back(char(entries.size()));
    bytes.push_back(char(entries.size() >> 8));
    for (uint32_t rgb : entries)
    {
        bytes.push_back(char(rgb >> 16));
        bytes.push_back(char(rgb >> 8));
        bytes.push_back(char(rgb));
        bytes.push_back(0);
    }
    return bytes;
}

struct TRead
{
    bool ok = false;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
    uint32_t width = 0, height = 0;
    bool hasAlpha = false;
};

TRead Read(const std::string& png, const std::string* paletteFile, bool keepIndices, bool wantPalette = true)
{
    TRead r;
    TMemoryImageStream stream(png.data(), png.size());
    TMemoryImageStream palette(paletteFile ? paletteFile->data() : "", paletteFile ? paletteFile->size() : 0);
    // Handing in a real allocation lets the failure branch show that a pointer which was already
    // set comes back null.
    uint8_t* pixels = static_cast<uint8_t*>(malloc(16)); // the caller's previous buffer
    uint8_t* table = nullptr;
    r.ok = ReadPalettePngStream(stream, paletteFile ? &palette : nullptr, keepIndices, pixels, r.width,
                                r.height, &r.hasAlpha, wantPalette ? &table : nullptr);
    if (r.ok)
    {
        // Index mode copies one byte a pixel, expanded mode four. The table has 256 entries of
        // four bytes, hence 1024.
        size_t bytes = size_t(r.width) * r.height * (keepIndices ? 1 : 4);
        r.pixels.assign(pixels, pixels + bytes);
        if (table)
            r.palette.assign(table, table + 1024);
    }
    else
    {
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(table, nullptr);
    }
    ReleasePngPixels(pixels);
    ReleasePngPixels(table);
    return r;
}

TEST(PalettePngTest, IndexModeKeepsIndicesAndGivesTheFullTable)
{
    TRead r = Read(MakePng(SixteenColours()), nullptr, true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, 4u);
    EXPECT_EQ(r.height, 2u);
    EXPECT_EQ(r.pixels, (std::vector<uint8_t>{0, 1, 2, 3, 15, 14, 13, 12}));
    EXPECT_TRUE(r.hasAlpha);
    ASSERT_EQ(r.palette.size(), 1024u);
    for (int i = 0; i < 256; ++i)
    {
        // Entries are stored blue, green, red, alpha. Those past the PNG's sixteen colours are
        // black but opaque, so index 0 is the one entry with alpha 0.
        const uint8_t* e = &r.palette[size_t(i) * 4];
        if (i < 16)
        {
            EXPECT_EQ(e[0], i) << i;            // blue
            EXPECT_EQ(e[1], 255 - i * 16) << i; // green
            EXPECT_EQ(e[2], i * 16) << i;       // red
        }
        else
            EXPECT_TRUE(e[0] == 0 && e[1] == 0 && e[2] == 0) << i;
        EXPECT_EQ(e[3], i == 0 ? 0 : 255) << i;
    }
}

TEST(PalettePngTest, ExpandedModeGivesBlueGreenRedAlpha)
{
    TRead r = Read(MakePng(SixteenColours()), nullptr, false);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.pixels.size(), 32u);
    EXPECT_TRUE(r.hasAlpha);
    const uint8_t expected0[] = {0, 255, 0, 0};            // index 0, transparent
    const uint8_t expected1[] = {1, 239, 16, 255};         // index 1
    const uint8_t expected4[] = {15, 255 - 240, 240, 255}; // index 15
    // Byte 16 begins the fifth pixel, the first of the second row, which holds index 15.
    EXPECT_EQ(memcmp(&r.pixels[0], expected0, 4), 0);
    EXPECT_EQ(memcmp(&r.pixels[4], expected1, 4), 0);
    EXPECT_EQ(memcmp(&r.pixels[16], expected4, 4), 0);

    // Without transparency and without the table asked for, a palette image has no alpha.
    TPngFixture opaque = SixteenColours();
    opaque.trans.clear();
    TRead o = Read(MakePng(opaque), nullptr, true, false);
    ASSERT_TRUE(o.ok);
    EXPECT_FALSE(o.hasAlpha);
    EXPECT_TRUE(o.palette.empty());
}

TEST(PalettePngTest, PaletteFileReplacesTheColours)
{
    std::vector<uint32_t> full(256);
    // Red, green and blue of entry i are i, 2i and 3i. For the sixteen entries compared nothing
    // carries between the bytes: entry 15 is 0x0F1E2D.
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = 0x010203u * uint32_t(i);
    std::string png = MakePng(SixteenColours());
    struct
    {
        const char* what;
        std::string file;
        int replaced; // entries taken from the file; the rest keep the PNG's colours
    } cases[] = {
        {"full chunk", RiffPalette(1028, full), 16},
        {"two entries", RiffPalette(12, {0x010203, 0x040506}), 2},
        {"announces more than the file holds", RiffPalette(1028, {0x010203, 0x040506, 0x070809}), 3},
        {"announces more than 256", RiffPalette(4000, full), 16},
        {"not RIFF", RiffPalette(1028, full, "RIFX"), 0},
        {"header only", RiffPalette(1028, {}).substr(0, 10), 0},
    };
    for (const auto& c : cases)
    {
        TRead r = Read(png, &c.file, true);
        ASSERT_TRUE(r.ok) << c.what;
        for (int i = 0; i < 16; ++i)
        {
            const uint8_t* e = &r.palette[size_t(i) * 4];
            uint32_t rgb = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
            // An entry is read back when the file reaches its blue byte. With two entries the file
            // has 32 bytes: entry 1 needs 31 and is read, entry 2 needs 35 and gives 0.
            uint32_t fromFile = c.file.size() >= 24 + 4 * size_t(i) + 3
                                    ? uint32_t(uint8_t(c.file[24 + 4 * i])) << 16 |
                                          uint32_t(uint8_t(c.file[25 + 4 * i])) << 8 |
                                          uint8_t(c.file[26 + 4 * i])
                                    : 0;
            uint32_t own = uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i);
            EXPECT_EQ(rgb, i < c.replaced ? fromFile : own) << c.what << " " << i;
        }
        // The expanded pixels follow the replaced palette.
        TRead expanded = Read(png, &c.file, false);
        ASSERT_TRUE(expanded.ok);
        // Pixel 1 holds index 1, so byte 1 * 4 + 2 is red in both the expanded pixels and the
        // table.
        EXPECT_EQ(expanded.pixels[6], r.palette[6]) << c.what; // pixel 1's red is entry 1's red
    }
}

TEST(PalettePngTest, OtherImagesAreExpandedInBothModes)
{
    TPngFixture rgb16;
    rgb16.width = 1;
    rgb16.height = 1;
    rgb16.colorType = PNG_COLOR_TYPE_RGB;
    rgb16.depth = 16;
    // Samples of 16 bits come high byte first, and the high byte is what survives: 0x12, 0x34,
    // 0x56, returned in blue, green, red order.
    rgb16.rows = {0x12, 0, 0x34, 0, 0x56, 0};
    for (bool keep : {false, true})
    {
        TRead r = Read(MakePng(rgb16), nullptr, keep);
        ASSERT_TRUE(r.ok);
        // Read copies a single byte a pixel in index mode whatever the image type. The four
        // expanded bytes are compared in the read after the loop.
        ASSERT_EQ(r.pixels.size(), keep ? 1u : 4u);
    }
    TRead r = Read(MakePng(rgb16), nullptr, false);
    EXPECT_EQ(r.pixels, (std::vector<uint8_t>{0x56, 0x34, 0x12, 255}));
    EXPECT_FALSE(r.hasAlpha);
    EXPECT_TRUE(r.palette.empty());
}

TEST(PalettePngTest, DamagedFilesFailWithNothingLeft)
{
    std::string png = MakePng(SixteenColours());
    // The final 12 bytes are the IEND chunk: length, type and CRC of four bytes each. A cut there
    // is not tested, while any earlier cut has to fail.
    for (size_t length = 0; length + 12 < png.size(); ++length)
        EXPECT_FALSE(Read(png.substr(0, length), nullptr, true).ok) << length;
    std::string bad = png;
    bad[png.size() - 20] ^= 0x33;
    EXPECT_FALSE(Read(bad, nullptr, false).ok);
}

class PalettePngFileTest : public TFileTestFolder
{
};

TEST_F(PalettePngFileTest, ReadsNamedFilesAndRefusesAMissingName)
{
    WriteFile("assets/anim/sheet.png", MakePng(SixteenColours()));
    // A chunk size of 8 covers the 4-byte header and one entry, so index 0 alone turns white. That
    // is why palette[0] is 255 here and 0 when the palette name is empty.
    WriteFile("assets/anim/night.pal", RiffPalette(8, {0xFFFFFF}));
    BuildFileIndex();
    uint8_t* pixels = nullptr;
    uint8_t* palette = nullptr;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(ReadPng("anim/sheet.png", "anim/night.pal", true, pixels, w, h, nullptr, &palette));
    EXPECT_EQ(pixels[1], 1);
    EXPECT_EQ(palette[0], 255);
    // The table is released between reads, while pixels is handed straight back in: the next read
    // takes the previous buffer and replaces it.
    ReleasePngPixels(palette);
    ASSERT_TRUE(ReadPng("anim/sheet.png", "", true, pixels, w, h, nullptr, &palette));
    EXPECT_EQ(palette[0], 0);
    ReleasePngPixels(palette);
    // A palette file that cannot be found does not fail the read.
    ASSERT_TRUE(ReadPng("anim/sheet.png", "anim/missing.pal", true, pixels, w, h, nullptr, nullptr));

    EXPECT_FALSE(ReadPng(nullptr, "", true, pixels, w, h, nullptr, &palette));
    EXPECT_EQ(pixels, nullptr);
    // A fresh allocation shows that a missing file also clears a pointer that was set.
    pixels = static_cast<uint8_t*>(malloc(8));
    EXPECT_FALSE(ReadPng("anim/missing.png", "", false, pixels, w, h, nullptr, &palette));
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(palette, nullptr);
}
} // namespace
} // namespace TS50
