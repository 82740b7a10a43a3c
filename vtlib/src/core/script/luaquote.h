// The one way native code splices a text into a Lua statement.
#pragma once

#include "core/base/sharedstring.h"

namespace TS50
{
// The one way native code splices a text into a Lua statement: a single-quoted Lua string literal in
// which backslashes, both quotes, line breaks, NUL and every other control byte are escaped, so that no
// text can end the literal early or change what the statement does. Plain texts come out as 'text'.
TSharedString LuaQuote(const TSharedString& text);
TSharedString LuaQuote(const char* bytes, int byteCount);
} // namespace TS50
