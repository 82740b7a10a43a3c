// The game's COLLADA text helpers: the document reader and the number-list parsers.
#include "world/model/colladatext.h"

#include "core/files/file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Walks a number list the way the content's exporter wrote it.
class TNumberCursor
{
public:
    // Keeps a pointer into the text without owning it, so the string must outlive the cursor.
    explicit TNumberCursor(const TSharedString& text) : m_text(text.CStr()), m_length(text.ByteLength()) {}

    // The value at the position; nothing readable gives 0.
    double Number() const { return m_length ? std::strtod(m_text + m_position, nullptr) : 0.0; }
    long Integer() const { return m_length ? std::strtol(m_text + m_position, nullptr, 10) : 0; }
    // Behind the first space at or after the position (from + 0), or after it (from + 1); else the start.
    void Step(int from)
    {
        // Capped at the length so that a step from the end searches zero bytes instead of reading
        // past the text.
        const int start = std::min(m_position + from, m_length);
        const void* space = std::memchr(m_text + start, ' ', size_t(m_length - start));
        // In "10 20 30" the step from 0 finds the space at 2 and lands on 3; from 6 there is no
        // space left and it returns to 0.
        m_position = space ? static_cast<int>(static_cast<const char*>(space) - m_text) + 1 : 0;
    }
    int Length() const { return m_length; }

private:
    const char* m_text;
    int m_length;
    int m_position = 0;
};

int CappedCount(int count, const TNumberCursor& cursor)
{
    // A negative count becomes 0 here, before the callers cast it to size_t.
    return std::clamp(count, 0, cursor.Length());
}
} // namespace

TSharedString ReferenceAttribute(const TXmlNode& node, const char* name)
{
    const TSharedString value = node.GetAttribute(name);
    // The first character is dropped whatever it is: "#skin" gives "skin".
    return value.IsEmpty() ? value : value.Substring(1);
}

void ReadXmlDocument(const TSharedString& fileName, TXmlNode& document)
{
    std::string bytes;
    // A file that cannot be read leaves the document as it was passed in.
    if (!ReadWholeFile(fileName, bytes))
        return;
    // The number lists are split at spaces only, so numbers parted by a line feed would otherwise
    // be skipped.
    std::replace(bytes.begin(), bytes.end(), '\n', ' ');
    ParseXmlString(TSharedString(bytes.data(), static_cast<int>(bytes.size())), document);
}

std::vector<int> ParseIntList(int count, const TSharedString& text)
{
    TNumberCursor cursor(text);
    std::vector<int> values(size_t(CappedCount(count, cursor)));
    for (int& value : values)
    {
        const long v = cursor.Integer();
        // Where long has 64 bits, a value beyond the range of int is held at its nearest end
        // instead of being cut to its low bits.
        value = v > 2147483647L ? 2147483647 : v < -2147483647L - 1 ? -2147483647 - 1 : static_cast<int>(v);
        cursor.Step(0);
    }
    return values;
}

std::vector<float> ParseFloatList(int count, const TSharedString& text, float scale)
{
    TNumberCursor cursor(text);
    std::vector<float> values(size_t(CappedCount(count, cursor)));
    for (float& value : values)
    {
        value = static_cast<float>(cursor.Number()) * scale;
        cursor.Step(0);
    }
    return values;
}

namespace
{
void ReadMatrixAt(TNumberCursor& cursor, float scale, TMat4& out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            out[r][c] = static_cast<float>(cursor.Number());
            // Starting one character on steps over a space in front of the number: in " 1 0" the 1
            // is read once and the cursor lands on the 0.
            cursor.Step(1);
        }
    for (int r = 0; r < 3; ++r)
        out[r][3] *= scale;
}
} // namespace

void ParseMatrix(const TSharedString& text, float scale, TMat4& out)
{
    TNumberCursor cursor(text);
    ReadMatrixAt(cursor, scale, out);
}

void ParseMatrixList(const TSharedString& text, int count, float scale, std::vector<TMat4>& out)
{
    TNumberCursor cursor(text);
    // Sixteen one-digit numbers with their spaces take 31 characters, and 31 / 16 + 1 allows 2
    // matrices, so the cap does not cut off complete ones.
    const int capped = std::clamp(count, 0, cursor.Length() / 16 + 1);
    out.reserve(out.size() + size_t(capped));
    for (int i = 0; i < capped; ++i)
    {
        TMat4 m;
        // The cursor is shared by the loop, so each matrix goes on where the one before ended.
        ReadMatrixAt(cursor, scale, m);
        out.push_back(m);
    }
}

TRect ParseRect(const TSharedString& text)
{
    std::string rest = text.CStr();
    if (rest.empty())
        return TRect();
    int32_t fields[4];
    fields[0] = int32_t(std::atoi(rest.c_str()));
    for (int i = 1; i < 4; ++i)
    {
        const size_t comma = rest.find(',');
        // Without a comma the rest stays as it is and is read again: "5,6" gives (5, 6, 6, 6).
        if (comma != std::string::npos)
            rest.erase(0, comma + 1);
        fields[i] = int32_t(std::atoi(rest.c_str()));
    }
    return TRect(fields[0], fields[1], fields[2], fields[3]);
}
