// Which texts count as web addresses the engine may hand to a browser.
#pragma once

#include <string>

namespace TS50
{
// True for an http:// or https:// address (any case) with something after the scheme and no control
// characters, which could confuse the handler's own parsing. Nothing else is ever opened: no local files,
// no other handlers.
bool IsWebAddress(const std::string& address);

// True when text begins with prefix, ASCII letters compared without case, as scheme names are.
bool StartsWithNoCase(const std::string& text, const char* prefix);
} // namespace TS50
