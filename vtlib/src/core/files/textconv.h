// Text conversions between UTF-8 and UTF-16, and the user's desktop folder.
#pragma once

#include "core/base/sharedstring.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace TS50
{
// Engine text is UTF-8; "wide" text is UTF-16 in char16_t units, as the platform boundary speaks it.

// A new UTF-16 copy of the text (two units per character plus the terminator are allocated); the caller
// frees it with delete[]. A null text gives an empty text.
char16_t* Utf8ToWide(const char* text);
char16_t* Utf8ToWide(const TSharedString& text);
// The UTF-8 form of a UTF-16 text; the empty text for a null or empty input.
TSharedString WideToUtf8(const char16_t* text);
// Appends the UTF-8 bytes of one code point; 0 and values beyond 0x10FFFF append nothing.
void AppendUtf8(std::string& out, uint32_t codepoint);

// The absolute form of a path: the real path when it exists, else the lexical absolute path with "." and
// ".." folded. Backslashes count as separators. Empty on failure.
TSharedString GetFullPath(const TSharedString& path);
TSharedString GetFullPath(const char16_t* path);

// The game's data folder, ending in "/": the per-user data folder ($XDG_DATA_HOME, else ~/.local/share),
// or for all users "/var/lib" when writable (else a folder "common" beside the per-user one), then the
// publisher level ("publisher" setting, "Vantrell" when absent, none when empty), then the game name.
// The folders are created. Answers 0 on success, -1 on failure, or the size needed when the buffer is short.
int GetAppDataFolder(bool allUsers, const char* gameName, char* buffer, size_t bufferSize);
// The desktop folder ("xdg-user-dir DESKTOP", else ~/Desktop) ending in "/"; same answers.
int GetDesktopFolder(char* buffer, size_t bufferSize);

// The system folder ids of the platform object: 26 per-user data, 35 all-users data, 0 the desktop.
enum : int
{
    kFolderDesktop = 0,
    kFolderAppData = 26,
    kFolderCommonAppData = 35,
};
// The folder for an id, or the empty text when it cannot be had.
TSharedString GetSystemFolder(int folderId, const TSharedString& gameName);
} // namespace TS50
