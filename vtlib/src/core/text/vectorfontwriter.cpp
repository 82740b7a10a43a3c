// Writes vector font files.
#include "core/text/vectorfontwriter.h"

#include "core/text/shapecommands.h"
#include "core/text/vectorfontimage.h"

#include <algorithm>
#include <cmath>

#include <limits>
#include <utility>

namespace TS50
{
namespace
{
// Collects glyphs by code and writes them as one little-endian font image: header, glyph table,
// then the shape commands. SetInkFromShape can work out a glyph's bounds from its commands; Write
// stores the bounds it finds, so that call belongs before AddGlyph, which takes its own copy.
// Glyphs with identical commands share one stretch of the image.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutS16(std::vector<std::uint8_t>& out, std::int16_t v)
{
    PutU16(out, static_cast<std::uint16_t>(v));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}
} // namespace

void TVectorFontWriter::AddGlyph(TVectorGlyph glyph)
{
    // Every glyph needs at least its end command, or its offset would point past the image.
    if (glyph.shape.empty())
        glyph.shape.push_back(kShapeEnd);
    const std::uint32_t code = glyph.code;
    // Adding a code a second time replaces the earlier glyph.
    mGlyphs[code] = std::move(glyph);
}

bool TVectorFontWriter::SetInkFromShape(TVectorGlyph& glyph)
{
    // Marks whether a point has been seen, so that the zeros below do not pull the origin into the
    // bounds. A shape that draws nothing keeps them and gets an empty box.
    bool any = false;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    auto include = [&](float x, float y)
    {
        if (!any)
        {
            xmin = xmax = x;
            ymin = ymax = y;
            any = true;
            return;
        }
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    };
    // The extremum of a quadratic along one axis, when it lies inside the curve.
    auto extremum = [](float p0, float c, float p1, float& t)
    {
        // The slope of the curve is zero at t = (p0 - c) / d. For 0, 100, 0 that is -100 / -200 =
        // 0.5, where the curve reaches 50, so the control point itself must not count as ink. With
        // d at 0 there is no such single point.
        const float d = p0 - 2 * c + p1;
        if (d == 0)
            return false;
        t = (p0 - c) / d;
        // The ends are left out because the caller includes them itself.
        return t > 0 && t < 1;
    };

    TShapeReader reader(glyph.shape.data(), glyph.shape.size());
    TShapeCommand command;
    float px = 0, py = 0;
    while (reader.Next(command))
    {
        if (command.code == kShapeLine)
        {
            // The start point is counted here and not at the move, so a move that draws nothing
            // does not widen the box.
            include(px, py);
            include(command.x, command.y);
        }
        else if (command.code == kShapeCurve)
        {
            include(px, py);
            include(command.x, command.y);
            float t;
            for (int axis = 0; axis < 2; ++axis)
            {
                const float a0 = axis ? py : px, ac = axis ? command.cy : command.cx;
                const float a1 = axis ? command.y : command.x;
                if (!extremum(a0, ac, a1, t))
                    continue;
                const float u = 1 - t;
                // Both coordinates are taken at the same t, which gives a point on the curve and
                // so never overstates the other axis.
                include(u * u * px + 2 * u * t * command.cx + t * t * command.x,
                        u * u * py + 2 * u * t * command.cy + t * t * command.y);
            }
        }
        if (command.code == kShapeMove || command.code == kShapeLine || command.code == kShapeCurve)
        {
            // Done last, because the branches above still need the previous pen position.
            px = command.x;
            py = command.y;
        }
    }
    // Without a proper end the glyph keeps the bounds it had.
    if (reader.GetState() != TShapeReader::EState::kEnded)
        return false;
    // Rounding outwards keeps the ink inside whole units: -3.2 becomes -4 and 7.1 becomes 8.
    glyph.xmin = static_cast<std::int16_t>(std::floor(xmin));
    glyph.xmax = static_cast<std::int16_t>(std::ceil(xmax));
    glyph.ymin = static_cast<std::int16_t>(std::floor(ymin));
    glyph.ymax = static_cast<std::int16_t>(std::ceil(ymax));
    return true;
}

std::vector<std::uint8_t> TVectorFontWriter::Write() const
{
    // The count field has 16 bits. An empty result is the only sign of failure, here and below.
    if (mGlyphs.size() > std::numeric_limits<std::uint16_t>::max())
        return {};

    // Lay the shapes out first so the table can name their offsets.
    const std::size_t shapesStart = kVectorFontHeaderSize + kVectorFontGlyphRecordSize * mGlyphs.size();
    std::vector<std::uint8_t> shapes;
    std::map<std::vector<std::uint8_t>, std::size_t> shared;
    std::vector<std::size_t> offsets;
    offsets.reserve(mGlyphs.size());
    for (const auto& entry : mGlyphs)
    {
        const std::vector<std::uint8_t>& shape = entry.second.shape;
        auto found = shared.find(shape);
        if (found == shared.end())
        {
            // Offsets count from the start of the file. With two glyphs the shapes start at 48, so
            // after a first shape of 10 bytes the second lies at 58.
            found = shared.emplace(shape, shapesStart + shapes.size()).first;
            shapes.insert(shapes.end(), shape.begin(), shape.end());
        }
        offsets.push_back(found->second);
    }
    if (shapesStart + shapes.size() > std::numeric_limits<std::uint32_t>::max())
        return {};

    std::vector<std::uint8_t> out;
    out.reserve(shapesStart + shapes.size());
    out.insert(out.end(), kVectorFontMagic, kVectorFontMagic + sizeof(kVectorFontMagic));
    PutU16(out, static_cast<std::uint16_t>(mGlyphs.size()));
    // Fills the reserved header bytes with zeros, so the table starts where the offsets assume.
    out.resize(kVectorFontHeaderSize, 0);
    std::size_t i = 0;
    for (const auto& entry : mGlyphs)
    {
        const TVectorGlyph& glyph = entry.second;
        PutU32(out, glyph.code);
        PutS16(out, glyph.xmin);
        PutS16(out, glyph.xmax);
        PutS16(out, glyph.ymin);
        PutS16(out, glyph.ymax);
        PutS16(out, glyph.advance);
        // Offsets were gathered in the map's order, so this loop must walk it the same way.
        PutU32(out, static_cast<std::uint32_t>(offsets[i++]));
    }
    out.insert(out.end(), shapes.begin(), shapes.end());
    return out;
}
} // namespace TS50
