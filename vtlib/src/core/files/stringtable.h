// Labels to player-visible texts, loaded from spreadsheet string files.
#pragma once

#include "core/base/sharedstring.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace TS50
{
// Labels to player-visible texts, loaded from spreadsheet string files ("strings.xml" and the user and
// common "string*.xml" files). Texts expand "%%", argument escapes "%1%".."%5%" and label escapes "%name%".
class TStringTable
{
public:
    TStringTable() = default;

    // Merges one string file (plain or "ZXML"-packed); false when it cannot be opened or unpacked.
    bool LoadFile(const TSharedString& name);
    bool Reload(const TSharedString& name);
    // Start-up: "strings.xml", then the user and then the common "string*.xml" files, later rows replacing
    // earlier ones. Answers whether "strings.xml" loaded.
    bool LoadStartupFiles();

    // The expanded text, or "#####" for a missing label or a failed expansion. A missing label is logged
    // (unless quiet) the first time it is asked for: a window asking every frame would flood the log.
    TSharedString GetString(const TSharedString& label, const TSharedString& a1 = TSharedString(),
                            const TSharedString& a2 = TSharedString(),
                            const TSharedString& a3 = TSharedString(),
                            const TSharedString& a4 = TSharedString(),
                            const TSharedString& a5 = TSharedString());
    TSharedString Lookup(const TSharedString& label, int count, const TSharedString* arguments);
    bool SetQuiet(bool quiet);
    // The labels handed to a Flash movie: those beginning "FLASH_", else those of the "flash%2d_%2d" form.
    void ListFlashLabels(std::vector<TSharedString>& labels) const;

    // The stored (unexpanded) text of a label; false when absent.
    bool GetStoredText(const TSharedString& label, TSharedString& text) const;
    size_t GetCount() const { return m_table.size(); }
    void Clear()
    {
        m_table.clear();
        m_reported.clear();
    }

    // Adds the rows of a spreadsheet text.
    void ParseRows(const std::string& text);

private:
    bool Expand(const std::string& label, const std::string& text, int count, const TSharedString* arguments,
                std::string& out);

    std::map<std::string, std::string> m_table;
    bool m_quiet = false;
    // The missing labels logged so far; a reload forgets them.
    std::set<std::string> m_reported;
};
} // namespace TS50
