// The engine's shared, immutable UTF-8 string and its text helpers.
#include "core/base/sharedstring.h"

#include "core/base/collation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace TS50
{
namespace
{
// Strings hold references to a shared heap record and copy it when a holder wants to change it.
// In-place edits call Detach, then Reserve if room is short, then change the bytes and bring the
// stored lengths in line. Indexes count characters, so OffsetOf turns them into byte offsets by
// walking from a cached index and offset pair in the record. That pair is not atomic, so a thread
// other than the creator copies a shared record before moving it. The lengths are atomics in which
// a negative value means not yet known.
const char kEmptyText[1] = "";
// Counts bytes with the terminator, so 16 leaves room for 15 bytes of text.
constexpr int kMinCapacity = 16;

// Records remember their creator by a tag unique to each thread. The engine thread number would not do:
// every thread that never registered reads 0, like the main thread, and two such threads would then both
// move the cached pair of one shared record.
std::atomic<int> gThreadTagCounter{0};
// Initial-exec: the engine is a static library linked into programs, and this is read on every indexed
// access.
thread_local int tThreadTag __attribute__((tls_model("initial-exec"))) = 0;

// The tag is drawn on a thread's first call and then kept; 0 marks a thread that has none yet, so
// numbering starts at 1. Relaxed order is enough because only uniqueness matters.
int CurrentThreadTag()
{
    if (tThreadTag == 0)
        tThreadTag = gThreadTagCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    return tThreadTag;
}

// ASCII bytes and stray continuation bytes (0x80 to 0xBF) both count as one-byte characters, so a
// walk moves on by at least one byte whatever it meets.
inline int LeadLength(unsigned char b)
{
    return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

inline bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The byte behind the character at p; a sequence cut short by the terminator stops at it.
inline const char* NextChar(const char* p)
{
    // p must not stand on the terminator: the first step is taken without a test, and only the
    // following bytes are checked for the end.
    const int n = LeadLength(static_cast<unsigned char>(*p));
    ++p;
    for (int k = 1; k < n && *p; ++k)
        ++p;
    return p;
}

// Walks at most count characters from text; answers the bytes passed and how many characters they held.
inline int WalkForward(const char* text, unsigned count, unsigned* walked)
{
    // In the text "aé" (3 bytes) a count of 5 stops at the terminator, answers 3 and sets walked
    // to 2, which lets OffsetOf cache a real position for an index past the end.
    const char* p = text;
    unsigned n = 0;
    while (n < count && *p)
    {
        p = NextChar(p);
        ++n;
    }
    if (walked)
        *walked = n;
    return static_cast<int>(p - text);
}

// Character count and whether every lead byte has exactly its continuation bytes behind it.
void CountCharacters(const char* text, int* count, bool* wellFormed)
{
    // Steps exactly like NextChar, so the count agrees with what the walks find. The bytes C3 41
    // make one character here, but 41 is no continuation byte, so the text is marked as not
    // well-formed.
    int n = 0;
    bool ok = true;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        const unsigned char lead = *p;
        if (IsContinuation(lead))
            ok = false;
        const int len = LeadLength(lead);
        ++p;
        for (int k = 1; k < len; ++k)
        {
            if (!*p)
            {
                ok = false;
                break;
            }
            if (!IsContinuation(*p))
                ok = false;
            ++p;
        }
        ++n;
    }
    *count = n;
    *wellFormed = ok;
}

// The record and its text share one allocation: a record's text never grows in place (Reserve always
// makes a new record), so nothing is lost by it.
TSharedStringData* NewRecord(int capacity)
{
    if (capacity < 1)
        capacity = 1;
    void* block = ::operator new(sizeof(TSharedStringData) + static_cast<size_t>(capacity));
    auto* d = new (block) TSharedStringData;
    // The text starts right behind the record in the same block, so FreeRecord releases both with
    // one delete.
    d->text = reinterpret_cast<char*>(d + 1);
    d->text[0] = 0;
    d->capacity = capacity;
    d->creatorThread = CurrentThreadTag();
    return d;
}

void FreeRecord(TSharedStringData* d)
{
    d->~TSharedStringData();
    ::operator delete(d);
}

TSharedStringData* NewRecordFromBytes(const char* bytes, int n, int capacity)
{
    // n leaves out the terminator, so a smaller capacity is raised to n + 1. bytes may be null
    // when n is 0, because nothing is copied then.
    TSharedStringData* d = NewRecord(std::max(capacity, n + 1));
    if (n > 0)
        std::memcpy(d->text, bytes, static_cast<size_t>(n));
    d->text[n] = 0;
    d->byteLength.store(n, std::memory_order_relaxed);
    return d;
}

inline int Sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

inline int KnownSum(int a, int b)
{
    return (a >= 0 && b >= 0) ? a + b : -1;
}
} // namespace

namespace
{
// The public entry points below are only wrappers: in position-independent code calls between exported
// functions stay calls, and indexed access runs through these on every character.
inline TCodePoint DecodeAt(const char* bytes);

// Finds the byte offset of character i by a short walk from the cached pair or from the text
// start, and leaves the pair there for the next call. Because the pair is written without atomics,
// the record must be unshared or created by the calling thread. An index past the end answers the
// offset of the terminator.
int OffsetOf(TSharedStringData& d, unsigned i)
{
    char* const text = d.text;
    std::atomic<int>& byteLength = d.byteLength;
    std::atomic<int>& characterCount = d.characterCount;
    std::atomic<int>& wellFormed = d.wellFormed;
    unsigned& cachedIndex = d.cachedIndex;
    int& cachedOffset = d.cachedOffset;
    // Index 0 leaves the pair untouched, so a change at the text start must reset a later pair
    // itself.
    if (i == 0)
        return 0;
    int offset;
    unsigned index;
    const int bytes = byteLength.load(std::memory_order_relaxed);
    if (bytes >= 0 && characterCount.load(std::memory_order_relaxed) == bytes &&
        wellFormed.load(std::memory_order_relaxed) == 1)
    {
        // Pure ASCII: characters and bytes coincide.
        index = std::min(i, static_cast<unsigned>(bytes));
        offset = static_cast<int>(index);
    }
    else if (i >= cachedIndex)
    {
        // Sequential access lands here: with the pair at character 10, index 11 walks one
        // character. walked is smaller than asked when the text ends first, and the pair then
        // records the last place reached.
        unsigned walked = 0;
        offset = cachedOffset + WalkForward(text + cachedOffset, i - cachedIndex, &walked);
        index = cachedIndex + walked;
    }
    else
    {
        // Stepping back pays only if i is nearer to the pair than to the start: with the pair at
        // 100, index 80 steps back 20, while index 40 walks 40 from the start. A text not yet
        // checked is scanned here to learn whether stepping back may be used.
        int wf = wellFormed.load(std::memory_order_relaxed);
        if (wf < 0 && i > (cachedIndex >> 1))
        {
            int count;
            bool ok;
            CountCharacters(text, &count, &ok);
            characterCount.store(count, std::memory_order_relaxed);
            wellFormed.store(ok ? 1 : 0, std::memory_order_relaxed);
            wf = ok ? 1 : 0;
        }
        // Stepping back over continuation bytes only finds character starts in a well-formed text.
        if (wf == 1 && i > (cachedIndex >> 1))
        {
            int p = cachedOffset;
            for (unsigned k = cachedIndex; k > i && p > 0; --k)
            {
                --p;
                while (p > 0 && IsContinuation(static_cast<unsigned char>(text[p])))
                    --p;
            }
            offset = p;
        }
        else
        {
            offset = WalkForward(text, i, nullptr);
        }
        index = i;
    }
    cachedIndex = index;
    cachedOffset = offset;
    return offset;
}

// Needs no detach in a shared record: it leaves the cached pair alone, and threads that count the
// same text store the same values.
int CountOf(TSharedStringData& d)
{
    int n = d.characterCount.load(std::memory_order_relaxed);
    if (n < 0)
    {
        bool ok;
        CountCharacters(d.text, &n, &ok);
        d.characterCount.store(n, std::memory_order_relaxed);
        d.wellFormed.store(ok ? 1 : 0, std::memory_order_relaxed);
    }
    return n;
}

inline TCodePoint DecodeAt(const char* bytes)
{
    // An answer of 0 stands for the terminator, a stray continuation byte or a sequence cut short,
    // and callers cannot tell these apart.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return lead;
    const int n = LeadLength(lead);
    if (n == 1)
        return 0;
    // Bytes are added with their marker bits left in, and one subtraction takes all of those off.
    // For E2 82 AC the loop reaches 0xE412C; minus 0xE2080 that is 0x20AC.
    static const TCodePoint kOffsets[5] = {0, 0, 0x3080, 0xE2080, 0x3C82080};
    TCodePoint v = lead;
    for (int k = 1; k < n; ++k)
    {
        // A byte without its top bit (the terminator among them) ends the sequence before it is passed.
        if (!(p[k] & 0x80))
            return 0;
        v = v * 64 + p[k];
    }
    return v - kOffsets[n];
}
} // namespace

int TSharedStringData::ByteOffset(unsigned i)
{
    return OffsetOf(*this, i);
}

// ---- construction and lifetime ----

TSharedString::TSharedString(const char* text)
{
    if (!text)
    {
        m_data = NewRecord(kMinCapacity);
        m_data->byteLength.store(0, std::memory_order_relaxed);
        m_data->characterCount.store(0, std::memory_order_relaxed);
        m_data->wellFormed.store(1, std::memory_order_relaxed);
        return;
    }
    const int n = static_cast<int>(std::strlen(text));
    m_data = NewRecordFromBytes(text, n, n + 1);
    // One byte is one character whatever its value. Whether it is well-formed stays open, since it
    // could be a lone lead byte.
    if (n <= 1)
        m_data->characterCount.store(n, std::memory_order_relaxed);
}

TSharedString::TSharedString(TCodePoint codepoint)
{
    char bytes[4];
    // Code point 0 and values that Utf8Encode refuses, such as 0xFEFF, make no record.
    const int n = codepoint == 0 ? 0 : Utf8Encode(codepoint, bytes);
    if (n == 0)
        return;
    m_data = NewRecordFromBytes(bytes, n, kMinCapacity);
    m_data->characterCount.store(1, std::memory_order_relaxed);
    m_data->wellFormed.store(1, std::memory_order_relaxed);
}

TSharedString::TSharedString(const char* bytes, int byteCount)
{
    // Null bytes or a negative count give an empty text. Otherwise byteCount is taken as it
    // stands: a zero byte inside stays part of the byte length, though character counts stop at
    // it.
    if (!bytes || byteCount < 0)
        byteCount = 0;
    m_data = NewRecordFromBytes(bytes, byteCount, std::max(byteCount + 1, kMinCapacity));
}

TSharedString::TSharedString(const TSharedString& other) : m_data(other.m_data)
{
    if (m_data)
        m_data->referenceCount.fetch_add(1, std::memory_order_relaxed);
}

TSharedString::TSharedString(TSharedString&& other) noexcept : m_data(other.m_data)
{
    other.m_data = nullptr;
}

TSharedString::~TSharedString()
{
    Release();
}

void TSharedString::Release()
{
    // fetch_sub answers the old value, so 1 means that this was the last holder. The
    // acquire-release order makes the writes of the other holders visible before the record is
    // destroyed.
    if (m_data && m_data->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeRecord(m_data);
    m_data = nullptr;
}

TSharedString& TSharedString::operator=(const TSharedString& other)
{
    if (m_data == other.m_data)
        return *this;
    TSharedStringData* d = other.m_data;
    if (d)
        d->referenceCount.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_data = d;
    return *this;
}

TSharedString& TSharedString::operator=(TSharedString&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}

TSharedString& TSharedString::operator=(const char* text)
{
    // The new record is made before the old one goes: text may point into it.
    TSharedString fresh(text);
    // The old record goes into fresh and is released when fresh leaves scope.
    std::swap(m_data, fresh.m_data);
    return *this;
}

void TSharedString::Assign(const char* bytes, int byteCount)
{
    TSharedString fresh(bytes, byteCount);
    std::swap(m_data, fresh.m_data);
}

void TSharedString::Reserve(int capacity)
{
    const int bl = ByteLength();
    // Asking for too little does not cut the text: with 40 bytes of text, Reserve(0) makes room
    // for 41.
    capacity = std::max({capacity, bl + 1, kMinCapacity});
    TSharedStringData* d = NewRecord(capacity);
    if (m_data)
    {
        std::memcpy(d->text, m_data->text, static_cast<size_t>(bl));
        d->characterCount.store(m_data->characterCount.load(std::memory_order_relaxed),
                                std::memory_order_relaxed);
        d->wellFormed.store(m_data->wellFormed.load(std::memory_order_relaxed), std::memory_order_relaxed);
        // The pair may be read only where no other thread can be moving it; otherwise the new
        // record starts without it.
        if (m_data->referenceCount.load(std::memory_order_acquire) == 1 ||
            m_data->creatorThread == CurrentThreadTag())
        {
            d->cachedIndex = m_data->cachedIndex;
            d->cachedOffset = m_data->cachedOffset;
        }
    }
    else
    {
        d->characterCount.store(0, std::memory_order_relaxed);
        d->wellFormed.store(1, std::memory_order_relaxed);
    }
    d->text[bl] = 0;
    d->byteLength.store(bl, std::memory_order_relaxed);
    Release();
    m_data = d;
}

void TSharedString::EnsureCapacity(int capacity)
{
    // Enough room means no new record, so the string may still share its text afterwards and needs
    // Detach before a write.
    if (!m_data || m_data->capacity < capacity)
        Reserve(capacity);
}

void TSharedString::Detach() const
{
    if (!m_data || m_data->referenceCount.load(std::memory_order_acquire) <= 1)
        return;
    TSharedStringData* old = m_data;
    const int bl = old->byteLength.load(std::memory_order_relaxed) >= 0
                       ? old->byteLength.load(std::memory_order_relaxed)
                       : static_cast<int>(std::strlen(old->text));
    // The copy gets no spare room, so an append that follows has to call Reserve. The cached pair
    // is not taken over, since the creator thread may be moving it.
    TSharedStringData* d = NewRecordFromBytes(old->text, bl, bl + 1);
    d->characterCount.store(old->characterCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
    d->wellFormed.store(old->wellFormed.load(std::memory_order_relaxed), std::memory_order_relaxed);
    // The other holders may have let go since the test above, which makes this the last reference.
    if (old->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeRecord(old);
    m_data = d;
}

void TSharedString::DetachForCacheMove() const
{
    // The creator thread may move the pair in a record it shares. Another thread may do so only as
    // the sole holder, and otherwise gets a copy of which it is the creator.
    if (m_data && m_data->referenceCount.load(std::memory_order_acquire) > 1 &&
        m_data->creatorThread != CurrentThreadTag())
        Detach();
}

// ---- queries ----

const char* TSharedString::CStr() const
{
    return (m_data && m_data->text) ? m_data->text : kEmptyText;
}

int TSharedString::ByteLength() const
{
    if (!m_data)
        return 0;
    int n = m_data->byteLength.load(std::memory_order_relaxed);
    // VPrintf leaves the length at -1 for long output; the first call here measures it and stores
    // it for all holders.
    if (n < 0)
    {
        n = static_cast<int>(std::strlen(m_data->text));
        m_data->byteLength.store(n, std::memory_order_relaxed);
    }
    return n;
}

int TSharedString::Length() const
{
    return m_data ? CountOf(*m_data) : 0;
}

bool TSharedString::IsEmpty() const
{
    return !m_data || !m_data->text || m_data->text[0] == 0;
}

bool TSharedString::IsAscii() const
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(CStr()); *p; ++p)
        if (*p >= 0x80)
            return false;
    return true;
}

TCodePoint TSharedString::CharAt(int index) const
{
    if (!m_data)
        return 0;
    const int len = CountOf(*m_data);
    int i = index;
    // Negative indexes count from the end and stop at 0: in "abc", -1 gives 2 and -5 gives 0.
    if (i < 0)
        i = std::max(0, i + len);
    if (i >= len)
        return 0;
    // The first character needs no offset, so a shared record is not copied for it.
    if (i == 0)
        return DecodeAt(m_data->text);
    // The test of DetachForCacheMove written out, so that reading character by character makes no
    // extra call. Detach replaces m_data, which is why the next line reads it afresh.
    if (m_data->referenceCount.load(std::memory_order_acquire) > 1 &&
        m_data->creatorThread != CurrentThreadTag())
        Detach();
    return DecodeAt(m_data->text + OffsetOf(*m_data, static_cast<unsigned>(i)));
}

const char* TSharedString::CharAddress(int index) const
{
    if (!m_data)
        return kEmptyText;
    const int i = std::min(NormalizeIndex(index), Length());
    if (i == 0)
        return m_data->text;
    // Must come before m_data->text is read, because a detach gives the string another record.
    DetachForCacheMove();
    return m_data->text + m_data->ByteOffset(static_cast<unsigned>(i));
}

int TSharedString::NormalizeIndex(int index) const
{
    // Only the lower end is limited: with 5 characters, -2 gives 3 and -9 gives 0, but 7 stays 7
    // and callers must check it.
    if (index >= 0)
        return index;
    index += Length();
    return index < 0 ? 0 : index;
}

int TSharedString::ResolveStart(int start, TFindFlags flags) const
{
    const int len = Length();
    if (start == kFindDefaultStart)
        return flags.Has(kFindBackwards) ? len - 1 : 0;
    return std::min(NormalizeIndex(start), len);
}

int TSharedString::ToInt(int index) const
{
    if (!m_data || !m_data->text)
        return 0;
    // Index 0 passes even for an empty text, where the conversion finds no digits and answers 0.
    // Parsing stops at the first character that does not fit, so "12px" gives 12.
    const int i = NormalizeIndex(index);
    if (i != 0 && i >= Length())
        return 0;
    const long v = std::strtol(CharAddress(i), nullptr, 10);
    // Out-of-range texts saturate like the standard conversion does for long.
    return v > 2147483647L ? 2147483647 : v < -2147483647L - 1 ? -2147483647 - 1 : static_cast<int>(v);
}

unsigned long TSharedString::ToULong(int index, int base) const
{
    if (!m_data || !m_data->text)
        return 0;
    const int i = NormalizeIndex(index);
    if (i != 0 && i >= Length())
        return 0;
    // strtoul takes base 0 or 2 to 36. Base 0 lets the prefix choose: "0x1F" gives 31 and "010"
    // gives 8.
    if (base < 0 || base == 1 || base > 36)
        return 0;
    return std::strtoul(CharAddress(i), nullptr, base);
}

float TSharedString::ToFloat(int index) const
{
    if (!m_data || !m_data->text)
        return 0.0f;
    const int i = NormalizeIndex(index);
    if (i != 0 && i >= Length())
        return 0.0f;
    return static_cast<float>(std::strtod(CharAddress(i), nullptr));
}

int TSharedString::Compare(const TSharedString& other, TFindFlags flags) const
{
    // Strings that share a record are equal without a look at the text. Below, a missing record
    // counts as an empty text.
    if (m_data == other.m_data)
        return 0;
    if (!m_data)
        return other.ByteLength() > 0 ? -1 : 0;
    if (!other.m_data)
        return ByteLength() > 0 ? 1 : 0;
    return Sign(CompareText(CStr(), other.CStr(), flags.Has(kFindIgnoreCase)));
}

bool TSharedString::operator==(const TSharedString& other) const
{
    return ByteLength() == other.ByteLength() && Compare(other) == 0;
}

bool TSharedString::operator==(const char* other) const
{
    if (!other)
        other = kEmptyText;
    return ByteLength() == static_cast<int>(std::strlen(other)) && CompareText(CStr(), other, false) == 0;
}

bool operator!=(const TSharedString& a, const TSharedString& b)
{
    return a.Compare(b) != 0;
}

// ---- searches ----

int TSharedString::FindChar(TCodePoint c, TFindFlags flags, int start) const
{
    if (!m_data)
        return -1;
    const int len = Length();
    const bool backwards = flags.Has(kFindBackwards);
    int i = ResolveStart(start, flags);
    if (i >= len)
    {
        if (!backwards)
            return -1;
        i = len - 1;
    }
    const bool ignoreCase = flags.Has(kFindIgnoreCase);
    // ToLowerAscii answers 0 from 128 on, so both sides are tested before it is called.
    if (ignoreCase && c < 128)
        c = ToLowerAscii(c);
    // In "hello" a search for 'l' answers 2 forwards and 3 backwards; with kFindIndexAfter it
    // answers 3 and 4.
    const int after = flags.Has(kFindIndexAfter) ? 1 : 0;
    while (backwards ? i >= 0 : i < len)
    {
        TCodePoint ch = CharAt(i);
        if (ch == 0)
            break;
        if (ignoreCase && ch < 128)
            ch = ToLowerAscii(ch);
        if (ch == c)
            return i + after;
        if (flags.Has(kFindAnchored))
            break;
        i += backwards ? -1 : 1;
    }
    return -1;
}

namespace
{
// The searched text (already lower-cased) against the string's characters from p, ASCII without case.
bool MatchIgnoringCase(const char* p, const char* needle)
{
    // A string that ends first has 0 against a wanted character and fails, so p is not moved past
    // its terminator.
    while (true)
    {
        const TCodePoint want = Utf8Decode(needle);
        if (want == 0)
            return true;
        TCodePoint have = *p ? Utf8Decode(p) : 0;
        if (have < 128)
            have = ToLowerAscii(have);
        if (have != want)
            return false;
        needle = NextChar(needle);
        p = NextChar(p);
    }
}
} // namespace

int TSharedString::Find(TSharedString text, TFindFlags flags, int start) const
{
    if (!m_data)
        return -1;
    // ByteOffset below moves the cached pair. After this step the string keeps its record, so
    // pointers into the text hold through the search.
    DetachForCacheMove();
    const int len = Length();
    const bool backwards = flags.Has(kFindBackwards);
    int i = ResolveStart(start, flags);
    if (i >= len)
    {
        if (!backwards)
            return -1;
        i = len - 1;
    }
    const int n = text.Length();
    // The first position at which the searched text no longer fits: lengths of 5 and 2 give 4, so
    // a forward search tries positions 0 to 3.
    const int last = len - n + 1;
    const int after = flags.Has(kFindIndexAfter) ? n : 0;
    const bool ignoreCase = flags.Has(kFindIgnoreCase);
    const bool anchored = flags.Has(kFindAnchored);
    if (ignoreCase)
        text.MakeLower();
    const char* needle = text.CStr();
    const size_t needleBytes = static_cast<size_t>(text.ByteLength());

    auto test = [&](const char* p)
    { return ignoreCase ? MatchIgnoringCase(p, needle) : std::strncmp(p, needle, needleBytes) == 0; };

    if (!backwards)
    {
        if (i >= last)
            return -1;
        const int bytes = ByteLength();
        // A zero byte inside the searched text ends it here, just as it ends the strncmp in test.
        const size_t needleLength = strnlen(needle, needleBytes);
        if (!ignoreCase && !anchored && needleLength > 0 && len == bytes &&
            m_data->wellFormed.load(std::memory_order_relaxed) == 1)
        {
            // Pure ASCII: a byte search answers the character index directly.
            const char* p = m_data->text + i;
            const char* end = m_data->text + bytes;
            while (static_cast<size_t>(end - p) >= needleLength)
            {
                // The range covers just the places where the whole needle still fits: 10 bytes
                // left and a needle of 3 give 8.
                p = static_cast<const char*>(
                    std::memchr(p, needle[0], static_cast<size_t>(end - p) - needleLength + 1));
                if (!p)
                    return -1;
                if (std::memcmp(p, needle, needleLength) == 0)
                    return static_cast<int>(p - m_data->text) + after;
                ++p;
            }
            return -1;
        }
        const char* p = m_data->text + m_data->ByteOffset(static_cast<unsigned>(i));
        for (int pos = i; pos < last; ++pos)
        {
            if (Utf8Decode(p) == 0)
                return -1;
            if (test(p))
                return pos + after;
            if (anchored)
                return -1;
            p = NextChar(p);
        }
        return -1;
    }
    // Going down one character at a time keeps ByteOffset next to its cached pair, so in a
    // well-formed text a further step goes back a single character.
    for (int pos = i; pos >= 0; --pos)
    {
        const char* p = m_data->text + m_data->ByteOffset(static_cast<unsigned>(pos));
        if (Utf8Decode(p) == 0)
            return -1;
        if (test(p))
            return pos + after;
        if (anchored)
            return -1;
    }
    return -1;
}

int TSharedString::FindFirstOf(TSharedString set, int start) const
{
    return FindFirstOfImpl(set, start);
}

int TSharedString::FindFirstOfImpl(const TSharedString& set, int start) const
{
    if (!m_data || set.IsEmpty())
        return -1;
    const int len = Length();
    int i = ResolveStart(start, TFindFlags());
    if (i >= len)
        return -1;
    // An ordered set of the set's code points; short sets (the usual case) stay on the stack.
    TCodePoint local[32];
    std::vector<TCodePoint> heap;
    int count = 0;
    for (const char* p = set.CStr(); *p; p = NextChar(p))
    {
        const TCodePoint c = Utf8Decode(p);
        if (c == 0)
            continue;
        if (count < 32)
            local[count] = c;
        else
        {
            // Character 33 takes the 32 local ones along, so that the whole set lies in one array
            // for the sort.
            if (heap.empty())
                heap.assign(local, local + 32);
            heap.push_back(c);
        }
        ++count;
    }
    const TCodePoint* begin = heap.empty() ? local : heap.data();
    const TCodePoint* end = begin + count;
    std::sort(const_cast<TCodePoint*>(begin), const_cast<TCodePoint*>(end));
    for (; i < len; ++i)
    {
        const TCodePoint c = CharAt(i);
        if (c == 0)
            return -1;
        if (std::binary_search(begin, end, c))
            return i;
    }
    return -1;
}

// ---- modifiers ----

void TSharedString::Append(const TSharedString& other)
{
    if (!other.m_data)
        return;
    const TSharedString keep(other); // other may be this very value
    if (!m_data)
    {
        *this = keep;
        return;
    }
    // When other is this very string, keep makes the record shared, so Detach copies it and the
    // old text stays unchanged as the source.
    Detach();
    const int ab = ByteLength();
    const int ob = keep.ByteLength();
    // Both lengths leave out the terminator, hence the + 1. Joining "ab" to "ab" needs 5 bytes,
    // which Reserve raises to 16.
    if (m_data->capacity < ab + ob + 1)
        Reserve(ab + ob + 1);
    std::memcpy(m_data->text + ab, keep.m_data->text, static_cast<size_t>(ob));
    m_data->text[ab + ob] = 0;
    m_data->byteLength.store(ab + ob, std::memory_order_relaxed);
    m_data->characterCount.store(KnownSum(m_data->characterCount.load(std::memory_order_relaxed),
                                          keep.m_data->characterCount.load(std::memory_order_relaxed)),
                                 std::memory_order_relaxed);
    // Two well-formed texts join into a well-formed one; in other cases -1 leaves the question to
    // a later scan.
    const bool bothWellFormed = m_data->wellFormed.load(std::memory_order_relaxed) == 1 &&
                                keep.m_data->wellFormed.load(std::memory_order_relaxed) == 1;
    m_data->wellFormed.store(bothWellFormed ? 1 : -1, std::memory_order_relaxed);
}

void TSharedString::Append(const char* bytes, int byteCount)
{
    if (!bytes || byteCount <= 0)
    {
        if (!m_data)
            *this = TSharedString(bytes, 0);
        return;
    }
    if (!m_data || (bytes >= m_data->text && bytes < m_data->text + m_data->capacity))
    {
        // Bytes inside our own record would move under a Reserve: go through a copy.
        Append(TSharedString(bytes, byteCount));
        return;
    }
    Detach();
    const int ab = ByteLength();
    if (m_data->capacity < ab + byteCount + 1)
        Reserve(ab + byteCount + 1);
    std::memcpy(m_data->text + ab, bytes, static_cast<size_t>(byteCount));
    m_data->text[ab + byteCount] = 0;
    m_data->byteLength.store(ab + byteCount, std::memory_order_relaxed);
    // Raw bytes may begin or end inside a character, so neither value can be derived from the old
    // ones.
    m_data->characterCount.store(-1, std::memory_order_relaxed);
    m_data->wellFormed.store(-1, std::memory_order_relaxed);
}

void TSharedString::AppendChar(TCodePoint c)
{
    if (c == 0)
        return;
    char bytes[4];
    const int n = Utf8Encode(c, bytes);
    if (n == 0)
        return;
    if (!m_data)
    {
        *this = TSharedString(c);
        return;
    }
    Detach();
    const int bl = ByteLength();
    if (m_data->capacity < bl + 5)
        Reserve(bl + 5);
    std::memcpy(m_data->text + bl, bytes, static_cast<size_t>(n));
    m_data->text[bl + n] = 0;
    m_data->byteLength.store(bl + n, std::memory_order_relaxed);
    // A known count grows by one and an unknown one stays unknown. The encoded character is
    // complete, so a well-formed text stays well-formed.
    const int count = m_data->characterCount.load(std::memory_order_relaxed);
    if (count >= 0)
        m_data->characterCount.store(count + 1, std::memory_order_relaxed);
    if (m_data->wellFormed.load(std::memory_order_relaxed) != 1)
        m_data->wellFormed.store(-1, std::memory_order_relaxed);
}

void TSharedString::Insert(int index, TSharedString text)
{
    if (text.IsEmpty())
        return;
    const int p = NormalizeIndex(index);
    if (p == 0)
    {
        *this = text + *this;
        return;
    }
    if (!m_data || p >= Length())
    {
        Append(text);
        return;
    }
    // text is held by value, so when a string is inserted into itself, Detach leaves the old
    // record to text as the source.
    Detach();
    const int bl = ByteLength();
    const int tb = text.ByteLength();
    if (m_data->capacity < bl + tb + 1)
        Reserve(bl + tb + 1);
    const int off = m_data->ByteOffset(static_cast<unsigned>(p));
    // The + 1 takes the terminator along. Putting "XY" at 2 into "abcd" moves 3 bytes from offset
    // 2 to offset 4, which opens the gap for "abXYcd".
    std::memmove(m_data->text + off + tb, m_data->text + off, static_cast<size_t>(bl - off + 1));
    std::memcpy(m_data->text + off, text.CStr(), static_cast<size_t>(tb));
    m_data->byteLength.store(bl + tb, std::memory_order_relaxed);
    m_data->characterCount.store(KnownSum(m_data->characterCount.load(std::memory_order_relaxed),
                                          text.m_data->characterCount.load(std::memory_order_relaxed)),
                                 std::memory_order_relaxed);
    m_data->wellFormed.store(-1, std::memory_order_relaxed);
    if (static_cast<unsigned>(p) < m_data->cachedIndex)
    {
        m_data->cachedIndex = 0;
        m_data->cachedOffset = 0;
    }
}

void TSharedString::Erase(int index, int count)
{
    if (!m_data)
        return;
    Detach();
    const int len = Length();
    if (index < 0)
        index = std::max(0, index + len);
    if (index >= len)
        return;
    const int bl = ByteLength();
    const int off = m_data->ByteOffset(static_cast<unsigned>(index));
    // A negative count, or one that reaches the end, only writes a new terminator: Erase(-2, -1)
    // turns "hello" into "hel".
    if (count < 0 || count >= len - index)
    {
        m_data->text[off] = 0;
        m_data->characterCount.store(index, std::memory_order_relaxed);
        m_data->byteLength.store(off, std::memory_order_relaxed);
    }
    else
    {
        // count is in characters, while the move needs bytes. Erase(1, 2) on "hello" removes 2
        // bytes and moves "lo" with its terminator to offset 1.
        const int removed = WalkForward(m_data->text + off, static_cast<unsigned>(count), nullptr);
        std::memmove(m_data->text + off, m_data->text + off + removed,
                     static_cast<size_t>(bl - off - removed + 1));
        m_data->byteLength.store(bl - removed, std::memory_order_relaxed);
        m_data->characterCount.store(len - count, std::memory_order_relaxed);
    }
    // Taking out whole characters keeps a well-formed text well-formed. A broken one may have lost
    // its broken part, so it becomes unknown.
    if (m_data->wellFormed.load(std::memory_order_relaxed) != 1)
        m_data->wellFormed.store(-1, std::memory_order_relaxed);
    // For index 0 ByteOffset leaves an old pair in place, and that pair could now point behind the
    // new end.
    if (static_cast<unsigned>(index) < m_data->cachedIndex)
    {
        m_data->cachedIndex = 0;
        m_data->cachedOffset = 0;
    }
}

void TSharedString::MakeLower()
{
    if (!m_data)
        return;
    Detach();
    // In UTF-8 the bytes of longer characters are all 0x80 or above, so a bytewise change hits
    // only ASCII letters. No byte moves, so the lengths and the cached pair stay valid.
    for (char* p = m_data->text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
}

TSharedString& TSharedString::Replace(TSharedString from, TSharedString to, TFindFlags flags, int start)
{
    // from and to are held by value and may share this string's record; detaching first keeps
    // their text unchanged during the edits.
    Detach();
    if (!m_data)
        return *this;
    const int fb = from.ByteLength();
    const int tb = to.ByteLength();
    const int fc = from.Length();
    const int tc = to.Length();
    // Bytes and characters change by different amounts: replacing "e" with "é" gives db = 1 and dc
    // = 0.
    const int db = tb - fb;
    const int dc = tc - fc;
    const bool all = flags.Has(kFindAll);
    const bool backwards = flags.Has(kFindBackwards);
    // An empty text is found at every position, so replacing all of them would not end.
    if (fc == 0 && all)
        return *this;
    // The edits need the start of the match, so the flag that answers the place behind it is taken
    // out.
    TFindFlags findFlags(flags.bits & ~kFindIndexAfter);
    int next = start;
    while (true)
    {
        const int h = Find(from, findFlags, next);
        if (h < 0)
            break;
        const int off = m_data->ByteOffset(static_cast<unsigned>(h));
        const int bl = ByteLength();
        const int len = Length();
        if (db > 0 && m_data->capacity < bl + db + 1)
            Reserve(bl + db + 1);
        // Read after Reserve, which may have moved the text; off is an offset and stays valid.
        char* text = m_data->text;
        // The tail moves with its terminator before the new text is written, since a longer
        // replacement would overwrite it.
        if (db != 0)
            std::memmove(text + off + tb, text + off + fb, static_cast<size_t>(bl - off - fb + 1));
        std::memcpy(text + off, to.CStr(), static_cast<size_t>(tb));
        if (static_cast<unsigned>(h) < m_data->cachedIndex)
        {
            m_data->cachedIndex = 0;
            m_data->cachedOffset = 0;
        }
        m_data->characterCount.store(len + dc, std::memory_order_relaxed);
        m_data->byteLength.store(bl + db, std::memory_order_relaxed);
        m_data->wellFormed.store(-1, std::memory_order_relaxed);
        if (!all)
            break;
        if (backwards)
        {
            // A start of -1 would count from the end again.
            if (h == 0)
                break;
            next = h - 1;
        }
        else
        {
            // Going on behind the inserted text keeps it from being searched again, so replacing
            // "a" with "aa" ends. In "aca", "a" to "bb" hits 0, goes on at 2 and hits 3, which
            // gives "bbcbb".
            next = h + tc;
        }
    }
    return *this;
}

// ---- new strings ----

TSharedString TSharedString::Substring(int index, int count) const
{
    if (!m_data)
        return TSharedString();
    const int len = Length();
    const int i = NormalizeIndex(index);
    if (i >= len || count == 0 || count < -1)
        return TSharedString();
    if (count == -1 || count > len - i)
        count = len - i;
    DetachForCacheMove();
    const int off = m_data->ByteOffset(static_cast<unsigned>(i));
    // In "héllo", index 1 and count 2 start at byte 1 and pass 3 bytes, two for é and one for l.
    const int bytes = WalkForward(m_data->text + off, static_cast<unsigned>(count), nullptr);
    TSharedString result;
    result.m_data = NewRecordFromBytes(m_data->text + off, bytes, bytes + 1);
    result.m_data->characterCount.store(count, std::memory_order_relaxed);
    return result;
}

TSharedString operator+(const TSharedString& a, const TSharedString& b)
{
    const int ab = a.ByteLength();
    const int bb = b.ByteLength();
    TSharedString result;
    // A missing record reads as empty text through CStr, and the result gets a record even when
    // both sides are empty.
    result.m_data = NewRecord(std::max(ab + bb + 1, kMinCapacity));
    std::memcpy(result.m_data->text, a.CStr(), static_cast<size_t>(ab));
    std::memcpy(result.m_data->text + ab, b.CStr(), static_cast<size_t>(bb));
    result.m_data->text[ab + bb] = 0;
    result.m_data->byteLength.store(ab + bb, std::memory_order_relaxed);
    const int ac = a.m_data ? a.m_data->characterCount.load(std::memory_order_relaxed) : 0;
    const int bc = b.m_data ? b.m_data->characterCount.load(std::memory_order_relaxed) : 0;
    result.m_data->characterCount.store(KnownSum(ac, bc), std::memory_order_relaxed);
    return result;
}

TSharedString operator+(const TSharedString& a, TCodePoint c)
{
    TSharedString result(a);
    result.AppendChar(c);
    return result;
}

TSharedString TSharedString::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TSharedString result = VPrintf(format, args);
    va_end(args);
    return result;
}

TSharedString TSharedString::VPrintf(const char* format, va_list args)
{
    if (!format)
        return TSharedString();
    char buffer[4096];
    va_list again;
    // The first vsnprintf uses args up, so the second pass for long output needs its own copy,
    // closed on each way out below.
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
    {
        va_end(again);
        return TSharedString();
    }
    // n leaves out the terminator, so 4095 still fits the buffer and 4096 does not.
    if (n < static_cast<int>(sizeof buffer))
    {
        va_end(again);
        return TSharedString(buffer);
    }
    TSharedString result;
    result.Reserve(n + 1);
    std::vsnprintf(result.m_data->text, static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    // Reserve recorded an empty text, which no longer holds after the direct write; -1 has the
    // values worked out on demand.
    result.m_data->byteLength.store(-1, std::memory_order_relaxed);
    result.m_data->characterCount.store(-1, std::memory_order_relaxed);
    result.m_data->wellFormed.store(-1, std::memory_order_relaxed);
    return result;
}

TSharedString MakeFilledString(int count, char byte)
{
    if (count <= 0)
        return TSharedString();
    std::vector<char> bytes(static_cast<size_t>(count), byte);
    return TSharedString(bytes.data(), count);
}

// ---- code points ----

int Utf8Encode(TCodePoint c, char* bytes)
{
    // Writes 1 to 4 bytes without a terminator and answers their number, or 0 for a refused value.
    // Code point 0 gives one zero byte, which is why the string constructor and AppendChar sort it
    // out beforehand.
    if (c < 0x80)
    {
        bytes[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800)
    {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c <= 0xFFFF)
    {
        if (c == 0xFEFF || c == 0xFFFE || c == 0xFFFF)
            return 0;
        // 0x20AC gives E2 (0xE0 | 0x02), 82 (0x80 | 0x02) and AC (0x80 | 0x2C).
        bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    if (c <= 0x10FFFF)
    {
        bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
        return 4;
    }
    return 0;
}

TCodePoint Utf8Decode(const char* bytes)
{
    return bytes ? DecodeAt(bytes) : 0;
}

int Utf8CharCount(const char* text)
{
    if (!text)
        return 0;
    int count;
    bool ok;
    CountCharacters(text, &count, &ok);
    return count;
}

int Utf8ByteCount(const char* text, int count)
{
    if (!text || count <= 0)
        return 0;
    return WalkForward(text, static_cast<unsigned>(count), nullptr);
}

bool IsSpaceChar(TCodePoint c)
{
    return c == 0xFEFF || c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigitChar(TCodePoint c)
{
    return c >= '0' && c <= '9';
}

TCodePoint ToLowerAscii(TCodePoint c)
{
    // The answer from 128 on is 0 and not c, so callers that want to keep such characters test the
    // range first.
    if (c >= 128)
        return 0;
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

int CompareText(const char* a, const char* b, bool ignoreCase)
{
    if (!a)
        a = kEmptyText;
    if (!b)
        b = kEmptyText;
    if (const TDllCollateHandler* handler = GetCollateHandler())
        return handler->Compare(a, b);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    if (ignoreCase)
    {
        // Only A to Z are folded, and the answer is the difference of the first unequal bytes: "B"
        // against "a" gives 98 - 97 = 1. Equal texts end at their common zero.
        while (true)
        {
            int x = *p++, y = *q++;
            if (x >= 'A' && x <= 'Z')
                x += 'a' - 'A';
            if (y >= 'A' && y <= 'Z')
                y += 'a' - 'A';
            if (x != y || x == 0)
                return x - y;
        }
    }
    // Bytes are compared as unsigned, so characters beyond ASCII sort after it; in UTF-8 this byte
    // order is also the code point order.
    while (*p && *p == *q)
    {
        ++p;
        ++q;
    }
    return *p < *q ? -1 : *p > *q ? 1 : 0;
}
} // namespace TS50
