// xlsxml: writes an XML Spreadsheet workbook (plain or ZXML) from CSV sheets, one worksheet per CSV file.
//
//   xlsxml [--zxml] [--every-cell] out.xml name=sheet.csv [name=sheet.csv ...]
//
// Each CSV row becomes a Row, each field a Cell with a Data element (numbers typed as Number). Empty fields
// are left out and the next written cell carries its "ss:Index", as spreadsheet programs save them; empty
// rows likewise give the next row an "ss:Index". With --every-cell nothing is left out: an empty field is a
// Cell with an empty Data element and an empty row an empty Row, so position reads need no index.
#include "core/files/xmlnode.h"
#include "core/files/zxml.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using TRows = std::vector<std::vector<std::string>>;

// RFC 4180 fields: commas, double quotes around a field, "" inside quotes, CR LF or LF line ends.
TRows ParseCsv(const std::string& text)
{
    TRows rows(1);
    std::string field;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quoted)
        {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
            continue;
        }
        if (c == '"')
            quoted = any = true;
        else if (c == ',')
        {
            rows.back().push_back(field);
            field.clear();
            any = true;
        }
        else if (c == '\n' || c == '\r')
        {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (any || !field.empty())
                rows.back().push_back(field);
            field.clear();
            any = false;
            rows.emplace_back();
        }
        else
        {
            field += c;
            any = true;
        }
    }
    if (any || !field.empty())
        rows.back().push_back(field);
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

bool IsNumber(const std::string& text)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end && *end == 0;
}

std::string Escape(const std::string& text)
{
    return TS34::EscapeXml(TS50::TSharedString(text.c_str())).CStr();
}

void WriteSheet(std::ostringstream& out, const std::string& name, const TRows& rows, bool everyCell)
{
    out << " <Worksheet ss:Name=\"" << Escape(name) << "\">\n  <Table>\n";
    bool gap = false;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const std::vector<std::string>& cells = rows[r];
        bool hasValue = false;
        for (const std::string& cell : cells)
            hasValue = hasValue || !cell.empty();
        if (!hasValue && !everyCell)
        {
            gap = true;
            continue;
        }
        out << "   <Row";
        if (gap)
            out << " ss:Index=\"" << r + 1 << "\"";
        out << ">";
        gap = false;
        bool cellGap = false;
        for (size_t c = 0; c < cells.size(); ++c)
        {
            if (cells[c].empty() && !everyCell)
            {
                cellGap = true;
                continue;
            }
            out << "<Cell";
            if (cellGap)
                out << " ss:Index=\"" << c + 1 << "\"";
            cellGap = false;
            out << "><Data ss:Type=\"" << (IsNumber(cells[c]) ? "Number" : "String") << "\">"
                << Escape(cells[c]) << "</Data></Cell>";
        }
        out << "</Row>\n";
    }
    out << "  </Table>\n </Worksheet>\n";
}

int Usage()
{
    std::cerr << "usage: xlsxml [--zxml] [--every-cell] out.xml name=sheet.csv [name=sheet.csv ...]\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    int arg = 1;
    bool packed = false, everyCell = false;
    for (; arg < argc && std::string(argv[arg]).rfind("--", 0) == 0; ++arg)
    {
        if (std::string(argv[arg]) == "--zxml")
            packed = true;
        else if (std::string(argv[arg]) == "--every-cell")
            everyCell = true;
        else
            return Usage();
    }
    if (argc - arg < 2)
        return Usage();
    const std::string output = argv[arg++];
    std::ostringstream book;
    book << "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
            "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n";
    for (; arg < argc; ++arg)
    {
        const std::string sheet = argv[arg];
        const size_t equals = sheet.find('=');
        if (equals == std::string::npos || equals == 0)
            return Usage();
        std::ifstream in(sheet.substr(equals + 1), std::ios::binary);
        if (!in)
        {
            std::cerr << "xlsxml: cannot read " << sheet.substr(equals + 1) << "\n";
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        WriteSheet(book, sheet.substr(0, equals), ParseCsv(text.str()), everyCell);
    }
    book << "</Workbook>\n";
    const std::string bytes = packed ? TS50::PackZxml(book.str()) : book.str();
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::cerr << "xlsxml: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
