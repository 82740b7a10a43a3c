/*
 * Checks the font cache that turns a face name into a loaded font, using small fonts registered as
 * memory files. A lookup tries the face's own file, then the default file, then the built-in font,
 * and the result is kept under that name until Clear. The cache is one shared object, so the
 * fixture empties it before and after each test.
 */
#include "core/text/vectorfont.h"

#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/text/builtinfont.h"
#include "core/text/shapecommands.h"
#include "core/text/vectorfontwriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TS50
{
namespace
{
// Builds a font of two glyphs: the given code and 87, 'W', whose height gives the ascent. Both
// have the same triangle, 640 / 128 = 5 units wide and 1280 / 128 = 10 units high above the
// baseline.
std::vector<uint8_t> OneGlyphFont(uint32_t code)
{
    TVectorFontWriter writer;
    for (uint32_t c : {code, 87u})
    {
        TVectorGlyph g;
        g.code = c;
        TShapeWriter w;
        w.Move(0, -1280);
        w.FillColour(1);
        w.Line(640, 0);
        w.Line(0, 0);
        w.End();
        g.shape = w.TakeBytes();
        TVectorFontWriter::SetInkFromShape(g);
        g.advance = 800;
        writer.AddGlyph(g);
    }
    return writer.Write();
}

class FontCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { TFontCache::Get().Clear(); }
    // The font bytes are local to the test bodies and already gone when this runs, so the names
    // are taken back before a later test can read them.
    void TearDown() override
    {
        TFontCache::Get().Clear();
        RegisterMemoryFile("fonts/one.mvec", nullptr, 0);
        RegisterMemoryFile("fonts/default.mvec", nullptr, 0);
        RegisterMemoryFile("fonts/bad.mvec", nullptr, 0);
    }
};

TEST_F(FontCacheTest, FaceFallsBackToDefaultFileThenToBuiltinFont)
{
    const auto one = OneGlyphFont('q');
    const auto def = OneGlyphFont('z');
    RegisterMemoryFile("fonts/one.mvec", one.data(), static_cast<uint32_t>(one.size()));
    TFontCache& cache = TFontCache::Get();
    // The counter belongs to the shared cache, so only its growth from here on is compared.
    const int readsBefore = cache.GetFileReadCount();

    TVectorFont* own = cache.GetFont("fonts/one.mvec");
    ASSERT_NE(own, nullptr);
    EXPECT_GE(own->FindGlyph('q'), 0);
    EXPECT_EQ(cache.GetFont("fonts/one.mvec"), own);
    EXPECT_EQ(cache.GetFileReadCount(), readsBefore + 1); // read once

    // No such file and no default file: the built-in font.
    TVectorFont* missing = cache.GetFont("fonts/nothere.mvec");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetGlyphCount(), 468);

    // With a default file, another missing face takes it; the earlier fallback is remembered.
    RegisterMemoryFile("fonts/default.mvec", def.data(), static_cast<uint32_t>(def.size()));
    TVectorFont* second = cache.GetFont("fonts/alsomissing.mvec");
    ASSERT_NE(second, nullptr);
    EXPECT_GE(second->FindGlyph('z'), 0);
    // 468 glyphs rather than the default file's two: a font file added later changes nothing for a
    // face already looked up.
    EXPECT_EQ(cache.GetFont("fonts/nothere.mvec")->GetGlyphCount(), 468);

    // The built-in face never reads a file.
    const int reads = cache.GetFileReadCount();
    TVectorFont* builtin = cache.GetFont("__DEFAULT");
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->GetGlyphCount(), 468);
    EXPECT_EQ(cache.GetFileReadCount(), reads);
}

// Two kinds of damage end differently. Bytes without the magic give a font with no glyphs, so the
// caller still gets a pointer, while a table reaching past the file gives null, without falling
// back to the built-in font.
TEST_F(FontCacheTest, DamagedFontsHaveNoGlyphsOrAreRefused)
{
    const std::vector<uint8_t> noMagic = {'X', 'Y', 'Z', 'W', 1, 0, 0, 0, 0, 0, 0, 0};
    RegisterMemoryFile("fonts/bad.mvec", noMagic.data(), static_cast<uint32_t>(noMagic.size()));
    TVectorFont* none = TFontCache::Get().GetFont("fonts/bad.mvec");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetGlyphCount(), 0);
    EXPECT_EQ(none->FindGlyph('a'), -1);

    // The empty font is kept under this name; without Clear the new bytes would not be read.
    TFontCache::Get().Clear();
    auto cut = OneGlyphFont('q');
    // 200 records of 18 bytes behind a 12-byte header need 3612 bytes; this file has 66, as its
    // two glyphs share one shape.
    cut[4] = 200; // 200 glyphs claimed, the table lies beyond the file
    RegisterMemoryFile("fonts/bad.mvec", cut.data(), static_cast<uint32_t>(cut.size()));
    // A refused font is logged once, not at every draw that asks for it, until the cache is cleared.
    char folder[] = "/tmp/vt_fontlog_XXXXXX";
    // mkdtemp writes the final name into the array, so it cannot be given a string literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    SetLogFolder(folder);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TFontCache::Get().GetFont("fonts/bad.mvec"), nullptr);
    TFontCache::Get().Clear();
    EXPECT_EQ(TFontCache::Get().GetFont("fonts/bad.mvec"), nullptr);
    std::ifstream in(std::string(folder) + "/logfile.txt");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t lines = 0;
    for (size_t at = log.find("Font not found: fonts/bad.mvec"); at != std::string::npos;
         at = log.find("Font not found: fonts/bad.mvec", at + 1))
        ++lines;
    // One line from the five lookups and one from the lookup after Clear, which forgets the
    // refusal too.
    EXPECT_EQ(lines, 2u) << log;
    SetLogFolder(static_cast<const char*>(nullptr));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(FontCacheTest, BuiltinFontMetricsAndFitFactors)
{
    TVectorFont* font = TFontCache::Get().GetFont("__DEFAULT");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FindGlyph(0x1F), -1);
    EXPECT_EQ(font->FindGlyph(0x2184), -1);
    EXPECT_GE(font->FindGlyph(0x20), 0);
    EXPECT_GE(font->FindGlyph(0x2183), 0);
    EXPECT_GT(font->GetAscent(), 0.0f);
    const float body = font->GetAscent() + font->GetDescent();
    // Body and margins fill the line as 0.8 + 0.15 + 0.05 = 1. A body of 10 units gets 10 / 0.8 =
    // 12.5 in all, with 1.875 above and 0.625 below.
    EXPECT_FLOAT_EQ(font->GetMargin(true), 0.15f * body / 0.8f);
    EXPECT_FLOAT_EQ(font->GetMargin(false), 0.05f * body / 0.8f);
    // FindGlyph returns -1 for a missing code, and that can be passed straight on: the factor is
    // then 1.
    EXPECT_FLOAT_EQ(font->GetFitFactor(-1), 1.0f);
    EXPECT_FLOAT_EQ(font->GetAdvance(100000), 0.0f);
    EXPECT_FLOAT_EQ(font->GetFitFactor(font->FindGlyph('a')), 1.0f);
}
} // namespace
} // namespace TS50
