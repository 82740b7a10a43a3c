// Feeds arbitrary bytes to the Speex source: headers, size header and audio packets, then a restart.
#include "core/files/fileindex.h"
#include "core/sound/speexdatasource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Plays whatever Speex stream the input opens as, in up to sixteen 64 KiB reads, then reads from
// offset 0 again to force a restart.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TS50::RegisterMemoryFile("fuzz.spx", data, static_cast<uint32_t>(size));
    {
        // The source is gone when this block ends, before its file is unregistered.
        TS50::TSpeexDataSource source;
        if (source.Open("fuzz.spx"))
        {
            std::vector<uint8_t> block(65536);
            uint32_t offset = 0;
            for (int i = 0; i < 16; ++i)
            {
                const uint32_t got = source.Read(block.data(), offset, static_cast<uint32_t>(block.size()));
                if (got == 0)
                    break;
                // Moves on by the full block, even after a short read.
                offset += static_cast<uint32_t>(block.size());
            }
            source.Read(block.data(), 0, 4096);
        }
    }
    TS50::RegisterMemoryFile("fuzz.spx", nullptr, 0);
    return 0;
}
