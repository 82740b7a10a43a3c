// The palette table: reading 3d/palettes.xml and colours by index.
#include "characters/palettetable.h"

#include "common/spreadsheet.h"

#include <cstddef>

using namespace TS50;

namespace
{
// "r-g-b" as bytes; false without two "-".
bool ParseColour(const TSharedString& text, TColor& colour)
{
    const int first = text.FindChar('-');
    const int second = first < 0 ? -1 : text.FindChar('-', TFindFlags(), first + 1);
    if (second < 0)
        return false;
    // Each number is read up to the next "-": "255-51-0" gives 1, 0.2 and 0.
    colour = TColor(text.ToFloat() / 255.0f, text.Substring(first + 1).ToFloat() / 255.0f,
                    text.Substring(second + 1).ToFloat() / 255.0f, 1.0f);
    return true;
}
} // namespace

void TPaletteTable::Load(const TSharedString& fileName)
{
    TXmlSpreadsheet book(fileName);
    while (book.NextRow())
    {
        book.SetColumn(1);
        const TSharedString name = book.GetCell("");
        if (name.IsEmpty())
            continue;
        TPalette& palette = m_palettes[name];
        // A repeated name starts afresh, so its colours replace the earlier ones instead of adding
        // to them.
        palette = TPalette();
        while (book.NextCell())
        {
            TSharedString cell = book.GetCell("");
            // A leading "[" puts the colour into the second list: "[255-0-0" becomes a second red.
            const bool second = cell.FindChar('[') == 0;
            if (second)
                cell = cell.Substring(1);
            TColor colour;
            // A cell that is not a colour is skipped and takes up no index.
            if (ParseColour(cell, colour))
                (second ? palette.secondColors : palette.mainColors).push_back(colour);
        }
    }
}

const TPalette* TPaletteTable::FindPalette(const TSharedString& name) const
{
    const auto found = m_palettes.find(name);
    return found == m_palettes.end() ? nullptr : &found->second;
}

// With mainOnly false this is the number of indices GetColor can answer from the palette, 0 for an
// unknown name.
int TPaletteTable::GetColorCount(const TSharedString& name, bool mainOnly) const
{
    const TPalette* palette = FindPalette(name);
    if (!palette)
        return 0;
    return int(palette->mainColors.size()) + (mainOnly ? 0 : int(palette->secondColors.size()));
}

// Indices run through the main colours and on into the second ones: with 3 main and 2 second,
// index 3 is the first second colour and 5 gives white.
TColor TPaletteTable::GetColor(const TSharedString& name, int index) const
{
    const TPalette* palette = FindPalette(name);
    if (palette && index >= 0)
    {
        const size_t i = size_t(index);
        if (i < palette->mainColors.size())
            return palette->mainColors[i];
        // The subtraction cannot wrap below zero, since i is at least the main count here.
        if (i - palette->mainColors.size() < palette->secondColors.size())
            return palette->secondColors[i - palette->mainColors.size()];
    }
    // White also answers an unknown palette and a negative index, such as the -1 of an untinted
    // part.
    return TColor(1.0f, 1.0f, 1.0f, 1.0f);
}
