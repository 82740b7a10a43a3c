// Feeds arbitrary bytes to the vector font reader and walks every glyph's shape commands.
#include "core/text/shapecommands.h"
#include "core/text/vectorfontimage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TS50::TVectorFontImage font;
    if (!font.Load(std::vector<std::uint8_t>(data, data + size)))
        return 0;
    for (int i = 0; i < font.GetGlyphCount(); ++i)
    {
        TS50::TShapeBytes shape = font.GetShape(i);
        TS50::TShapeReader reader(shape.data, shape.size);
        TS50::TShapeCommand command;
        while (reader.Next(command))
        {
        }
        font.GetAdvance(i);
        font.GetFitFactor(i);
    }
    font.FindGlyph('W');
    return 0;
}
