#pragma once

#include "core/base/formatstring.h"
#include "core/base/sharedstring.h"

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

// The description of a graphics-device result code: its name, ": " and its description.
TSharedString GetDxErrorText(long code);
} // namespace TS50
