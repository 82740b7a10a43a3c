// The engine's file layer: virtual names, modes and seeking over disk, archive and memory files.
#include "core/files/file.h"

#include "core/base/system.h"
#include "core/files/filedata.h"
#include "core/files/fileindex.h"
#include "core/files/flatfilemap.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace TS50
{
namespace
{
// Opens a virtual name and forwards reading, writing and seeking to a data object chosen by that
// name: a string for "buffer:", the flat file map for "@", a memory file for "&", else a disk
// file. TFile owns that object from a successful Open until Close, and without one its calls
// return neutral values. The free functions wrap TFile and accept a null pointer. Line reading and
// whole-file reading are built on the same calls.
bool BeginsWithFolder(const std::string& path, const std::string& root)
{
    // The slash test keeps sibling folders apart: root "/a/b" matches "/a/b/c" but neither "/a/bc"
    // nor "/a/b" itself.
    return !root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

// Creates the folders between a root folder and a file about to be written below it.
void MakeFoldersBelowRoot(const std::string& path)
{
    for (int which = 0; which < 2; ++which)
    {
        std::string root(GetFolderRoot(which).CStr());
        if (!BeginsWithFolder(path, root))
            continue;
        std::string rest = path.substr(root.size() + 1);
        std::string folder = root;
        size_t start = 0;
        size_t slash;
        // Only parts followed by a slash become folders, parents first: "x/y/f.txt" below "/r"
        // checks "/r/x", then "/r/x/y", and leaves the file name alone.
        while ((slash = rest.find('/', start)) != std::string::npos)
        {
            folder += "/" + rest.substr(start, slash - start);
            if (!FileAccess(TSharedString(folder.c_str()), 6))
                GetSystem().MakeFolder(folder);
            start = slash + 1;
        }
        return;
    }
}
} // namespace

TFile::TFile()
{
    EnsureFileMutexes();
}

TFile::~TFile()
{
    Close();
}

bool TFile::Open(const TSharedString& name, int mode)
{
    // Whatever was open is released first, even if the new name then fails to open.
    Close();
    // Tested before ResolvePath, as this name stands for no location.
    if (strcmp(name.CStr(), "buffer:") == 0)
    {
        m_data = new TStringFileData;
        m_data->Open(name, mode);
        return true;
    }
    TSharedString location = ResolvePath(name, mode == kFileRead);
    if (location.IsEmpty())
        return false;
    const char* text = location.CStr();
    TFileData* data = nullptr;
    if (text[0] == '@')
        data = new TFlatFileMap;
    else if (text[0] == '&')
        data = new TMemoryFile;
    else
    {
        // Relies on the writing modes being numbered from kFileWrite to kFileReadWrite. The
        // folders must exist before the disk file is created in them.
        if (mode >= kFileWrite && mode <= kFileReadWrite)
            MakeFoldersBelowRoot(text);
        data = new TDiskFileData(BeginsWithFolder(text, GetFolderRoot(0).CStr()));
    }
    // The object is stored in m_data only once open, so a failed Open leaves the TFile closed.
    if (!data->Open(location, mode))
    {
        delete data;
        return false;
    }
    m_data = data;
    return true;
}

void TFile::Close()
{
    // Deleting null does nothing, so Close may be called repeatedly; resetting the pointer
    // prevents a second delete.
    delete m_data;
    m_data = nullptr;
}

long TFile::Seek(long offset, int origin)
{
    if (!m_data)
        return 0;
    m_data->Seek(offset, origin);
    // The result is 0 whatever happened; the position has to be asked from Tell.
    return 0;
}

long TFile::Size()
{
    return m_data ? long(m_data->Size()) : 0;
}

long TFile::Tell()
{
    return m_data ? long(m_data->Tell()) : -1;
}

long TFile::Read(void* buffer, long count)
{
    // Negative counts must be stopped here, before the cast would turn them into huge unsigned
    // ones.
    if (!m_data || count <= 0 || !buffer)
        return 0;
    return long(m_data->Read(buffer, uint32_t(count)));
}

long TFile::Write(const void* buffer, long count)
{
    if (!m_data || count <= 0 || !buffer)
        return 0;
    return long(m_data->Write(buffer, uint32_t(count)));
}

long TFile::WriteString(const TSharedString& text)
{
    return Write(text.CStr(), long(text.ByteLength()));
}

bool TFile::AtEnd()
{
    return m_data ? m_data->AtEnd() : true;
}

void TFile::Unget()
{
    if (m_data)
        m_data->Unget();
}

const uint8_t* TFile::GetBuffer()
{
    return m_data ? m_data->GetBuffer() : nullptr;
}

// The caller owns the returned file and releases it with FileClose; a failed open gives null.
TFile* OpenFile(const TSharedString& name, int mode)
{
    TFile* file = new TFile;
    if (file->Open(name, mode))
        return file;
    delete file;
    return nullptr;
}

TFile* OpenFile(const char* name, int mode)
{
    return OpenFile(TSharedString(name), mode);
}

void FileClose(TFile* file)
{
    delete file;
}

long FileSeek(TFile* file, long offset, int origin)
{
    return file ? file->Seek(offset, origin) : 0;
}

long FileTell(TFile* file)
{
    return file ? file->Tell() : -1;
}

long FileRead(TFile* file, void* buffer, long count)
{
    return file ? file->Read(buffer, count) : 0;
}

long FileWrite(TFile* file, const void* buffer, long count)
{
    return file ? file->Write(buffer, count) : 0;
}

bool FileAtEnd(TFile* file)
{
    return file ? file->AtEnd() : true;
}

void FileUngetChar(TFile* file)
{
    if (file)
        file->Unget();
}

int FileGetChar(TFile* file)
{
    if (!file || file->AtEnd())
        return -1;
    unsigned char byte = 0;
    // The byte is unsigned, so 0xFF comes back as 255 and stays distinct from -1.
    return file->Read(&byte, 1) == 1 ? byte : -1;
}

bool FileIsClosed(TFile* file)
{
    return !file || !file->IsOpen();
}

char* FileReadLine(TFile* file, char* buffer, int n)
{
    if (!buffer || n <= 0)
        return nullptr;
    int stored = 0;
    // One place is kept for the closing zero, so at most n - 1 characters are stored.
    while (stored < n - 1)
    {
        unsigned char byte;
        if (!file || file->Read(&byte, 1) != 1)
            break;
        buffer[stored++] = char(byte);
        if (byte == '\n')
            break;
        if (byte == '\r')
        {
            unsigned char next;
            if (file->Read(&next, 1) != 1)
                break;
            // A "\r\n" pair is folded into one "\n" in the place of the "\r": "ab\r\n" is stored
            // as "ab\n".
            if (next == '\n')
            {
                buffer[stored - 1] = '\n';
                break;
            }
            // A lone "\r" stays in the text; the byte after it is given back so that the loop
            // reads it normally.
            file->Seek(-1, kSeekCurrent);
        }
    }
    buffer[stored] = 0;
    // The result points at the closing zero, so subtracting buffer gives the length. It is null
    // once the file is at its end, with the text read so far still in the buffer.
    return FileAtEnd(file) ? nullptr : buffer + stored;
}

bool KeepFilePrivate(const TSharedString& name)
{
    const TSharedString location = ResolvePath(name, true);
    const char* text = location.CStr();
    // Archive and memory locations have no file mode to change.
    if (location.IsEmpty() || text[0] == '@' || text[0] == '&')
        return false;
    std::error_code error;
    // A link under the name keeps its target's mode: the target is not the player's file.
    if (std::filesystem::is_symlink(text, error))
        return false;
    // The mode is replaced, not extended, so every group and other bit goes: 0644 becomes 0600.
    // Errors arrive in the code instead of as exceptions.
    std::filesystem::permissions(
        text, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
    return !error;
}

bool ReadWholeFile(const TSharedString& name, std::string& bytes, uint32_t maxBytes)
{
    // Emptied first, so a failed open leaves no old content behind.
    bytes.clear();
    TFile file;
    if (!file.Open(name, kFileRead))
        return false;
    long size = file.Size();
    if (size < 0)
        size = 0;
    // Longer files are cut and still count as read: with maxBytes 100, a 250-byte file yields its
    // first 100 bytes.
    if (uint32_t(size) > maxBytes)
        size = long(maxBytes);
    bytes.resize(size_t(size));
    long got = size ? file.Read(&bytes[0], size) : 0;
    // A short read shrinks the result to the bytes that really arrived.
    bytes.resize(size_t(got));
    return true;
}
} // namespace TS50
