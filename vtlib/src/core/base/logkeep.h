// Lines for a log that is not open yet.
#pragma once

#include "core/base/sharedstring.h"

namespace TS50
{
// A line that must not be lost when it comes before the log is open (a damaged preferences store found
// early): written at once into an open log, else kept (a few at most) and written when a log opens.
// Closing the log (SetLogFolder with no folder) drops what was kept.
void LogMessageOrKeep(const TSharedString& text);
} // namespace TS50
