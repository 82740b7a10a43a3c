// The bytes an image codec reads or writes, from files or memory.
#include "core/image/imagestream.h"

#include "core/files/file.h"

#include <cstring>

namespace TS50
{
// Gives image codecs one way to read, write and seek, over an engine file or a block of memory.
// The file stream turns the file layer's signed results into counts, so a failure or a stream that
// is not open shows as 0 or false.
TFileImageStream::TFileImageStream() : m_file(nullptr) {}

TFileImageStream::~TFileImageStream()
{
    FileClose(m_file);
}

bool TFileImageStream::Open(const TSharedString& name, int mode)
{
    // A stream can be opened again; the earlier file is closed first.
    FileClose(m_file);
    m_file = OpenFile(name, mode);
    return m_file != nullptr;
}

size_t TFileImageStream::Read(void* buffer, size_t count)
{
    if (!m_file || count == 0)
        return 0;
    long got = FileRead(m_file, buffer, long(count));
    return got > 0 ? size_t(got) : 0;
}

size_t TFileImageStream::Write(const void* buffer, size_t count)
{
    if (!m_file || count == 0)
        return 0;
    long put = FileWrite(m_file, buffer, long(count));
    return put > 0 ? size_t(put) : 0;
}

bool TFileImageStream::SeekTo(uint64_t position)
{
    if (!m_file || position > Size())
        return false;
    FileSeek(m_file, long(position), kSeekBegin);
    // The position is read back, so a seek that did not arrive is reported as false.
    return Tell() == position;
}

uint64_t TFileImageStream::Tell()
{
    long position = m_file ? FileTell(m_file) : -1;
    return position > 0 ? uint64_t(position) : 0;
}

uint64_t TFileImageStream::Size()
{
    long size = m_file ? m_file->Size() : 0;
    return size > 0 ? uint64_t(size) : 0;
}

size_t TMemoryImageStream::Read(void* buffer, size_t count)
{
    // Cannot wrap, since Read and SeekTo keep m_position at or below m_size.
    size_t left = m_size - m_position;
    if (count > left)
        count = left;
    if (count)
        memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return count;
}

bool TMemoryImageStream::SeekTo(uint64_t position)
{
    // Tested before the cast, so a 64-bit position is never cut down to a valid one.
    if (position > m_size)
        return false;
    m_position = size_t(position);
    return true;
}
} // namespace TS50
