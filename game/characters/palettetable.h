// The palettes that tint texture layers by colour index, read from 3d/palettes.xml.
#pragma once

#include "core/base/color.h"
#include "core/base/sharedstring.h"

#include <map>
#include <vector>

// An index counts the main colours first, then the second ones; the creator and random tints offer only
// the main colours.
struct TPalette
{
    std::vector<TS50::TColor> mainColors;
    std::vector<TS50::TColor> secondColors;
};

class TPaletteTable
{
public:
    // First sheet, per row after the header: column 1 the name, then one colour per cell written "r-g-b",
    // or "[r-g-b]" for the second list. A missing workbook leaves the table empty.
    void Load(const TS50::TSharedString& fileName);
    // 0 for an unknown palette.
    int GetColorCount(const TS50::TSharedString& name, bool mainOnly) const;
    // White for an unknown palette or an index outside both lists.
    TS50::TColor GetColor(const TS50::TSharedString& name, int index) const;
    const TPalette* FindPalette(const TS50::TSharedString& name) const;

private:
    std::map<TS50::TSharedString, TPalette> m_palettes;
};
