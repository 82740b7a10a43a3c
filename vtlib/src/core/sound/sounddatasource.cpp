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

TSoundDataSourcePtr CreateSoundDataSource(const TSharedString& name, bool streaming)
{
    TBuilderMap registry;
    {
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
    m_Channels = source->GetChannels();
    m_SampleRate = source->GetSampleRate();
    m_Length = source->GetLength();
    m_Size = static_cast<uint32_t>(source->GetSize());
    m_Data = new uint8_t[m_Size ? m_Size : 1];
    const uint32_t got = source->Read(m_Data, 0, m_Size);
    // A source that ends early (a damaged stream) leaves silence rather than stale memory behind it.
    if (got < m_Size)
        std::memset(m_Data + got, 0, m_Size - got);
}

TMemDataSource::~TMemDataSource()
{
    delete[] m_Data;
}

uint32_t TMemDataSource::Read(uint8_t* destination, uint32_t offset, uint32_t count)
{
    if (offset >= m_Size)
        return 0;
    if (count > m_Size - offset)
        count = m_Size - offset;
    std::memcpy(destination, m_Data + offset, count);
    return count;
}
} // namespace TS50
