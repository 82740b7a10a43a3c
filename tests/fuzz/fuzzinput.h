// What the fuzz targets share: the input read as a file of the game's, from memory, for one run.
#pragma once

#include "core/files/fileindex.h"

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz
{
// The input registered under the name while this lives; an empty input reads as an empty file.
class TMemoryInput
{
public:
    TMemoryInput(const char* name, const uint8_t* data, size_t size) : m_name(name)
    {
        TS50::RegisterMemoryFile(m_name, size ? data : reinterpret_cast<const uint8_t*>(""),
                                 static_cast<uint32_t>(size));
    }
    ~TMemoryInput() { TS50::RegisterMemoryFile(m_name, nullptr, 0); }
    TMemoryInput(const TMemoryInput&) = delete;
    TMemoryInput& operator=(const TMemoryInput&) = delete;

private:
    TS50::TSharedString m_name;
};

// A file of that name in a folder of its own under the system's temporary folder, for readers that go to
// the disk. Made once for the run and removed, with the folder, when the run ends. The fuzzer's own paths
// are relative to the current folder, so the file goes by its absolute path.
class TScratchFile
{
public:
    explicit TScratchFile(const char* name)
    {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "vtfuzzXXXXXX").string();
        if (!error && mkdtemp(pattern.data()))
        {
            m_folder = pattern;
            m_path = pattern + "/" + name;
        }
    }
    ~TScratchFile()
    {
        std::error_code error;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, error);
    }
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    // Writes the bytes as the file's whole content; false when there is no folder or it cannot be written.
    bool Write(const uint8_t* data, size_t size) const
    {
        FILE* out = m_folder.empty() ? nullptr : std::fopen(m_path.c_str(), "wb");
        if (!out)
            return false;
        const bool written = std::fwrite(data, 1, size, out) == size;
        return std::fclose(out) == 0 && written;
    }
    // The file's name as the game's file functions take an absolute path ("::" and the path).
    TS50::TSharedString GameName() const { return TS50::TSharedString(("::" + m_path).c_str()); }

private:
    std::string m_folder, m_path;
};
} // namespace fuzz
