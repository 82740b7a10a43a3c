// The bytes an image codec reads or writes, from files or memory.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <string>

namespace TS50
{
class TFile;

// The bytes a codec reads or writes. The decoders and encoders work on this interface, so they run the
// same on an engine file (assets folder, archive, memory file, user folders) and on a buffer in memory.
class TImageStream
{
public:
    virtual ~TImageStream() = default;
    // Bytes read, fewer at the end.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Bytes written; a stream that cannot be written answers 0.
    virtual size_t Write(const void* buffer, size_t count) = 0;
    // Moves to an absolute position; false when it lies beyond the end.
    virtual bool SeekTo(uint64_t position) = 0;
    virtual uint64_t Tell() = 0;
    virtual uint64_t Size() = 0;
};

// An engine file opened by name through the file layer; closed by the destructor.
class TFileImageStream : public TImageStream
{
public:
    TFileImageStream();
    ~TFileImageStream() override;
    TFileImageStream(const TFileImageStream&) = delete;
    TFileImageStream& operator=(const TFileImageStream&) = delete;

    // mode is the file layer's kFileRead or kFileWrite.
    bool Open(const TSharedString& name, int mode);
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    bool SeekTo(uint64_t position) override;
    uint64_t Tell() override;
    uint64_t Size() override;

private:
    TFile* m_file;
};

// Reads a block of memory that stays the caller's.
class TMemoryImageStream : public TImageStream
{
public:
    TMemoryImageStream(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(size)
    {
    }
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void*, size_t) override { return 0; }
    bool SeekTo(uint64_t position) override;
    uint64_t Tell() override { return m_position; }
    uint64_t Size() override { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// Appends what is written to a byte string.
class TStringImageStream : public TImageStream
{
public:
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t count) override
    {
        m_bytes.append(static_cast<const char*>(buffer), count);
        return count;
    }
    bool SeekTo(uint64_t position) override { return position == m_bytes.size(); }
    uint64_t Tell() override { return m_bytes.size(); }
    uint64_t Size() override { return m_bytes.size(); }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The largest image any decoder accepts, in pixels: 8192 x 8192, 256 MiB of pixels, four times the area of
// the largest texture. Image headers come from content files, and a header of a few bytes may announce any
// size.
constexpr uint64_t kMaxImagePixels = uint64_t(8192) * 8192;
} // namespace TS50
