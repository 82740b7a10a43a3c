// The XML Spreadsheet reader: the workbook's sheets, rows and cells as texts.
#include "shell/spreadsheet.h"

#include "core/base/log.h"
#include "core/files/xmlnode.h"

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// The names asked for at every row and cell, made once.
const TSharedString& Name(int which)
{
    // The order must match the enum below, whose values index this array: kTable is 3 and gives
    // "Table". An entry added to one has to be added at the same place in the other.
    static const TSharedString names[] = {"ss:Index", "ss:Name", "Workbook", "Table", "Data"};
    return names[which];
}
enum
{
    kIndex,
    kSheetName,
    kWorkbook,
    kTable,
    kData
};

// The "ss:Index" of an element: 0 when absent, else the number it holds (which may be bad, even 0 or below).
bool ReadIndex(const TXmlNode& node, int& index)
{
    const TSharedString text = node.GetAttribute(Name(kIndex));
    // Without the attribute index keeps the value the caller put in, which is how the next free
    // position serves as the default.
    if (text.IsEmpty())
        return false;
    index = text.ToInt();
    return true;
}
} // namespace

TXmlSpreadsheet::TXmlSpreadsheet(const TSharedString& path)
{
    Read(path);
    // Reading starts on the first sheet without a call to SelectSheet. The pointer refers into
    // m_sheets, so it is set only after Read has finished adding sheets, since growth could move
    // them.
    if (!m_sheets.empty())
        m_current = &m_sheets.front();
}

TXmlSpreadsheet::~TXmlSpreadsheet() = default;

void TXmlSpreadsheet::Read(const TSharedString& path)
{
    TXmlNode document;
    ParseXmlFile(path, document);
    const TXmlNode* workbook = document.FindChild(Name(kWorkbook));
    // A document without a workbook leaves no sheets and no current one; NextRow and NextCell then
    // return false and GetCell its default.
    if (!workbook)
        return;
    for (size_t s = 0; s < workbook->GetChildCount(); ++s)
    {
        const TXmlNode* worksheet = workbook->GetChild(s);
        if (!(worksheet->GetName() == "Worksheet"))
            continue;
        m_sheets.emplace_back();
        TSheet& sheet = m_sheets.back();
        sheet.name = worksheet->GetAttribute(Name(kSheetName));
        const TXmlNode* table = worksheet->FindChild(Name(kTable));
        // A worksheet without a table stays in the list under its name, with no rows.
        if (!table)
            continue;
        for (size_t r = 0; r < table->GetChildCount(); ++r)
        {
            const TXmlNode* row = table->GetChild(r);
            if (!(row->GetName() == "Row"))
                continue;
            // Positions in the file count from 1. After two rows the next is 3 by default; an
            // index of 5 instead adds empty rows 3 and 4 and then row 5, so that a row's place in
            // the vector is its number less one.
            int number = static_cast<int>(sheet.rows.size()) + 1;
            if (ReadIndex(*row, number) && (number <= 0 || number > kMaxRows))
            {
                // A first row at 0 would have nowhere to go, and a huge one would allocate without bound.
                LogMessage("TXmlSpreadsheet: row index %d out of range in %s, row skipped", number, path);
                continue;
            }
            while (static_cast<int>(sheet.rows.size()) < number)
                sheet.rows.emplace_back();
            // An index that does not pass the rows read so far adds its cells to the last one.
            TRow& cells = sheet.rows.back();
            for (size_t c = 0; c < row->GetChildCount(); ++c)
            {
                const TXmlNode* cell = row->GetChild(c);
                if (!(cell->GetName() == "Cell"))
                    continue;
                int column = static_cast<int>(cells.size()) + 1;
                if (ReadIndex(*cell, column) && (column <= 0 || column > kMaxColumns))
                {
                    LogMessage("TXmlSpreadsheet: cell index %d out of range in %s, cell skipped", column, path);
                    continue;
                }
                // Fills the gap before an indexed cell: with one cell read and an index of 4, the
                // row grows to three cells and the text becomes the fourth. An index at or below
                // the cells already read changes nothing, and the text is appended.
                if (static_cast<int>(cells.size()) < column - 1)
                    cells.resize(column - 1);
                const TXmlNode* data = cell->FindChild(Name(kData));
                // A cell without data still takes its place as an empty text, or the cells after
                // it would shift left.
                cells.push_back(data ? data->GetValue() : TSharedString());
            }
        }
    }
}

TSharedString TXmlSpreadsheet::GetSheetName(int index) const
{
    if (index < 0 || index >= GetSheetCount())
        return TSharedString();
    return m_sheets[index].name;
}

// Goes back to the first cell even when the name is unknown, in which case no sheet is current. Of
// sheets with the same name the first is chosen.
void TXmlSpreadsheet::SelectSheet(const TSharedString& name)
{
    m_row = 0;
    m_column = 0;
    m_current = nullptr;
    for (const TSheet& sheet : m_sheets)
        if (sheet.name == name)
        {
            m_current = &sheet;
            return;
        }
}

// Selecting a sheet already stands on its first row, so a caller reads that row before the first
// call here. Each step returns to the first column.
bool TXmlSpreadsheet::NextRow()
{
    if (!m_current)
        return false;
    ++m_row;
    m_column = 0;
    return m_row < static_cast<int>(m_current->rows.size());
}

bool TXmlSpreadsheet::NextCell()
{
    if (!m_current)
        return false;
    ++m_column;
    if (m_row < 0 || m_row >= static_cast<int>(m_current->rows.size()))
        return false;
    return m_column < static_cast<int>(m_current->rows[m_row].size());
}

TSharedString TXmlSpreadsheet::GetCell(const TSharedString& defaultText) const
{
    if (!m_current || m_row < 0 || m_row >= static_cast<int>(m_current->rows.size()))
        return defaultText;
    const TRow& cells = m_current->rows[m_row];
    // An empty cell gives the default just as a missing one does, so callers cannot tell gaps in
    // the sheet from blank cells.
    if (m_column < 0 || m_column >= static_cast<int>(cells.size()) || cells[m_column].IsEmpty())
        return defaultText;
    return cells[m_column];
}
