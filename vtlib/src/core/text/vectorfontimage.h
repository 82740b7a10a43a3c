// The layout of the vector font file.
#pragma once

#include "core/text/shapecommands.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace TS50
{
// Layout of the vector font file: little-endian throughout, coordinates in font units of 1/128.
constexpr char kVectorFontMagic[4] = {'M', 'V', 'C', '4'};
constexpr std::size_t kVectorFontHeaderSize = 12;      // magic, glyph count, 6 reserved bytes
constexpr std::size_t kVectorFontGlyphRecordSize = 18; // code, xmin, xmax, ymin, ymax, advance, offset
constexpr float kVectorFontUnit = 128.0f;              // stored values per font unit

// Of a line box, 15 % lies above the ascent and 5 % below the descent; ascent plus descent fill the rest.
constexpr float kFontTopMarginFraction = 0.15f;
constexpr float kFontBottomMarginFraction = 0.05f;
inline float GetFontBodyFraction()
{
    return 1.0f - kFontTopMarginFraction - kFontBottomMarginFraction;
}

// One record of the glyph table as stored (values in 1/128 font units).
struct TVectorGlyphRecord
{
    std::uint32_t code = 0;
    std::int16_t xmin = 0;
    std::int16_t xmax = 0;
    std::int16_t ymin = 0; // top of the ink, negative above the baseline
    std::int16_t ymax = 0; // bottom of the ink, positive below the baseline
    std::int16_t advance = 0;
    std::uint32_t offset = 0; // of the glyph's shape commands, from the start of the file
};

// A vector font's byte image, read and checked: the glyph table, the font's ascent and descent, and each
// glyph's fit factor. The image is kept whole and glyph records and shape commands are read from it in
// place. The font object and the shape drawing sit on this.
//
// An image without the magic is a font without glyphs. An image whose glyph table or glyph offsets lie
// beyond its end is refused: Load answers false and the image holds nothing.
class TVectorFontImage
{
public:
    TVectorFontImage() = default;
    explicit TVectorFontImage(std::vector<std::uint8_t> bytes) { Load(std::move(bytes)); }

    // Takes the image and reads it; false when it is refused.
    bool Load(std::vector<std::uint8_t> bytes);
    void Clear();

    bool HasMagic() const { return mHasMagic; }
    const std::vector<std::uint8_t>& GetBytes() const { return mBytes; }

    int GetGlyphCount() const { return static_cast<int>(mCodes.size()); }
    // Index of the glyph for a code point, by binary search of the code table; -1 when absent.
    int FindGlyph(std::uint32_t code) const;
    // The stored record; all zero for an index outside the table.
    TVectorGlyphRecord GetRecord(int index) const;

    // In font units; 0 for an index outside the table.
    float GetAdvance(int index) const;
    float GetXMin(int index) const;
    float GetXMax(int index) const;
    float GetYMin(int index) const;
    float GetYMax(int index) const;
    // Vertical squash that fits a glyph into the line box; 1 for an index outside the table.
    float GetFitFactor(int index) const;
    // The glyph's command stream, reaching to the end of the image; empty for an index outside the table.
    TShapeBytes GetShape(int index) const;

    float GetAscent() const { return mAscent; }
    float GetDescent() const { return mDescent; }
    // Top or bottom margin of the line box, in font units.
    float GetMargin(bool top) const;

private:
    bool IsValidIndex(int index) const { return index >= 0 && index < GetGlyphCount(); }
    void ComputeMetrics();

    std::vector<std::uint8_t> mBytes;
    bool mHasMagic = false;
    std::vector<std::int32_t> mCodes;
    std::vector<float> mFitFactors;
    float mAscent = 0.0f;
    float mDescent = 0.0f;
};
} // namespace TS50
