// The one way native code splices a text into a Lua statement.
#include "core/script/luaquote.h"

#include <cstdio>
#include <string>

namespace TS50
{
TSharedString LuaQuote(const char* bytes, int byteCount)
{
    std::string out;
    out.reserve(static_cast<size_t>(byteCount) + 2);
    out.push_back('\'');
    for (int i = 0; i < byteCount; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
            {
                // Three digits always, so that a digit after the escape cannot extend it.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(c));
                out += escape;
            }
            else
            {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('\'');
    return TSharedString(out.data(), static_cast<int>(out.size()));
}

TSharedString LuaQuote(const TSharedString& text)
{
    return LuaQuote(text.CStr(), text.ByteLength());
}
} // namespace TS50
