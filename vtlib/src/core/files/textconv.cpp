// Text conversions between UTF-8 and UTF-16, and the user's desktop folder.
#include "core/files/textconv.h"

#include "core/base/config.h"
#include "core/base/system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace TS50
{
namespace
{
// Decodes one UTF-8 sequence, lenient as the rest of the engine: the lead byte decides the length.
uint32_t DecodeUtf8(const unsigned char*& p)
{
    // A byte below 0xC0 stands for itself, stray continuation bytes included. For the bytes E2 82
    // AC the lead gives two extra bytes and the bits 2; shifting in 0x02 and then 0x2C makes
    // 0x20AC.
    unsigned char lead = *p++;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? (lead & 0x07) : extra == 2 ? (lead & 0x0F) : extra == 1 ? (lead & 0x1F) : lead;
    for (int i = 0; i < extra; ++i)
    {
        if ((*p & 0xC0) != 0x80)
            break; // a sequence cut short ends here; the terminator is never passed
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

// A variable that is set but empty counts as unset, so callers fall back in both cases.
std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string HomeFolder()
{
    return EnvOr("HOME", "/tmp");
}

bool MakeFolder(const std::string& path)
{
    return GetSystem().MakeFolder(path);
}

// Creates every missing folder of an absolute path.
bool MakeFolders(const std::string& path)
{
    // Starting at 1 skips the leading "/", so "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4. The
    // first failure stops the walk, so this relies on MakeFolder answering true for a folder that
    // is already there.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            if (!MakeFolder(path.substr(0, i)))
                return false;
    return true;
}

bool IsWritableFolder(const std::string& path)
{
    std::error_code error;
    // The error-code overload answers false for a path that cannot be examined instead of
    // throwing.
    return std::filesystem::is_directory(path, error) && GetSystem().CanAccess(path, 2);
}

// Runs "xdg-user-dir DESKTOP" without a shell and answers its first line.
std::string AskDesktopFolder()
{
    std::string out;
    // A program that cannot be run gives the empty text, which sends GetDesktopFolder to its
    // fallback.
    if (!GetSystem().RunProgram({"xdg-user-dir", "DESKTOP"}, &out))
        return std::string();
    const size_t end = out.find('\n');
    if (end != std::string::npos)
        out.resize(end);
    return out;
}

// Answers 0 after copying, or the size needed, terminator included, with the buffer left
// untouched. "/home/u" has 7 characters, gains a "/" and so needs 9 bytes.
int CopyWithSeparator(const std::string& folder, char* buffer, size_t bufferSize)
{
    std::string text = folder;
    if (!text.empty() && text.back() != '/')
        text += '/';
    if (bufferSize < text.size() + 1)
        return int(text.size() + 1);
    memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}
} // namespace

char16_t* Utf8ToWide(const char* text)
{
    if (!text)
        text = "";
    size_t chars = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if ((*p & 0xC0) != 0x80)
            ++chars;
    char16_t* out = new char16_t[chars * 2 + 1];
    size_t n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        uint32_t cp = DecodeUtf8(p);
        if (cp >= 0x10000 && cp <= 0x10FFFF)
        {
            // Beyond 0xFFFF a code point takes a surrogate pair. For 0x1F600 the remainder is
            // 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
            cp -= 0x10000;
            out[n++] = char16_t(0xD800 + (cp >> 10));
            out[n++] = char16_t(0xDC00 + (cp & 0x3FF));
        }
        else
            out[n++] = char16_t(cp > 0xFFFF ? 0xFFFD : cp);
    }
    out[n] = 0;
    return out;
}

char16_t* Utf8ToWide(const TSharedString& text)
{
    return Utf8ToWide(text.CStr());
}

TSharedString WideToUtf8(const char16_t* text)
{
    if (!text || !*text)
        return TSharedString();
    std::string out;
    for (const char16_t* p = text; *p; ++p)
    {
        uint32_t cp = *p;
        // Reading p[1] stays inside the text, since *p is not the terminator. The pair D83D DE00
        // joins to 0x1F600; a half without its partner goes on alone and is encoded as three
        // bytes.
        if (cp >= 0xD800 && cp < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        AppendUtf8(out, cp);
    }
    return TSharedString(out.c_str());
}

TSharedString GetFullPath(const TSharedString& path)
{
    std::string in(path.CStr());
    if (in.empty())
        return TSharedString();
    for (char& c : in)
        if (c == '\\')
            c = '/';
    std::error_code error;
    // canonical() resolves symbolic links but fails when any part of the path is missing, so a
    // path still to be created takes the lexical route below.
    const std::filesystem::path resolved = std::filesystem::canonical(in, error);
    if (!error)
        return TSharedString(resolved.c_str());
    std::string base;
    if (in[0] != '/')
    {
        const std::filesystem::path cwd = std::filesystem::current_path(error);
        if (error)
            return TSharedString();
        base = cwd.string();
    }
    std::vector<std::string> parts;
    // An absolute path has an empty base and so begins with "//" here; the loop drops empty parts,
    // which also folds doubled and trailing slashes.
    std::string whole = base + "/" + in;
    size_t start = 0;
    while (start <= whole.size())
    {
        size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        std::string part = whole.substr(start, end - start);
        if (part == "..")
        {
            // A ".." at the root has nothing to remove and is dropped. "/a/./b/../c" leaves the
            // parts "a" and "c", giving "/a/c".
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    if (out.empty())
        out = "/";
    if (out.size() >= PATH_MAX)
        return TSharedString();
    return TSharedString(out.c_str());
}

TSharedString GetFullPath(const char16_t* path)
{
    return GetFullPath(WideToUtf8(path));
}

int GetAppDataFolder(bool allUsers, const char* gameName, char* buffer, size_t bufferSize)
{
    // The "\x01" default marks an absent setting, so that an empty one can still mean no publisher
    // level.
    TSharedString publisherSetting = GetConfig(TSharedString("publisher"), TSharedString("\x01"));
    std::string publisher;
    if (strcmp(publisherSetting.CStr(), "\x01") == 0)
        publisher = "Vantrell/";
    else if (publisherSetting.NotEmpty())
        publisher = std::string(publisherSetting.CStr()) + "/";
    if (!gameName || !buffer)
        return -1;

    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules ask: taken as it is,
    // it would land the player's data below whatever folder the game was started in.
    std::string userBase = EnvOr("XDG_DATA_HOME", "");
    if (userBase.empty() || userBase[0] != '/')
        userBase = HomeFolder() + "/.local/share";
    std::string base = userBase;
    if (allUsers)
        base = IsWritableFolder("/var/lib") ? std::string("/var/lib") : userBase + "/common";
    // The base may lack several levels, hence MakeFolders; the publisher and game folders below
    // each add one level. This runs before the size check, so a call with a short buffer still
    // creates the base.
    if (!MakeFolders(base))
        return -1;
    TSharedString full = GetFullPath(TSharedString(base.c_str()));
    if (full.IsEmpty())
        return -1;
    std::string text(full.CStr());
    if (text.size() >= 1 && text.back() != '/')
        text += '/';
    // The 2 covers the "/" after the game name and the terminator. The base
    // "/home/u/.local/share/" (21), no publisher and the name "Game" (4) need 27 bytes.
    size_t needed = text.size() + publisher.size() + strlen(gameName) + 2;
    if (bufferSize < needed)
        return int(needed);
    text += publisher;
    if (!publisher.empty() && !MakeFolder(text))
        return -1;
    text += gameName;
    text += '/';
    if (!MakeFolder(text))
        return -1;
    // A player's folder holds the preferences store and the hiscore file, whose secrets are enciphered with
    // the built-in key only: no one else may look inside. An older install's folder is closed as well.
    if (!allUsers)
    {
        // Setting permissions replaces the whole mode by default, so the group and other bits are
        // cleared, not merely left unrequested.
        std::error_code error;
        std::filesystem::permissions(text, std::filesystem::perms::owner_all, error);
    }
    // The finished text plus its terminator is exactly the size checked above.
    memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

int GetDesktopFolder(char* buffer, size_t bufferSize)
{
    if (!buffer)
        return -1;
    std::string desktop = AskDesktopFolder();
    // The fallback is only named, not created, unlike the data folders.
    if (desktop.empty())
        desktop = HomeFolder() + "/Desktop";
    TSharedString full = GetFullPath(TSharedString(desktop.c_str()));
    if (full.IsEmpty())
        return -1;
    return CopyWithSeparator(full.CStr(), buffer, bufferSize);
}

TSharedString GetSystemFolder(int folderId, const TSharedString& gameName)
{
    char buffer[PATH_MAX];
    int result = -1;
    if (folderId == kFolderAppData || folderId == kFolderCommonAppData)
        result = GetAppDataFolder(folderId == kFolderCommonAppData, gameName.CStr(), buffer, sizeof buffer);
    else if (folderId == kFolderDesktop)
        result = GetDesktopFolder(buffer, sizeof buffer);
    // A result above zero, meaning the path does not fit PATH_MAX, is a failure here as much as -1
    // or an unknown id.
    return result == 0 ? TSharedString(buffer) : TSharedString();
}
void AppendUtf8(std::string& out, uint32_t cp)
{
    // A zero byte would end the text early for code that reads it through c_str().
    if (cp == 0 || cp > 0x10FFFF)
        return;
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800)
    {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        // 0x20AC splits into 2, 2 and 0x2C, giving the bytes E2 82 AC, the reverse of DecodeUtf8.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    else
    {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}
} // namespace TS50
