// Writes 16-bit PCM to a WAV file that stays readable while it grows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace TS50
{
// Writes 16-bit PCM to a WAV file whose header is rewritten after every block, so a reader always finds a
// complete file, even while the writer is still open.
class TWaveWriter
{
public:
    TWaveWriter() = default;
    TWaveWriter(const TWaveWriter&) = delete;
    TWaveWriter& operator=(const TWaveWriter&) = delete;
    ~TWaveWriter();

    bool Open(const std::string& path, uint32_t rate, uint16_t channels);
    bool IsOpen() const { return m_file != nullptr; }
    // Appends frames of interleaved samples and brings the header up to date.
    bool Write(const int16_t* samples, uint32_t frames);
    void Close();

private:
    bool WriteHeader();

    std::FILE* m_file = nullptr;
    uint32_t m_rate = 0;
    uint16_t m_channels = 0;
    uint32_t m_dataBytes = 0;
};
} // namespace TS50
