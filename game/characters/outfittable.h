// The ready-made looks by name, read from 3d/outfits.xml, for characters that do not choose their own.
#pragma once

#include "core/base/sharedstring.h"

#include <map>

// One slot of a named outfit: model, texture set and palette indices (-1 untinted).
struct TNamedOutfitPart
{
    TS50::TSharedString model;
    TS50::TSharedString texture;
    int tints[4] = {0, 0, 0, 0};
};

class TOutfitTable
{
public:
    using TSlots = std::map<TS50::TSharedString, TNamedOutfitPart>;

    // First sheet: from column 2 of the header, pairs of columns named by slot ("Skin" ... "Accessory");
    // per row, column 1 the outfit name, then per pair a "model:set" cell and a "1-based tints" cell. A
    // missing workbook leaves the table empty.
    void Load(const TS50::TSharedString& fileName);
    // The slots of that outfit by slot name, or null.
    const TSlots* FindOutfit(const TS50::TSharedString& name) const;

private:
    std::map<TS50::TSharedString, TSlots> m_outfits;
};
