// Feeds arbitrary bytes to the Ogg Vorbis source, from a memory copy and streaming, and decodes up to a
// few seconds of it, reading sequentially and once after a jump.
#include "core/files/fileindex.h"
#include "core/sound/oggdatasource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TS50::RegisterMemoryFile("fuzz.ogg", data, static_cast<uint32_t>(size));
    std::vector<uint8_t> block(65536);
    for (bool streaming : {false, true})
    {
        TS50::TOggDataSource source;
        if (!source.Open("fuzz.ogg", streaming))
            continue;
        uint32_t offset = 0;
        for (int i = 0; i < 16; ++i)
        {
            const uint32_t got = source.Read(block.data(), offset, static_cast<uint32_t>(block.size()));
            if (got == 0)
                break;
            offset += got;
        }
        source.Read(block.data(), offset / 3 & ~3u, 4096);
    }
    TS50::RegisterMemoryFile("fuzz.ogg", nullptr, 0);
    return 0;
}
