// A file on disk, through a C stream.
#include "core/files/filedata.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace TS50
{
namespace
{
// Reading and writing for the owner and nothing for group or others, which is mode 0600 on POSIX
// systems.
constexpr std::filesystem::perms kOwnerOnly =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
} // namespace

// Computes in 64 bits so that a target below zero or past 4 GB is noticed before it is narrowed.
// With position 3 and size 10, offset -1 from kSeekCurrent gives 2, while offset -5 gives -2, so
// the answer is 10 and *clamped becomes true. A target equal to size is in range.
uint32_t ClampedSeek(uint32_t position, uint32_t size, long offset, int origin, bool* clamped)
{
    int64_t base = origin == kSeekBegin ? 0 : origin == kSeekEnd ? int64_t(size) : int64_t(position);
    int64_t target = base + offset;
    bool out = target < 0 || target > int64_t(size);
    if (clamped)
        *clamped = out;
    return out ? size : uint32_t(target);
}

// ---- disk files ----

TDiskFileData::~TDiskFileData()
{
    Close();
}

bool TDiskFileData::Open(const TSharedString& location, int mode)
{
    // Reusing an open object first finishes its earlier file, including the rename of a private
    // file still being written.
    Close();
    if (location.IsEmpty())
        return false;
    const char* how = mode == kFileWrite       ? "wb"
                      : mode == kFileAppend    ? "ab"
                      : mode == kFileReadWrite ? "rb+"
                                               : "rb";
    std::string path(location.CStr());
    for (char& c : path)
        if (c == '\\')
            c = '/';
    m_lastByte = -1;
    if (!m_private || mode == kFileRead)
    {
        m_stream = fopen(path.c_str(), how);
        return m_stream != nullptr;
    }
    std::error_code error;
    if (mode != kFileWrite)
    {
        // Append and update work on the file in place and fopen follows links, so the name is
        // tested before it is opened.
        if (std::filesystem::is_symlink(path, error))
            return false;
        m_stream = fopen(path.c_str(), how);
        // Append mode may have just created the file with default permissions; "rb+" opens
        // existing files alone and leaves their mode as it is.
        if (m_stream && mode == kFileAppend)
            std::filesystem::permissions(path, kOwnerOnly, error);
        return m_stream != nullptr;
    }
    // A new file that no one else can have opened or linked ("x": made here or not at all); one left by
    // a run that died while writing goes first.
    m_newPath = path + ".new";
    std::remove(m_newPath.c_str());
    m_stream = fopen(m_newPath.c_str(), "wbx");
    if (!m_stream)
    {
        // An empty m_newPath tells Close that no new file is waiting to take its final name.
        m_newPath.clear();
        return false;
    }
    std::filesystem::permissions(m_newPath, kOwnerOnly, error);
    m_finalPath = path;
    return true;
}

// For a private file opened for writing as "a.txt", the bytes gather in "a.txt.new" and reach
// "a.txt" by the rename here. The order is flush, close, rename, so the name changes hands after
// the buffered bytes are handed over. A second call finds no stream and changes nothing.
void TDiskFileData::Close()
{
    if (m_stream)
    {
        // ferror still reports an fwrite that failed earlier, so a loss halfway counts even if the
        // last flush succeeds.
        const bool written = fflush(m_stream) == 0 && !ferror(m_stream);
        const bool closed = fclose(m_stream) == 0;
        // Only a whole file takes the name (a link there is replaced, its target left alone); otherwise the
        // file there stays as it was.
        if (!m_newPath.empty() &&
            !(written && closed && std::rename(m_newPath.c_str(), m_finalPath.c_str()) == 0))
            std::remove(m_newPath.c_str());
    }
    m_stream = nullptr;
    m_lastByte = -1;
    m_newPath.clear();
    m_finalPath.clear();
}

// Pushes back the last byte of the latest Read. Forgetting it afterwards makes a second Unget in a
// row do nothing.
void TDiskFileData::Unget()
{
    if (m_stream && m_lastByte >= 0)
        ungetc(m_lastByte, m_stream);
    m_lastByte = -1;
}

void TDiskFileData::Seek(long offset, int origin)
{
    if (!m_stream)
        return;
    int whence = origin == kSeekBegin ? SEEK_SET : origin == kSeekEnd ? SEEK_END : SEEK_CUR;
    fseek(m_stream, offset, whence);
    // The remembered byte belongs to the old position; pushing it back after the move would insert
    // it in the wrong place.
    m_lastByte = -1;
}

// Measures by seeking to the end and back, so the read position survives. A successful fseek also
// clears the stream's end-of-file mark.
uint32_t TDiskFileData::Size()
{
    if (!m_stream)
        return 0;
    long here = ftell(m_stream);
    fseek(m_stream, 0, SEEK_END);
    long size = ftell(m_stream);
    fseek(m_stream, here, SEEK_SET);
    return size < 0 ? 0 : uint32_t(size);
}

uint32_t TDiskFileData::Tell()
{
    if (!m_stream)
        return 0;
    long here = ftell(m_stream);
    return here < 0 ? 0 : uint32_t(here);
}

uint32_t TDiskFileData::Read(void* buffer, uint32_t count)
{
    if (!m_stream || count == 0)
        return 0;
    size_t got = fread(buffer, 1, count, m_stream);
    // A read that gets nothing keeps the byte of the read before it, so Unget still works after
    // hitting the end.
    if (got > 0)
        m_lastByte = static_cast<uint8_t*>(buffer)[got - 1];
    return uint32_t(got);
}

uint32_t TDiskFileData::Write(const void* buffer, uint32_t count)
{
    if (!m_stream || count == 0)
        return 0;
    return uint32_t(fwrite(buffer, 1, count, m_stream));
}

// feof turns true once a read has tried to go past the end, not when the last byte has been read.
bool TDiskFileData::AtEnd()
{
    return !m_stream || feof(m_stream);
}

// ---- memory files ----

bool TMemoryFile::Open(const TSharedString& location, int mode)
{
    Close();
    // The block is read only, so the write, append and update modes, numbered 1 to 3, are refused.
    if (mode >= kFileWrite)
        return false;
    const char* text = location.CStr();
    if (*text != '&')
        return false;
    char* end = nullptr;
    // For "&4096,100" the address is 4096, end stops at the comma and the size is 100. strtoumax
    // also gives 0 when there are no digits, so the zero test covers a missing address too.
    uintmax_t address = strtoumax(text + 1, &end, 10);
    if (address == 0 || !end || *end != ',')
        return false;
    uintmax_t size = strtoumax(end + 1, nullptr, 10);
    if (size > UINT32_MAX)
        return false;
    m_data = reinterpret_cast<const uint8_t*>(uintptr_t(address));
    m_size = uint32_t(size);
    m_position = 0;
    m_mode = mode;
    return true;
}

void TMemoryFile::Close()
{
    m_data = nullptr;
    m_position = 0;
    m_size = 0;
}

void TMemoryFile::Unget()
{
    Seek(-1, kSeekCurrent);
}

void TMemoryFile::Seek(long offset, int origin)
{
    m_position = ClampedSeek(m_position, m_size, offset, origin);
}

uint32_t TMemoryFile::Read(void* buffer, uint32_t count)
{
    if (!m_data)
        return 0;
    // The position stays at or below the size, so the subtraction cannot wrap. With size 10 and
    // position 8, a request for 5 bytes copies 2.
    uint32_t n = count < m_size - m_position ? count : m_size - m_position;
    memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return n;
}

// ---- scratch buffers ----

TStringFileData::~TStringFileData()
{
    delete[] m_buffer;
}

bool TStringFileData::Open(const TSharedString&, int mode)
{
    Close();
    // Even an empty buffer does not start at its end; the first Read that asks for more than is
    // left sets the mark.
    m_atEnd = false;
    m_mode = mode;
    return true;
}

void TStringFileData::Close()
{
    delete[] m_buffer;
    m_buffer = nullptr;
    m_mode = 0;
    m_capacity = m_size = m_position = 0;
    m_atEnd = true;
}

void TStringFileData::Unget()
{
    Seek(-1, kSeekCurrent);
    m_atEnd = false;
}

void TStringFileData::Seek(long offset, int origin)
{
    bool clamped = false;
    m_position = ClampedSeek(m_position, m_size, offset, origin, &clamped);
    // A seek that lands in range clears the end mark, while a clamped one leaves it as it was.
    if (!clamped)
        m_atEnd = false;
}

// Mimics feof: with size 10 and position 6, reading 4 bytes leaves m_atEnd false, and the next
// read of 1 byte returns 0 and sets it.
uint32_t TStringFileData::Read(void* buffer, uint32_t count)
{
    uint32_t left = m_size - m_position;
    uint32_t n = count;
    if (n > left)
    {
        n = left;
        m_atEnd = true;
    }
    if (n)
        memcpy(buffer, m_buffer + m_position, n);
    m_position += n;
    return n;
}

// Overwrites from the position on and extends the size where it passes the old end. Either all n
// bytes are written or, when the end would exceed 32 bits, none.
uint32_t TStringFileData::Write(const void* bytes, uint32_t n)
{
    if (n == 0)
        return 0;
    uint64_t end = uint64_t(m_position) + n;
    if (end > UINT32_MAX)
        return 0;
    if (end > m_capacity)
    {
        // Doubles the capacity, and adds twice the write when doubling is not enough. From 20
        // bytes full, writing 5 grows to 40, while writing 100 grows to 40 + 200 = 240.
        uint64_t capacity = uint64_t(m_capacity) * 2;
        if (capacity < end)
            capacity += uint64_t(n) * 2;
        if (capacity > UINT32_MAX)
            capacity = UINT32_MAX;
        uint8_t* grown = new uint8_t[capacity];
        if (m_size)
            memcpy(grown, m_buffer, m_size);
        // Growing replaces the block, so a pointer taken earlier from GetBuffer is no longer
        // valid.
        delete[] m_buffer;
        m_buffer = grown;
        m_capacity = uint32_t(capacity);
    }
    memcpy(m_buffer + m_position, bytes, n);
    m_position += n;
    if (m_position > m_size)
        m_size = m_position;
    return n;
}
} // namespace TS50
