// The engine's shared, immutable UTF-8 string and its text helpers.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

namespace TS50
{
// A Unicode code point.
using TCodePoint = uint32_t;

// The start index that means "from the first character" (forward) or "from the last" (backwards).
constexpr int kFindDefaultStart = -100000000;

// Bits of TFindFlags.
constexpr unsigned kFindIgnoreCase = 1; // ASCII letters compare without case
constexpr unsigned kFindAll = 2;        // Replace: every occurrence
constexpr unsigned kFindBackwards = 4;  // from the start index towards the beginning
constexpr unsigned kFindIndexAfter = 8; // answer the index just behind the match
constexpr unsigned kFindAnchored = 16;  // test only at the start index

// A flag word for the searches, Replace and Compare. Callers pass one value and four zeros; the word is
// the bitwise OR of all five.
struct TFindFlags
{
    TFindFlags(unsigned a = 0, unsigned b = 0, unsigned c = 0, unsigned d = 0, unsigned e = 0)
        : bits(a | b | c | d | e)
    {
    }
    bool Has(unsigned bit) const { return (bits & bit) != 0; }

    unsigned bits;
};

// The shared record behind TSharedString. Only TSharedString makes and changes it.
struct TSharedStringData
{
    char* text = nullptr;                // UTF-8, NUL-terminated, owned
    std::atomic<int> referenceCount{1};  // values sharing the record
    std::atomic<int> characterCount{-1}; // -1 until counted
    std::atomic<int> byteLength{-1};     // -1 until measured
    int capacity = 0;                    // bytes allocated, terminator included
    unsigned cachedIndex = 0;            // a character index whose byte offset is known
    int cachedOffset = 0;                // its byte offset
    int creatorThread = 0;               // the thread that made the record (a per-thread tag)
    // 1 when every lead byte is followed by exactly its continuation bytes and no continuation byte
    // stands alone, 0 when not, -1 until checked. Walking backwards is only exact in such a text.
    std::atomic<int> wellFormed{-1};

    // Byte offset of character i; moves the cached pair (except for i = 0).
    int ByteOffset(unsigned i);
};

// The engine's text value: UTF-8, indices count characters, copies share one reference-counted record
// and a value that is about to change makes its own record first (copy-on-write).
class TSharedString
{
public:
    TSharedString() = default;
    TSharedString(const char* text);
    explicit TSharedString(TCodePoint codepoint);
    TSharedString(const char* bytes, int byteCount);
    TSharedString(const TSharedString& other);
    TSharedString(TSharedString&& other) noexcept;
    ~TSharedString();

    TSharedString& operator=(const TSharedString& other);
    TSharedString& operator=(TSharedString&& other) noexcept;
    TSharedString& operator=(const char* text);
    void Assign(const char* bytes, int byteCount);
    void Reserve(int capacity);
    void EnsureCapacity(int capacity);

    // The string becomes FormatString(format, value) (defined in formatstring.h).
    template <typename T> void AssignFormat(const TSharedString& format, T value);
    // The string becomes FormatString(format, args...) (defined in formatstring.h).
    template <typename... Args> void Format(const TSharedString& format, Args... args);

    // Queries: the null record reads as "".
    const char* CStr() const;
    operator const char*() const { return CStr(); }
    int ByteLength() const;
    int Length() const;
    bool IsEmpty() const;
    bool NotEmpty() const { return !IsEmpty(); }
    bool IsAscii() const;
    TCodePoint CharAt(int index) const;
    const char* CharAddress(int index) const;
    int NormalizeIndex(int index) const;
    int ResolveStart(int start, TFindFlags flags) const;
    int ToInt(int index = 0) const;
    unsigned long ToULong(int index = 0, int base = 10) const;
    float ToFloat(int index = 0) const;
    int Compare(const TSharedString& other, TFindFlags flags = TFindFlags()) const;

    bool operator==(const TSharedString& other) const;
    // As against TSharedString(other), without making a record for it.
    bool operator==(const char* other) const;
    bool operator!=(const char* other) const { return !(*this == other); }
    bool operator<(const TSharedString& other) const { return Compare(other) < 0; }
    bool operator>(const TSharedString& other) const { return Compare(other) > 0; }

    // Searches: a character index, or -1 when nothing is found.
    int FindChar(TCodePoint c, TFindFlags flags = TFindFlags(), int start = kFindDefaultStart) const;
    int Find(TSharedString text, TFindFlags flags = TFindFlags(), int start = kFindDefaultStart) const;
    int FindFirstOf(TSharedString set, int start = 0) const;

    // Modifiers: each detaches from a shared record first.
    void Append(const TSharedString& other);
    void Append(const char* bytes, int byteCount);
    void AppendChar(TCodePoint c);
    void Insert(int index, TSharedString text);
    void Erase(int index, int count = -1);
    void MakeLower();
    TSharedString& Replace(TSharedString from, TSharedString to, TFindFlags flags = TFindFlags(),
                           int start = kFindDefaultStart);

    // count characters from index (negative index from the end, -1 to the end).
    TSharedString Substring(int index, int count = -1) const;

    static TSharedString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static TSharedString VPrintf(const char* format, va_list args);

    // The record, for tests and diagnostics; null for the empty value.
    const TSharedStringData* Data() const { return m_data; }

private:
    friend TSharedString operator+(const TSharedString& a, const TSharedString& b);

    void Release();
    void Detach() const;             // writers: own the record before changing it
    void DetachForCacheMove() const; // readers moving the cached pair
    int FindFirstOfImpl(const TSharedString& set, int start) const;

    // Logically const queries may replace the record by a private copy with the same text.
    mutable TSharedStringData* m_data = nullptr;
};

bool operator!=(const TSharedString& a, const TSharedString& b);
TSharedString operator+(const TSharedString& a, const TSharedString& b);
TSharedString operator+(const TSharedString& a, TCodePoint c);
inline TSharedString operator+(const TSharedString& a, const char* b)
{
    return a + TSharedString(b);
}
inline TSharedString operator+(const char* a, const TSharedString& b)
{
    return TSharedString(a) + b;
}

// count copies of one byte.
TSharedString MakeFilledString(int count, char byte);

// UTF-8 helpers. The length of a character comes from its first byte alone; nothing is read past a NUL.
int Utf8Encode(TCodePoint codepoint, char* bytes);
TCodePoint Utf8Decode(const char* bytes);
int Utf8CharCount(const char* text);
int Utf8ByteCount(const char* text, int count);
bool IsSpaceChar(TCodePoint c);
bool IsDigitChar(TCodePoint c);
TCodePoint ToLowerAscii(TCodePoint c);

// Three-way comparison of two NUL-terminated texts: through the collation module when one is loaded
// (the ignore-case flag is then not used), otherwise by unsigned bytes.
int CompareText(const char* a, const char* b, bool ignoreCase);
} // namespace TS50
