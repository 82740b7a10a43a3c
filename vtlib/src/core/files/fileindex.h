// The process-wide file index of virtual names, the hide list and the folder roots.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <map>
#include <string>

namespace TS50
{
// The process-wide file index: lower-case virtual name -> location text. A location is a disk path, an
// archive entry "@number:offset,size" or a memory block "&address,size"; the empty text means not found.
using TFileIndexMap = std::map<std::string, std::string>;

// The folders behind "user:", "common:" and "desktop:" (set by the application object).
void SetFolderRoots(const TSharedString& user, const TSharedString& common, const TSharedString& desktop);
TSharedString GetFolderRoot(int which); // 0 user, 1 common, 2 desktop

// Creates the index and hide-list locks on first use.
void EnsureFileMutexes();

// The one resolver of virtual names. mustExist asks for a readable file; for writing, a name below a
// root resolves (and enters the index) before the file exists.
TSharedString ResolvePath(const TSharedString& name, bool mustExist);
bool FileExists(const TSharedString& name);
bool FileExists(const char* name);
// Drops a memory file's registration, or deletes a disk file below "user:"; archive entries are refused.
bool RemoveFile(const TSharedString& name);
// With a non-null address the block becomes readable under the name; with null the name is dropped. The
// memory stays the caller's and must outlive every read.
void RegisterMemoryFile(const TSharedString& name, const void* address, uint32_t size);
// Walks the index keys below a folder ("" the top of the assets index, "audio/sfx", "user:"). Start with an
// empty cursor and call until false.
bool NextFileInFolder(const TSharedString& folder, TSharedString& cursor, bool recursive);

// Walks the assets folder (with its archives), then the user and common folders, once at start-up.
void BuildFileIndex();
void ClearFileIndex();
void IndexFolder(const TSharedString& folder, const TSharedString& prefix);
// The hide list: names that are never found for reading. "-*" empties it; answers whether it occurred.
bool ParseHideList(const TSharedString& text, bool add);
bool IsNotHidden(const TSharedString& name);
// access() on a disk path: mode 4 may be read, 6 may be read and written.
bool FileAccess(const TSharedString& path, int mode);

// The lower-case, "/"-separated key of a virtual name.
std::string MakeIndexKey(const char* name);
} // namespace TS50
