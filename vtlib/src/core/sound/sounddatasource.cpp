// Random access to the decoded 16-bit PCM of one sound file, and the registry of decoders.
#include "core/sound/sounddatasource.h"

#include "core/files/fileindex.h"

#include <cstring>
#include <map>
#include <mutex>

namespace TS50
{
namespace
{
using TBuilderMap = std::map<TSharedString, TSoundDataSourceBuilder*>;

// A function-local static is built on its first use, so a decoder can register however early in
// start-up it runs.
std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

TBuilderMap& Registry()
{
    static TBuilderMap registry;
    return registry;
}
} // namespace

void RegisterSoundDataSourceBuilder(const TSharedString& extension, TSoundDataSourceBuilder* builder)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (builder)
        Registry()[extension] = builder;
    else
        Registry().erase(extension);
}

// The name's own extension decides first: "a.spx" goes to the "spx" builder, and an empty result
// from it is final. Otherwise, with "ogg" and "spx" registered, "theme" is tried as "theme.ogg",
// then "theme.spx". The builder still receives the bare "theme" and has to find the file itself.
TSoundDataSourcePtr CreateSoundDataSource(const TSharedString& name, bool streaming)
{
    TBuilderMap registry;
    {
        // Only the copy is made under the lock, so the file checks and the builders' work never
        // hold up a registration.
        std::lock_guard<std::mutex> lock(RegistryMutex());
        registry = Registry();
    }
    const int dot = name.FindChar('.', TFindFlags(4));
    if (dot >= 0)
    {
        auto found = registry.find(name.Substring(dot + 1));
        if (found != registry.end())
            return found->second->Create(name, streaming);
    }
    for (const auto& [extension, builder] : registry)
    {
        if (FileExists(name + "." + extension))
            return builder->Create(name, streaming);
    }
    return TSoundDataSourcePtr();
}

TMemDataSource::TMemDataSource(const TSoundDataSourcePtr& source)
{
    m_channels = source->GetChannels();
    m_sampleRate = source->GetSampleRate();
    m_length = source->GetLength();
    m_size = static_cast<uint32_t>(source->GetSize());
    // An empty source still gets one byte, so there is always a block to read into and to delete.
    m_data = new uint8_t[m_size ? m_size : 1];
    const uint32_t got = source->Read(m_data, 0, m_size);
    // A source that ends early (a damaged stream) leaves silence rather than stale memory behind it.
    if (got < m_size)
        std::memset(m_data + got, 0, m_size - got);
}

TMemDataSource::~TMemDataSource()
{
    delete[] m_data;
}

uint32_t TMemDataSource::Read(uint8_t* destination, uint32_t offset, uint32_t count)
{
    if (offset >= m_size)
        return 0;
    // Comparing with the remainder avoids a sum of offset and count that could wrap. With 100
    // bytes held, a read of 20 at offset 90 returns 10.
    if (count > m_size - offset)
        count = m_size - offset;
    std::memcpy(destination, m_data + offset, count);
    return count;
}
} // namespace TS50
