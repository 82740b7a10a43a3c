// The machine's identifier: from the first network adapter's address, else a random one.
#include "core/sound/computerid.h"

#include "core/base/system.h"

#include <cstring>
#include <mutex>

namespace TS50
{
namespace
{
std::mutex& SourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

TAdapterAddressSource& Source()
{
    static TAdapterAddressSource source;
    return source;
}

bool SystemAdapterAddress(uint8_t address[8])
{
    std::memset(address, 0, 8);
    size_t size = 0;
    return GetSystem().GetFirstAdapterAddress(address, 8, &size) && size > 0;
}

// The first eight bytes of a new random identifier, laid out like a GUID in memory.
void NewGuidBytes(uint8_t bytes[8])
{
    uint8_t guid[16] = {};
    if (!GetSystem().GetRandomBytes(guid, sizeof(guid)))
    {
        // No random source: the identifier only has to differ between starts, so take the clock.
        const uint64_t now =
            GetSystem().MonotonicMicroseconds() ^ (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&now)));
        std::memcpy(guid, &now, sizeof(now));
    }
    std::memcpy(bytes, guid, 8);
}
} // namespace

void SetAdapterAddressSource(TAdapterAddressSource source)
{
    std::lock_guard<std::mutex> lock(SourceMutex());
    Source() = std::move(source);
}

TSharedString ComputerIdFromBytes(const uint8_t source[8])
{
    uint8_t b[8];
    std::memcpy(b, source, 8);
    b[6] = b[3];
    b[7] = b[4];
    TSharedString text;
    for (int i = 0; i < 8; ++i)
    {
        const uint8_t x = static_cast<uint8_t>(b[i] ^ b[(i + 1) % 8]);
        text = text + static_cast<TCodePoint>(64 + (x & 31));
        text = text + static_cast<TCodePoint>(66 + i + (x >> 5));
    }
    return text;
}

TSharedString ComputeComputerId()
{
    TAdapterAddressSource source;
    {
        std::lock_guard<std::mutex> lock(SourceMutex());
        source = Source();
    }
    uint8_t bytes[8] = {};
    const bool haveAdapter = source ? source(bytes) : SystemAdapterAddress(bytes);
    if (!haveAdapter)
        NewGuidBytes(bytes);
    return ComputerIdFromBytes(bytes);
}
} // namespace TS50
