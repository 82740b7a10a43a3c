// Random access to the decoded 16-bit PCM of one sound file, and the registry of decoders.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <memory>

namespace TS50
{
// Random access, by byte offset, to the decoded sound of one file: signed 16-bit little-endian PCM with the
// channels interleaved.
class TSoundDataSource
{
public:
    virtual ~TSoundDataSource() = default;
    // Writes up to count bytes from the byte offset; fewer only at the end of the data.
    virtual uint32_t Read(uint8_t* destination, uint32_t offset, uint32_t count) = 0;
    virtual uint64_t GetSize() = 0;
    virtual int32_t GetSampleRate() = 0;
    virtual int32_t GetChannels() = 0;
    virtual double GetLength() = 0;
};

using TSoundDataSourcePtr = std::shared_ptr<TSoundDataSource>;

// Makes the sources of one file format; one object per format lives for the whole process.
class TSoundDataSourceBuilder
{
public:
    // Empty when the builder cannot open the name.
    virtual TSoundDataSourcePtr Create(const TSharedString& name, bool streaming) = 0;
    virtual ~TSoundDataSourceBuilder() = default;
};

// The registry entry for the extension (without the dot) now names this builder; null removes it.
void RegisterSoundDataSourceBuilder(const TSharedString& extension, TSoundDataSourceBuilder* builder);
// The builder of the name's own extension, else the first registered extension whose file exists beside
// the name. Empty when no builder produced a source.
TSoundDataSourcePtr CreateSoundDataSource(const TSharedString& name, bool streaming);

// A whole sound decoded into memory.
class TMemDataSource : public TSoundDataSource
{
public:
    explicit TMemDataSource(const TSoundDataSourcePtr& source);
    ~TMemDataSource() override;
    TMemDataSource(const TMemDataSource&) = delete;
    TMemDataSource& operator=(const TMemDataSource&) = delete;

    uint32_t Read(uint8_t* destination, uint32_t offset, uint32_t count) override;
    uint64_t GetSize() override { return m_size; }
    int32_t GetSampleRate() override { return m_sampleRate; }
    int32_t GetChannels() override { return m_channels; }
    double GetLength() override { return m_length; }

private:
    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    int32_t m_channels = 0;
    int32_t m_sampleRate = 0;
    double m_length = 0.0;
};
} // namespace TS50
