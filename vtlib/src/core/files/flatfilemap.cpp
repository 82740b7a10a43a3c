// A read-only mapping of a whole archive file.
#include "core/files/flatfilemap.h"

#include "core/base/log.h"
#include "core/base/system.h"
#include "core/files/filedata.h"
#include "core/files/filelocks.h"
#include "core/files/folderscan.h"
#include "core/files/textconv.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace TS50
{
namespace
{
// The archive list; numbers carried by location texts index it and are never reused.
std::vector<TFileMapHandler>& Archives()
{
    // Adding an archive may move the elements, so references into the list are used under the
    // archive lock.
    static std::vector<TFileMapHandler>* archives = new std::vector<TFileMapHandler>;
    return *archives;
}

// Assembles a little-endian number whatever the machine's own byte order: 10 02 00 00 in hex gives
// 0x210, or 528. On a short read value is left unchanged.
bool ReadUint32(TFile& file, uint32_t& value)
{
    uint8_t bytes[4];
    if (file.Read(bytes, 4) != 4)
        return false;
    value =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}
} // namespace

// ---- mapping ----

TFileMapData::~TFileMapData()
{
    Unmap();
}

bool TFileMapData::Map(const TSharedString& path)
{
    Unmap();
    // GetFullPath is given a plain disk path, so the "::" mark that LoadArchivesInFolder puts in
    // front is dropped.
    const char* text = path.CStr();
    if (strncmp(text, "::", 2) == 0)
        text += 2;
    TSharedString full = GetFullPath(TSharedString(text));
    if (full.IsEmpty())
        return false;
    // The view goes back to the services that made it, even if others are installed meanwhile.
    m_system = &GetSystem();
    m_view = static_cast<const uint8_t*>(m_system->MapFile(full.CStr(), &m_size));
    if (!m_view)
        m_size = 0;
    return m_view != nullptr;
}

// Clearing the view makes a second call harmless, so the destructor can follow an explicit Close.
void TFileMapData::Unmap()
{
    if (m_view)
        m_system->UnmapFile(m_view, m_size);
    m_view = nullptr;
    m_size = 0;
}

bool TFileMapHandler::Open(const TSharedString& path)
{
    m_name = path;
    // The mapping is held through a shared pointer, so the copy of a handler put into the archive
    // list refers to the same view. Each Open starts a new mapping object.
    m_data = std::make_shared<TFileMapData>();
    return m_data->Map(path);
}

void TFileMapHandler::Close()
{
    if (m_data)
        m_data->Unmap();
}

// ---- archive loading ----

int GetArchiveCount()
{
    EnsureFileMutexes();
    TFileLockScope lock(GetArchiveMutex());
    return int(Archives().size());
}

void LoadArchivesInFolder(const TSharedString& folder, TFileIndexMap& index)
{
    // Archives belong to the top of the assets folder; one found anywhere else (a sub-folder, the user or
    // common folder) is not read, so nothing the player can write replaces shipped content this way.
    if (strcmp(folder.CStr(), "assets") != 0)
        return;
    std::vector<std::string> names;
    TFolderScan scan(folder);
    TSharedString name;
    while (scan.Next(name))
        if (strstr(name.CStr(), ".vtp"))
            names.push_back(name.CStr());
    // Later archives overwrite keys of earlier ones, so sorting makes the outcome independent of
    // the scan order: an entry in "b.vtp" wins over the same one in "a.vtp".
    std::sort(names.begin(), names.end());
    for (const std::string& archive : names)
        LoadArchive(index, TSharedString(("::assets/" + archive).c_str()));
}

// Reads the table after the four-byte mark and the entry count, writes a location per accepted
// entry into the index, then maps the archive for TFlatFileMap. Loading the same path again reuses
// its number, so location texts already handed out still lead to that archive.
void LoadArchive(TFileIndexMap& index, const TSharedString& path)
{
    EnsureFileMutexes();
    TFileLockScope indexLock(GetIndexMutex()); // the order is always the index lock, then the archive lock
    TFileLockScope lock(GetArchiveMutex());
    std::vector<TFileMapHandler>& archives = Archives();
    size_t number = archives.size();
    for (size_t i = 0; i < archives.size(); ++i)
        if (strcmp(archives[i].GetName().CStr(), path.CStr()) == 0)
        {
            number = i;
            // The old view is released before the file is read again.
            archives[i].Close();
            break;
        }

    // Open goes through ResolvePath, which takes the index lock; this thread holds it already, so
    // the lock order is kept.
    TFile file;
    if (!file.Open(path, kFileRead))
        return;
    char magic[4];
    if (file.Read(magic, 4) != 4 || memcmp(magic, "VTPK", 4) != 0)
        return;
    const uint64_t fileSize = uint64_t(file.Size());
    uint32_t rawCount = 0;
    // A missing count reads as 0, and one above 0x7FFFFFFF turns negative; either way the loop
    // does not run.
    int32_t count = ReadUint32(file, rawCount) ? int32_t(rawCount) : 0;
    // Every count, offset and size is checked against the bytes that are there: a table cut short ends
    // the table, and an entry reaching past the end of the archive is refused.
    for (int32_t i = 0; i < count; ++i)
    {
        std::string entryName;
        uint32_t offset = 0, size = 0;
        // An entry is a length byte, the name (up to 255 bytes), the offset and the size. The &&
        // chain keeps the reads in this order and stops at the first short one.
        const auto readEntry = [&]
        {
            uint8_t length = 0;
            if (file.Read(&length, 1) != 1)
                return false;
            entryName.assign(length, '\0');
            return (!length || file.Read(&entryName[0], length) == length) && ReadUint32(file, offset) &&
                   ReadUint32(file, size);
        };
        if (!readEntry())
        {
            LogMessage("Archive %s: the table ends after %d of its %d entries", path, int(i), int(count));
            break;
        }
        // The sum is made in 64 bits so it cannot wrap. In an archive of 1000 bytes, offset 900
        // with size 200 reaches 1100 and is refused, while size 100 just fits. The 0x7FFFFFFF
        // limits keep both numbers positive in a 32-bit long when they are printed below.
        if (offset > 0x7FFFFFFFu || size > 0x7FFFFFFFu || uint64_t(offset) + size > fileSize)
        {
            LogMessage(
                FormatString("Archive %s: entry %s skipped: offset %u and size %u reach past the end of "
                             "the archive (%u bytes)",
                             path, entryName.c_str(), offset, size, uint32_t(fileSize)));
            // The entry has been read completely, so the file already stands at the next one and
            // the table can go on.
            continue;
        }
        char location[64];
        // Entry 528,100 of archive 2 becomes "@2:528,100", the form TFlatFileMap::Open takes
        // apart.
        snprintf(location, sizeof location, "@%d:%ld,%ld", int(number), long(offset), long(size));
        index[MakeIndexKey(entryName.c_str())] = location;
    }
    file.Close();

    TFileMapHandler handler;
    if (!handler.Open(path))
        LogMessage(TSharedString(("Failed to open flat file " + std::string(path.CStr())).c_str()));
    // The handler is stored even if mapping failed, because the index already holds locations with
    // this number and the next archive must not receive it.
    if (number == archives.size())
        archives.push_back(handler);
    else
        archives[number] = handler;
}

// ---- entries ----

bool TFlatFileMap::Open(const TSharedString& location, int mode)
{
    EnsureFileMutexes();
    TFileLockScope lock(GetArchiveMutex());
    // Closing first means that any failure below leaves an empty file standing at its end.
    Close();
    const char* text = location.CStr();
    if (text[0] != '@')
        return false;
    char* end = nullptr;
    unsigned long number = strtoul(text + 1, &end, 10);
    const std::vector<TFileMapHandler>& archives = Archives();
    // end still at text + 1 means that no digits followed the "@".
    if (end == text + 1 || number >= archives.size())
        return false;
    const uint8_t* base = archives[number].GetBase();
    if (!base)
    {
        LogMessage(TSharedString(("error reading " + std::string(text) + " from flat file").c_str()));
        return false;
    }
    const char* colon = strchr(text, ':');
    const char* comma = colon ? strchr(colon, ',') : nullptr;
    if (!colon || !comma)
        return false;
    long long offset = strtoll(colon + 1, nullptr, 10);
    long long size = strtoll(comma + 1, nullptr, 10);
    // Checked again against the mapped size, because the location text may come from an earlier
    // load of the archive.
    if (offset < 0 || size < 0 || uint64_t(offset) + uint64_t(size) > archives[number].GetSize())
    {
        LogMessage(TSharedString(("error reading " + std::string(text) + " from flat file").c_str()));
        return false;
    }
    // Points straight into the archive's view without copying, so it is valid as long as that
    // archive stays mapped.
    m_address = base + offset;
    m_size = uint32_t(size);
    m_position = 0;
    m_mode = mode;
    m_atEnd = false;
    return true;
}

// Forgets the entry and leaves the view alone, since other entries of the archive share it.
void TFlatFileMap::Close()
{
    m_address = nullptr;
    m_size = 0;
    m_position = 0;
    m_atEnd = true;
}

void TFlatFileMap::Unget()
{
    Seek(-1, kSeekCurrent);
    m_atEnd = false;
}

void TFlatFileMap::Seek(long offset, int origin)
{
    bool clamped = false;
    m_position = ClampedSeek(m_position, m_size, offset, origin, &clamped);
    // A clamped seek keeps the end mark as it was; one that lands in range clears it.
    if (!clamped)
        m_atEnd = false;
}

uint32_t TFlatFileMap::Read(void* buffer, uint32_t count)
{
    if (!m_address)
        return 0;
    uint32_t n = count;
    // Asking for exactly what is left does not set the end mark. With 4 bytes left, a read of 4
    // keeps it clear and a read of 5 returns 4 and sets it.
    if (n > m_size - m_position)
    {
        n = m_size - m_position;
        m_atEnd = true;
    }
    memcpy(buffer, m_address + m_position, n);
    m_position += n;
    return n;
}
} // namespace TS50
