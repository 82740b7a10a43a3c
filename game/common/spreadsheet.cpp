// The XML Spreadsheet reader: the workbook's sheets, rows and cells as texts.
#include "common/spreadsheet.h"

#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/files/xmlnode.h"

#include <cstring>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
const char kSpreadsheetNamespace[] = "urn:schemas-microsoft-com:office:spreadsheet";

// The prefixes that stand for the spreadsheet namespace where an element sits, with the attribute names
// asked for under each. Unprefixed element names and the "ss" attributes are always taken, as the game's
// own tables write them; other programs put the namespace's prefix on elements as well ("ss:Worksheet") or
// bind it to another prefix.
class TNames
{
public:
    TNames() { AddPrefix("ss"); }

    // The names in force inside node: these plus the prefixes its own declarations bind to the namespace.
    TNames Inside(TXmlNode& node) const
    {
        TNames inner = *this;
        TSharedString name, value;
        node.ResetAttributeIterator();
        while (node.GetNextAttribute(name, value))
            if (StartsWith(name, "xmlns:") && value == kSpreadsheetNamespace)
                inner.AddPrefix(TSharedString(name.CStr() + 6));
        return inner;
    }

    // Whether an element is the spreadsheet's element of that local name.
    bool Is(const TXmlNode& node, const char* local) const
    {
        const TSharedString& name = node.GetName();
        if (name == local)
            return true;
        const int colon = name.FindChar(':');
        if (colon <= 0 || !(TSharedString(name.CStr() + colon + 1) == local))
            return false;
        const TSharedString prefix(name.CStr(), colon);
        for (const TPrefix& known : m_prefixes)
            if (known.prefix == prefix)
                return true;
        return false;
    }

    // The first child that is the spreadsheet's element of that local name, or none.
    TXmlNode* Find(const TXmlNode& parent, const char* local) const
    {
        for (size_t i = 0; i < parent.GetChildCount(); ++i)
            if (Is(*parent.GetChild(i), local))
                return parent.GetChild(i);
        return nullptr;
    }

    // The "Name" or "Index" attribute under the first prefix that gives it, empty when none does.
    TSharedString Name(const TXmlNode& node) const { return Attribute(node, &TPrefix::name); }
    TSharedString Index(const TXmlNode& node) const { return Attribute(node, &TPrefix::index); }

private:
    struct TPrefix
    {
        TSharedString prefix, name, index;
    };

    static bool StartsWith(const TSharedString& text, const char* head)
    {
        return std::strncmp(text.CStr(), head, std::strlen(head)) == 0;
    }

    void AddPrefix(const TSharedString& prefix)
    {
        for (const TPrefix& known : m_prefixes)
            if (known.prefix == prefix)
                return;
        m_prefixes.push_back({prefix, prefix + ":Name", prefix + ":Index"});
    }

    TSharedString Attribute(const TXmlNode& node, TSharedString TPrefix::*which) const
    {
        for (const TPrefix& known : m_prefixes)
        {
            TSharedString value = node.GetAttribute(known.*which);
            if (value.NotEmpty())
                return value;
        }
        return TSharedString();
    }

    std::vector<TPrefix> m_prefixes;
};

// The "Index" of an element: false when absent, else true with the number it holds (which may be bad, even
// 0 or below).
bool ReadIndex(const TNames& names, const TXmlNode& node, int& index)
{
    const TSharedString text = names.Index(node);
    if (text.IsEmpty())
        return false;
    index = text.ToInt();
    return true;
}
} // namespace

TXmlSpreadsheet::TXmlSpreadsheet(const TSharedString& path)
{
    Read(path);
    if (!m_sheets.empty())
        m_current = &m_sheets.front();
}

TXmlSpreadsheet::~TXmlSpreadsheet() = default;

void TXmlSpreadsheet::Read(const TSharedString& path)
{
    TXmlNode document;
    ParseXmlFile(path, document);
    ReadWorkbook(path, document);
    // A missing file is the loaders' to report; a file that is there and gives nothing is a wrong file.
    if (m_sheets.empty() && FileExists(path))
        LogMessage("TXmlSpreadsheet: no sheet could be read from %s", path);
}

void TXmlSpreadsheet::ReadWorkbook(const TSharedString& path, TXmlNode& document)
{
    // The workbook's declarations bind the prefixes, so each candidate is judged by its own.
    TXmlNode* workbook = nullptr;
    TNames names;
    for (size_t i = 0; i < document.GetChildCount() && !workbook; ++i)
    {
        TNames inside = names.Inside(*document.GetChild(i));
        if (inside.Is(*document.GetChild(i), "Workbook"))
        {
            workbook = document.GetChild(i);
            names = inside;
        }
    }
    if (!workbook)
        return;
    for (size_t s = 0; s < workbook->GetChildCount(); ++s)
    {
        TXmlNode* worksheet = workbook->GetChild(s);
        const TNames sheetNames = names.Inside(*worksheet);
        if (!sheetNames.Is(*worksheet, "Worksheet"))
            continue;
        m_sheets.emplace_back();
        TSheet& sheet = m_sheets.back();
        sheet.name = sheetNames.Name(*worksheet);
        const TXmlNode* table = sheetNames.Find(*worksheet, "Table");
        if (!table)
            continue;
        for (size_t r = 0; r < table->GetChildCount(); ++r)
        {
            const TXmlNode* row = table->GetChild(r);
            if (!sheetNames.Is(*row, "Row"))
                continue;
            int number = static_cast<int>(sheet.rows.size()) + 1;
            if (ReadIndex(sheetNames, *row, number) && (number <= 0 || number > kMaxRows))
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
                if (!sheetNames.Is(*cell, "Cell"))
                    continue;
                int column = static_cast<int>(cells.size()) + 1;
                if (ReadIndex(sheetNames, *cell, column) && (column <= 0 || column > kMaxColumns))
                {
                    LogMessage("TXmlSpreadsheet: cell index %d out of range in %s, cell skipped", column,
                               path);
                    continue;
                }
                if (static_cast<int>(cells.size()) < column - 1)
                    cells.resize(column - 1);
                const TXmlNode* data = sheetNames.Find(*cell, "Data");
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
    if (m_column < 0 || m_column >= static_cast<int>(cells.size()) || cells[m_column].IsEmpty())
        return defaultText;
    return cells[m_column];
}
