// The byte codes of a vector shape's command stream.
#include "core/text/shapecommands.h"

#include <utility>

namespace TS50
{
namespace
{
// Reads and writes a vector shape's commands as a byte stream: a code byte, then any colour,
// coordinate or palette bytes. TShapeReader::Next gets a command's whole length from
// GetShapeCommandSize, checks it against what is left and only then decodes; the TShapeWriter
// methods append the same layouts. A stream has to finish with End, or the reader stops as
// truncated.
std::int16_t ReadCoord(const std::uint8_t* p)
{
    // Low byte first; the signed cast brings negatives back: FE FF becomes 0xFFFE, then -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
} // namespace

// Sizes include the code byte, so a curve is 1 + 4 * 2 = 9. Next turns the 0 into kBadCommand; a
// new code needs its size here and its fields there.
std::size_t GetShapeCommandSize(std::uint8_t code)
{
    switch (code)
    {
    case kShapeNewLayer:
    case kShapeEnd:
        return 1;
    case kShapeFillColour:
    case kShapeAltColour:
        return 2;
    case kShapeMove:
    case kShapeLine:
        return 5;
    case kShapeCurve:
        return 9;
    case kShapePalette:
        return 4;
    default:
        return 0;
    }
}

bool TShapeReader::Next(TShapeCommand& command)
{
    if (mState != EState::kReading)
        return false;
    if (mPos >= mSize)
    {
        mState = EState::kTruncated;
        return false;
    }
    const std::uint8_t code = mData[mPos];
    const std::size_t size = GetShapeCommandSize(code);
    if (size == 0)
    {
        mState = EState::kBadCommand;
        return false;
    }
    // mPos is below mSize here, so the subtraction cannot wrap. With 3 bytes left, a move needs 5:
    // mPos stays on its code and the caller's command is untouched.
    if (size > mSize - mPos)
    {
        mState = EState::kTruncated;
        return false;
    }
    const std::uint8_t* p = mData + mPos + 1;
    mPos += size;
    command = TShapeCommand();
    command.code = code;
    switch (code)
    {
    case kShapeEnd:
        mState = EState::kEnded;
        // Also false, though nothing failed; mState alone sets a proper end apart from a truncated
        // or unknown command.
        return false;
    case kShapeFillColour:
    case kShapeAltColour:
        command.colour = p[0];
        break;
    case kShapeMove:
    case kShapeLine:
        command.x = ReadCoord(p);
        command.y = ReadCoord(p + 2);
        break;
    case kShapeCurve:
        command.cx = ReadCoord(p);
        command.cy = ReadCoord(p + 2);
        command.x = ReadCoord(p + 4);
        command.y = ReadCoord(p + 6);
        break;
    case kShapePalette:
        command.r = p[0];
        command.g = p[1];
        command.b = p[2];
        break;
    default:
        break;
    }
    return true;
}

void TShapeWriter::PutCoord(std::int16_t v)
{
    const auto u = static_cast<std::uint16_t>(v);
    mBytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    mBytes.push_back(static_cast<std::uint8_t>(u >> 8));
}

void TShapeWriter::NewLayer()
{
    mBytes.push_back(kShapeNewLayer);
}

void TShapeWriter::FillColour(std::uint8_t entry)
{
    mBytes.push_back(kShapeFillColour);
    mBytes.push_back(entry);
}

void TShapeWriter::AltColour(std::uint8_t entry)
{
    mBytes.push_back(kShapeAltColour);
    mBytes.push_back(entry);
}

void TShapeWriter::Move(std::int16_t x, std::int16_t y)
{
    mBytes.push_back(kShapeMove);
    PutCoord(x);
    PutCoord(y);
}

void TShapeWriter::Line(std::int16_t x, std::int16_t y)
{
    mBytes.push_back(kShapeLine);
    PutCoord(x);
    PutCoord(y);
}

void TShapeWriter::Curve(std::int16_t cx, std::int16_t cy, std::int16_t x, std::int16_t y)
{
    // The control point goes before the end point, the order in which Next reads them.
    mBytes.push_back(kShapeCurve);
    PutCoord(cx);
    PutCoord(cy);
    PutCoord(x);
    PutCoord(y);
}

void TShapeWriter::Palette(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    mBytes.push_back(kShapePalette);
    mBytes.push_back(r);
    mBytes.push_back(g);
    mBytes.push_back(b);
}

void TShapeWriter::End()
{
    mBytes.push_back(kShapeEnd);
}
} // namespace TS50
