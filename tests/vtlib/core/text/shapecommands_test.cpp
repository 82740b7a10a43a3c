/*
 * Checks the byte stream that describes a shape, from both ends. TShapeWriter appends commands and
 * TShapeReader::Next hands them back one at a time until it answers false; GetState then tells
 * whether the end command, a cut or an unknown byte stopped it. Hand-made byte lists cover the
 * streams the writer would not produce.
 */
#include "core/text/shapecommands.h"

#include <gtest/gtest.h>

#include <vector>

namespace TS50
{
namespace
{
using EState = TShapeReader::EState;

std::vector<TShapeCommand> ReadAll(const std::vector<std::uint8_t>& bytes, EState& state)
{
    TShapeReader reader(bytes.data(), bytes.size());
    std::vector<TShapeCommand> commands;
    TShapeCommand command;
    while (reader.Next(command))
        commands.push_back(command);
    // Taken after the loop because only the Next that fails settles why reading stopped.
    state = reader.GetState();
    return commands;
}

TEST(ShapeCommands, EveryCommandRoundTripsWithItsSize)
{
    TShapeWriter writer;
    writer.NewLayer();
    writer.FillColour(3);
    writer.AltColour(250);
    // The two limits of a signed 16-bit coordinate.
    writer.Move(-32768, 32767);
    writer.Line(-1, 256);
    writer.Curve(1000, -1000, -300, 12);
    writer.Palette(1, 128, 255);
    writer.End();
    const std::vector<std::uint8_t>& bytes = writer.GetBytes();
    // One code byte plus operands: a colour adds 1 byte, a move or line two 16-bit values, a curve
    // four, a palette entry 3 bytes. The sum is 29.
    ASSERT_EQ(bytes.size(), 1u + 2 + 2 + 5 + 5 + 9 + 4 + 1);
    // Little-endian signed coordinates: -1 is FF FF, 256 is 00 01.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 10, bytes.begin() + 15),
              (std::vector<std::uint8_t>{kShapeLine, 0xFF, 0xFF, 0x00, 0x01}));

    EState state;
    const std::vector<TShapeCommand> commands = ReadAll(bytes, state);
    EXPECT_EQ(state, EState::kEnded);
    // Eight commands were written, but the end command only stops the reader and is not handed
    // out.
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[0].code, kShapeNewLayer);
    EXPECT_EQ(commands[1].code, kShapeFillColour);
    EXPECT_EQ(commands[1].colour, 3);
    EXPECT_EQ(commands[2].code, kShapeAltColour);
    EXPECT_EQ(commands[2].colour, 250);
    EXPECT_EQ(commands[3].code, kShapeMove);
    EXPECT_EQ(commands[3].x, -32768);
    EXPECT_EQ(commands[3].y, 32767);
    EXPECT_EQ(commands[4].code, kShapeLine);
    EXPECT_EQ(commands[4].x, -1);
    EXPECT_EQ(commands[4].y, 256);
    EXPECT_EQ(commands[5].code, kShapeCurve);
    EXPECT_EQ(commands[5].cx, 1000);
    EXPECT_EQ(commands[5].cy, -1000);
    EXPECT_EQ(commands[5].x, -300);
    EXPECT_EQ(commands[5].y, 12);
    EXPECT_EQ(commands[6].code, kShapePalette);
    EXPECT_EQ(commands[6].r, 1);
    EXPECT_EQ(commands[6].g, 128);
    EXPECT_EQ(commands[6].b, 255);
}

TEST(ShapeCommands, ReadingStopsAtTheEndCommandAndNeverGoesOn)
{
    // Bytes after the end command belong to other shapes.
    const std::vector<std::uint8_t> bytes = {kShapeMove, 1, 0, 2, 0, kShapeEnd, kShapeLine, 0, 0, 0, 0};
    TShapeReader reader(bytes.data(), bytes.size());
    TShapeCommand command;
    EXPECT_TRUE(reader.Next(command));
    EXPECT_FALSE(reader.Next(command));
    EXPECT_EQ(reader.GetState(), EState::kEnded);
    // Five bytes of move and the end byte; the line behind them stays unread.
    EXPECT_EQ(reader.GetPosition(), 6u);
    EXPECT_FALSE(reader.Next(command));
    EXPECT_EQ(reader.GetPosition(), 6u);
}

TEST(ShapeCommands, DamagedStreamsEndTheShape)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // Counts whole commands only: the curve cut after 6 of its 8 operand bytes is not
        // included, the move before it is.
        std::size_t commandsBefore;
        EState state;
    };
    const Case cases[] = {
        {"zero byte", {kShapeMove, 0, 0, 0, 0, 0, kShapeLine, 1, 0, 1, 0, kShapeEnd}, 1, EState::kBadCommand},
        {"byte 9", {9, kShapeEnd}, 0, EState::kBadCommand},
        {"byte 255", {kShapeFillColour, 1, 255, kShapeEnd}, 1, EState::kBadCommand},
        {"empty", {}, 0, EState::kTruncated},
        {"no end command", {kShapeMove, 0, 0, 0, 0, kShapeLine, 5, 0, 5, 0}, 2, EState::kTruncated},
        {"cut inside a curve",
         {kShapeMove, 0, 0, 0, 0, kShapeCurve, 1, 0, 2, 0, 3, 0},
         1,
         EState::kTruncated},
        {"cut inside a colour", {kShapeFillColour}, 0, EState::kTruncated},
    };
    for (const Case& c : cases)
    {
        EState state;
        EXPECT_EQ(ReadAll(c.bytes, state).size(), c.commandsBefore) << c.name;
        EXPECT_EQ(state, c.state) << c.name;
    }

    // A null pointer counts as an empty stream whatever length comes with it.
    TShapeReader none(nullptr, 100);
    TShapeCommand command;
    EXPECT_FALSE(none.Next(command));
    EXPECT_EQ(none.GetState(), EState::kTruncated);
}
} // namespace
} // namespace TS50
