// The workbook reader: sheets, the header row, ss:Index gaps, defaults, ZXML files, and bad indexes.
#include "../../vtlib/core/files/filetestfolder.h"
#include "common/spreadsheet.h"
#include "core/files/fileindex.h"
#include "core/files/zxml.h"
#include "support/logcapture.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace TS50;

namespace
{
const char* const kBook = R"(<?xml version="1.0"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
 <Styles><Style ss:ID="Default"/></Styles>
 <Worksheet ss:Name="items">
  <Table>
   <Column ss:Width="80"/>
   <Row><Cell><Data ss:Type="String">Name</Data></Cell><Cell><Data ss:Type="String">Price</Data></Cell></Row>
   <Row><Cell><Data ss:Type="String">apple</Data></Cell><Cell><Data ss:Type="Number">0</Data></Cell></Row>
   <Row><Cell><Data>a</Data></Cell><Cell><Data>b</Data></Cell><Cell ss:Index="4"><Data>d</Data></Cell><Cell><Data>e</Data></Cell></Row>
   <Row ss:Index="6"><Cell><Data>six</Data></Cell><Cell ss:StyleID="x"/><Cell><Data></Data></Cell></Row>
   <Row ss:Index="3"><Cell><Data>late</Data></Cell></Row>
  </Table>
 </Worksheet>
 <Worksheet><Table><Row><Cell><Data>h</Data></Cell></Row></Table></Worksheet>
 <Worksheet ss:Name="items"><Table><Row><Cell><Data>second</Data></Cell></Row></Table></Worksheet>
 <Worksheet ss:Name="bare"/>
 <Worksheet ss:Name="header"><Table><Row><Cell><Data>only</Data></Cell></Row></Table></Worksheet>
</Workbook>
)";

class SpreadsheetTest : public TFileTestFolder
{
protected:
    void Write(const std::string& name, const std::string& bytes)
    {
        WriteFile("assets/" + name, bytes);
        BuildFileIndex();
    }
    // The cells of the current row, read the way loaders read them, up to count columns.
    static std::vector<std::string> RowCells(TXmlSpreadsheet& book, int count)
    {
        std::vector<std::string> cells{book.GetCell("-").CStr()};
        for (int i = 1; i < count; ++i)
        {
            book.NextCell();
            cells.push_back(book.GetCell("-").CStr());
        }
        return cells;
    }
};
} // namespace

TEST_F(SpreadsheetTest, SheetsAreListedInFileOrderAndTheFirstOfANameWins)
{
    Write("book.xml", kBook);
    TXmlSpreadsheet book("book.xml");
    ASSERT_EQ(book.GetSheetCount(), 5);
    EXPECT_EQ(book.GetSheetName(0), TSharedString("items"));
    EXPECT_EQ(book.GetSheetName(1), TSharedString(""));
    EXPECT_EQ(book.GetSheetName(3), TSharedString("bare"));
    EXPECT_EQ(book.GetSheetName(-1), TSharedString(""));
    EXPECT_EQ(book.GetSheetName(5), TSharedString(""));

    // The first sheet is current on its header row.
    EXPECT_EQ(book.GetCell("-"), TSharedString("Name"));
    book.SelectSheet("items");
    EXPECT_EQ(book.GetCell("-"), TSharedString("Name"));
    book.SelectSheet("");
    EXPECT_EQ(book.GetCell("-"), TSharedString("h"));

    // A worksheet without a table has no rows; one with only a header gives no data row.
    book.SelectSheet("bare");
    EXPECT_FALSE(book.NextRow());
    EXPECT_EQ(book.GetCell("-"), TSharedString("-"));
    book.SelectSheet("header");
    EXPECT_FALSE(book.NextRow());

    // An unknown name leaves no current sheet.
    book.SelectSheet("nosuch");
    EXPECT_FALSE(book.NextRow());
    EXPECT_FALSE(book.NextCell());
    EXPECT_EQ(book.GetCell("dflt"), TSharedString("dflt"));
}

TEST_F(SpreadsheetTest, RowsSkipTheHeaderAndGapsBecomeEmptyRowsAndCells)
{
    Write("book.xml", kBook);
    TXmlSpreadsheet book("book.xml");
    ASSERT_TRUE(book.NextRow());
    // "0" is a value, not the default.
    EXPECT_EQ(RowCells(book, 2), (std::vector<std::string>{"apple", "0"}));

    ASSERT_TRUE(book.NextRow());
    EXPECT_EQ(RowCells(book, 6), (std::vector<std::string>{"a", "b", "-", "d", "e", "-"}));
    // Past the last cell: false and the default; the next row starts at column 0 again.
    EXPECT_FALSE(book.NextCell());
    EXPECT_EQ(book.GetColumn(), 6);

    // Rows 4 and 5 are the gap before ss:Index 6; they stop the loop like any row.
    ASSERT_TRUE(book.NextRow());
    EXPECT_EQ(book.GetColumn(), 0);
    EXPECT_EQ(book.GetCell("-"), TSharedString("-"));
    EXPECT_FALSE(book.NextCell());
    ASSERT_TRUE(book.NextRow());
    EXPECT_EQ(book.GetCell("-"), TSharedString("-"));
    ASSERT_TRUE(book.NextRow());
    // A cell without Data and one with empty Data both give the default; a Row whose index does not pass the
    // rows read so far adds its cells to the last one.
    EXPECT_EQ(RowCells(book, 5), (std::vector<std::string>{"six", "-", "-", "late", "-"}));
    EXPECT_FALSE(book.NextRow());
    EXPECT_FALSE(book.NextCell());
}

TEST_F(SpreadsheetTest, LoadersReadColumnsByHeaderName)
{
    Write("book.xml", kBook);
    TXmlSpreadsheet book("book.xml");
    book.SetPosition(0, 0);
    int price = -1;
    for (int column = 0; !book.GetCell("").IsEmpty(); book.NextCell(), ++column)
        if (book.GetCell("") == "Price")
            price = column;
    ASSERT_EQ(price, 1);
    ASSERT_TRUE(book.NextRow());
    book.SetColumn(price);
    EXPECT_EQ(book.GetCell("-"), TSharedString("0"));
    book.SetPosition(2, 3);
    EXPECT_EQ(book.GetCell("-"), TSharedString("d"));
    book.SetPosition(99, 0);
    EXPECT_EQ(book.GetCell("-"), TSharedString("-"));
}

TEST_F(SpreadsheetTest, PackedWorkbookReadsLikeThePlainOne)
{
    Write("packed.xml", PackZxml(kBook));
    TXmlSpreadsheet book("packed.xml");
    ASSERT_EQ(book.GetSheetCount(), 5);
    ASSERT_TRUE(book.NextRow());
    EXPECT_EQ(book.GetCell("-"), TSharedString("apple"));
}

TEST_F(SpreadsheetTest, MissingOrForeignFilesReadAsNoSheets)
{
    Write("other.xml", "<root><Worksheet/></root>");
    Write("notxml.xml", std::string("ZXML\x05\x00\x00\x00\xff\xff\xff\xff", 12) + "junk");
    testsupport::TLogCapture log;
    for (const char* name : {"missing.xml", "other.xml", "notxml.xml"})
    {
        log.Clear();
        TXmlSpreadsheet book(name);
        // A file that is there but gives no sheet is named in the log; a missing one is the loaders' to tell.
        EXPECT_EQ(log.Has(std::string("no sheet could be read from ") + name),
                  name != std::string("missing.xml"))
            << name;
        EXPECT_EQ(book.GetSheetCount(), 0) << name;
        EXPECT_FALSE(book.NextRow()) << name;
        EXPECT_FALSE(book.NextCell()) << name;
        EXPECT_EQ(book.GetCell("d"), TSharedString("d")) << name;
    }
}

TEST_F(SpreadsheetTest, ABrokenWorkbookReadsAsFarAsItIsValid)
{
    const std::string text = kBook;
    // Cut inside the third data row.
    Write("cut.xml", text.substr(0, text.find("<Data>d</Data>")));
    TXmlSpreadsheet book("cut.xml");
    ASSERT_EQ(book.GetSheetCount(), 1);
    ASSERT_TRUE(book.NextRow());
    EXPECT_EQ(book.GetCell("-"), TSharedString("apple"));
    ASSERT_TRUE(book.NextRow());
    EXPECT_EQ(RowCells(book, 2), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SpreadsheetTest, IndexesOutOfRangeAreLoggedAndSkipped)
{
    testsupport::TLogCapture log;
    const struct
    {
        const char* row;
        std::vector<std::string> cells; // the first data row
    } cases[] = {
        {R"(<Row ss:Index="0"><Cell><Data>zero</Data></Cell></Row>)", {}},
        {R"(<Row ss:Index="-3"><Cell><Data>neg</Data></Cell></Row>)", {}},
        {R"(<Row ss:Index="x"><Cell><Data>text</Data></Cell></Row>)", {}},
        {R"(<Row ss:Index="1048577"><Cell><Data>huge</Data></Cell></Row>)", {}},
        {R"(<Row ss:Index="2000000000"><Cell><Data>huge</Data></Cell></Row>)", {}},
        {R"(<Row><Cell ss:Index="0"><Data>z</Data></Cell><Cell><Data>b</Data></Cell></Row>)", {"b"}},
        {R"(<Row><Cell><Data>a</Data></Cell><Cell ss:Index="16385"><Data>far</Data></Cell></Row>)", {"a"}},
        {R"(<Row><Cell ss:Index="-1"><Data>z</Data></Cell><Cell ss:Index="2"><Data>b</Data></Cell></Row>)",
         {"", "b"}},
    };
    for (const auto& test : cases)
    {
        log.Clear();
        Write("bad.xml", std::string("<Workbook><Worksheet ss:Name=\"s\"><Table>") + test.row +
                             "<Row><Cell><Data>h</Data></Cell></Row><Row><Cell><Data>next</Data></Cell></Row>"
                             "</Table></Worksheet></Workbook>");
        TXmlSpreadsheet book("bad.xml");
        EXPECT_TRUE(log.Has("out of range in bad.xml")) << test.row;
        if (test.cells.empty())
        {
            // The bad row went: "h" is the header and "next" the first data row.
            EXPECT_EQ(book.GetCell("-"), TSharedString("h")) << test.row;
            ASSERT_TRUE(book.NextRow());
            EXPECT_EQ(book.GetCell("-"), TSharedString("next")) << test.row;
            continue;
        }
        for (size_t i = 0; i < test.cells.size(); ++i)
        {
            book.SetPosition(0, static_cast<int>(i));
            EXPECT_EQ(std::string(book.GetCell("").CStr()), test.cells[i]) << test.row;
        }
        book.SetPosition(0, static_cast<int>(test.cells.size()));
        EXPECT_FALSE(book.NextCell()) << test.row;
    }
    // Indexes at the limits are kept.
    Write("edge.xml",
          "<Workbook><Worksheet><Table><Row><Cell ss:Index=\"16384\"><Data>last</Data></Cell></Row>"
          "<Row ss:Index=\"3\"><Cell><Data>r3</Data></Cell></Row></Table></Worksheet></Workbook>");
    TXmlSpreadsheet edge("edge.xml");
    edge.SetPosition(0, 16383);
    EXPECT_EQ(edge.GetCell("-"), TSharedString("last"));
    edge.SetPosition(2, 0);
    EXPECT_EQ(edge.GetCell("-"), TSharedString("r3"));
}

namespace
{
// Every sheet of a workbook as rows of texts, read through the cursor.
std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> AllSheets(const char* name)
{
    TXmlSpreadsheet book(name);
    std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> sheets;
    for (int s = 0; s < book.GetSheetCount(); ++s)
    {
        sheets.emplace_back(book.GetSheetName(s).CStr(), std::vector<std::vector<std::string>>());
        book.SelectSheet(book.GetSheetName(s));
        book.SetPosition(-1, 0);
        while (book.NextRow())
        {
            std::vector<std::string> cells{book.GetCell("").CStr()};
            while (book.NextCell())
                cells.push_back(book.GetCell("").CStr());
            sheets.back().second.push_back(cells);
        }
    }
    return sheets;
}

std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// The game's own tables saved again by an office suite as XML Spreadsheet 2003: it writes "ss:Worksheet"
// with the namespace's prefix and leaves out empty rows with an "ss:Index" on the next.
TEST_F(SpreadsheetTest, WorkbooksSavedByAnOfficeSuiteReadLikeTheGamesOwn)
{
    for (const char* table : {"npcs", "avatar"})
    {
        const std::string saved =
            ReadSource(std::string("tests/game/shell/data/") + table + "-saved-by-calc.xml");
        ASSERT_NE(saved.find("<ss:Worksheet"), std::string::npos) << table;
        Write(std::string("own/") + table + ".xml",
              ReadSource(std::string("assets/config/") + table + ".xml"));
        Write(std::string("saved/") + table + ".xml", saved);
        const auto own = AllSheets((std::string("own/") + table + ".xml").c_str());
        ASSERT_FALSE(own.empty()) << table;
        EXPECT_EQ(AllSheets((std::string("saved/") + table + ".xml").c_str()), own) << table;
    }
}

TEST_F(SpreadsheetTest, AnyPrefixBoundToTheSpreadsheetNamespaceIsRead)
{
    testsupport::TLogCapture log;
    Write("bound.xml", R"(<?xml version="1.0"?>
<x:Workbook xmlns:x="urn:schemas-microsoft-com:office:spreadsheet">
 <o:Worksheet xmlns:o="urn:schemas-microsoft-com:office:office" x:Name="other"/>
 <x:Worksheet x:Name="first"><x:Table>
  <x:Row><x:Cell><x:Data>h</x:Data></x:Cell></x:Row>
  <x:Row x:Index="3"><x:Cell><x:Data>a</x:Data></x:Cell><x:Cell x:Index="3"><x:Data>c</x:Data></x:Cell></x:Row>
 </x:Table></x:Worksheet>
 <Worksheet xmlns:t="urn:schemas-microsoft-com:office:spreadsheet" t:Name="second"><t:Table><t:Row>
  <t:Cell><t:Data>inner</t:Data></t:Cell><o:Cell xmlns:o="urn:other"><o:Data>no</o:Data></o:Cell></t:Row></t:Table></Worksheet>
</x:Workbook>
)");
    using TRows = std::vector<std::vector<std::string>>;
    const auto sheets = AllSheets("bound.xml");
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].first, "first");
    EXPECT_EQ(sheets[0].second, (TRows{{"h"}, {""}, {"a", "", "c"}}));
    EXPECT_EQ(sheets[1].first, "second");
    TXmlSpreadsheet book("bound.xml");
    book.SelectSheet("second");
    EXPECT_EQ(book.GetCell("-"), TSharedString("inner"));
    EXPECT_FALSE(book.NextCell());
    EXPECT_FALSE(log.Has("no sheet"));
}
