// Writes vector font files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace TS50
{
// A glyph to be written: metrics in 1/128 font units and its shape command stream (ending with the end
// command), as TShapeWriter makes it.
struct TVectorGlyph
{
    std::uint32_t code = 0;
    std::int16_t xmin = 0;
    std::int16_t xmax = 0;
    std::int16_t ymin = 0; // negative above the baseline
    std::int16_t ymax = 0; // positive below the baseline
    std::int16_t advance = 0;
    std::vector<std::uint8_t> shape;
};

// Builds a vector font image ("MVC4"): the glyph table sorted by code point, then the shapes. Glyphs with
// byte-identical shapes share one copy of their commands.
class TVectorFontWriter
{
public:
    // Adds a glyph; a later glyph for the same code point replaces the earlier one.
    void AddGlyph(TVectorGlyph glyph);
    // Sets the glyph's ink extents to the bounds of the segments its shape draws (a move alone draws
    // nothing; no segments give all zero); false when the shape does not end with the end command.
    static bool SetInkFromShape(TVectorGlyph& glyph);

    std::size_t GetGlyphCount() const { return mGlyphs.size(); }

    // The whole image; empty when the glyphs do not fit the format (more than 65535 of them, or an image
    // beyond 32-bit offsets).
    std::vector<std::uint8_t> Write() const;

private:
    std::map<std::uint32_t, TVectorGlyph> mGlyphs;
};
} // namespace TS50
