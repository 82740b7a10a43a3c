// What the fuzz targets share: the input read as a file of the game's, from memory, for one run.
#pragma once

#include "core/files/fileindex.h"

#include <cstddef>
#include <cstdint>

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
} // namespace fuzz
