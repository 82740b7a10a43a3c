// The string-table loader on arbitrary bytes, then a look-up of every label with escapes in its text.
#include "core/files/file.h"
#include "core/files/fileindex.h"
#include "core/files/stringtable.h"

#include <cstdint>
#include <vector>

// Loads a string table from the input, then expands its strings with arguments that themselves
// hold percent signs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace TS50;
    // An empty input still gets a non-null pointer, because null with size 0 is how the
    // registration is ended below.
    RegisterMemoryFile(TSharedString("fuzz/strings.xml"), size ? data : reinterpret_cast<const uint8_t*>(""),
                       uint32_t(size));
    TStringTable table;
    table.SetQuiet(true);
    table.LoadFile(TSharedString("fuzz/strings.xml"));
    std::vector<TSharedString> labels;
    table.ListFlashLabels(labels);
    // This row makes sure a two-placeholder text is looked up whatever the input held.
    table.ParseRows("<Row><Data>PROBE</Data><Data>%1%-%2%</Data>");
    table.GetString(TSharedString("PROBE"), TSharedString("%PROBE%"), TSharedString("%%"));
    for (const TSharedString& label : labels)
        table.GetString(label, TSharedString("a"), TSharedString("%b%"));
    RegisterMemoryFile(TSharedString("fuzz/strings.xml"), nullptr, 0);
    return 0;
}
