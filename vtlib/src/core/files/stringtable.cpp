// Labels to player-visible texts, loaded from spreadsheet string files.
#include "core/files/stringtable.h"

#include "core/base/config.h"
#include "core/base/log.h"
#include "core/files/file.h"
#include "core/files/fileindex.h"
#include "core/files/textconv.h"
#include "core/files/zxml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TS50
{
namespace
{
// Reads labels and texts out of spreadsheet rows into one table, then answers lookups by filling
// in the percent escapes of the stored text. Loading goes from file bytes, unpacked when they are
// packed, through the row and cell readers into the table, where a later file's row replaces an
// earlier one with the same label. Lookups go through Expand, and a label that is absent or whose
// escapes cannot be resolved comes back as the marker below. Reload empties the table, so it has
// to run before the files that add to it.
const char kMissing[] = "#####";

// Character references decoded as the XML reader decodes UTF-8 text; unknown ones stay as written.
std::string DecodeCell(const std::string& cell)
{
    static const struct
    {
        const char* name;
        char c;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    // Output is never scanned again, so "&amp;lt;" becomes the text "&lt;" and not "<".
    std::string out;
    size_t i = 0;
    while (i < cell.size())
    {
        if (cell[i] != '&')
        {
            out += cell[i++];
            continue;
        }
        bool done = false;
        for (const auto& named : kNamed)
        {
            size_t length = strlen(named.name);
            if (cell.compare(i, length, named.name) == 0)
            {
                out += named.c;
                i += length;
                done = true;
                break;
            }
        }
        if (!done && cell.compare(i, 2, "&#") == 0)
        {
            size_t semicolon = cell.find(';', i);
            // The length limit keeps a stray "&#" from pairing with a semicolon far along in the
            // text.
            if (semicolon != std::string::npos && semicolon - i <= 12)
            {
                bool hex = i + 2 < cell.size() && (cell[i + 2] == 'x' || cell[i + 2] == 'X');
                // For "&#x41;" the semicolon is 5 past the ampersand, so 5 - 3 = 2 digits are
                // taken, "41", read as hex. For "&#65;" it is 4 - 2 = 2 digits, "65", read as
                // decimal.
                std::string digits = cell.substr(i + (hex ? 3 : 2), semicolon - i - (hex ? 3 : 2));
                const unsigned long code = strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
                AppendUtf8(out, code > 0x10FFFF ? 0 : uint32_t(code));
                i = semicolon + 1;
                done = true;
            }
        }
        if (!done)
            out += cell[i++];
    }
    return out;
}

// Remembers its last answer, so that searches from positions that only move forward read the text once
// between them, however far each search has to go.
class TForwardFinder
{
public:
    // Keeps a reference to the text and the bare needle pointer, so both must outlive the finder
    // and the text must not change meanwhile.
    TForwardFinder(const std::string& text, const char* needle) : m_text(text), m_needle(needle) {}
    size_t Find(size_t from)
    {
        // An answer found from m_from holds for each start up to m_at, since no match lies
        // between. A failed search stores npos, the largest value, so later starts reuse it
        // without reading to the end again.
        if (!m_valid || from < m_from || from > m_at)
        {
            m_from = from;
            m_at = m_text.find(m_needle, from);
            m_valid = true;
        }
        return m_at;
    }

private:
    const std::string& m_text;
    const char* m_needle;
    bool m_valid = false;
    size_t m_from = 0;
    size_t m_at = 0;
};

// One finder per needle, because each remembers a single answer and a shared one would lose it on
// every switch.
struct TCellFinders
{
    explicit TCellFinders(const std::string& text) : data(text, "<Data"), open(text, ">"), close(text, "<") {}
    TForwardFinder data, open, close;
};

// Finds a cell from a position within a row: the text between the first ">" after "<Data" and the next "<".
bool ReadCell(const std::string& text, TCellFinders& find, size_t from, size_t rowEnd, std::string& cell,
              size_t& after)
{
    // When a row has no further cell, this finds the next row's and the check on rowEnd rejects
    // it. The finder keeps that position, so the next row gets it without a new search.
    size_t data = find.data.Find(from);
    if (data == std::string::npos || data >= rowEnd)
        return false;
    size_t open = find.open.Find(data);
    if (open == std::string::npos)
        return false;
    size_t close = find.close.Find(open + 1);
    if (close == std::string::npos)
        return false;
    cell = DecodeCell(text.substr(open + 1, close - open - 1));
    // Stops at the "<" of the closing tag. "</Data" does not match "<Data", so a search from here
    // reaches the following cell.
    after = close;
    return true;
}

bool AllDigits(const std::string& name)
{
    for (char c : name)
        if (c < '0' || c > '9')
            return false;
    return !name.empty();
}
} // namespace

void TStringTable::ParseRows(const std::string& text)
{
    TCellFinders find(text);
    size_t row = text.find("<Row");
    while (row != std::string::npos)
    {
        size_t next = text.find("<Row", row + 4);
        size_t rowEnd = next == std::string::npos ? text.size() : next;
        std::string label, value;
        size_t after = 0;
        if (ReadCell(text, find, row, rowEnd, label, after))
        {
            std::string second;
            size_t ignored;
            if (ReadCell(text, find, after, rowEnd, second, ignored))
                value = second;
            // A row with a label but no second cell is stored with an empty text, so its label
            // counts as present.
            m_table[label] = value;
        }
        row = next;
    }
}

// False leaves the table as it was. True means only that the bytes were read and unpacked, even if
// they held no rows.
bool TStringTable::LoadFile(const TSharedString& name)
{
    std::string bytes;
    if (!ReadWholeFile(name, bytes))
        return false;
    if (IsZxml(bytes.data(), bytes.size()))
    {
        // A packed file that does not unpack adds nothing: half-unpacked rows would be worse than none.
        std::string text;
        if (!UnpackZxml(bytes.data(), bytes.size(), text))
            return false;
        bytes.swap(text);
    }
    ParseRows(bytes);
    return true;
}

bool TStringTable::Reload(const TSharedString& name)
{
    m_table.clear();
    // Forgetting the reported labels lets one still missing after the reload be logged again.
    m_reported.clear();
    return LoadFile(name);
}

bool TStringTable::LoadStartupFiles()
{
    // Must come first, since it clears the table. Only this file decides the result; the ones
    // below are optional additions, and those in "common:" load last and win over "user:" for a
    // shared label.
    bool loaded = Reload(TSharedString("strings.xml"));
    for (const char* root : {"user:", "common:"})
    {
        size_t rootLength = strlen(root);
        TSharedString cursor;
        std::vector<TSharedString> names;
        while (NextFileInFolder(TSharedString(root), cursor, false))
        {
            const char* rest = cursor.CStr() + rootLength;
            if (strncmp(rest, "string", 6) == 0 && strstr(rest, ".xml"))
                names.push_back(cursor);
        }
        for (const TSharedString& name : names)
            LoadFile(name);
    }
    return loaded;
}

// Gives the text with its escapes unexpanded and logs nothing for an absent label, leaving the
// output untouched.
bool TStringTable::GetStoredText(const TSharedString& label, TSharedString& text) const
{
    auto found = m_table.find(label.CStr());
    if (found == m_table.end())
        return false;
    text = TSharedString(found->second.c_str());
    return true;
}

bool TStringTable::SetQuiet(bool quiet)
{
    bool previous = m_quiet;
    m_quiet = quiet;
    return previous;
}

// Appends to out as it goes, so after false it may hold part of the text and the caller must drop
// it.
bool TStringTable::Expand(const std::string& label, const std::string& text, int count,
                          const TSharedString* arguments, std::string& out)
{
    auto stored = [this](const std::string& name, std::string& into)
    {
        auto found = m_table.find(name);
        if (found == m_table.end())
            return false;
        // Inserted as stored, without expanding its own escapes, so labels that name each other
        // cannot recurse.
        into += found->second;
        return true;
    };
    // One escape's name, as the escape rules read it.
    auto escape = [&](const std::string& name)
    {
        if (name.empty())
        {
            out += '%';
            return true;
        }
        if (!AllDigits(name))
            return stored(name, out);
        // Names longer than 9 digits become 0 and fail the range check, which keeps atol from
        // overflowing. Arguments count from 1, so "%1%" reads arguments[0].
        long n = name.size() > 9 ? 0 : atol(name.c_str());
        if (n < 1 || n > count)
            return false;
        std::string argument = arguments[n - 1].CStr();
        if (argument.empty() || argument[0] != '%')
        {
            out += argument;
            return true;
        }
        if (argument == "%%")
        {
            out += '%';
            return true;
        }
        // An argument can itself name a label: "%OK%" has 4 characters, so the middle 2, "OK", are
        // looked up.
        if (argument.size() >= 3 && argument.back() == '%')
            return stored(argument.substr(1, argument.size() - 2), out);
        return false;
    };

    size_t i = 0;
    while (i < text.size())
    {
        char c = text[i];
        if (c != '%')
        {
            out += c;
            ++i;
            continue;
        }
        size_t close = text.find('%', i + 1);
        // A lone percent at the very end gives an empty name, so "100%" is logged but still comes
        // out as "100%".
        if (close == std::string::npos)
        {
            LogMessage(TSharedString(
                ("Non-matched percent (%) escape found in string " + label + ", '" + text + "'").c_str()));
            if (!escape(text.substr(i + 1)))
                return false;
            ++i;
            continue;
        }
        if (!escape(text.substr(i + 1, close - i - 1)))
            return false;
        i = close + 1;
    }
    return true;
}

TSharedString TStringTable::Lookup(const TSharedString& label, int count, const TSharedString* arguments)
{
    auto found = m_table.find(label.CStr());
    std::string out;
    if (found != m_table.end() && Expand(found->first, found->second, count, arguments, out))
    {
        // Masking follows expansion, so inserted arguments are masked as well, while spaces stay
        // to keep the word lengths visible.
        if (IsEnabled(TSharedString("stringtest")))
        {
            std::string masked;
            for (size_t i = 0; i < out.size(); ++i)
            {
                unsigned char byte = static_cast<unsigned char>(out[i]);
                if ((byte & 0xC0) == 0x80)
                    continue; // one "x" per character
                masked += byte == ' ' ? ' ' : 'x';
            }
            out.swap(masked);
        }
        return TSharedString(out.c_str());
    }
    // The quiet test comes first, so a label missed while quiet is not marked as reported and can
    // still be logged later.
    if (!m_quiet && m_reported.insert(label.CStr()).second)
        LogMessage(
            TSharedString((std::string(" ##### : Missing string for label '") + label.CStr() + "'").c_str()));
    return TSharedString(kMissing);
}

TSharedString TStringTable::GetString(const TSharedString& label, const TSharedString& a1,
                                      const TSharedString& a2, const TSharedString& a3,
                                      const TSharedString& a4, const TSharedString& a5)
{
    // The count is always 5, so an empty argument expands to nothing, while "%6%" fails the whole
    // lookup.
    const TSharedString arguments[5] = {a1, a2, a3, a4, a5};
    return Lookup(label, 5, arguments);
}

void TStringTable::ListFlashLabels(std::vector<TSharedString>& labels) const
{
    size_t before = labels.size();
    for (const auto& row : m_table)
        if (row.first.compare(0, 6, "FLASH_") == 0)
            labels.push_back(TSharedString(row.first.c_str()));
    // Compares with the starting size because the caller's list may already hold entries. The
    // older-looking "flash" labels are tried only when no "FLASH_" label was added.
    if (labels.size() != before)
        return;
    for (const auto& row : m_table)
    {
        int a = 0, b = 0;
        if (sscanf(row.first.c_str(), "flash%2d_%2d", &a, &b) != 0)
            labels.push_back(TSharedString(row.first.c_str()));
    }
}
} // namespace TS50
