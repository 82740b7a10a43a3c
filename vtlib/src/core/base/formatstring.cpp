// The engine's printf-style formatting of shared strings.
#include "core/base/formatstring.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace TS50
{
namespace
{

// The printf conversion actually handed to the formatter: the percent sign, the flags, width and
// precision of the scanned conversion, the given size prefix and the letter. Everything else between
// the percent sign and the letter (size prefixes, "*", "$", "n", stray characters) is dropped, so that
// no format text can make the formatter read an argument that was not passed or write through one.
struct TConversionText
{
    char text[64];
    const char* c_str() const { return text; }
};

TConversionText BuildConversion(const TSharedString& conversion, const char* sizePrefix)
{
    const char* p = conversion.CStr();
    const int n = conversion.ByteLength();
    TConversionText out;
    size_t length = 0;
    const size_t room = sizeof out.text - 4; // prefix, letter, terminator
    out.text[length++] = '%';
    bool hasPrecision = false;
    bool hasWidth = false;
    // Starts behind the percent sign and stops before the letter. "%-08.3f" keeps "-08.3", while
    // the star of "%*d" and the "h" of "%hd" are dropped.
    for (int k = 1; k < n - 1 && length < room; ++k)
    {
        const char c = p[k];
        // Flags count only before the width and precision, so the "0" of "%10d" falls through to
        // the digits. The zero test is needed because strchr also finds the terminator of its own
        // list.
        if (!hasPrecision && !hasWidth && c != 0 && std::strchr("-+ #0", c))
            out.text[length++] = c;
        else if (c >= '0' && c <= '9')
        {
            hasWidth = true;
            out.text[length++] = c;
        }
        else if (c == '.' && !hasPrecision)
        {
            hasPrecision = true;
            out.text[length++] = c;
        }
    }
    // The prefix must match the type of the argument passed with it: "ll" for long long, "L" for
    // long double, empty for the rest.
    for (const char* q = sizePrefix; *q; ++q)
        out.text[length++] = *q;
    out.text[length++] = n > 0 ? p[n - 1] : 's';
    out.text[length] = 0;
    return out;
}

// The kind decides which C type the value is turned into before it is printed. A letter not listed
// counts as an integer, among them "p", which FormatToInteger handles apart. The long prefix
// matters only for the floating-point letters.
TFormatKind KindOfLetter(char letter, bool longPrefix)
{
    switch (letter)
    {
    case 's':
        return TFormatKind::String;
    case 'c':
        return TFormatKind::Character;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        return longPrefix ? TFormatKind::LongDouble : TFormatKind::Double;
    default:
        return TFormatKind::Integer;
    }
}

// ParseConversion cuts the conversion text right behind its letter, so the last byte is the
// letter. An empty text counts as "s", as in BuildConversion.
char ConversionLetter(const TFormatState& state)
{
    const int n = state.conversion.ByteLength();
    return n > 0 ? state.conversion.CStr()[n - 1] : 's';
}

// In a format of one-byte characters, character indices are byte offsets: the scan then reads the bytes
// directly instead of walking characters and building search sets.
bool IsByteIndexed(const TSharedString& format)
{
    // Equal character and byte counts mean that no character takes more than one byte.
    return format.Data() && format.Length() == format.ByteLength();
}

struct TConversionLetterTable
{
    bool letter[256] = {};
    TConversionLetterTable()
    {
        for (const char* p = kFormatConversionLetters; *p; ++p)
            letter[static_cast<unsigned char>(*p)] = true;
    }
};

// The table is built on the first call. The cast keeps bytes from 128 up from becoming negative
// indices where char is signed.
bool IsConversionLetter(char c)
{
    static const TConversionLetterTable table;
    return table.letter[static_cast<unsigned char>(c)];
}

// The conversion text is rewritten in place: the state keeps one record of its own for the whole run.
void SetConversion(TSharedString& conversion, const char* bytes, int count)
{
    // A record that another string also holds must not be edited in place, so unless this is the
    // only reference the conversion starts again from an empty string.
    const TSharedStringData* data = conversion.Data();
    if (!data || data->referenceCount.load(std::memory_order_relaxed) != 1)
        conversion = TSharedString();
    conversion.EnsureCapacity(32);
    conversion.Erase(0);
    conversion.Append(bytes, count);
}

// Appends the characters [from, to) of the format with every "%%" made "%".
void AppendLiteral(TSharedString& output, const TSharedString& format, int from, int to)
{
    if (IsByteIndexed(format))
    {
        const char* text = format.CStr();
        int run = from;
        // Both characters of a pair must lie before "to". For "50%% off" the pair at 2 appends
        // "50%", the run restarts at 4, and the last Append adds " off".
        for (int i = from; i + 1 < to; ++i)
        {
            if (text[i] == '%' && text[i + 1] == '%')
            {
                output.Append(text + run, i + 1 - run);
                run = i + 2;
                // Together with the loop's own step this passes the second percent sign, so that
                // "%%%%" becomes "%%" and not one sign.
                ++i;
            }
        }
        output.Append(text + run, to - run);
        return;
    }
    // The far end first: when the lookup makes the format a record of its own, it happens on that call,
    // so both pointers land in the same record.
    const char* end = format.CharAddress(to);
    const char* begin = format.CharAddress(from);
    const int bytes = static_cast<int>(end - begin);
    // The search is bounded by the byte count because the format goes on behind "to". Without a
    // pair the bytes are appended directly and no substring is made.
    if (!memmem(begin, static_cast<size_t>(bytes), "%%", 2))
    {
        output.Append(begin, bytes);
        return;
    }
    output.Append(format.Substring(from, to - from).Replace("%%", "%", kFindAll));
}

// Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3. Converting a double that does not fit is
// undefined, so large values are caught first; the limit 9.2e18 lies a little inside the 64-bit
// range. NaN and both infinities give 0.
long long TruncateToInteger(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= 9.2e18)
        return INT64_MAX;
    if (v <= -9.2e18)
        return INT64_MIN;
    return static_cast<long long>(v);
}

// The value is converted to what the format's letter asks for, so a letter that does not suit the
// argument's type still prints something defined: 65 gives "A" under %c, "65.000000" under %f and
// "65" under %s.
TSharedString FormatSigned(const TFormatState& state, long long v)
{
    switch (state.kind)
    {
    case TFormatKind::Character:
        return FormatToChar(static_cast<TCodePoint>(v));
    case TFormatKind::Integer:
        // Whether a value is wide is judged by its size, not its C++ type: a long long of -1 is
        // still printed as a 32-bit number.
        return FormatToInteger(state, v, v < INT32_MIN || v > INT32_MAX);
    case TFormatKind::Double:
        return FormatToDouble(state, static_cast<double>(v));
    case TFormatKind::LongDouble:
        return FormatToLongDouble(state, static_cast<long double>(v));
    default:
    {
        // The number becomes decimal text first, so that a width applies to it: 42 under "%5s"
        // gives three spaces and "42". A 64-bit number needs at most 20 characters.
        char text[32];
        std::snprintf(text, sizeof text, "%lld", v);
        return FormatToString(state, text);
    }
    }
}

TSharedString FormatUnsigned(const TFormatState& state, unsigned long long v)
{
    switch (state.kind)
    {
    case TFormatKind::Character:
        return FormatToChar(static_cast<TCodePoint>(v));
    case TFormatKind::Integer:
        // 4294967295 is not wide and prints as -1 under %d, as a 32-bit value would; 4294967296 is
        // wide and prints in full.
        return FormatToInteger(state, static_cast<long long>(v), v > UINT32_MAX);
    case TFormatKind::Double:
        return FormatToDouble(state, static_cast<double>(v));
    case TFormatKind::LongDouble:
        return FormatToLongDouble(state, static_cast<long double>(v));
    default:
    {
        char text[32];
        std::snprintf(text, sizeof text, "%llu", v);
        return FormatToString(state, text);
    }
    }
}

// Under an integer letter the fraction is cut off, and under %s the number is first written with
// six decimals: 2.5 gives "2.500000".
TSharedString FormatReal(const TFormatState& state, double v)
{
    switch (state.kind)
    {
    case TFormatKind::Character:
        return FormatToChar(static_cast<TCodePoint>(TruncateToInteger(v)));
    case TFormatKind::Integer:
    {
        const long long i = TruncateToInteger(v);
        return FormatToInteger(state, i, i < INT32_MIN || i > INT32_MAX);
    }
    case TFormatKind::Double:
        return FormatToDouble(state, v);
    case TFormatKind::LongDouble:
        return FormatToLongDouble(state, static_cast<long double>(v));
    default:
        return FormatToString(state, TSharedString::Printf("%f", v).CStr());
    }
}

// Under an integer or double letter the pointer's address is printed, not the text. The address is
// passed as wide so that its upper half is not lost.
TSharedString FormatText(const TFormatState& state, const char* text, bool constant)
{
    const auto address = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(text));
    switch (state.kind)
    {
    case TFormatKind::Character:
        return FormatToChar(Utf8Decode(text));
    case TFormatKind::Integer:
        return FormatToInteger(state, static_cast<long long>(address), true);
    case TFormatKind::Double:
        return FormatToDouble(state, static_cast<double>(address));
    case TFormatKind::LongDouble:
        // The one place where the constant flag counts: a const char* is read as a number here, a
        // char* gives its address.
        if (constant)
            return FormatToLongDouble(state, TSharedString(text ? text : "").ToFloat(0));
        return FormatToLongDouble(state, static_cast<long double>(address));
    default:
        return FormatToString(state, text ? text : "(null)");
    }
}
} // namespace

// Finds the next conversion at or after start and fills in position, conversionEnd,
// argumentNumber, conversion and kind. The two halves follow the same rules, the first on bytes
// and the second on characters. When a percent sign has no letter behind it the answer is false,
// with position already moved but conversionEnd unchanged; Next relies on that.
bool TFormatState::ParseConversion(const TSharedString& format, int start)
{
    if (start >= 0 && IsByteIndexed(format))
    {
        const char* text = format.CStr();
        const int length = format.ByteLength();
        // After a conversion that ends the format, start equals the length.
        if (start >= length)
            return false;
        const char* found = std::strchr(text + start, '%');
        // Pairs are skipped from the left, so in "%%%d" the first two signs are literal and the
        // third opens the conversion.
        while (found && found[1] == '%')
            found = std::strchr(found + 2, '%');
        if (!found)
            return false;
        const int p = static_cast<int>(found - text);
        position = p;
        // A single digit between percent signs, as in "%2%", names its argument. It is given the
        // conversion "%s", so the value prints in its plain text form. Reading two characters
        // ahead stays inside the text because the first is a digit, not the terminator.
        if (IsDigitChar(static_cast<unsigned char>(text[p + 1])) && text[p + 2] == '%')
        {
            conversionEnd = p + 2;
            argumentNumber = text[p + 1] - '0';
            SetConversion(conversion, "%s", 2);
            kind = TFormatKind::String;
            return true;
        }
        // Tells Next to hand out the next number in sequence.
        argumentNumber = -1;
        // The scan passes over whatever stands before the letter, so "100% done" holds the
        // conversion "% d"; a literal percent sign has to be doubled.
        int end = p;
        while (text[end] && !IsConversionLetter(text[end]))
            ++end;
        if (!text[end])
            return false;
        conversionEnd = end;
        SetConversion(conversion, text + p, end - p + 1);
        // The "L" must stand between the percent sign and the letter: in "%Lf" the letter is at p
        // + 2 and the test holds, in "%f" there is no room for it.
        kind = KindOfLetter(text[end], end - 1 > p && text[end - 1] == 'L');
        return true;
    }

    // From here on positions are character indices, for formats with multi-byte characters.
    int p = format.FindChar('%', TFindFlags(), start);
    while (p >= 0 && format.CharAt(p + 1) == '%')
        p = format.FindChar('%', TFindFlags(), p + 2);
    if (p < 0)
        return false;
    position = p;
    const TCodePoint next = format.CharAt(p + 1);
    if (IsDigitChar(next) && format.CharAt(p + 2) == '%')
    {
        conversionEnd = p + 2;
        argumentNumber = static_cast<int>(next - '0');
        conversion = "%s";
        kind = TFormatKind::String;
        return true;
    }
    argumentNumber = -1;
    const int end = format.FindFirstOf(kFormatConversionLetters, p);
    if (end < 0)
        return false;
    conversionEnd = end;
    conversion = format.Substring(p, end - p + 1);
    kind = KindOfLetter(static_cast<char>(format.CharAt(end)), end - 1 > p && format.CharAt(end - 1) == 'L');
    return true;
}

// One step of a formatting run: appends the literal text before the next conversion, settles which
// argument it takes and moves behind it. For "a%db" the first call appends "a", leaves position at
// 3 and answers true, and the value is due next; the second finds no conversion, appends "b" and
// answers false.
bool TFormatState::Next(const TSharedString& format)
{
    // Kept because ParseConversion overwrites position.
    const int begin = position;
    if (ParseConversion(format, begin))
    {
        if (position > begin)
            AppendLiteral(output, format, begin, position);
        // A numbered conversion does not use up a number, so a "%d" after "%2%" takes the same
        // argument as it would without it.
        if (argumentNumber == -1)
            argumentNumber = nextNumber++;
        position = conversionEnd + 1;
        return true;
    }
    // Counted from conversionEnd and not from position, which may already stand on a percent sign
    // without a letter; that sign is then still printed as part of the tail.
    const int from = conversionEnd + 1;
    if (from < format.Length())
        AppendLiteral(output, format, from, format.Length());
    return false;
}

// The state is not passed in, so a width or flag has no effect: "%5c" prints the bare character.
TSharedString FormatToChar(TCodePoint value)
{
    return TSharedString(value);
}

TSharedString FormatToInteger(const TFormatState& state, long long value, bool wide)
{
    const char letter = ConversionLetter(state);
    // %p takes a pointer argument and no size prefix.
    if (letter == 'p')
        return TSharedString::Printf(BuildConversion(state.conversion, "").c_str(),
                                     reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
    // Integers are passed to the formatter as 64-bit values, whatever size the format names, so
    // the prefix must be "ll".
    const TConversionText format = BuildConversion(state.conversion, "ll");
    // Values of 32-bit types print as 32-bit numbers (so -1 under %x is ffffffff); wider ones in full.
    if (letter == 'd' || letter == 'i')
        return TSharedString::Printf(format.c_str(),
                                     wide ? value : static_cast<long long>(static_cast<int32_t>(value)));
    // Going through uint32_t stops the sign from spreading into the upper half: -1 under %u gives
    // 4294967295.
    const unsigned long long u = wide ? static_cast<unsigned long long>(value)
                                      : static_cast<unsigned long long>(static_cast<uint32_t>(value));
    return TSharedString::Printf(format.c_str(), u);
}

TSharedString FormatToDouble(const TFormatState& state, double value)
{
    return TSharedString::Printf(BuildConversion(state.conversion, "").c_str(), value);
}

// BuildConversion drops the format's own "L", so it is given again here to match the long double
// argument.
TSharedString FormatToLongDouble(const TFormatState& state, long double value)
{
    return TSharedString::Printf(BuildConversion(state.conversion, "L").c_str(), value);
}

TSharedString FormatToString(const TFormatState& state, const char* text)
{
    if (!text)
        text = "";
    // A bare "%s" needs no formatter and the text is copied as it is.
    if (std::strcmp(state.conversion.CStr(), "%s") == 0)
        return TSharedString(text);
    return TSharedString::Printf(BuildConversion(state.conversion, "").c_str(), text);
}

// The integer overloads below only widen their value to 64 bits; the letter of the conversion then
// decides how it prints.
TSharedString FormatArg(const TFormatState& state, int value)
{
    return FormatSigned(state, value);
}
TSharedString FormatArg(const TFormatState& state, long value)
{
    return FormatSigned(state, value);
}
TSharedString FormatArg(const TFormatState& state, long long value)
{
    return FormatSigned(state, value);
}
TSharedString FormatArg(const TFormatState& state, short value)
{
    return FormatSigned(state, value);
}
// A char is a number here: 'A' prints "A" under %c, but "65" under both %d and %s.
TSharedString FormatArg(const TFormatState& state, char value)
{
    return FormatSigned(state, value);
}
TSharedString FormatArg(const TFormatState& state, signed char value)
{
    return FormatSigned(state, value);
}
TSharedString FormatArg(const TFormatState& state, unsigned value)
{
    return FormatUnsigned(state, value);
}
TSharedString FormatArg(const TFormatState& state, unsigned long value)
{
    return FormatUnsigned(state, value);
}
TSharedString FormatArg(const TFormatState& state, unsigned long long value)
{
    return FormatUnsigned(state, value);
}
TSharedString FormatArg(const TFormatState& state, unsigned short value)
{
    return FormatUnsigned(state, value);
}
TSharedString FormatArg(const TFormatState& state, unsigned char value)
{
    return FormatUnsigned(state, value);
}

// Under %s the words come in square brackets, under %c a single "T" or "F", and under number
// letters 1 or 0.
TSharedString FormatArg(const TFormatState& state, bool value)
{
    switch (state.kind)
    {
    case TFormatKind::Character:
        return TSharedString(value ? "T" : "F");
    case TFormatKind::Integer:
        return FormatToInteger(state, value ? 1 : 0, false);
    case TFormatKind::Double:
        return FormatToDouble(state, value ? 1.0 : 0.0);
    case TFormatKind::LongDouble:
        return FormatToLongDouble(state, value ? 1.0L : 0.0L);
    default:
        return FormatToString(state, value ? "[true]" : "[false]");
    }
}

TSharedString FormatArg(const TFormatState& state, float value)
{
    return FormatReal(state, value);
}
TSharedString FormatArg(const TFormatState& state, double value)
{
    return FormatReal(state, value);
}
// This overload and the next differ only in the flag, which FormatText consults for long double
// conversions.
TSharedString FormatArg(const TFormatState& state, const char* value)
{
    return FormatText(state, value, true);
}
TSharedString FormatArg(const TFormatState& state, char* value)
{
    return FormatText(state, value, false);
}

// Unlike a plain C string, a shared string is read as a number under number letters: "12" under %d
// prints 12, not an address.
TSharedString FormatArg(const TFormatState& state, const TSharedString& value)
{
    switch (state.kind)
    {
    case TFormatKind::Character:
        return FormatToChar(value.CharAt(0));
    case TFormatKind::Integer:
        return FormatToInteger(state, value.ToInt(0), false);
    case TFormatKind::Double:
        return FormatToDouble(state, value.ToFloat(0));
    case TFormatKind::LongDouble:
        return FormatToLongDouble(state, value.ToFloat(0));
    default:
        if (std::strcmp(state.conversion.CStr(), "%s") == 0)
            return value;
        return FormatToString(state, value.CStr());
    }
}

// Addresses are passed as wide, so all 64 bits print under an integer letter. A pointer has no
// character form, so %c gives "#".
TSharedString FormatPointerArg(const TFormatState& state, const void* address)
{
    const auto value = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address));
    switch (state.kind)
    {
    case TFormatKind::Character:
        return TSharedString("#");
    case TFormatKind::Integer:
        return FormatToInteger(state, static_cast<long long>(value), true);
    case TFormatKind::Double:
        return FormatToDouble(state, static_cast<double>(value));
    case TFormatKind::LongDouble:
        return FormatToLongDouble(state, static_cast<long double>(value));
    default:
        return FormatToString(state, PointerText(address).CStr());
    }
}

// The address is written in lower-case hexadecimal without a prefix: 0x1F40 gives "[1f40]".
TSharedString PointerText(const void* address)
{
    if (!address)
        return TSharedString("[null]");
    return TSharedString::Printf("[%llx]",
                                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
}

// Makes a text fit to stand inside a format: "50%" becomes "50%%", which AppendLiteral and
// FormatNoArguments turn back into "50%". Replace works in place, hence the copy.
TSharedString EscapePercent(const TSharedString& text)
{
    TSharedString escaped(text);
    return escaped.Replace("%", "%%", TFindFlags(kFindAll), 0);
}

// Conversions are not looked for, since there is nothing to print in them: "%d" stays as it stands
// and only "%%" shrinks to "%".
TSharedString FormatNoArguments(const TSharedString& format)
{
    const TSharedString scanned(format);
    if (scanned.FindChar('%') < 0)
        return format;
    TSharedString result(format);
    result.Replace("%%", "%", kFindAll);
    return result;
}
namespace detail
{
namespace
{
// The formatter's text appended to out when it is shorter than TSharedString::Printf's buffer (the
// same text Printf would make); false when it is not, so the caller takes the Printf path.
bool AppendFormatted(TSharedString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool AppendFormatted(TSharedString& out, const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf answers the length the whole text needs, so 4095 characters still fit and 4096 do
    // not. Nothing has been appended at this point, so the caller can format the value again
    // without doubling any of it.
    if (n < 0 || n >= static_cast<int>(sizeof buffer))
        return false;
    out.Append(buffer, n);
    return true;
}

// Chooses prefix and width exactly as FormatToInteger does. The two must stay in step, or a value
// would print differently depending on which path it took.
bool AppendInteger(TSharedString& out, const TFormatState& state, long long value, bool wide)
{
    const char letter = ConversionLetter(state);
    // Left to FormatToInteger, which passes a real pointer.
    if (letter == 'p')
        return false;
    const TConversionText format = BuildConversion(state.conversion, "ll");
    if (letter == 'd' || letter == 'i')
        return AppendFormatted(out, format.c_str(),
                               wide ? value : static_cast<long long>(static_cast<int32_t>(value)));
    const unsigned long long u = wide ? static_cast<unsigned long long>(value)
                                      : static_cast<unsigned long long>(static_cast<uint32_t>(value));
    return AppendFormatted(out, format.c_str(), u);
}

bool AppendDouble(TSharedString& out, const TFormatState& state, double value)
{
    return AppendFormatted(out, BuildConversion(state.conversion, "").c_str(), value);
}

// The text must not be null, as its length is measured; AppendText replaces null beforehand. The
// bare "%s" has no length limit and cannot fail.
bool AppendString(TSharedString& out, const TFormatState& state, const char* text)
{
    if (std::strcmp(state.conversion.CStr(), "%s") == 0)
    {
        out.Append(text, static_cast<int>(std::strlen(text)));
        return true;
    }
    return AppendFormatted(out, BuildConversion(state.conversion, "").c_str(), text);
}
} // namespace

// Prints straight into the output, without a temporary string, for the common kinds. Characters,
// long doubles, %p and texts too long for the buffer leave done false and go through FormatSigned.
void AppendSigned(TSharedString& out, const TFormatState& state, long long v)
{
    bool done = false;
    if (state.kind == TFormatKind::Integer)
        done = AppendInteger(out, state, v, v < INT32_MIN || v > INT32_MAX);
    else if (state.kind == TFormatKind::Double)
        done = AppendDouble(out, state, static_cast<double>(v));
    else if (state.kind == TFormatKind::String)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%lld", v);
        done = AppendString(out, state, text);
    }
    // A failed attempt has appended nothing, so the value appears once.
    if (!done)
        out.Append(FormatSigned(state, v));
}

void AppendUnsigned(TSharedString& out, const TFormatState& state, unsigned long long v)
{
    bool done = false;
    if (state.kind == TFormatKind::Integer)
        done = AppendInteger(out, state, static_cast<long long>(v), v > UINT32_MAX);
    else if (state.kind == TFormatKind::Double)
        done = AppendDouble(out, state, static_cast<double>(v));
    else if (state.kind == TFormatKind::String)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%llu", v);
        done = AppendString(out, state, text);
    }
    if (!done)
        out.Append(FormatUnsigned(state, v));
}

// The string kind is not handled directly; FormatReal makes its six-decimal text.
void AppendReal(TSharedString& out, const TFormatState& state, double v)
{
    bool done = false;
    if (state.kind == TFormatKind::Double)
        done = AppendDouble(out, state, v);
    else if (state.kind == TFormatKind::Integer)
    {
        const long long i = TruncateToInteger(v);
        done = AppendInteger(out, state, i, i < INT32_MIN || i > INT32_MAX);
    }
    if (!done)
        out.Append(FormatReal(state, v));
}

void AppendText(TSharedString& out, const TFormatState& state, const char* text, bool constant)
{
    // For the other kinds the test stops at the first half, and FormatText prints the address,
    // number or character.
    if (state.kind == TFormatKind::String && AppendString(out, state, text ? text : "(null)"))
        return;
    out.Append(FormatText(state, text, constant));
}
} // namespace detail
} // namespace TS50
