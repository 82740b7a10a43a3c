// Speex sound data in an Ogg container, decoded packet by packet.
#include "core/sound/speexdatasource.h"

#include "core/base/log.h"
#include "core/files/fileindex.h"

#include <speex/speex_callbacks.h>
#include <speex/speex_header.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace TS50
{
namespace
{
constexpr int kPageChunk = 200;
// Far more frames than any encoder writes into one packet; a header asking for more is damaged.
constexpr int kMaxFramesPerPacket = 64;

void LogEscaped(const char* text)
{
    TSharedString line(text);
    line.Replace("%", "%%", TFindFlags(2));
    LogMessage(line);
}
} // namespace

TSpeexDataSource::TSpeexDataSource()
{
    m_StereoState = speex_stereo_state_init();
    speex_bits_init(&m_Bits);
    ogg_sync_init(&m_Sync);
    std::memset(&m_Stream, 0, sizeof(m_Stream));
}

TSpeexDataSource::~TSpeexDataSource()
{
    Rewind();
    ogg_sync_clear(&m_Sync);
    speex_stereo_state_destroy(m_StereoState);
    speex_bits_destroy(&m_Bits);
    m_File.Close();
}

double TSpeexDataSource::GetLength()
{
    if (m_Channels <= 0 || m_SampleRate <= 0)
        return 0.0;
    return m_Size * 0.5 / m_Channels / m_SampleRate;
}

bool TSpeexDataSource::Open(const TSharedString& name)
{
    if (!m_File.Open(name, kFileRead))
        return false;
    m_name = name;
    bool ok = DecodePacket();
    while (ok && m_ExtraHeaders != 0 && m_Size == 0x7FFFFFFF && m_PacketCount <= m_ExtraHeaders + 1)
        ok = DecodePacket();
    if (!ok)
        LogMessage("Speex file %s could not be read: %s", name,
                   m_Decoder ? "its headers end early" : "it holds no usable Speex header");
    return ok;
}

bool TSpeexDataSource::ReadPage()
{
    while (!m_PagePending)
    {
        char* area = ogg_sync_buffer(&m_Sync, kPageChunk);
        const long got = area ? m_File.Read(area, kPageChunk) : 0;
        ogg_sync_wrote(&m_Sync, got > 0 ? got : 0);
        ogg_page page;
        while (ogg_sync_pageout(&m_Sync, &page) == 1)
        {
            m_PagePending = true;
            if (!m_StreamStarted)
            {
                ogg_stream_init(&m_Stream, ogg_page_serialno(&page));
                m_StreamStarted = true;
            }
            else if (ogg_page_serialno(&page) != m_Stream.serialno)
            {
                ogg_stream_reset_serialno(&m_Stream, ogg_page_serialno(&page));
            }
            ogg_stream_pagein(&m_Stream, &page);
        }
        if (got <= 0)
            break;
    }
    return m_PagePending;
}

bool TSpeexDataSource::NextPacket(ogg_packet* packet)
{
    if (!m_StreamStarted || ogg_stream_packetout(&m_Stream, packet) != 1)
        return false;
    if (packet->bytes >= 5 && std::memcmp(packet->packet, "Speex", 5) == 0)
        m_SpeexSerial = static_cast<int32_t>(m_Stream.serialno);
    return m_SpeexSerial != -1 && m_SpeexSerial == static_cast<int32_t>(m_Stream.serialno);
}

bool TSpeexDataSource::DecodePacket()
{
    if (m_EndOfStream)
        return false;
    ogg_packet packet;
    bool have = m_PagePending && NextPacket(&packet);
    if (!have)
    {
        m_PagePending = false;
        if (!ReadPage())
        {
            // The data ran out before the stream's last packet: the file was cut short.
            if (m_PacketCount > m_ExtraHeaders + 1 && !m_cutShortLogged)
            {
                m_cutShortLogged = true;
                LogMessage("Speex file %s is cut short: its sound ends after %u bytes, before the stream's end",
                           m_name, unsigned(m_Position));
            }
            return false;
        }
        if (!NextPacket(&packet))
            return false;
    }

    if (m_PacketCount == 0)
    {
        InitDecoder(packet);
        if (!m_Decoder)
            return false;
    }
    else if (m_PacketCount == 1)
    {
        // The comment packet.
    }
    else if (m_PacketCount <= m_ExtraHeaders + 1)
    {
        if (packet.bytes >= 9 && std::memcmp(packet.packet, "WAVESIZE:", 9) == 0)
        {
            const std::string digits(reinterpret_cast<const char*>(packet.packet) + 9,
                                     static_cast<size_t>(packet.bytes - 9));
            m_Size = static_cast<uint32_t>(std::atoi(digits.c_str()));
        }
    }
    else
    {
        if (packet.e_o_s && m_SpeexSerial == static_cast<int32_t>(m_Stream.serialno))
            m_EndOfStream = true;
        speex_bits_read_from(&m_Bits, reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
        for (int j = 0; j < m_FramesPerPacket; ++j)
        {
            int16_t* frame = m_Output + j * m_FrameSize * m_Channels;
            const int result = speex_decode_int(m_Decoder, &m_Bits, frame);
            if (result == -1)
                m_EndOfStream = true;
            if (result == -2)
            {
                LogEscaped("Decoding error: corrupted stream?");
                return false;
            }
            m_OutputReady = true;
            if (speex_bits_remaining(&m_Bits) < 0)
            {
                LogEscaped("Decoding overflow: corrupted stream?");
                return false;
            }
            if (m_Channels == 2)
                speex_decode_stereo_int(frame, m_FrameSize, m_StereoState);
        }
    }
    ++m_PacketCount;
    return true;
}

void TSpeexDataSource::InitDecoder(const ogg_packet& packet)
{
    SpeexHeader* header =
        speex_packet_to_header(reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
    if (!header)
        return;
    const int modeId = header->mode;
    // The channel count decides the size of the output block and the frame count how much is written
    // into it, so values no encoder writes are refused here.
    if (modeId < 0 || modeId > 2 || header->speex_version_id > 1 || header->nb_channels < 1 ||
        header->frames_per_packet < 0 || header->frames_per_packet > kMaxFramesPerPacket || header->rate <= 0)
    {
        speex_header_free(header);
        return;
    }
    const SpeexMode* mode = speex_lib_get_mode(modeId);
    if (mode->bitstream_version < header->mode_bitstream_version)
    {
        LogEscaped(
            "The file was encoded with a newer version of Speex. You need to upgrade in order to play it.");
        speex_header_free(header);
        return;
    }
    if (mode->bitstream_version > header->mode_bitstream_version)
    {
        LogEscaped("The file was encoded with an older version of Speex. You need to upgrade your encoder "
                   "before it will work with Tessera.");
        speex_header_free(header);
        return;
    }
    m_Decoder = speex_decoder_init(mode);
    if (!m_Decoder)
    {
        LogEscaped("Decoder initialization failed.");
        speex_header_free(header);
        return;
    }
    int enhance = 1;
    speex_decoder_ctl(m_Decoder, SPEEX_SET_ENH, &enhance);
    int frameSize = 0;
    speex_decoder_ctl(m_Decoder, SPEEX_GET_FRAME_SIZE, &frameSize);
    m_FrameSize = frameSize;
    m_FramesPerPacket = header->frames_per_packet == 0 ? 1 : header->frames_per_packet;
    m_SampleRate = header->rate;
    m_Channels = header->nb_channels == 1 ? 1 : 2;
    if (m_Channels == 2)
    {
        SpeexCallback callback;
        callback.callback_id = SPEEX_INBAND_STEREO;
        callback.func = speex_std_stereo_request_handler;
        callback.data = m_StereoState;
        callback.reserved1 = nullptr;
        callback.reserved2 = 0;
        speex_decoder_ctl(m_Decoder, SPEEX_SET_HANDLER, &callback);
    }
    delete[] m_Output;
    m_OutputBytes = m_FrameSize * m_FramesPerPacket * m_Channels * 2;
    m_Output = new int16_t[static_cast<size_t>(m_OutputBytes / 2) + 1]();
    m_ExtraHeaders = header->extra_headers;
    speex_header_free(header);
}

uint32_t TSpeexDataSource::Read(uint8_t* destination, uint32_t offset, uint32_t count)
{
    if (offset == 0 && m_Position != 0)
        Rewind();
    m_Position += count;
    uint32_t copied = 0;
    while (count > 0)
    {
        if (!m_OutputReady)
        {
            bool decoded;
            do
            {
                m_OutputRead = 0;
                decoded = DecodePacket();
            } while (decoded && !m_OutputReady);
            if (!decoded || !m_Output)
                break;
        }
        const uint32_t left = static_cast<uint32_t>(m_OutputBytes - m_OutputRead);
        const uint32_t n = count < left ? count : left;
        std::memcpy(destination + copied, reinterpret_cast<uint8_t*>(m_Output) + m_OutputRead, n);
        m_OutputRead += static_cast<int32_t>(n);
        copied += n;
        count -= n;
        if (m_OutputRead >= m_OutputBytes)
            m_OutputReady = false;
    }
    return copied;
}

void TSpeexDataSource::Rewind()
{
    if (m_Decoder)
    {
        speex_decoder_destroy(m_Decoder);
        m_Decoder = nullptr;
    }
    ogg_sync_reset(&m_Sync);
    if (m_StreamStarted)
    {
        ogg_stream_clear(&m_Stream);
        std::memset(&m_Stream, 0, sizeof(m_Stream));
        m_StreamStarted = false;
    }
    delete[] m_Output;
    m_Output = nullptr;
    m_OutputBytes = 0;
    m_OutputRead = 0;
    m_File.Seek(0, kSeekBegin);
    m_PacketCount = 0;
    m_Position = 0;
    m_OutputReady = false;
    m_EndOfStream = false;
    m_PagePending = false;
    m_SpeexSerial = -1;
    speex_bits_reset(&m_Bits);
    // A restart decodes exactly as the first pass did.
    speex_stereo_state_reset(m_StereoState);
}

namespace
{
TSpeexDataSourceBuilder& SpeexBuilder()
{
    static TSpeexDataSourceBuilder builder;
    return builder;
}
} // namespace

void RegisterSpeexDataSource()
{
    RegisterSoundDataSourceBuilder("spx", &SpeexBuilder());
}
} // namespace TS50

TS50::TSoundDataSourcePtr TSpeexDataSourceBuilder::Create(const TS50::TSharedString& name, bool streaming)
{
    TS50::TSharedString path(name);
    if (!TS50::FileExists(path) && TS50::FileExists(path + ".spx"))
        path = path + ".spx";
    auto source = std::make_shared<TS50::TSpeexDataSource>();
    if (!source->Open(path))
        return TS50::TSoundDataSourcePtr();
    if (streaming)
        return source;
    if (source->GetLength() < 2.0)
        return std::make_shared<TS50::TMemDataSource>(source);
    return source;
}
