// The one reader of the game's tables: XML Spreadsheet workbooks (plain or ZXML), read whole, walked by a
// cursor.
#pragma once

#include "core/base/sharedstring.h"

#include <vector>

namespace TS34
{
class TXmlNode;
}

// Reads a whole workbook at construction and offers a cursor over one sheet at a time. Every value is text,
// exactly as its Data element holds it. Row 0 of a sheet is its header: the cursor starts there and the first
// NextRow moves past it, so a loop over NextRow visits the data rows only. Gaps that "ss:Index" leaves become
// empty rows and cells, so a row's index is its spreadsheet row number minus 1 and a cell's its column
// minus 1. Elements may carry a prefix bound to the spreadsheet namespace, as other programs save them
// ("ss:Worksheet"). A missing or unreadable file reads as a workbook without sheets; one that is there but
// gives no sheet says so in the log.
//
//     TXmlSpreadsheet table("config/pets.xml");
//     table.SelectSheet("globals");
//     while (table.NextRow())
//     {
//         const TSharedString key = table.GetCell("");
//         table.NextCell();
//         const TSharedString value = table.GetCell("0");
//     }
class TXmlSpreadsheet
{
public:
    // Indexes past these are refused with a log line, never allocated.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    explicit TXmlSpreadsheet(const TS50::TSharedString& path);
    ~TXmlSpreadsheet();
    TXmlSpreadsheet(const TXmlSpreadsheet&) = delete;
    TXmlSpreadsheet& operator=(const TXmlSpreadsheet&) = delete;

    int GetSheetCount() const { return static_cast<int>(m_sheets.size()); }
    // The empty text for an index outside the sheets.
    TS50::TSharedString GetSheetName(int index) const;
    // The first sheet of that name becomes current, on its header row; none when no sheet has the name.
    void SelectSheet(const TS50::TSharedString& name);

    // Moves to the next row, column 0; false without a current sheet or past its last row.
    bool NextRow();
    // Moves to the next column; false without a current sheet, off the rows, or past the row's last cell.
    bool NextCell();
    // The text under the cursor; the default for no sheet, a place beyond the sheet, or an empty cell (so "0"
    // is a value, "" is not). The cursor stays.
    TS50::TSharedString GetCell(const TS50::TSharedString& defaultText) const;

    void SetPosition(int row, int column)
    {
        m_row = row;
        m_column = column;
    }
    int GetColumn() const { return m_column; }
    void SetColumn(int column) { m_column = column; }

private:
    using TRow = std::vector<TS50::TSharedString>;
    struct TSheet
    {
        TS50::TSharedString name;
        std::vector<TRow> rows;
    };

    void Read(const TS50::TSharedString& path);
    void ReadWorkbook(const TS50::TSharedString& path, TS34::TXmlNode& document);

    std::vector<TSheet> m_sheets;
    const TSheet* m_current = nullptr;
    int m_row = 0;
    int m_column = 0;
};
