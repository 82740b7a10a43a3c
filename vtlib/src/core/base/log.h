// The engine's log: one bounded text file, written from any thread.
#pragma once

#include "core/base/formatstring.h"
#include "core/base/sharedstring.h"

#include <cstdint>

namespace TS50
{
// The log is one bounded text file, "logfile.txt", in the folder given to SetLogFolder. Every line is
// "<local time in ctime form>: <text>". Past 102400 bytes the writing restarts at byte 51200 behind a
// wrap-around banner, so the first 51200 bytes of a run are always kept.

// Opens the log in a folder: creates the folder when missing, deletes the previous run's file and starts
// writing at byte 0. A null folder switches logging off. A text beginning "__MEMORYMAX__" is no folder: the
// number behind "__MEMORYMAX__=" is kept as the memory limit and the log is left as it is.
void SetLogFolder(const char* folder);
void SetLogFolder(const TSharedString& folder);

// Folder + "/logfile.txt", or the empty text while logging is off.
TSharedString GetLogPath();

// The number last handed in as "__MEMORYMAX__=<n>" (0 until then). Nothing in the log depends on it.
int GetLogMemoryLimit();

// Appends one time-stamped line. Never fails visibly: a file that cannot be opened loses the line.
void LogMessage(const char* text);
void LogMessage(const TSharedString& text);

// Formats the line first: LogMessage("Failed to open flat file %s", name).
template <typename TFirst, typename... TRest>
void LogMessage(const TSharedString& format, const TFirst& first, const TRest&... rest)
{
    LogMessage(FormatString(format, first, rest...));
}

// The description of a device result code: its name, ": " and its description, from the first
// registered table that knows the code; "0x<code>: Unknown error" when none does.
TSharedString GetDxErrorText(long code);

// The result-code texts of one platform layer (graphics, sound), registered at start-up. The layer's
// functions answer unknownName for a code that is not theirs; such codes are left to the next table.
// Registering the same name function again changes nothing; a handful of tables are kept.
using TResultTextFunction = const char* (*)(int32_t code);
void RegisterDxErrorTexts(TResultTextFunction name, TResultTextFunction description, const char* unknownName);
} // namespace TS50
