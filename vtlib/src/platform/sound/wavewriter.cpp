// Writes 16-bit PCM to a WAV file that stays readable while it grows.
#include "platform/sound/wavewriter.h"

#include <algorithm>
#include <vector>

namespace TS50
{
namespace
{
void Put16(uint8_t* at, uint16_t value)
{
    // Stores the low byte first whatever the host, as WAV requires: 0x1234 becomes 34 12.
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    Put16(at, static_cast<uint16_t>(value));
    Put16(at + 2, static_cast<uint16_t>(value >> 16));
}

constexpr uint32_t kHeaderBytes = 44;
} // namespace

TWaveWriter::~TWaveWriter()
{
    Close();
}

bool TWaveWriter::Open(const std::string& path, uint32_t rate, uint16_t channels)
{
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    m_rate = rate;
    m_channels = channels;
    m_dataBytes = 0;
    // Written before any samples, so even an empty recording is a valid file.
    if (!WriteHeader())
    {
        Close();
        return false;
    }
    return true;
}

bool TWaveWriter::WriteHeader()
{
    uint8_t header[kHeaderBytes];
    const uint16_t align = static_cast<uint16_t>(m_channels * 2);
    std::copy_n("RIFF", 4, header);
    // The RIFF size leaves out its own first 8 bytes, hence 36 of the 44 header bytes plus the
    // data.
    Put32(header + 4, 36 + m_dataBytes);
    std::copy_n("WAVEfmt ", 8, header + 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, m_channels);
    Put32(header + 24, m_rate);
    Put32(header + 28, m_rate * align);
    Put16(header + 32, align);
    Put16(header + 34, 16);
    std::copy_n("data", 4, header + 36);
    Put32(header + 40, m_dataBytes);
    // Overwrites the header in place, then returns to the end so the next block is appended; the
    // flush makes both visible to a reader.
    return std::fseek(m_file, 0, SEEK_SET) == 0 &&
           std::fwrite(header, 1, kHeaderBytes, m_file) == kHeaderBytes &&
           std::fseek(m_file, 0, SEEK_END) == 0 && std::fflush(m_file) == 0;
}

bool TWaveWriter::Write(const int16_t* samples, uint32_t frames)
{
    if (!m_file)
        return false;
    const size_t count = size_t(frames) * m_channels;
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i)
        Put16(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]));
    // A short write returns before the size is raised, so the header does not count the broken
    // block.
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
        return false;
    m_dataBytes += static_cast<uint32_t>(bytes.size());
    return WriteHeader();
}

void TWaveWriter::Close()
{
    // The header needs no final update, because each successful Write has already stored the
    // current size.
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}
} // namespace TS50
