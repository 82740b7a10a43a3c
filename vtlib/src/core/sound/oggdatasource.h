// Ogg Vorbis sound data decoded on demand.
#pragma once

#include "core/sound/sounddatasource.h"
#include "core/sound/soundsources.h"

#include <cstdint>

struct OggVorbis_File;

namespace TS50
{
class TFile;

// An Ogg Vorbis stream decoded on demand, from the file itself (streaming) or from a copy of the compressed
// file held in memory.
class TOggDataSource : public TSoundDataSource
{
public:
    TOggDataSource() = default;
    ~TOggDataSource() override;
    TOggDataSource(const TOggDataSource&) = delete;
    TOggDataSource& operator=(const TOggDataSource&) = delete;

    uint32_t Read(uint8_t* destination, uint32_t offset, uint32_t count) override;
    uint64_t GetSize() override { return m_size; }
    int32_t GetSampleRate() override { return m_sampleRate; }
    int32_t GetChannels() override { return m_channels; }
    double GetLength() override { return m_length; }
    // Opens the name, or the name with ".ogg"; logs "OGG file could not be opened" for a stream that is
    // not Ogg Vorbis.
    virtual bool Open(const TSharedString& name, bool streaming);

private:
    int32_t m_sampleRate = 0;
    int32_t m_channels = 0;
    double m_length = 0.0;
    uint64_t m_size = 0;
    OggVorbis_File* m_decoder = nullptr;
    uint32_t m_position = 0;
};

class TOggDataSourceBuilder : public TSoundDataSourceBuilder
{
public:
    // Streaming gives the Ogg source; an in-memory request gives the whole sound decoded when it is under
    // 2 seconds or "keepogguncompressed" is on, else the Ogg source over its memory copy.
    TSoundDataSourcePtr Create(const TSharedString& name, bool streaming) override;
};
} // namespace TS50
