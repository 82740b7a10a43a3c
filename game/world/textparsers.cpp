// The game's parsers of number texts in its data files (rectangles of comma-separated integers).
#include "world/textparsers.h"

#include <cstdlib>
#include <string>

using namespace TS50;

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
        if (comma != std::string::npos)
            rest.erase(0, comma + 1);
        fields[i] = int32_t(std::atoi(rest.c_str()));
    }
    return TRect(fields[0], fields[1], fields[2], fields[3]);
}
