// The layout of the vector font file.
#include "core/text/vectorfontimage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace TS50
{
namespace
{
// Checks a vector font's byte image, keeps it whole and answers glyph queries from it. Load does
// all the refusing up front, then copies the codes out for searching and has ComputeMetrics derive
// ascent, descent and fit factors. The later getters do little checking beyond the index because
// they rely on what Load established. Vertical values grow downwards from the baseline.
std::uint16_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::int16_t ReadS16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(ReadU16(p));
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    // The casts come before the shifts because a byte promoted to int could be shifted into the
    // sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::uint32_t kCodeW = 87;
constexpr std::uint32_t kCodeUnderscore = 95;
constexpr std::uint32_t kAsciiEnd = 128;
} // namespace

void TVectorFontImage::Clear()
{
    mBytes.clear();
    mHasMagic = false;
    mCodes.clear();
    mFitFactors.clear();
    mAscent = 0.0f;
    mDescent = 0.0f;
}

bool TVectorFontImage::Load(std::vector<std::uint8_t> bytes)
{
    // Clearing first means that a refused image leaves an empty font, not the previous one.
    Clear();
    if (bytes.size() < sizeof(kVectorFontMagic) ||
        std::memcmp(bytes.data(), kVectorFontMagic, sizeof(kVectorFontMagic)) != 0)
    {
        mBytes = std::move(bytes);
        return true;
    }
    if (bytes.size() < kVectorFontHeaderSize)
        return false;

    const std::size_t count = ReadU16(bytes.data() + 4);
    // The count has 16 bits, so this sum cannot overflow; two glyphs give 12 + 18 * 2 = 48.
    const std::size_t tableEnd = kVectorFontHeaderSize + kVectorFontGlyphRecordSize * count;
    if (tableEnd > bytes.size())
        return false;
    // A glyph's commands must at least begin inside the image; the shape reader stops at its end.
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t* record = bytes.data() + kVectorFontHeaderSize + kVectorFontGlyphRecordSize * i;
        // An offset equal to the size is refused too. GetShape subtracts the offset from the size
        // and depends on this.
        if (ReadU32(record + 14) >= bytes.size())
            return false;
    }

    mBytes = std::move(bytes);
    mHasMagic = true;
    mCodes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        mCodes.push_back(static_cast<std::int32_t>(
            ReadU32(mBytes.data() + kVectorFontHeaderSize + kVectorFontGlyphRecordSize * i)));
    // Needs mBytes and mCodes in place, since it reads glyphs through the index-checked getters.
    ComputeMetrics();
    return true;
}

void TVectorFontImage::ComputeMetrics()
{
    // The top of "W" sets the ascent, negated because ink above the baseline is stored as
    // negative. Without a "W" the index is -1 and the ascent is 0.
    mAscent = -GetYMin(FindGlyph(kCodeW));
    mDescent = 0.0f;
    for (int i = 0; i < GetGlyphCount(); ++i)
    {
        const auto code = static_cast<std::uint32_t>(mCodes[i]);
        if (code < kAsciiEnd && code != kCodeUnderscore)
            mDescent = std::max(mDescent, GetYMax(i));
    }

    // GetMargin uses ascent and descent, so both must be final here. With 0.7 and 0.1 the line box
    // is 1.0 high, the margins are 0.15 and 0.05, and the limits are 0.85 above and 0.15 below.
    const float above = mAscent + GetMargin(true);
    const float below = mDescent + GetMargin(false);
    mFitFactors.assign(mCodes.size(), 1.0f);
    for (int i = 0; i < GetGlyphCount(); ++i)
    {
        const float top = -GetYMin(i);
        const float bottom = GetYMax(i);
        if (top <= above && bottom <= below)
            continue;
        // A line box of no height (a font without "W") would divide by zero; such a side squashes nothing.
        const float topRatio = above > 0.0f ? top / above : 0.0f;
        const float bottomRatio = below > 0.0f ? bottom / below : 0.0f;
        // The worse side decides. With a limit of 0.85, a glyph reaching 1.0 up has a ratio of
        // about 1.18 and a factor of 0.85.
        const float ratio = std::max(topRatio, bottomRatio);
        if (ratio > 1.0f)
            mFitFactors[i] = 1.0f / ratio;
    }
}

int TVectorFontImage::FindGlyph(std::uint32_t code) const
{
    // The search needs the table in ascending order of unsigned codes, hence the cast back from
    // the signed store. An empty table starts with high at -1 and skips the loop.
    int low = 0;
    int high = GetGlyphCount() - 1;
    while (low <= high)
    {
        const int mid = low + (high - low) / 2;
        const auto midCode = static_cast<std::uint32_t>(mCodes[mid]);
        if (midCode == code)
            return mid;
        if (midCode < code)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

TVectorGlyphRecord TVectorFontImage::GetRecord(int index) const
{
    TVectorGlyphRecord record;
    // Answering zeros lets callers pass on the -1 of FindGlyph unchecked.
    if (!IsValidIndex(index))
        return record;
    const std::uint8_t* p =
        mBytes.data() + kVectorFontHeaderSize + kVectorFontGlyphRecordSize * static_cast<std::size_t>(index);
    record.code = ReadU32(p);
    record.xmin = ReadS16(p + 4);
    record.xmax = ReadS16(p + 6);
    record.ymin = ReadS16(p + 8);
    record.ymax = ReadS16(p + 10);
    record.advance = ReadS16(p + 12);
    record.offset = ReadU32(p + 14);
    return record;
}

float TVectorFontImage::GetAdvance(int index) const
{
    return GetRecord(index).advance / kVectorFontUnit;
}

float TVectorFontImage::GetXMin(int index) const
{
    return GetRecord(index).xmin / kVectorFontUnit;
}

float TVectorFontImage::GetXMax(int index) const
{
    return GetRecord(index).xmax / kVectorFontUnit;
}

float TVectorFontImage::GetYMin(int index) const
{
    return GetRecord(index).ymin / kVectorFontUnit;
}

float TVectorFontImage::GetYMax(int index) const
{
    return GetRecord(index).ymax / kVectorFontUnit;
}

float TVectorFontImage::GetFitFactor(int index) const
{
    return IsValidIndex(index) ? mFitFactors[index] : 1.0f;
}

TShapeBytes TVectorFontImage::GetShape(int index) const
{
    if (!IsValidIndex(index))
        return {};
    const std::uint32_t offset = GetRecord(index).offset;
    // The pointer goes into mBytes, so it is good only until the next Load or Clear.
    return {mBytes.data() + offset, mBytes.size() - offset};
}

float TVectorFontImage::GetMargin(bool top) const
{
    const float fraction = top ? kFontTopMarginFraction : kFontBottomMarginFraction;
    // Ascent plus descent fill 0.8 of the line box, so dividing by that gives its full height.
    return fraction * (mAscent + mDescent) / GetFontBodyFraction();
}
} // namespace TS50
