// The process-wide file index of virtual names, the hide list and the folder roots.
#include "core/files/fileindex.h"

#include "core/base/config.h"
#include "core/base/system.h"
#include "core/files/filelocks.h"
#include "core/files/flatfilemap.h"
#include "core/files/folderscan.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

namespace TS50
{
namespace
{
// Shared by the whole process: index and roots are guarded by the index lock, hidden by the
// hide-list lock.
struct TFileIndexState
{
    TFileIndexMap index;
    std::set<std::string> hidden;
    std::string roots[3]; // user, common, desktop, without a trailing separator
};

TFileIndexState& State()
{
    static TFileIndexState* state = new TFileIndexState; // lives to process exit, past static destructors
    return *state;
}

// length counts the colon, so cutting that many characters from "user:save/a.txt" leaves
// "save/a.txt"; which selects the entry of State().roots.
struct TRoot
{
    const char* prefix;
    size_t length;
    int which;
};
const TRoot kRoots[] = {{"user:", 5, 0}, {"common:", 7, 1}, {"desktop:", 8, 2}};

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

std::string Slashes(std::string text)
{
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

// A rooted remainder stays inside its folder: no absolute path and no ".." segment.
bool StaysInRoot(const std::string& rest)
{
    if (!rest.empty() && rest[0] == '/')
        return false;
    size_t start = 0;
    // The bound includes rest.size() so that an empty last segment is visited too; start then
    // becomes size + 1 and the loop ends. "a/../b" is refused, while "a..b" and "..." pass.
    while (start <= rest.size())
    {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        if (rest.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

std::string StripTrailingSeparator(std::string folder)
{
    // A lone "/" is kept, since stripping it would leave an empty text, which ResolveKey takes for
    // a root that is not set.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

// Takes the hide-list lock itself and may be called with the index lock held, which is the
// permitted order.
bool IsNotHiddenKey(const std::string& key)
{
    TFileLockScope lock(GetHideListMutex());
    return State().hidden.count(key) == 0;
}

// Turns a name into its location text, empty when not found; the caller holds the index lock. key
// is for comparing and original for building disk paths. Both have the same length, so an offset
// found in one fits the other. The index is tried first, then "::" paths, the roots, and last the
// name without "assets/".
std::string ResolveKey(const std::string& key, const std::string& original, bool mustExist)
{
    TFileIndexState& state = State();
    // An indexed name is answered at once, without asking the disk or the hide list.
    auto found = state.index.find(key);
    if (found != state.index.end())
        return found->second;

    // "::assets/a.vtp" means the disk path "assets/a.vtp" itself. It must be readable whatever
    // mustExist says, and it does not enter the index.
    if (StartsWith(key, "::"))
    {
        std::string rest = Slashes(original.substr(2));
        return FileAccess(TSharedString(rest.c_str()), 4) ? rest : std::string();
    }
    if (mustExist && !IsNotHiddenKey(key))
        return std::string();
    for (const TRoot& root : kRoots)
    {
        if (!StartsWith(key, root.prefix))
            continue;
        // The remainder keeps the case it was written in when it reaches the disk.
        std::string rest = Slashes(original.substr(root.length));
        const std::string& folder = state.roots[root.which];
        // With an unset root the join below would give "/" + rest, a path from the top of the
        // disk.
        if (folder.empty() || !StaysInRoot(rest))
            return std::string();
        std::string path = folder + "/" + rest;
        if (mustExist && !FileAccess(TSharedString(path.c_str()), 6))
            return std::string();
        // Remembering the path lets the next lookup end at the index and makes the name visible to
        // NextFileInFolder.
        state.index[key] = path;
        return path;
    }
    // Asset keys are stored without their folder, so "assets/ui/a.png" is looked up again as
    // "ui/a.png".
    if (key.size() > 6 && StartsWith(key, "assets/"))
        return ResolveKey(key.substr(7), original.substr(7), false);
    return std::string();
}
} // namespace

// Like the two locks below, it is created on the first call and not destroyed, so code running at
// process exit can still take it.
TMutex& GetIndexMutex()
{
    static TMutex* mutex = new TMutex;
    return *mutex;
}

TMutex& GetHideListMutex()
{
    static TMutex* mutex = new TMutex;
    return *mutex;
}

TMutex& GetArchiveMutex()
{
    static TMutex* mutex = new TMutex;
    return *mutex;
}

void EnsureFileMutexes()
{
    GetIndexMutex();
    GetHideListMutex();
    GetArchiveMutex();
}

// "Audio\SFX\Hit.wav" becomes "audio/sfx/hit.wav". Bytes outside A-Z and the backslash stay as
// they are, so UTF-8 letters are not folded, and the length is kept, which ResolveKey relies on.
// Null gives an empty key.
std::string MakeIndexKey(const char* name)
{
    std::string key(name ? name : "");
    for (char& c : key)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    return key;
}

// Stores "D:\Game\" as "D:/Game", the form ResolveKey joins with "/". Paths already in the index
// are not changed, so the roots belong before BuildFileIndex.
void SetFolderRoots(const TSharedString& user, const TSharedString& common, const TSharedString& desktop)
{
    EnsureFileMutexes();
    TFileLockScope lock(GetIndexMutex());
    State().roots[0] = StripTrailingSeparator(Slashes(user.CStr()));
    State().roots[1] = StripTrailingSeparator(Slashes(common.CStr()));
    State().roots[2] = StripTrailingSeparator(Slashes(desktop.CStr()));
}

TSharedString GetFolderRoot(int which)
{
    EnsureFileMutexes();
    TFileLockScope lock(GetIndexMutex());
    return which >= 0 && which < 3 ? TSharedString(State().roots[which].c_str()) : TSharedString();
}

// The key serves the lookup while the original keeps its letter case for disks that tell upper
// from lower case.
TSharedString ResolvePath(const TSharedString& name, bool mustExist)
{
    EnsureFileMutexes();
    std::string original(name.CStr());
    std::string key = MakeIndexKey(original.c_str());
    TFileLockScope lock(GetIndexMutex());
    return TSharedString(ResolveKey(key, original, mustExist).c_str());
}

bool FileExists(const TSharedString& name)
{
    return ResolvePath(name, true).NotEmpty();
}

bool FileExists(const char* name)
{
    return FileExists(TSharedString(name));
}

// Any mode besides 6 is treated as 4, and an empty path is refused without asking the system.
bool FileAccess(const TSharedString& path, int mode)
{
    std::string disk = Slashes(path.CStr());
    if (disk.empty())
        return false;
    return GetSystem().CanAccess(disk, mode == 6 ? 6 : 4);
}

// The first character of the location decides: "@" is refused, "&" loses its registration, and
// anything else is a disk path, deleted when the name starts with "user:". The index lock is not
// held while the disk is touched.
bool RemoveFile(const TSharedString& name)
{
    TSharedString location = ResolvePath(name, true);
    if (location.IsEmpty())
        return false;
    const char* text = location.CStr();
    std::string key = MakeIndexKey(name.CStr());
    if (text[0] == '@')
        return false;
    if (text[0] == '&')
    {
        TFileLockScope lock(GetIndexMutex());
        State().index.erase(key);
        return true;
    }
    // Stricter than StaysInRoot: two dots anywhere refuse the name, even in "user:a..b".
    if (!StartsWith(key, "user:") || key.find("..") != std::string::npos)
        return false;
    // A folder is never removed this way, a link only as the link.
    const std::string disk = Slashes(text);
    std::error_code error;
    // symlink_status looks at the link itself, so a link to a folder is not taken for a folder.
    // The test is needed because remove can delete an empty folder on POSIX systems.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(disk, error)) ||
        std::remove(disk.c_str()) != 0)
        return false;
    TFileLockScope lock(GetIndexMutex());
    // Dropped after the deletion has succeeded; a key left behind would make ResolveKey go on
    // answering with the deleted path.
    State().index.erase(key);
    return true;
}

// Encodes the block as the decimal text that TMemoryFile::Open parses. An entry already under the
// same key, of whatever kind, is replaced.
void RegisterMemoryFile(const TSharedString& name, const void* address, uint32_t size)
{
    EnsureFileMutexes();
    std::string key = MakeIndexKey(name.CStr());
    TFileLockScope lock(GetIndexMutex());
    if (!address)
    {
        State().index.erase(key);
        return;
    }
    // The longest text is "&", 20 digits, a comma, 10 digits and the terminator, 33 bytes in all.
    char location[64];
    snprintf(location, sizeof location, "&%" PRIuPTR ",%" PRIu32, uintptr_t(address), size);
    State().index[key] = location;
}

// The cursor holds the key returned last, and the lock is held for one call at a time, so the
// index may change between calls.
bool NextFileInFolder(const TSharedString& folder, TSharedString& cursor, bool recursive)
{
    EnsureFileMutexes();
    std::string prefix = MakeIndexKey(folder.CStr());
    std::string from = cursor.IsEmpty() ? prefix : std::string(cursor.CStr());
    TFileLockScope lock(GetIndexMutex());
    const TFileIndexMap& index = State().index;
    // lower_bound finds the place even if the cursor's key has been erased meanwhile; if it is
    // still there, the next line steps past it.
    auto it = index.lower_bound(from);
    if (it != index.end() && it->first == std::string(cursor.CStr()))
        ++it;
    if (!recursive)
        while (it != index.end() && it->first.size() > prefix.size() + 1 &&
               it->first.find('/', prefix.size() + 1) != std::string::npos)
        {
            if (it->first.compare(0, prefix.size(), prefix) != 0)
                break;
            ++it;
        }
    // Keys are sorted, so those sharing the prefix lie together and the first one without it ends
    // the walk.
    if (it == index.end() || it->first.compare(0, prefix.size(), prefix) != 0)
        return false;
    cursor = TSharedString(it->first.c_str());
    return true;
}

// Calls itself for each sub-folder with the index lock held, which works because that lock is
// recursive.
void IndexFolder(const TSharedString& folder, const TSharedString& prefix)
{
    EnsureFileMutexes();
    TFileLockScope lock(GetIndexMutex());
    TFileIndexMap& index = State().index;
    // Archives go first, so a loose file in the assets folder with the same key replaces the
    // archive's entry below.
    LoadArchivesInFolder(folder, index);

    std::string diskFolder = Slashes(folder.CStr());
    std::string lowerFolder = MakeIndexKey(diskFolder.c_str());
    std::string lowerPrefix = MakeIndexKey(prefix.CStr());
    std::string mapped;
    // Without a prefix the keys come from the folder's path: "assets" gives "", "assets/ui" gives
    // "ui/" and a folder "mods" gives "mods/". The size test keeps substr in range for "assets",
    // which has 6 characters.
    if (lowerPrefix.empty())
    {
        mapped = StartsWith(lowerFolder, "assets")
                     ? lowerFolder.substr(lowerFolder.size() < 7 ? lowerFolder.size() : 7)
                     : lowerFolder;
        if (!mapped.empty())
            mapped += '/';
    }

    TFolderScan scan(folder);
    TSharedString name;
    bool isFolder = false;
    while (scan.Next(name, &isFolder))
    {
        std::string realName(name.CStr());
        std::string key = lowerPrefix + mapped + MakeIndexKey(realName.c_str());
        // Applies to folders as well, so hiding "ui" leaves out everything below it.
        if (!IsNotHiddenKey(key))
            continue;
        std::string path = diskFolder + "/" + realName;
        if (isFolder)
        {
            if (realName == ".svn")
                continue;
            // Under "user:" a sub-folder "Saves" continues with the prefix "user:Saves/". An empty
            // prefix stays empty, since the path then supplies the key.
            std::string subPrefix =
                lowerPrefix.empty() ? std::string() : std::string(prefix.CStr()) + realName + "/";
            IndexFolder(TSharedString(path.c_str()), TSharedString(subPrefix.c_str()));
            continue;
        }
        // The path keeps the disk's letter case, so files differing in case alone share one key
        // and the last one scanned wins.
        index[key] = path;
    }
}

// Applies the words from left to right: "a.txt -* b.txt" with add leaves b.txt alone in the set
// and answers true. "-*" empties the set whatever add says.
bool ParseHideList(const TSharedString& text, bool add)
{
    EnsureFileMutexes();
    TFileLockScope lock(GetHideListMutex());
    std::set<std::string>& hidden = State().hidden;
    bool cleared = false;
    const char* p = text.CStr();
    while (*p)
    {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            ++p;
        if (p == start)
            continue;
        std::string token = MakeIndexKey(std::string(start, p).c_str());
        if (token == "-*")
        {
            hidden.clear();
            cleared = true;
        }
        else if (add)
            hidden.insert(token);
        else
            hidden.erase(token);
    }
    return cleared;
}

bool IsNotHidden(const TSharedString& name)
{
    EnsureFileMutexes();
    return IsNotHiddenKey(MakeIndexKey(name.CStr()));
}

// The hide list must be read before the folders, because IndexFolder tests keys against it while
// it scans.
void BuildFileIndex()
{
    EnsureFileMutexes();
    if (FILE* list = fopen("final.txt", "rb"))
    {
        std::string text;
        char chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, list)) > 0 && text.size() < 100000)
            text.append(chunk, got);
        fclose(list);
        // A list of 100000 bytes or more is ignored as a whole, because reading stops early and
        // its last word could be cut.
        if (text.size() < 100000)
            ParseHideList(TSharedString(text.c_str()), true);
    }
    IndexFolder(TSharedString("assets"), TSharedString());
    if (strcmp(GetConfig(TSharedString("activex"), TSharedString()).CStr(), "1") != 0)
    {
        TSharedString user = GetFolderRoot(0);
        TSharedString common = GetFolderRoot(1);
        if (user.NotEmpty())
            IndexFolder(user, TSharedString("user:"));
        if (common.NotEmpty())
            IndexFolder(common, TSharedString("common:"));
    }
}

// Also forgets the registered memory files; the hide list and the roots stay.
void ClearFileIndex()
{
    EnsureFileMutexes();
    TFileLockScope lock(GetIndexMutex());
    State().index.clear();
}
} // namespace TS50
