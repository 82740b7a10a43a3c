// Stand-in of the zone's seed shop until the shops land: reads the "seed" sheet's level rows.
#include "economy/seedshopstandin.h"

#include "shell/spreadsheet.h"

using namespace TS50;

bool LoadSeedShopLevels(const TSharedString& level, TSeedShopLevels& shop)
{
    shop = TSeedShopLevels();
    if (level.IsEmpty())
        return false;
    TXmlSpreadsheet book(TSharedString("levels/") + level + "/shops.xml");
    bool found = false;
    for (int s = 0; s < book.GetSheetCount() && !found; ++s)
        found = book.GetSheetName(s) == "seed";
    if (!found)
        return false;
    book.SelectSheet("seed");
    // Shop sheets have no header: the first row is data.
    bool inLevels = false;
    bool more = true;
    for (int row = 0; more; ++row, more = book.NextRow())
    {
        book.SetPosition(row, 0);
        const TSharedString key = book.GetCell("");
        if (!key.IsEmpty())
        {
            inLevels = key == "levels";
            if (key == "leveldonetext")
            {
                book.SetColumn(1);
                shop.doneText = book.GetCell("");
            }
            continue;
        }
        if (!inLevels)
            continue;
        book.SetColumn(2);
        const int xp = book.GetCell("").ToInt();
        book.SetColumn(3);
        shop.levels.emplace_back(xp, book.GetCell(""));
    }
    return true;
}
