// A plain host file as an engine image stream, and the writing of a 32-bit ARGB picture into one as PNG.
#pragma once

#include "core/image/imagestream.h"
#include "core/image/pngcodec.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace TS50
{
// A plain file of the host system: the tools write into the source tree, outside any engine folder.
class TStdioStream : public TImageStream
{
public:
    explicit TStdioStream(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}
    ~TStdioStream() override
    {
        if (m_file)
            std::fclose(m_file);
    }
    TStdioStream(const TStdioStream&) = delete;
    TStdioStream& operator=(const TStdioStream&) = delete;
    bool IsOpen() const { return m_file != nullptr; }
    bool Close()
    {
        const bool ok = m_file && std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t count) override
    {
        return m_file ? std::fwrite(buffer, 1, count, m_file) : 0;
    }
    bool SeekTo(uint64_t position) override
    {
        return m_file && std::fseek(m_file, long(position), SEEK_SET) == 0;
    }
    uint64_t Tell() override { return m_file ? uint64_t(std::ftell(m_file)) : 0; }
    uint64_t Size() override { return Tell(); }

private:
    std::FILE* m_file;
};

// Writes w x h pixels (0xAARRGGBB, rows packed) to the file at path as PNG; false if any step fails.
inline bool WritePngFile(const std::string& path, const uint32_t* pixels, int w, int h)
{
    TStdioStream stream(path);
    return stream.IsOpen() && WritePngStream(stream, pixels, uint32_t(w), uint32_t(h), uint32_t(w) * 4) &&
           stream.Close();
}

// The same, saying on the standard output what was written or that it failed.
inline bool WritePngFileReported(const std::string& path, const uint32_t* pixels, int w, int h)
{
    const bool ok = WritePngFile(path, pixels, w, h);
    std::printf("%s %s (%d x %d)\n", ok ? "wrote" : "FAILED", path.c_str(), w, h);
    return ok;
}
} // namespace TS50
