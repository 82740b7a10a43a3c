// A file on disk, through a C stream.
#pragma once

#include "core/files/file.h"

#include <cstdio>
#include <string>

namespace TS50
{
// A file on disk, through a C stream.
class TDiskFileData : public TFileData
{
public:
    // privateFile: a file of the player's own folder. It is never reached through a link: a written one
    // goes to a new file beside it, readable by its owner alone, that takes its name when closed, so a
    // link planted under its name is replaced and not written through, and a reader never sees half of
    // it; one appended to or updated in place is refused when its name is a link.
    explicit TDiskFileData(bool privateFile = false) : m_private(privateFile) {}
    ~TDiskFileData() override;
    bool Open(const TSharedString& location, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    uint32_t Size() override;
    uint32_t Tell() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    bool AtEnd() override;

private:
    FILE* m_stream = nullptr;
    int m_lastByte = -1;
    bool m_private;
    // While a private file is written: its name, and the new file beside it that takes it on Close.
    std::string m_finalPath;
    std::string m_newPath;
};

// A registered block of memory, read only; the location text is "&address,size".
class TMemoryFile : public TFileData
{
public:
    bool Open(const TSharedString& location, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    uint32_t Size() override { return m_size; }
    uint32_t Tell() override { return m_position; }
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override { return 0; }
    bool AtEnd() override { return m_position == m_size; }

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
    int m_mode = 0;
};

// The growing in-memory file behind "buffer:".
class TStringFileData : public TFileData
{
public:
    ~TStringFileData() override;
    bool Open(const TSharedString& location, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    uint32_t Size() override { return m_size; }
    uint32_t Tell() override { return m_position; }
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    bool AtEnd() override { return m_atEnd; }
    const uint8_t* GetBuffer() override { return m_buffer; }

private:
    int m_mode = 0;
    uint8_t* m_buffer = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
    bool m_atEnd = true;
};

// The position a seek of the in-memory kinds lands on: beyond the size (or before the start, which
// wraps unsigned) it becomes the size.
uint32_t ClampedSeek(uint32_t position, uint32_t size, long offset, int origin, bool* clamped = nullptr);
} // namespace TS50
