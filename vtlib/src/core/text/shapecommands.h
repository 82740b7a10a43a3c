// The byte codes of a vector shape's command stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace TS50
{
// The byte codes of a vector shape's command stream. Coordinates are signed 16-bit little-endian values
// in units of 1/128.
enum EShapeCommand : std::uint8_t
{
    kShapeNewLayer = 1,   // 1 byte
    kShapeFillColour = 2, // 2 bytes: palette entry
    kShapeAltColour = 3,  // 2 bytes: palette entry
    kShapeMove = 4,       // 5 bytes: x y
    kShapeLine = 5,       // 5 bytes: x y
    kShapeCurve = 6,      // 9 bytes: cx cy x y
    kShapePalette = 7,    // 4 bytes: r g b
    kShapeEnd = 8,        // 1 byte
};

// A shape's command stream inside some byte image, not owned. It reaches from the shape's first command to
// the end of the image, so a reader can never run past the image.
struct TShapeBytes
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Size in bytes of a command including its code byte; 0 for a byte that is no command.
std::size_t GetShapeCommandSize(std::uint8_t code);

// One decoded command. Only the fields its code uses are meaningful.
struct TShapeCommand
{
    std::uint8_t code = 0;
    std::uint8_t colour = 0;          // kShapeFillColour, kShapeAltColour
    std::uint8_t r = 0, g = 0, b = 0; // kShapePalette
    std::int16_t cx = 0, cy = 0;      // kShapeCurve control point
    std::int16_t x = 0, y = 0;        // kShapeMove, kShapeLine, kShapeCurve end point
};

// Walks a command stream in place. The stream ends at the end command, at a byte outside the known
// commands or at a command cut off by the end of the buffer; whoever interprets shapes stops there, so a
// damaged stream can never make it loop or read past its buffer.
class TShapeReader
{
public:
    enum class EState
    {
        kReading,    // more commands may follow
        kEnded,      // the end command was read
        kBadCommand, // a byte outside the known commands
        kTruncated,  // the buffer ended before an end command, or inside a command
    };

    TShapeReader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(data ? size : 0) {}
    explicit TShapeReader(TShapeBytes shape) : TShapeReader(shape.data, shape.size) {}

    // Decodes the next command other than the end command; false once the stream is over (see GetState).
    bool Next(TShapeCommand& command);

    EState GetState() const { return mState; }
    // Bytes consumed so far, including the end command once read.
    std::size_t GetPosition() const { return mPos; }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
    EState mState = EState::kReading;
};

// Encodes a command stream; the font converter and the tests write shapes through it.
class TShapeWriter
{
public:
    void NewLayer();
    void FillColour(std::uint8_t entry);
    void AltColour(std::uint8_t entry);
    void Move(std::int16_t x, std::int16_t y);
    void Line(std::int16_t x, std::int16_t y);
    void Curve(std::int16_t cx, std::int16_t cy, std::int16_t x, std::int16_t y);
    void Palette(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void End();

    const std::vector<std::uint8_t>& GetBytes() const { return mBytes; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(mBytes); }

private:
    void PutCoord(std::int16_t v);

    std::vector<std::uint8_t> mBytes;
};
} // namespace TS50
