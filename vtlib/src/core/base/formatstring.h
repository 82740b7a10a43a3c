// The engine's printf-style formatting of shared strings.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>

namespace TS50
{
// What a conversion wants, from its last letter.
enum class TFormatKind
{
    String = 0,     // s, and the numbered references "%N%"
    Character = 1,  // c
    Integer = 2,    // d i o u x X p
    Double = 3,     // e E f g G
    LongDouble = 4, // the same letters behind L
};

// The letters that end a conversion.
constexpr const char* kFormatConversionLetters = "cdieEfgGosuxXp";

// The scan state of one formatting run. Indices are character indices.
struct TFormatState
{
    TFormatState() = default;
    ~TFormatState() = default;

    // Finds the next conversion at or after start; false when there is none (state unchanged, except
    // the position when only "%%" pairs were skipped).
    bool ParseConversion(const TSharedString& format, int start);
    // Appends the literal text before the next conversion and moves to it; false when none is left
    // (the rest of the format has then been appended).
    bool Next(const TSharedString& format);

    int position = 0;
    int conversionEnd = -1;
    int argumentNumber = -1;
    int nextNumber = 1;
    TSharedString conversion;
    TSharedString output;
    TFormatKind kind = TFormatKind::String;
};

// The pieces one argument type supplies; each answers the text of the current conversion.
TSharedString FormatToChar(TCodePoint value);
TSharedString FormatToInteger(const TFormatState& state, long long value, bool wide);
TSharedString FormatToDouble(const TFormatState& state, double value);
TSharedString FormatToLongDouble(const TFormatState& state, long double value);
TSharedString FormatToString(const TFormatState& state, const char* text);

// An argument converted for the current conversion of the state.
TSharedString FormatArg(const TFormatState& state, int value);
TSharedString FormatArg(const TFormatState& state, long value);
TSharedString FormatArg(const TFormatState& state, long long value);
TSharedString FormatArg(const TFormatState& state, short value);
TSharedString FormatArg(const TFormatState& state, char value);
TSharedString FormatArg(const TFormatState& state, signed char value);
TSharedString FormatArg(const TFormatState& state, unsigned value);
TSharedString FormatArg(const TFormatState& state, unsigned long value);
TSharedString FormatArg(const TFormatState& state, unsigned long long value);
TSharedString FormatArg(const TFormatState& state, unsigned short value);
TSharedString FormatArg(const TFormatState& state, unsigned char value);
TSharedString FormatArg(const TFormatState& state, bool value);
TSharedString FormatArg(const TFormatState& state, float value);
TSharedString FormatArg(const TFormatState& state, double value);
TSharedString FormatArg(const TFormatState& state, const char* value);
TSharedString FormatArg(const TFormatState& state, char* value);
TSharedString FormatArg(const TFormatState& state, const TSharedString& value);
TSharedString FormatPointerArg(const TFormatState& state, const void* address);
template <typename T> TSharedString FormatArg(const TFormatState& state, T* value)
{
    return FormatPointerArg(state, static_cast<const void*>(value));
}

// "[<address in lower-case hexadecimal>]", or "[null]".
TSharedString PointerText(const void* address);

// The format with every "%%" made "%"; single percent signs stay.
TSharedString FormatNoArguments(const TSharedString& format);
// A copy with every "%" doubled, so that the text passes through a format unchanged.
TSharedString EscapePercent(const TSharedString& text);

namespace detail
{
// FormatArg appended to out; the common types write their text straight into out, without a string of
// their own in between.
template <typename T> void AppendArg(TSharedString& out, const TFormatState& state, const T& value)
{
    out.Append(FormatArg(state, value));
}
void AppendSigned(TSharedString& out, const TFormatState& state, long long value);
void AppendUnsigned(TSharedString& out, const TFormatState& state, unsigned long long value);
void AppendReal(TSharedString& out, const TFormatState& state, double value);
void AppendText(TSharedString& out, const TFormatState& state, const char* text, bool constant);
inline void AppendArg(TSharedString& out, const TFormatState& state, const int& value)
{
    AppendSigned(out, state, value);
}
inline void AppendArg(TSharedString& out, const TFormatState& state, const long& value)
{
    AppendSigned(out, state, value);
}
inline void AppendArg(TSharedString& out, const TFormatState& state, const unsigned& value)
{
    AppendUnsigned(out, state, value);
}
inline void AppendArg(TSharedString& out, const TFormatState& state, const unsigned long& value)
{
    AppendUnsigned(out, state, value);
}
inline void AppendArg(TSharedString& out, const TFormatState& state, const float& value)
{
    AppendReal(out, state, value);
}
inline void AppendArg(TSharedString& out, const TFormatState& state, const double& value)
{
    AppendReal(out, state, value);
}
inline void AppendArg(TSharedString& out, const TFormatState& state, const char* const& value)
{
    AppendText(out, state, value, true);
}
inline void AppendArg(TSharedString& out, const TFormatState& state, char* const& value)
{
    AppendText(out, state, value, false);
}

template <typename... Args>
void AppendPicked(TSharedString& out, const TFormatState& state, int index, const Args&... args)
{
    int i = 0;
    ((i++ == index ? AppendArg(out, state, args) : (void)0), ...);
}
} // namespace detail

// Builds a text from a printf-style format and up to ten arguments whose types, not the conversion
// letters, decide how they are read: a text under %d is parsed, a number under %s is printed. "%N%"
// (one digit) inserts argument N as text; a number without such an argument takes the first one.
template <typename... Args> TSharedString FormatString(const TSharedString& format, Args... args)
{
    static_assert(sizeof...(Args) <= 10, "FormatString takes at most ten arguments");
    if constexpr (sizeof...(Args) == 0)
    {
        return FormatNoArguments(format);
    }
    else
    {
        constexpr int count = static_cast<int>(sizeof...(Args));
        // Scanning moves the format's cached position; a copy of our own keeps that off a value that
        // other threads may be reading (the copy-on-write rules then keep the record safe).
        const TSharedString scanned(format);
        TFormatState state;
        state.output.EnsureCapacity(scanned.ByteLength() + 16 * count);
        while (state.Next(scanned))
        {
            const int n = state.argumentNumber;
            const int index = (n >= 2 && n <= count) ? n - 1 : 0;
            detail::AppendPicked(state.output, state, index, args...);
        }
        return state.output;
    }
}

inline TSharedString FormatFloat(const TSharedString& format, float value)
{
    return FormatString(format, value);
}

// "DX Error: %s (0x%x), File %s, Line %d" and its like.
inline TSharedString FormatDxErrorLine(const TSharedString& format, const char* text, long code,
                                       const char* file, int line)
{
    return FormatString(format, text, code, file, line);
}

template <typename T> void TSharedString::AssignFormat(const TSharedString& format, T value)
{
    *this = FormatString(format, value);
}

template <typename... Args> void TSharedString::Format(const TSharedString& format, Args... args)
{
    *this = FormatString(format, args...);
}
} // namespace TS50
