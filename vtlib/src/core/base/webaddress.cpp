// Which texts count as web addresses.
#include "core/base/webaddress.h"

#include <strings.h>

namespace TS50
{
bool IsWebAddress(const std::string& address)
{
    const bool http = address.size() > 7 && strncasecmp(address.c_str(), "http://", 7) == 0;
    const bool https = address.size() > 8 && strncasecmp(address.c_str(), "https://", 8) == 0;
    if (!http && !https)
        return false;
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}
} // namespace TS50
