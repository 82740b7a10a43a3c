/*
 * Formats short texts with FormatString and its relatives and compares them with literals, which
 * record what each pairing of conversion and argument type gives. S turns a result into a
 * std::string for the comparison, and Hex builds the expected text for addresses, which are known
 * only at run time. Two later tests compare the formatter with itself instead: once with a
 * two-byte character put into the format, once through the FormatArg loop in ThroughFormatArg.
 */
#include "core/base/formatstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace TS50;

namespace
{
// Copies the text so that EXPECT_EQ compares contents and prints both sides on a failure.
std::string S(const TSharedString& s)
{
    return std::string(s.CStr());
}

// The address is widened to unsigned long long, so the format passed in has to use an ll
// conversion such as %llx.
std::string Hex(const void* p, const char* format)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

// Stands for any class type without a text form; only pointers to it are formatted.
struct TWidget
{
    int unused;
};
} // namespace

TEST(FormatString, ConversionTableByArgumentType)
{
    EXPECT_EQ("5%", S(FormatString("%d%%", 5)));
    EXPECT_EQ("k=3", S(FormatString("%s=%d", "k", 3)));
    // Text under %d is read as a number up to the first character that does not fit: "12abc" gives
    // 12.
    EXPECT_EQ("12", S(FormatString("%d", TSharedString("12abc"))));
    EXPECT_EQ("2.500000", S(FormatString("%s", 2.5f)));
    // The argument's type does not limit the conversion: the integer 2 becomes 2.0 and is then
    // padded to five characters.
    EXPECT_EQ("  2.0", S(FormatString("%5.1f", 2)));
    // %c takes a character code and writes it as UTF-8, so 0xE9 comes out as the two bytes C3 A9.
    EXPECT_EQ("\xC3\xA9", S(FormatString("%c", 0xE9)));
    EXPECT_EQ("str", S(FormatString("%ws", TSharedString("str"))));
    EXPECT_EQ("str", S(FormatString("%ls", "str"))); // no wide read of a narrow text
    EXPECT_EQ("[  ab]", S(FormatString("[%4s]", TSharedString("ab"))));
    // %s prints numbers by their own type: 4000000000 does not turn negative, and the unsigned
    // char 200 is a number, not a character.
    EXPECT_EQ("4000000000|200|7", S(FormatString("%s|%s|%s", 4000000000u, (unsigned char)200, 7ul)));
    // The int keeps its 32 bits, hence eight digits and not sixteen.
    EXPECT_EQ("ffffffff", S(FormatString("%x", -1)));
    EXPECT_EQ("-1", S(FormatString("%ld", -1)));
    // A bool has three forms: 1 or 0 under %d, a bracketed word under %s and a single letter under
    // %c.
    EXPECT_EQ("1 0 [true] [false] T F",
              S(FormatString("%d %d %s %s %c %c", true, false, true, false, true, false)));
    // Fractions are cut off towards zero, not rounded: 3.9 gives 3 and -2.7 gives -2.
    EXPECT_EQ("3 -2", S(FormatString("%d %i", 3.9f, -2.7f)));
    EXPECT_EQ("A", S(FormatString("%c", 65.7f)));
    EXPECT_EQ("x", S(FormatString("%c", "xyz")));
    EXPECT_EQ("y", S(FormatString("%c", TSharedString("yes"))));
    EXPECT_EQ("1.50", S(FormatString("%.2f", TSharedString("1.5"))));
    EXPECT_EQ("12.250000", S(FormatString("%Lf", "12.25")));
    EXPECT_EQ("ab", S(FormatString("%s%s", TSharedString("a"), TSharedString("b"))));
    EXPECT_EQ("group=7", S(FormatString("group=%d", 7)));
    TSharedString name;
    name.AssignFormat("group=%d", 9);
    EXPECT_EQ("group=9", S(name));
}

TEST(FormatString, PointersAndAddresses)
{
    TWidget widget{};
    TWidget* p = &widget;
    TWidget* none = nullptr;
    // A pointer to a type without a text form prints as its address in brackets under %s; a null
    // one prints the word null instead.
    EXPECT_EQ(Hex(p, "[%llx]"), S(FormatString("%s", p)));
    EXPECT_EQ("[null]", S(FormatString("%s", none)));
    // The 8 is a minimum width only, so an address with more than eight hex digits has to appear
    // in full.
    EXPECT_EQ(Hex(p, "%08llx"), S(FormatString("%08x", p)));
    EXPECT_EQ("#", S(FormatString("%c", p)));
    char buffer[] = "3.5";
    char* modifiable = buffer;
    // A char* that is not const counts as an address, so its decimal value is expected. The same
    // bytes behind a const char* are read as the number 3.5, which %.0Lf rounds to 4.
    EXPECT_EQ(Hex(modifiable, "%llu"), S(FormatString("%.0Lf", modifiable)));
    EXPECT_EQ("4", S(FormatString("%.0Lf", static_cast<const char*>(buffer))));
    // Under %x even a const char* gives its address, unlike under the floating-point conversion
    // above.
    EXPECT_EQ(Hex(modifiable, "%llx"), S(FormatString("%x", static_cast<const char*>(buffer))));
}

TEST(FormatString, NumberedReferences)
{
    EXPECT_EQ("a and a", S(FormatString("%1% and %1%", TSharedString("a"))));
    // References pick arguments by position, counted from 1, so a translated text can change their
    // order.
    EXPECT_EQ("y-x", S(FormatString("%2%-%1%", "x", "y")));
    EXPECT_EQ("x", S(FormatString("%3%", "x", "y")));       // no third argument: the first
    EXPECT_EQ("x", S(FormatString("%0%", "x", "y")));       // 0 takes the first too
    EXPECT_EQ("7 7 8", S(FormatString("%d %1% %d", 7, 8))); // references use up no number
    EXPECT_EQ("5", S(FormatString("%2%", 4, 5)));
}

TEST(FormatString, PercentSignsAndUnterminatedConversions)
{
    EXPECT_EQ("5 of 100%", S(FormatString("%d of 100%", 5)));
    // A blank after the percent sign is a flag, so "% s" is a whole conversion: it takes "a", and
    // "ure" is left over.
    EXPECT_EQ("100aure", S(FormatString("100% sure", "a")));
    EXPECT_EQ("abc %", S(FormatString("abc %", 1)));
    // No conversion letter follows this percent sign, so the rest of the format is copied as it
    // stands.
    EXPECT_EQ("1 then %zzz", S(FormatString("%d then %zzz", 1)));
    EXPECT_EQ("%zzz", S(FormatString("%zzz", 1)));
    EXPECT_EQ("a%b", S(FormatString("a%%b", 1)));
    EXPECT_EQ("50% done", S(FormatString("50%% done")));
    // The same " d" would be a conversion if an argument were passed; without arguments a single
    // percent sign stays, while "%%" still shrinks to one.
    EXPECT_EQ("50% done", S(FormatString("50% done")));
    EXPECT_EQ("no conversions", S(FormatString("no conversions", 1)));
    EXPECT_TRUE(FormatString("", 1).IsEmpty());
    EXPECT_TRUE(FormatString("").IsEmpty());
    EXPECT_EQ("%% 1", S(FormatString("%%%% %d", 1))); // "%%" pairs before a conversion
    // A format cannot make the formatter write through an argument or read one that was not passed.
    EXPECT_EQ("7ce 3", S(FormatString("%nice %d", 7, 3)));
    // The star takes no width from the arguments: 7 is the value printed, not the width.
    EXPECT_EQ("7", S(FormatString("%*d", 7)));
}

TEST(FormatString, TenArgumentsThenTheFirstAgain)
{
    // Eleven conversions meet ten arguments, so the last one starts over and prints the first
    // argument, 1.
    const TSharedString s =
        FormatString("%d %d %d %d %f %d %d %d %d %d %d", 1, 2, 3, 4, 5.5f, 6, 7, 8, 9, 10);
    EXPECT_EQ("1 2 3 4 5.500000 6 7 8 9 10 1", S(s));
    const TSharedString mixed = FormatString("%s|%s|%s|%d|%d|%d|%d|%u", TSharedString("a"),
                                             TSharedString("b"), TSharedString("c"), 1, 2, 3, 4, 5u);
    EXPECT_EQ("a|b|c|1|2|3|4|5", S(mixed));
}

TEST(FormatString, LongConversionsAndNamedHelpers)
{
    // Results of 5000 characters and more must arrive whole, whether the length comes from the
    // argument or from the field width.
    const std::string big(5000, 'q');
    EXPECT_EQ(big + "!", S(FormatString("%s!", big.c_str())));
    EXPECT_EQ(std::string(4999, ' ') + "1", S(FormatString("%5000d", 1)));
    EXPECT_EQ("0.250000", S(FormatFloat("%f", 0.25f)));
    // -2147467259 is 0x80004005 as a signed 32-bit value. It has to print as eight digits even
    // where long has 64 bits and the sign would fill the upper half with f.
    EXPECT_EQ("DX Error: oops (0x80004005), File f.cpp, Line 12",
              S(FormatDxErrorLine("DX Error: %s (0x%x), File %s, Line %d", "oops",
                                  static_cast<long>(-2147467259L), "f.cpp", 12)));
}

// Formats of one-byte characters are scanned byte by byte; any other format character by character. Both
// must read every format alike, so each format is also run behind a two-byte character.
TEST(FormatString, FormatsWithAndWithoutMultiByteCharactersScanAlike)
{
    // Mixes complete, doubled, numbered and unfinished conversions, because a scanner can lose its
    // place at each of these.
    const char* formats[] = {
        "%d|%s|%f",     "%%%% %d",    "100% sure",   "%d then %zzz", "%zzz",  "abc %",    "%1%-%2%-%3%",
        "%3%%s",        "a%%b%%%d%%", "%5.1f|%-4d|", "%Lf %c %x",    "%",     "%%",       "%%%",
        "%d%d%d%d%d%d", "%9%%d",      "%ws %05.2e",  "%%d %d",       "tail%", "%s%%%1%%", "",
    };
    for (const char* format : formats)
    {
        SCOPED_TRACE(format);
        const std::string plain = S(FormatString(format, 5, "txt", 2.5f));
        const std::string wide = S(FormatString((std::string("\xC3\xA9") + format).c_str(), 5, "txt", 2.5f));
        EXPECT_EQ("\xC3\xA9" + plain, wide);
        // A two-byte character further on, where a q would stand, reads as the q does.
        std::string expected = S(FormatString((std::string(format) + "q%s").c_str(), 5, "txt", 2.5f));
        // After an unfinished conversion the q can be swallowed as part of it. The output then
        // holds no q, and the two-byte character must vanish in the same way.
        const size_t q = expected.find('q');
        if (q != std::string::npos)
            expected.replace(q, 1, "\xC3\xBC");
        EXPECT_EQ(expected, S(FormatString((std::string(format) + "\xC3\xBC%s").c_str(), 5, "txt", 2.5f)));
    }
    EXPECT_EQ("5|txt|2.500000", S(FormatString("%d|%s|%f", 5, "txt", 2.5f)));
}

// FormatString writes the common argument types straight into its output; the text must be the one
// FormatArg gives for the same conversion.
template <typename T> std::string ThroughFormatArg(const char* format, T value)
{
    // Next moves to the following conversion and leaves the text before it in output, so the loop
    // adds only the converted argument. It hands the same value to each conversion; the formats
    // used with it hold one apiece.
    TFormatState state;
    const TSharedString scanned(format);
    while (state.Next(scanned))
        state.output.Append(FormatArg(state, value));
    return S(state.output);
}

TEST(FormatString, DirectAppendsMatchFormatArg)
{
    // The angle brackets show where padding begins and ends. The last two widths differ by one
    // around 4096 characters, to compare both paths on long results.
    const char* formats[] = {"<%d>",  "<%5i>",  "<%-8x>", "<%#o>",    "<%X>",     "<%u>", "<%s>",
                             "<%8s>", "<%.2s>", "<%f>",   "<%e>",     "<%10.3g>", "<%c>", "<%Lf>",
                             "<%p>",  "<%ws>",  "<%1%>",  "<%4095d>", "<%4096d>"};
    char modifiable[] = "mod";
    for (const char* format : formats)
    {
        SCOPED_TRACE(format);
        EXPECT_EQ(ThroughFormatArg(format, -42), S(FormatString(format, -42)));
        EXPECT_EQ(ThroughFormatArg(format, 3000000000u), S(FormatString(format, 3000000000u)));
        // Needs more than 32 bits, so a path that narrows a long to int would give another text.
        EXPECT_EQ(ThroughFormatArg(format, -5000000000L), S(FormatString(format, -5000000000L)));
        EXPECT_EQ(ThroughFormatArg(format, 123456789ul), S(FormatString(format, 123456789ul)));
        EXPECT_EQ(ThroughFormatArg(format, -2.75f), S(FormatString(format, -2.75f)));
        EXPECT_EQ(ThroughFormatArg(format, 1e300), S(FormatString(format, 1e300)));
        EXPECT_EQ(ThroughFormatArg(format, "12.5x"), S(FormatString(format, "12.5x")));
        // A null text must not crash either path, and both must put the same words in its place.
        EXPECT_EQ(ThroughFormatArg(format, static_cast<const char*>(nullptr)),
                  S(FormatString(format, static_cast<const char*>(nullptr))));
        EXPECT_EQ(ThroughFormatArg(format, static_cast<char*>(modifiable)),
                  S(FormatString(format, static_cast<char*>(modifiable))));
    }
}

TEST(EscapePercentTest, DoublesEveryPercentSoAFormatGivesTheTextBack)
{
    for (const char* text : {"", "plain", "%", "100% sure", "%%d %s%", "%1%"})
    {
        SCOPED_TRACE(text);
        const TSharedString escaped = EscapePercent(text);
        // The length grows by one byte for each percent sign: "%%d %s%" has 7 bytes and 4 signs,
        // so 11 are expected.
        EXPECT_EQ(escaped.ByteLength(),
                  TSharedString(text).ByteLength() +
                      static_cast<int>(std::count(text, text + std::strlen(text), '%')));
        // Formatting without arguments joins the pairs again: "%1%" is escaped to "%%1%%" and
        // comes back as "%1%", not as a reference.
        EXPECT_EQ(FormatString(escaped), TSharedString(text));
    }
}
