// Lua 5.1 chunks rewritten without their debug information.
#pragma once

#include <string>

namespace TS50
{
// Rewrites a dumped Lua 5.1 chunk without its debug information (source names, line numbers, local and
// upvalue names), which the library's own dump call cannot leave out. False, with out untouched, when the
// bytes are not a well-formed chunk of this build's format.
bool StripLuaBytecode(const std::string& chunk, std::string& out);
} // namespace TS50
