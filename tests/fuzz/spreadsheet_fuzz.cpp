// The workbook reader on arbitrary bytes, then a walk over every sheet, row and cell it made.
#include "common/spreadsheet.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::TMemoryInput input("fuzz/book.xml", data, size);
    TXmlSpreadsheet book("fuzz/book.xml");
    for (int sheet = 0; sheet < book.GetSheetCount(); ++sheet)
    {
        book.SelectSheet(book.GetSheetName(sheet));
        book.GetCell("header");
        while (book.NextRow())
            do
                book.GetCell("");
            while (book.NextCell());
    }
    book.SelectSheet("no such sheet");
    book.NextRow();
    book.SetPosition(TXmlSpreadsheet::kMaxRows, TXmlSpreadsheet::kMaxColumns);
    book.GetCell("beyond");
    return 0;
}
