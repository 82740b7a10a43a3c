#pragma once

#include "core/text/shapecommands.h"
#include "core/text/vectorfontwriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TS50
{
namespace texttest
{
// A font of square glyphs 8 units wide with an advance of 10 units for the listed characters (a space
// has no ink), and a "W" that sets its ascent to 10 units.
inline std::vector<uint8_t> MakeSquareFont(const std::u32string& codes)
{
    TVectorFontWriter writer;
    std::u32string all = codes;
    if (all.find(U'W') == std::u32string::npos)
        all += U'W';
    for (char32_t c : all)
    {
        TVectorGlyph g;
        g.code = c;
        TShapeWriter w;
        if (c != U' ')
        {
            w.Move(0, -10 * 128);
            w.FillColour(1);
            w.Line(8 * 128, -10 * 128);
            w.Line(8 * 128, 0);
            w.Line(0, 0);
            w.Line(0, -10 * 128);
        }
        w.End();
        g.shape = w.TakeBytes();
        TVectorFontWriter::SetInkFromShape(g);
        g.advance = 10 * 128;
        writer.AddGlyph(g);
    }
    return writer.Write();
}
} // namespace texttest
} // namespace TS50
