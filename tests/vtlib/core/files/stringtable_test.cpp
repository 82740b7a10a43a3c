/*
 * Checks a table of label and text pairs read from spreadsheet XML: parsing the rows, expanding
 * percent escapes, logging missing labels, and loading from files. The helpers build a sheet as a
 * string, which goes either straight to ParseRows or through a file on disk to LoadFile,
 * LoadStartupFiles or Reload. GetStoredText and GetCount then show what was stored, while
 * GetString shows the text after expansion, with "#####" standing for a failed look-up. The file
 * tests write their sheets first and call BuildFileIndex before loading.
 */
#include "core/files/stringtable.h"

#include "core/base/config.h"
#include "core/files/zxml.h"
#include "filetestfolder.h"
#include "support/logcapture.h"

namespace TS50
{
namespace
{
// Label and text go in raw, so a caller has to write XML escapes such as "&amp;" itself.
std::string Row(const std::string& label, const std::string& text)
{
    return "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell><Cell><Data ss:Type=\"String\">" +
           text + "</Data></Cell></Row>\n";
}

std::string Sheet(const std::string& rows)
{
    return "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n" + rows +
           "</Table></Worksheet></Workbook>\n";
}

class StringTableTest : public TFileTestFolder
{
protected:
    // The stringtest setting lives in the configuration and not in the table, so it is set to "0"
    // here to keep texts unmasked. The table is quiet because many look-ups below miss on purpose.
    void SetUp() override
    {
        TFileTestFolder::SetUp();
        SetConfig(TSharedString("stringtest"), TSharedString("0"));
        m_table.SetQuiet(true);
        // The label " off" starts with a space on purpose. In "50% off" the unclosed percent sign
        // makes " off" the name: the result is "50", then that label's text "!", then " off"
        // itself, giving "50! off".
        m_table.ParseRows(Sheet(Row("GREET", "Hello %1%, meet %2%!") + Row("PCT", "100%%") +
                                Row("NAME", "Bramble %3%") + Row("REF", "[%NAME%]") + Row("SIX", "%6%") +
                                Row("ZERO", "%0%") + Row("OPEN", "half %") + Row("OPEN2", "50% off") +
                                Row("ESC", "a &amp; b &lt;c&gt; &#233; &#x20AC;") + Row(" off", "!")));
    }

    std::string Get(const char* label, const char* a1 = "", const char* a2 = "")
    {
        return m_table.GetString(TSharedString(label), TSharedString(a1), TSharedString(a2)).CStr();
    }

    TStringTable m_table;
};

// Arguments are expanded too, but text fetched through a label is not expanded again: "%NAME%" as
// the first argument becomes "Bramble %3%" and its "%3%" stays. One bad name or argument number
// makes the whole result "#####", not just its own place in the text.
TEST_F(StringTableTest, EscapesExpand)
{
    struct Case
    {
        const char* label;
        const char* a1;
        const char* a2;
        const char* expected;
    };
    const Case cases[] = {
        {"GREET", "Ada", "Bo", "Hello Ada, meet Bo!"},
        {"PCT", "", "", "100%"},
        {"REF", "", "", "[Bramble %3%]"},                        // a label's text goes in unexpanded
        {"GREET", "%NAME%", "%%", "Hello Bramble %3%, meet %!"}, // arguments naming labels and percent
        {"GREET", "%nolabel%", "x", "#####"},
        {"GREET", "%bad", "x", "#####"},
        {"SIX", "", "", "#####"}, // GetString passes five arguments
        {"ZERO", "", "", "#####"},
        {"OPEN", "", "", "half %"},   // an unterminated "%" at the end gives a percent sign
        {"OPEN2", "", "", "50! off"}, // the rest is taken as a name, then copied unchanged
        {"ESC", "", "", "a & b <c> \xC3\xA9 \xE2\x82\xAC"},
        {"MISSING", "", "", "#####"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.label, c.a1, c.a2), c.expected) << c.label << " " << c.a1;
}

// A window asking for a missing label on every frame logs it once; a reload asks the new files afresh.
TEST_F(StringTableTest, AMissingLabelIsLoggedOnceUntilAReload)
{
    testsupport::TLogCapture log;
    m_table.SetQuiet(false);
    for (int frame = 0; frame < 5; ++frame)
    {
        EXPECT_EQ(Get("MISSING"), "#####");
        EXPECT_EQ(Get("OTHER"), "#####");
    }
    EXPECT_EQ(log.Count("Missing string for label 'MISSING'"), 1) << log.Text();
    EXPECT_EQ(log.Count("Missing string for label 'OTHER'"), 1) << log.Text();
    // A quiet miss must not mark the label as logged, or the first loud look-up afterwards would
    // stay silent. QUIET is asked for twice here and logged once, by the loud call.
    m_table.SetQuiet(true);
    EXPECT_EQ(Get("QUIET"), "#####");
    m_table.SetQuiet(false);
    EXPECT_EQ(Get("QUIET"), "#####");
    EXPECT_EQ(log.Count("label 'QUIET'"), 1) << "a quiet look-up does not count as logged";
    // The reload finds no file, yet it still forgets which labels were logged, so the count for
    // MISSING goes from 1 to 2.
    m_table.Reload(TSharedString("nosuchfile.xml"));
    EXPECT_EQ(Get("MISSING"), "#####");
    EXPECT_EQ(log.Count("Missing string for label 'MISSING'"), 2) << log.Text();
}

TEST_F(StringTableTest, StringTestModeMasksFoundTextsOnly)
{
    SetConfig(TSharedString("stringtest"), TSharedString("1"));
    // The mask is put on after expansion and counts characters, not bytes: "Hello éve, meet B!"
    // gives groups of 5, 4, 4 and 2. Spaces stay and punctuation is masked; the two-byte é counts
    // once.
    EXPECT_EQ(Get("GREET", "\xC3\xA9ve", "B"), "xxxxx xxxx xxxx xx");
    EXPECT_EQ(Get("MISSING"), "#####");
    SetConfig(TSharedString("stringtest"), TSharedString("0"));
}

TEST_F(StringTableTest, RowsWithOneOrNoCell)
{
    TStringTable table;
    table.ParseRows("<Row><Cell><Data>ONLY</Data></Cell></Row>"
                    "<Row><Cell>no data</Cell></Row>"
                    "<Row><Data>CUT"
                    "<Row><Data>LATE</Data></Row><Row><Cell><Data>SPLIT</Data></Cell></Row><Data>x</Data>");
    // Starts out non-empty, so the first IsEmpty check proves that GetStoredText wrote an empty
    // text for ONLY and did not just leave the variable alone.
    TSharedString text("unset");
    EXPECT_TRUE(table.GetStoredText(TSharedString("ONLY"), text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(table.GetStoredText(TSharedString("LATE"), text));
    EXPECT_TRUE(text.IsEmpty());
    // A second cell beyond the row's end still counts: the row ends only where the next "<Row" begins.
    EXPECT_TRUE(table.GetStoredText(TSharedString("SPLIT"), text));
    EXPECT_STREQ(text.CStr(), "x");
    // A cell's text may run on to the "<" of the next row; its second cell there is not this row's.
    EXPECT_TRUE(table.GetStoredText(TSharedString("CUT"), text));
    EXPECT_TRUE(text.IsEmpty());
    // ONLY, CUT, LATE and SPLIT are stored. The row whose cell has no Data element adds no entry.
    EXPECT_EQ(table.GetCount(), 4u);
}

TEST_F(StringTableTest, ManyRowsWithoutCellsReadInOnePass)
{
    // Each cell search used to run to the end of the text: this sheet held start-up for minutes.
    std::string rows;
    // Makes 200,000 rows, half with no cell and half with a Data tag that is never closed
    // properly, so a search that runs past its row would cost time proportional to the square of
    // the size.
    for (int i = 0; i < 100000; ++i)
        rows += "<Row></Row><Row><Data </Row>";
    rows += Row("LAST", "found");
    TStringTable table;
    table.ParseRows(Sheet(rows));
    TSharedString text;
    // LAST comes after all the broken rows, so finding it shows that none of them ended the parse
    // or swallowed what follows.
    ASSERT_TRUE(table.GetStoredText(TSharedString("LAST"), text));
    EXPECT_STREQ(text.CStr(), "found");
    EXPECT_EQ(table.GetCount(), 2u); // every "<Data " row stores the empty label: its ">" ends "</Row>"
}

TEST_F(StringTableTest, PackedAndPlainFilesLoadTheSameRows)
{
    std::string sheet = Sheet(Row("A", "apple") + Row("B", "b &amp; c"));
    WriteFile("assets/strings.xml", sheet);
    WriteFile("assets/packed.xml", PackZxml(sheet));
    std::string damaged = PackZxml(sheet);
    // The file still begins like a good packed sheet but ends four bytes early. LoadFile must
    // answer false and leave the table with no entries.
    damaged.resize(damaged.size() - 4);
    WriteFile("assets/damaged.xml", damaged);
    BuildFileIndex();
    TStringTable plain, packed, broken;
    ASSERT_TRUE(plain.LoadFile(TSharedString("strings.xml")));
    ASSERT_TRUE(packed.LoadFile(TSharedString("packed.xml")));
    EXPECT_EQ(plain.GetString(TSharedString("B")), packed.GetString(TSharedString("B")));
    EXPECT_STREQ(packed.GetString(TSharedString("A")).CStr(), "apple");
    EXPECT_FALSE(broken.LoadFile(TSharedString("damaged.xml")));
    EXPECT_EQ(broken.GetCount(), 0u);
    EXPECT_FALSE(broken.LoadFile(TSharedString("none.xml")));
}

// Files load in the order assets, user, common, and a later one wins label by label: A goes from
// base to user, B from base through user to common, and C keeps base. If user/other.xml or the
// sheet in the subfolder were read, C would be "ignored".
TEST_F(StringTableTest, UserAndCommonFilesOverrideStringsXml)
{
    WriteFile("assets/strings.xml", Sheet(Row("A", "base") + Row("B", "base") + Row("C", "base")));
    WriteFile("user/strings_fr.xml", Sheet(Row("A", "user") + Row("B", "user")));
    WriteFile("common/stringsmore.xml", Sheet(Row("B", "common")));
    WriteFile("user/other.xml", Sheet(Row("C", "ignored")));
    WriteFile("user/sub/strings.xml", Sheet(Row("C", "ignored")));
    BuildFileIndex();
    TStringTable table;
    table.SetQuiet(true);
    EXPECT_TRUE(table.LoadStartupFiles());
    EXPECT_STREQ(table.GetString(TSharedString("A")).CStr(), "user");
    EXPECT_STREQ(table.GetString(TSharedString("B")).CStr(), "common");
    EXPECT_STREQ(table.GetString(TSharedString("C")).CStr(), "base");
    // Reload replaces the table instead of adding to it. strings_fr.xml has only A and B, so C is
    // gone afterwards.
    EXPECT_TRUE(table.Reload(TSharedString("user:strings_fr.xml")));
    EXPECT_STREQ(table.GetString(TSharedString("C")).CStr(), "#####");
}

// Labels count as flash labels by their start, in lower or upper case: "flash3" and "FLASH_TITLE"
// are listed, "other" is not.
TEST_F(StringTableTest, FlashLabels)
{
    TStringTable table;
    table.ParseRows(Row("flash01_02", "a") + Row("flash3", "b") + Row("other", "c"));
    std::vector<TSharedString> labels;
    table.ListFlashLabels(labels);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_STREQ(labels[0].CStr(), "flash01_02");
    EXPECT_STREQ(labels[1].CStr(), "flash3");
    // The two earlier flash labels are no longer listed after this second parse, which leaves a
    // list of one.
    table.ParseRows(Row("FLASH_TITLE", "t"));
    labels.clear();
    table.ListFlashLabels(labels);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_STREQ(labels[0].CStr(), "FLASH_TITLE");
    // SetQuiet answers the setting it replaces. A new table is not quiet, so the first call gives
    // false and the second gives back the true just set.
    EXPECT_FALSE(table.SetQuiet(true));
    EXPECT_TRUE(table.SetQuiet(false));
}
} // namespace
} // namespace TS50
