// The outfit table: reading 3d/outfits.xml into named looks.
#include "characters/outfittable.h"

#include "characters/outfit.h"
#include "common/spreadsheet.h"

#include <cstddef>
#include <vector>

using namespace TS50;

namespace
{
// The workbook's header names, in the slot table's order.
const char* const kHeaders[kOutfitSlots] = {"Skin",       "Eyes",    "Eyebrows", "Mouth",
                                            "FacialHair", "Glasses", "Hat",      "Bottom",
                                            "Top",        "Jacket",  "Hair",     "Accessory"};
} // namespace

// Works in two passes: the header row gives the slot of each column pair, then each row fills
// those slots. Pair k sits in columns 2 + 2k and 3 + 2k.
void TOutfitTable::Load(const TSharedString& fileName)
{
    TXmlSpreadsheet book(fileName);
    // The header row, pairs from column 2: the first cell of each names the pair's slot.
    std::vector<int> slots;
    for (int column = 2;; column += 2)
    {
        book.SetColumn(column);
        const TSharedString header = book.GetCell("");
        if (header.IsEmpty())
            break;
        // slots is matched to the columns by position alone, so each header must be one of
        // kHeaders for the later pairs to line up.
        for (int i = 0; i < kOutfitSlots; ++i)
            if (header == kHeaders[i])
                slots.push_back(i);
    }
    while (book.NextRow())
    {
        book.SetColumn(1);
        const TSharedString name = book.GetCell("");
        if (name.IsEmpty())
            continue;
        TSlots& outfit = m_outfits[name];
        // A name that appears again replaces the earlier row entirely instead of mixing with it.
        outfit.clear();
        int column = 2;
        for (size_t k = 0; k < slots.size() && k < size_t(kOutfitSlots); ++k, column += 2)
        {
            book.SetColumn(column);
            const TSharedString modelCell = book.GetCell("");
            book.SetColumn(column + 1);
            const TSharedString tintCell = book.GetCell("");
            const int colon = modelCell.FindChar(':');
            // A cell without ":" leaves the slot out of the outfit; the column still advances
            // through the loop header.
            if (colon < 0)
                continue;
            TNamedOutfitPart part;
            part.model = modelCell.Substring(0, colon);
            part.texture = modelCell.Substring(colon + 1);
            // Up to four 1-based colour numbers separated by "-": 0 gives -1, untinted.
            int at = 0;
            for (int t = 0; t < 4 && tintCell.NotEmpty() && at >= 0 && at < tintCell.Length(); ++t)
            {
                // "3-1-0" gives 2, 0 and -1; the fourth tint, not given, keeps its default 0.
                part.tints[t] = tintCell.Substring(at).ToInt() - 1;
                const int dash = tintCell.FindChar('-', TFindFlags(), at);
                at = dash < 0 ? -1 : dash + 1;
            }
            outfit[GetOutfitSlotName(slots[k])] = part;
        }
    }
}

// The pointer refers into the map, so it is valid only while this table exists.
const TOutfitTable::TSlots* TOutfitTable::FindOutfit(const TSharedString& name) const
{
    const auto found = m_outfits.find(name);
    return found == m_outfits.end() ? nullptr : &found->second;
}
