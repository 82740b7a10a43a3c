// The reader of the game's binary model files: header checks, chunk walking and little-endian values.
#include "world/model/modelfilereader.h"

#include "core/base/log.h"

#include <cstring>
#include <string>

using namespace TS50;

// Opens a binary model file, checks its header and then lets the caller walk the chunks and pull
// typed values out of them. Open must succeed first, since it records the file size and the offset
// of the first chunk. Each NextChunk seeks to a stored offset, so a caller may leave a payload
// unread or half read. The value readers share the file position, and BytesLeft measures it
// against the chunk's end so that counts can be checked before memory is reserved.
const char* const TModelFileReader::kRefusedMesh = "%s: mesh %s is damaged (%s) and was left out.";
const char* const TModelFileReader::kDamagedChunk = "%s: the %s chunk is damaged and was read no further.";

namespace
{
// Starts at the last byte, which is the most significant: 34 12 in hex becomes 0x12, then 0x1234.
// The result does not depend on the machine's byte order.
uint32_t LittleEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}
} // namespace

std::unique_ptr<TModelFileReader> TModelFileReader::Open(const TSharedString& fileName)
{
    std::unique_ptr<TModelFileReader> reader(new TModelFileReader(fileName));
    if (!reader->m_file.Open(fileName, kFileRead))
        return nullptr;
    reader->m_size = reader->m_file.Size();
    if (!reader->ReadHeader())
        return nullptr;
    return reader;
}

TModelFileReader::~TModelFileReader()
{
    m_file.Close();
}

bool TModelFileReader::ReadHeader()
{
    char magic[4] = {};
    if (!ReadBytes(magic, 4) || std::memcmp(magic, "vt3d", 4) != 0)
    {
        LogMessage("%s is not a valid p3d file.", m_fileName);
        return false;
    }
    int32_t version = -1;
    if (!ReadInt32(version) || version != 0)
    {
        LogMessage("%s has a major version mismatch.", m_fileName);
        return false;
    }
    version = -1;
    if (!ReadInt32(version) || version != 0)
    {
        LogMessage("%s has a minor version mismatch.", m_fileName);
        return false;
    }
    // Magic and two versions take 12 bytes, so the first chunk starts at offset 12.
    m_nextChunk = static_cast<int32_t>(m_file.Tell());
    return true;
}

bool TModelFileReader::NextChunk(char tag[4])
{
    if (m_nextChunk < 0)
        return false;
    // Seeking here, not reading on, is what skips whatever the caller left of the previous
    // payload.
    m_file.Seek(m_nextChunk, kSeekBegin);
    char read[4];
    if (!ReadBytes(read, 4))
        return false;
    int32_t length = 0;
    if (!ReadInt32(length))
        return false;
    // A negative length would walk back over the same chunks for ever; a chunk past the end is the last.
    const long after = m_file.Tell();
    if (length < 0)
    {
        LogMessage(kDamagedChunk, m_fileName, TSharedString(read, 4));
        m_nextChunk = -1;
        return false;
    }
    // Added in 64 bits so that a huge length cannot overflow. A chunk at 12 has its payload at 20;
    // length 100 puts the next one at 120, or at 90 in a file of 90 bytes, where the next call
    // finds no tag and ends the walk.
    const long long next = static_cast<long long>(after) + length;
    m_nextChunk = next > m_size ? static_cast<int32_t>(m_size) : static_cast<int32_t>(next);
    std::memcpy(tag, read, 4);
    return true;
}

bool TModelFileReader::ReadBytes(void* bytes, long count)
{
    return m_file.Read(bytes, count) == count;
}

bool TModelFileReader::ReadString(TSharedString& value)
{
    int32_t length = 0;
    // The length is checked against the chunk before the buffer is allocated, so a damaged value
    // cannot ask for gigabytes.
    if (!ReadInt32(length) || length < 0 || length > BytesLeft())
        return false;
    std::string bytes(size_t(length), '\0');
    const long got = m_file.Read(bytes.data(), length);
    bytes.resize(size_t(got > 0 ? got : 0));
    // A zero byte adds nothing to a name.
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        if (c != '\0')
            text.push_back(c);
    value = TSharedString(text.data(), static_cast<int>(text.size()));
    return got == length;
}

bool TModelFileReader::ReadInt16(int16_t& value)
{
    uint8_t bytes[2];
    if (!ReadBytes(bytes, 2))
        return false;
    // The cast restores the sign: bytes FF FF give -1.
    value = static_cast<int16_t>(LittleEndian(bytes, 2));
    return true;
}

bool TModelFileReader::ReadInt32(int32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4))
        return false;
    value = static_cast<int32_t>(LittleEndian(bytes, 4));
    return true;
}

bool TModelFileReader::ReadFloat(float& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4))
        return false;
    const uint32_t word = LittleEndian(bytes, 4);
    // Copies the bit pattern; a plain conversion would turn the word into its numeric value
    // instead.
    std::memcpy(&value, &word, 4);
    return true;
}

bool TModelFileReader::ReadMatrix(TMat4& value)
{
    bool complete = true;
    // Sixteen floats, row by row. ReadFloat stands before the && so that it still runs after a
    // failure and every element is attempted.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            complete = ReadFloat(value[r][c]) && complete;
    return complete;
}

int32_t TModelFileReader::BytesLeft()
{
    // Without a next offset, as after a damaged length, the file's end is the limit.
    const long end = m_nextChunk < 0 ? m_size : std::min<long>(m_nextChunk, m_size);
    const long left = end - m_file.Tell();
    return left > 0 ? static_cast<int32_t>(left) : 0;
}

bool TModelFileReader::IsTag(const char tag[4], const char* name)
{
    return std::memcmp(tag, name, 4) == 0;
}
