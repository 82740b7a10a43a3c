// Which texts count as web addresses.
#include "core/base/webaddress.h"

#include <cstring>

namespace TS50
{
namespace
{
// By hand, not by the C library's tolower: the locale must not change what a scheme is.
char AsciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
}
} // namespace

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (AsciiLower(text[i]) != AsciiLower(prefix[i]))
            return false;
    return true;
}

bool IsWebAddress(const std::string& address)
{
    const bool http = address.size() > 7 && StartsWithNoCase(address, "http://");
    const bool https = address.size() > 8 && StartsWithNoCase(address, "https://");
    if (!http && !https)
        return false;
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}
} // namespace TS50
