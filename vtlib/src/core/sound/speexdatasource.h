// Speex sound data in an Ogg container, decoded packet by packet.
#pragma once

#include "core/files/file.h"
#include "core/sound/sounddatasource.h"

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_stereo.h>

#include <cstdint>

namespace TS50
{
// A Speex stream in an Ogg container, decoded packet by packet. The decoded size comes from an extra
// header "WAVESIZE:<bytes>"; without it the size is 0x7FFFFFFF and the end is found by decoding. Reads are
// sequential; a read at offset 0 starts again from the beginning of the file.
class TSpeexDataSource : public TSoundDataSource
{
public:
    TSpeexDataSource();
    ~TSpeexDataSource() override;
    TSpeexDataSource(const TSpeexDataSource&) = delete;
    TSpeexDataSource& operator=(const TSpeexDataSource&) = delete;

    uint32_t Read(uint8_t* destination, uint32_t offset, uint32_t count) override;
    uint64_t GetSize() override { return m_size; }
    int32_t GetSampleRate() override { return m_sampleRate; }
    int32_t GetChannels() override { return m_channels; }
    double GetLength() override;

    bool Open(const TSharedString& name);
    void Rewind();

private:
    bool ReadPage();
    bool NextPacket(ogg_packet* packet);
    bool DecodePacket();
    void InitDecoder(const ogg_packet& packet);

    uint32_t m_position = 0;
    int32_t m_packetCount = 0;
    int32_t m_extraHeaders = 0;
    bool m_endOfStream = false;
    bool m_pagePending = false;
    int32_t m_speexSerial = -1;
    SpeexStereoState* m_stereoState = nullptr;
    int32_t m_framesPerPacket = 0;
    bool m_streamStarted = false;
    SpeexBits m_bits;
    ogg_sync_state m_sync;
    ogg_stream_state m_stream;
    void* m_decoder = nullptr;
    int32_t m_sampleRate = 0;
    int32_t m_channels = 0;
    int32_t m_frameSize = 0;
    TFile m_file;
    TSharedString m_name;
    bool m_cutShortLogged = false;
    int16_t* m_output = nullptr;
    int32_t m_outputBytes = 0;
    int32_t m_outputRead = 0;
    bool m_outputReady = false;
    uint32_t m_size = 0x7FFFFFFF;
};
} // namespace TS50

class TSpeexDataSourceBuilder : public TS50::TSoundDataSourceBuilder
{
public:
    // A name without its extension that exists only as name.spx opens that file.
    TS50::TSoundDataSourcePtr Create(const TS50::TSharedString& name, bool streaming) override;
};
