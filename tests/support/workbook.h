// Builds XML Spreadsheet workbooks for tests from sheets of text rows, every cell written.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace TS50
{
namespace testsupport
{
using TSheetRows = std::vector<std::vector<std::string>>;
using TSheet = std::pair<std::string, TSheetRows>;

inline std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Sheets in order; each cell becomes a Cell with a Data element, an empty text an empty Data.
inline std::string WorkbookXml(const std::vector<TSheet>& sheets)
{
    std::string text =
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n";
    for (const auto& [name, rows] : sheets)
    {
        text += " <Worksheet ss:Name=\"" + XmlEscape(name) + "\"><Table>\n";
        for (const auto& row : rows)
        {
            text += "  <Row>";
            for (const std::string& cell : row)
                text += "<Cell><Data ss:Type=\"String\">" + XmlEscape(cell) + "</Data></Cell>";
            text += "</Row>\n";
        }
        text += " </Table></Worksheet>\n";
    }
    return text + "</Workbook>\n";
}
// A small "config/economy.xml": items by name and "Source" text, recipes by name and "Type" text.
inline std::string EconomyWorkbook(const std::vector<std::pair<std::string, std::string>>& items,
                                   const std::vector<std::pair<std::string, std::string>>& recipes)
{
    TSheetRows itemRows = {{"Lvl", "Comm", "Source"}};
    for (const auto& [name, source] : items)
        itemRows.push_back({"1", name, source});
    TSheetRows recipeRows = {{"Name", "Type"}};
    for (const auto& [name, type] : recipes)
        recipeRows.push_back({name, type});
    return WorkbookXml({{"items", itemRows}, {"recipes", recipeRows}});
}
} // namespace testsupport
} // namespace TS50
