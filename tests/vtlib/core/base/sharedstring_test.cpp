/*
 * Exercises a reference-counted UTF-8 string whose handles share one record until one of them
 * changes. Length, CharAt and Find work in characters, ByteLength and the cached offset in bytes,
 * so many inputs mix sequences of different sizes to keep the two units apart. Several tests look
 * at the record through Data(): equal pointers prove sharing, different ones prove a detach. The
 * record also holds a cached index and offset that even const reads move, so the expectations
 * about that pair depend on the order of the CharAt calls before them.
 */
#include "core/base/sharedstring.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace TS50;

namespace
{
// Copies by byte length and not up to the first NUL, so stray bytes behind an embedded terminator
// would make a comparison fail.
std::string S(const TSharedString& s)
{
    return std::string(s.CStr(), static_cast<size_t>(s.ByteLength()));
}
} // namespace

TEST(SharedString, NullAndEmptyRecordAnswerAlike)
{
    const TSharedString null;
    const TSharedString empty("");
    const TSharedString fromNullPointer(static_cast<const char*>(nullptr));
    for (const TSharedString* s : {&null, &empty, &fromNullPointer})
    {
        EXPECT_EQ(0, s->Length());
        EXPECT_EQ(0, s->ByteLength());
        EXPECT_STREQ("", s->CStr());
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_FALSE(s->NotEmpty());
        EXPECT_TRUE(s->IsAscii());
        EXPECT_EQ(0u, s->CharAt(0));
        EXPECT_EQ(-1, s->Find("a"));
        EXPECT_EQ(-1, s->FindChar('a'));
        EXPECT_EQ(-1, s->FindFirstOf(",;"));
        EXPECT_EQ(0, s->ToInt());
        EXPECT_TRUE(s->Substring(0).IsEmpty());
    }
    EXPECT_TRUE(null == empty);
    EXPECT_TRUE(empty == null);
    EXPECT_FALSE(null != empty);
    // A null character pointer must still produce a real record, since it is dereferenced here;
    // the empty result of Substring further down has no record at all.
    EXPECT_EQ(16, fromNullPointer.Data()->capacity);
}

TEST(SharedString, CopiesShareUntilOneChanges)
{
    TSharedString a("hello");
    TSharedString b(a);
    EXPECT_EQ(a.Data(), b.Data());
    // Two handles, one record, so the count is 2. After b detaches the count must fall back to 1,
    // which shows that b gave up its share.
    EXPECT_EQ(2, a.Data()->referenceCount.load());
    b.Append(" world");
    EXPECT_NE(a.Data(), b.Data());
    EXPECT_EQ("hello", S(a));
    EXPECT_EQ("hello world", S(b));
    EXPECT_EQ(1, a.Data()->referenceCount.load());

    TSharedString c = a;
    c = c; // self-assignment keeps the record
    EXPECT_EQ(a.Data(), c.Data());
    // "hello" has no upper-case letter, yet the call still detaches c, so an unchanged text does
    // not mean an unchanged record.
    c.MakeLower();
    EXPECT_NE(a.Data(), c.Data());
}

TEST(SharedString, CopiesAcrossThreadsKeepTheirOwnText)
{
    // Ten one-byte letters put é at index 10, and also at byte 10. Its presence makes the text
    // non-ASCII, so indices behind it no longer equal byte offsets.
    const TSharedString shared("abcdefghij\xC3\xA9klmnop");
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int k = 0; k < 2000; ++k)
                {
                    // A new copy in each round makes every thread raise and lower the same count
                    // 2000 times. A lost update would leave the final count at something other
                    // than 1.
                    TSharedString mine(shared);
                    // Readers that move the cached position and writers that detach.
                    EXPECT_EQ(0xE9u, mine.CharAt(10));
                    EXPECT_EQ(10, mine.FindChar(0xE9));
                    mine.AppendChar('0' + t);
                    // The vector already has its eight elements and each thread writes only its
                    // own, so no lock is needed.
                    results[t] = S(mine);
                }
            });
    }
    // The joins must come before the results and the reference count are read, because the threads
    // write both.
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(std::string("abcdefghij\xC3\xA9klmnop") + char('0' + t), results[t]);
    EXPECT_EQ(1, shared.Data()->referenceCount.load());
    EXPECT_EQ("abcdefghij\xC3\xA9klmnop", S(shared));
}

TEST(SharedString, CharacterIndicesCountFromEitherEnd)
{
    const TSharedString abc("abc");
    // Negative indices count back from the end and stop at 0: -2 becomes 3 - 2 = 1, and -10 still
    // reads the first character. Indices past the end are not pulled in; NormalizeIndex leaves 5
    // as it is, and CharAt reads 0 there.
    EXPECT_EQ('c', abc.CharAt(-1));
    EXPECT_EQ('a', abc.CharAt(-10));
    EXPECT_EQ(0u, abc.CharAt(3));
    EXPECT_EQ(1, abc.NormalizeIndex(-2));
    EXPECT_EQ(0, abc.NormalizeIndex(-7));
    EXPECT_EQ(5, abc.NormalizeIndex(5));

    const TSharedString mixed("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"); // a é € 😀 z
    EXPECT_EQ(5, mixed.Length());
    EXPECT_EQ(11, mixed.ByteLength());
    const TCodePoint expected[] = {'a', 0xE9, 0x20AC, 0x1F600, 'z'};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], mixed.CharAt(i)) << i;
    for (int i = 4; i >= 0; --i) // backwards from the cached position
        EXPECT_EQ(expected[i], mixed.CharAt(i)) << i;
    // The characters before index 3 take 1 + 2 + 3 = 6 bytes. Index 5 equals the length and gives
    // the address of the terminator, at byte 11.
    EXPECT_EQ(mixed.CStr() + 6, mixed.CharAddress(3));
    EXPECT_EQ(mixed.CStr() + 11, mixed.CharAddress(5));
}

TEST(SharedString, CachedPositionFollowsTheWalk)
{
    const TSharedString text("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"); // six é
    const TSharedStringData* d = text.Data();
    EXPECT_EQ(0u, d->cachedIndex);
    // Called only for its effect on the pair: four two-byte characters lie before index 4, hence
    // offset 8.
    text.CharAt(4);
    EXPECT_EQ(4u, d->cachedIndex);
    EXPECT_EQ(8, d->cachedOffset);
    text.CharAt(3); // near the cache: stepped back
    EXPECT_EQ(3u, d->cachedIndex);
    EXPECT_EQ(6, d->cachedOffset);
    // From the cached index 3 this would be two steps back, from the start it is one step forward.
    text.CharAt(1); // nearer the start
    EXPECT_EQ(1u, d->cachedIndex);
    EXPECT_EQ(2, d->cachedOffset);
    text.CharAt(0); // index 0 needs no walk and leaves the pair
    EXPECT_EQ(1u, d->cachedIndex);

    // Erasing before the cached character resets the pair; the text stays right.
    TSharedString edited(text.CStr());
    edited.CharAt(5);
    // Two characters of two bytes go, leaving 12 - 4 = 8 bytes. The pair stood at index 5, offset
    // 10, which is now outside the text, so a walk starting from it would read the wrong place.
    edited.Erase(1, 2);
    EXPECT_EQ(4, edited.Length());
    EXPECT_EQ(8, edited.ByteLength());
    EXPECT_EQ(0xE9u, edited.CharAt(3));
    EXPECT_EQ(0u, edited.CharAt(4));
}

TEST(SharedString, ReaderOnAnotherThreadDetachesFromSharedRecord)
{
    TSharedString original("x\xC3\xA9y");
    TSharedString copy(original);
    const TSharedStringData* record = original.Data();
    TCodePoint seen = 0;
    // The read happens on a thread that did not create the record, while two handles share it.
    // CharAt is a read, but here it gives copy a new record, so a pointer taken from Data()
    // earlier no longer belongs to copy. Joining at once makes seen and copy readable below.
    std::thread([&] { seen = copy.CharAt(2); }).join();
    EXPECT_EQ('y', seen);
    EXPECT_NE(record, copy.Data()); // moved its own record's pair, not the creator's
    EXPECT_EQ(0u, record->cachedIndex);
    original.CharAt(2); // the creator thread moves the pair in place
    EXPECT_EQ(record, original.Data());
    EXPECT_EQ(2u, record->cachedIndex);
}

TEST(SharedString, FindCases)
{
    // Start and expected are character indices, and -1 means no match. With kFindDefaultStart the
    // search begins at the front, or at the end when kFindBackwards is set, which is why "b" in
    // "abcb" gives 1 in one row and 3 in the other.
    struct Case
    {
        const char* text;
        const char* needle;
        unsigned flags;
        int start;
        int expected;
    };
    // kFindIndexAfter answers the index behind the match: "cb" starts at 2 in "abcb" and ends at
    // 4. kFindAnchored accepts a match at the start index and nowhere later. An empty needle
    // matches at a start inside the text, 1 of "abc", but not at its end, 3.
    const Case cases[] = {
        {"abcb", "b", 0, kFindDefaultStart, 1},
        {"abcb", "b", kFindBackwards, kFindDefaultStart, 3},
        {"abcb", "b", kFindIndexAfter, kFindDefaultStart, 2},
        {"abcb", "cb", kFindIndexAfter, kFindDefaultStart, 4},
        {"abcb", "b", kFindBackwards, 2, 1},
        {"xab", "ab", kFindAnchored, 1, 1},
        {"xab", "ab", kFindAnchored, 0, -1},
        {"xaBc", "ABC", kFindIgnoreCase, kFindDefaultStart, 1},
        {"xaBc", "ABC", 0, kFindDefaultStart, -1},
        {"abc", "", 0, 1, 1},
        {"abc", "a", 0, 3, -1},
        {"abc", "", 0, 3, -1},
        {"abc", "abcd", 0, kFindDefaultStart, -1},
        {"abc", "bcd", kFindBackwards, kFindDefaultStart, -1},
        {"abc", "c", 0, -1, 2},
        {"\xC3\xA9t\xC3\xA9", "t\xC3\xA9", 0, kFindDefaultStart, 1},
        {"\xC3\x89T\xC3\xA9", "t\xC3\xA9", kFindIgnoreCase, kFindDefaultStart, 1}, // É is not folded
        {"\xC3\x89T\xC3\xA9", "\xC3\xA9", kFindIgnoreCase | kFindBackwards, kFindDefaultStart, 2},
        {"ab\x80"
         "cd",
         "cd", 0, kFindDefaultStart, -1}, // a character that reads as 0 ends the search
        {"zzzz", "z", kFindBackwards, 10, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TSharedString(c.text).Find(c.needle, c.flags, c.start))
            << c.text << " / " << c.needle << " flags " << c.flags << " start " << c.start;
}

TEST(SharedString, FindCharAndFindFirstOf)
{
    const TSharedString text("a;b,c");
    EXPECT_EQ(1, text.FindFirstOf(",;"));
    EXPECT_EQ(3, text.FindFirstOf(",;", 2));
    EXPECT_EQ(-1, text.FindFirstOf(",;", 5));
    EXPECT_EQ(-1, text.FindFirstOf(""));
    EXPECT_EQ(-1, text.FindFirstOf("xyz"));
    EXPECT_EQ(-1, TSharedString("").FindFirstOf(",;"));
    // The answer counts characters: the euro sign is at index 2, though it begins at byte 3.
    EXPECT_EQ(2, TSharedString("x\xC3\xA9\xE2\x82\xAC").FindFirstOf("\xE2\x82\xAC"));

    const TSharedString abc("aBcB");
    EXPECT_EQ(1, abc.FindChar('B'));
    EXPECT_EQ(3, abc.FindChar('B', kFindBackwards));
    EXPECT_EQ(1, abc.FindChar('b', kFindIgnoreCase));
    EXPECT_EQ(-1, abc.FindChar('b'));
    // The match is at 1, and the flag moves the answer one character on, to 2.
    EXPECT_EQ(2, abc.FindChar('B', kFindIndexAfter));
    EXPECT_EQ(-1, abc.FindChar('B', kFindAnchored, 0));
    EXPECT_EQ(3, abc.FindChar('B', kFindBackwards, 100)); // past the end: from the last character
    EXPECT_EQ(-1, abc.FindChar('a', 0, 4));
    // The literal is split because a hex escape takes in all hex digits that follow it, and the
    // letter a is one. The lone 0x80 reads as 0 and ends the search before the a is reached.
    EXPECT_EQ(-1, TSharedString("\x80"
                                "a")
                      .FindChar('a'));
}

TEST(SharedString, ReplaceCases)
{
    struct Case
    {
        const char* text;
        const char* from;
        const char* to;
        unsigned flags;
        const char* expected;
    };
    // Replaced text is not searched again, otherwise "a" to "aa" would never finish. Without
    // kFindAll one match changes, the first or, with kFindBackwards, the last. An empty search
    // text inserts once at the front, but with kFindAll it leaves the text alone.
    const Case cases[] = {
        {"a\\b\\c", "\\", "/", kFindAll, "a/b/c"},
        {"a\\b\\c", "\\", "/", 0, "a/b\\c"},
        {"aXa", "a", "aa", kFindAll, "aaXaa"},
        {"aXa", "a", "aa", kFindAll | kFindBackwards, "aaXaa"},
        {"aXa", "a", "", kFindAll, "X"},
        {"AbAB", "ab", "-", kFindAll | kFindIgnoreCase, "--"},
        {"abab", "ab", "x", kFindBackwards, "abx"},
        {"abc", "", "x", kFindAll, "abc"},
        {"abc", "", "x", 0, "xabc"},
        {"abc", "zz", "x", kFindAll, "abc"},
        {"\xC3\xA9-\xC3\xA9", "\xC3\xA9", "e", kFindAll, "e-e"},
        {"50%% done %%", "%%", "%", kFindAll, "50% done %"},
    };
    for (const Case& c : cases)
    {
        TSharedString s(c.text);
        s.Replace(c.from, c.to, c.flags);
        EXPECT_EQ(c.expected, S(s)) << c.text;
        // Compares the length with a fresh count of the expected text, which would expose a stale
        // stored count. Replacing é by e shrinks the bytes from 5 to 3 while the length stays 3.
        EXPECT_EQ(Utf8CharCount(c.expected), s.Length()) << c.text;
    }
    TSharedString shared("a.b");
    TSharedString copy(shared);
    copy.Replace(".", "::", kFindAll);
    EXPECT_EQ("a.b", S(shared));
    EXPECT_EQ("a::b", S(copy));
}

TEST(SharedString, SubstringEraseInsert)
{
    const TSharedString abcdef("abcdef");
    // Start -3 becomes 6 - 3 = 3, and a count of -1 means everything to the end. The count -2
    // below has no such meaning and gives an empty text.
    EXPECT_EQ("def", S(abcdef.Substring(-3, -1)));
    EXPECT_EQ("cdef", S(abcdef.Substring(2, 100)));
    EXPECT_TRUE(abcdef.Substring(6, 1).IsEmpty());
    EXPECT_EQ(nullptr, abcdef.Substring(6, 1).Data());
    EXPECT_TRUE(abcdef.Substring(1, 0).IsEmpty());
    EXPECT_TRUE(abcdef.Substring(1, -2).IsEmpty());
    const TSharedString sub = TSharedString("x\xC3\xA9yz").Substring(1, 2);
    EXPECT_EQ("\xC3\xA9y", S(sub));
    EXPECT_EQ(4, sub.Data()->capacity);
    // Reads the stored count directly, with no call to Length before it, so Substring itself must
    // have filled it in.
    EXPECT_EQ(2, sub.Data()->characterCount.load());

    struct EraseCase
    {
        int index, count;
        const char* expected;
    };
    // A count of -1 erases to the end, index -1 is the last character, index 3 is the end and
    // erases nothing, and index -9 stops at 0.
    for (const EraseCase& c : {EraseCase{1, -1, "a"}, EraseCase{-1, 1, "ab"}, EraseCase{0, 2, "c"},
                               EraseCase{3, 1, "abc"}, EraseCase{1, 1, "ac"}, EraseCase{-9, 1, "bc"}})
    {
        TSharedString s("abc");
        s.Erase(c.index, c.count);
        EXPECT_EQ(c.expected, S(s)) << c.index << "," << c.count;
        EXPECT_EQ(Utf8CharCount(c.expected), s.Length());
        EXPECT_EQ(static_cast<int>(strlen(c.expected)), s.ByteLength());
    }

    TSharedString ab("ab");
    // All three share the record of ab, so each insertion has to detach; the check of ab
    // afterwards proves that it did.
    TSharedString front(ab), back(ab), middle(ab);
    front.Insert(0, "x");
    back.Insert(5, "x");
    // Index -1 means before the last character, not behind it, so the text lands between a and b.
    // An index beyond the end, such as 5 above, appends.
    middle.Insert(-1, "\xC3\xA9");
    EXPECT_EQ("xab", S(front));
    EXPECT_EQ("abx", S(back));
    EXPECT_EQ("a\xC3\xA9"
              "b",
              S(middle));
    EXPECT_EQ("ab", S(ab));

    TSharedString counted("hello");
    // Length is asked here but not of the other string, so the insertion meets one operand whose
    // count was requested and one whose count was not. Either way the sum must be 5 + 2 = 7.
    EXPECT_EQ(5, counted.Length());
    TSharedString uncounted("\xC3\xA9\xC3\xA9");
    counted.Insert(2, uncounted);
    EXPECT_EQ(7, counted.Length());
    EXPECT_EQ("he\xC3\xA9\xC3\xA9llo", S(counted));
}

TEST(SharedString, AppendAndConcatenate)
{
    TSharedString caf("caf");
    caf.AppendChar(0xE9);
    EXPECT_EQ("caf\xC3\xA9", S(caf));
    EXPECT_EQ(5, caf.ByteLength());
    EXPECT_EQ(4, caf.Length());
    caf.AppendChar(0xFEFF); // no encoding: nothing appended
    caf.AppendChar(0);
    EXPECT_EQ(5, caf.ByteLength());

    TSharedString self("ab\xC3\xA9");
    // The source is the string's own buffer, which must stay readable even if appending moves the
    // text elsewhere. Length has to double from 3 to 6.
    self.Append(self);
    EXPECT_EQ("ab\xC3\xA9"
              "ab\xC3\xA9",
              S(self));
    EXPECT_EQ(6, self.Length());

    TSharedString bytes;
    bytes.Append("xyz", 2);
    bytes.Append(TSharedString());
    EXPECT_EQ("xy", S(bytes));

    const TSharedString sum = TSharedString("a") + TSharedString("\xC3\xA9");
    EXPECT_EQ(16, sum.Data()->capacity);
    EXPECT_EQ(2, sum.Length());
    EXPECT_EQ("ab", S(TSharedString("a") + TCodePoint('b')));
    EXPECT_EQ("xxxx", S(MakeFilledString(4, 'x')));
    EXPECT_TRUE(MakeFilledString(0, 'x').IsEmpty());

    TSharedString grown("abc");
    grown.EnsureCapacity(100);
    EXPECT_EQ(100, grown.Data()->capacity);
    const TSharedStringData* record = grown.Data();
    // A smaller request neither shrinks nor replaces the record. The three bytes appended next fit
    // into the 100 and nobody else shares the record, so it is changed in place.
    grown.EnsureCapacity(50);
    EXPECT_EQ(record, grown.Data());
    grown.Append("def");
    EXPECT_EQ(record, grown.Data());
    EXPECT_EQ("abcdef", S(grown));
}

TEST(SharedString, CodePointsAndMalformedText)
{
    // Code points that have no encoding here give an empty text, not a replacement character:
    // U+FEFF, zero and values above 0x10FFFF.
    EXPECT_TRUE(TSharedString(TCodePoint(0xFEFF)).IsEmpty());
    EXPECT_TRUE(TSharedString(TCodePoint(0)).IsEmpty());
    EXPECT_TRUE(TSharedString(TCodePoint(0x110000)).IsEmpty());
    EXPECT_EQ("\xF0\x9F\x98\x80", S(TSharedString(TCodePoint(0x1F600))));
    EXPECT_FALSE(TSharedString("\xC3\xA9").IsAscii());
    EXPECT_FALSE(TSharedString("a\xC3\xA9").IsAscii());
    EXPECT_TRUE(TSharedString("abc").IsAscii());

    char bytes[4];
    // The values sit at the edges of the encoded sizes: 0x7FF is the last with two bytes, 0x800
    // the first with three, 0x10000 the first with four. 0xD800 is a surrogate, which strict UTF-8
    // refuses, but it makes the round trip here.
    for (TCodePoint c : {0x41u, 0x7FFu, 0x800u, 0xFFFDu, 0x10000u, 0x10FFFFu, 0xD800u})
    {
        const int n = Utf8Encode(c, bytes);
        ASSERT_GT(n, 0);
        // Utf8Encode reports a length and the array has no room for a terminator after four bytes;
        // the std::string supplies one for the decoder.
        std::string text(bytes, n);
        EXPECT_EQ(c, Utf8Decode(text.c_str())) << c;
    }
    EXPECT_EQ(0, Utf8Encode(0xFFFE, bytes));

    // A lone continuation byte is one character that reads as 0.
    const TSharedString lone("\x80");
    EXPECT_EQ(1, lone.Length());
    EXPECT_EQ(0u, lone.CharAt(0));
    // Sequences cut short by the terminator are one character and nothing behind the NUL is read.
    const char cut[] = {'a', '\xF0', '\x9F', 0, 'X', 'X', 0};
    EXPECT_EQ(2, Utf8CharCount(cut));
    // The limit of 5 is not reached: the terminator stops the count after 1 + 2 = 3 bytes.
    EXPECT_EQ(3, Utf8ByteCount(cut, 5));
    EXPECT_EQ(0u, Utf8Decode(cut + 1));
    const TSharedString cutString(cut);
    EXPECT_EQ(2, cutString.Length());
    EXPECT_EQ(0u, cutString.CharAt(1));
    EXPECT_EQ(-1, cutString.Find("X"));
    // A lead byte followed by plain bytes swallows them; backward walks must agree with forward ones.
    const TSharedString swallow("a\x80"
                                "b\xE0"
                                "cd"
                                "ef");
    // 0xE0 announces three bytes and so takes c and d with it, which turns eight bytes into six
    // characters.
    EXPECT_EQ(6, swallow.Length()); // a, 0x80, b, 0xE0cd, e, f
    const char* forward[6];
    for (int i = 0; i < 6; ++i)
        forward[i] = swallow.CharAddress(i);
    // Going back from e, the byte before it is a plain d that looks like a character of its own.
    // The walk must still land on 0xE0, where the forward walk found the character.
    for (int i = 5; i >= 0; --i)
        EXPECT_EQ(forward[i], swallow.CharAddress(i)) << i;

    EXPECT_TRUE(IsSpaceChar(0xFEFF));
    EXPECT_TRUE(IsSpaceChar('\v'));
    EXPECT_FALSE(IsSpaceChar(0xA0));
    EXPECT_FALSE(IsDigitChar(0x0663));
    EXPECT_EQ(TCodePoint('a'), ToLowerAscii('A'));
    // A character outside ASCII gives 0, not itself, so a caller cannot simply put the result in
    // place of the input.
    EXPECT_EQ(0u, ToLowerAscii(0xC9));
}

TEST(SharedString, NumberConversions)
{
    EXPECT_EQ(12, TSharedString("  12abc").ToInt());
    // The argument is the index where reading starts. Starting at the end, as with "12" and 2,
    // gives 0.
    EXPECT_EQ(-7, TSharedString("x=-7").ToInt(2));
    EXPECT_EQ(0, TSharedString("12").ToInt(2));
    EXPECT_EQ(255ul, TSharedString("ff").ToULong(0, 16));
    // Index 1 is a character index and skips both bytes of é; taken as a byte offset it would land
    // inside that character.
    EXPECT_EQ(10ul, TSharedString("\xC3\xA9"
                                  "10")
                        .ToULong(1, 10));
    EXPECT_FLOAT_EQ(2.5f, TSharedString("2.5kg").ToFloat());
    EXPECT_EQ(0.0f, TSharedString().ToFloat());
}

TEST(SharedString, ComparisonWithoutCollationModule)
{
    // Plain comparison goes by byte value, 0x42 before 0x61. Ignoring case compares b with a and
    // turns the order round.
    EXPECT_LT(TSharedString("B").Compare("a"), 0);
    EXPECT_GT(TSharedString("B").Compare("a", kFindIgnoreCase), 0);
    EXPECT_GT(TSharedString("a\xC3\xA9").Compare("a", kFindIgnoreCase), 0);
    EXPECT_EQ(0, TSharedString("ABC").Compare("abc", kFindIgnoreCase));
    // The first byte of é is 0xC3, or 195, against 122 for z. As a signed char it would be -61 and
    // sort first.
    EXPECT_EQ(1, TSharedString("\xC3\xA9").Compare("z")); // unsigned bytes
    EXPECT_EQ(-1, TSharedString().Compare("x"));
    EXPECT_EQ(1, TSharedString("x").Compare(TSharedString()));
    EXPECT_TRUE(TSharedString("abc") == "abc");
    EXPECT_TRUE(TSharedString("abc") != "abd");
    EXPECT_TRUE(TSharedString("abc") < TSharedString("abd"));
    EXPECT_TRUE(TSharedString("b") > TSharedString("abd"));
    // Equality also wants equal byte lengths: bytes behind an embedded NUL count.
    EXPECT_FALSE(TSharedString("ab\0c", 4) == TSharedString("ab"));
    EXPECT_FALSE(TSharedString("ab\0c", 4) == "ab");
    // Against a literal: the empty and null texts are alike, and prefixes are not equal.
    const char* none = nullptr;
    EXPECT_TRUE(TSharedString() == "");
    EXPECT_TRUE(TSharedString() == none);
    EXPECT_TRUE(TSharedString("") == none);
    EXPECT_FALSE(TSharedString("x") == none);
    EXPECT_FALSE(TSharedString("abc") == "ab");
    EXPECT_FALSE(TSharedString("ab") == "abc");
    EXPECT_TRUE(TSharedString("abc") != "ABC");
}

TEST(SharedString, PrintfAcrossTheStackBuffer)
{
    // With its terminator a text of 4095 bytes takes exactly 4096, and one of 4096 needs a byte
    // more, so the first two lengths lie on either side of that size.
    for (int length : {4095, 4096, 10000})
    {
        // The star takes the field width from the arguments: one x and a 7 padded with zeros to
        // length - 1 make length characters. The final 7 shows that the tail was not cut off.
        const TSharedString s = TSharedString::Printf("%s%0*d", "x", length - 1, 7);
        EXPECT_EQ(length, s.ByteLength()) << length;
        EXPECT_EQ(length, s.Length()) << length;
        EXPECT_EQ('x', s.CharAt(0));
        EXPECT_EQ('7', s.CharAt(-1));
    }
    EXPECT_EQ("3-abc", S(TSharedString::Printf("%d-%s", 3, "abc")));
}
