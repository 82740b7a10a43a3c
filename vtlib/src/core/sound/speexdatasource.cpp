// Speex sound data in an Ogg container, decoded packet by packet.
#include "core/sound/speexdatasource.h"

#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/sound/soundsources.h"

#include <speex/speex_callbacks.h>
#include <speex/speex_header.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace TS50
{
namespace
{
// Turns an Ogg Speex file into 16-bit PCM on demand. Read drains one decoded block and, once it is
// used up, calls DecodePacket, which takes a packet from the Ogg stream (ReadPage feeds it from
// the file, NextPacket filters it) and treats it by its number: header, comment, extra headers,
// then sound. Open runs the same path just far enough to learn the format and, if present, the
// size. Rewind drops the decoder and the stream state, so the header packet has to pass through
// DecodePacket again before sound can follow.
constexpr int kPageChunk = 200;
// Far more frames than any encoder writes into one packet; a header asking for more is damaged.
constexpr int kMaxFramesPerPacket = 64;

// LogMessage takes its first argument as a format, so a percent sign in plain text is doubled
// first: "50%" goes in as "50%%".
void LogEscaped(const char* text)
{
    TSharedString line(text);
    line.Replace("%", "%%", TFindFlags(2));
    LogMessage(line);
}
} // namespace

TSpeexDataSource::TSpeexDataSource()
{
    m_stereoState = speex_stereo_state_init();
    speex_bits_init(&m_bits);
    ogg_sync_init(&m_sync);
    std::memset(&m_stream, 0, sizeof(m_stream));
}

TSpeexDataSource::~TSpeexDataSource()
{
    // Rewind comes first because it still uses the sync state, the bits, the stereo state and the
    // open file, all released below; it also frees the decoder, the stream and the output block.
    Rewind();
    ogg_sync_clear(&m_sync);
    speex_stereo_state_destroy(m_stereoState);
    speex_bits_destroy(&m_bits);
    m_file.Close();
}

double TSpeexDataSource::GetLength()
{
    if (m_channels <= 0 || m_sampleRate <= 0)
        return 0.0;
    // Two bytes per sample: 88200 bytes of mono at 22050 Hz give 2.0 seconds. While the size is
    // still 0x7FFFFFFF, the same format gives about 48696 seconds.
    return m_size * 0.5 / m_channels / m_sampleRate;
}

bool TSpeexDataSource::Open(const TSharedString& name)
{
    if (!m_file.Open(name, kFileRead))
        return false;
    m_name = name;
    bool ok = DecodePacket();
    // Stops short of the first sound packet. With one extra header, packets 0, 1 and 2 are read
    // and the count reaches 3, which ends the loop; with none, only packet 0 is read here and the
    // size stays at 0x7FFFFFFF.
    while (ok && m_extraHeaders != 0 && m_size == 0x7FFFFFFF && m_packetCount <= m_extraHeaders + 1)
        ok = DecodePacket();
    if (!ok)
        LogMessage("Speex file %s could not be read: %s", name,
                   m_decoder ? "its headers end early" : "it holds no usable Speex header");
    return ok;
}

bool TSpeexDataSource::ReadPage()
{
    while (!m_pagePending)
    {
        char* area = ogg_sync_buffer(&m_sync, kPageChunk);
        const long got = area ? m_file.Read(area, kPageChunk) : 0;
        ogg_sync_wrote(&m_sync, got > 0 ? got : 0);
        ogg_page page;
        // One chunk can complete several short pages. All of them go into the stream now, since
        // the outer loop ends after the first chunk that completed one.
        while (ogg_sync_pageout(&m_sync, &page) == 1)
        {
            m_pagePending = true;
            if (!m_streamStarted)
            {
                ogg_stream_init(&m_stream, ogg_page_serialno(&page));
                m_streamStarted = true;
            }
            else if (ogg_page_serialno(&page) != m_stream.serialno)
            {
                // ogg_stream_pagein refuses a page whose serial number differs from the stream's,
                // so the stream is switched over first.
                ogg_stream_reset_serialno(&m_stream, ogg_page_serialno(&page));
            }
            ogg_stream_pagein(&m_stream, &page);
        }
        if (got <= 0)
            break;
    }
    return m_pagePending;
}

bool TSpeexDataSource::NextPacket(ogg_packet* packet)
{
    if (!m_streamStarted || ogg_stream_packetout(&m_stream, packet) != 1)
        return false;
    if (packet->bytes >= 5 && std::memcmp(packet->packet, "Speex", 5) == 0)
        m_speexSerial = static_cast<int32_t>(m_stream.serialno);
    // A packet counts only while the stream has the serial number under which a packet beginning
    // with "Speex" was seen; before that, or in another logical stream, the answer is false.
    return m_speexSerial != -1 && m_speexSerial == static_cast<int32_t>(m_stream.serialno);
}

bool TSpeexDataSource::DecodePacket()
{
    if (m_endOfStream)
        return false;
    ogg_packet packet;
    bool have = m_pagePending && NextPacket(&packet);
    if (!have)
    {
        m_pagePending = false;
        if (!ReadPage())
        {
            // The data ran out before the stream's last packet: the file was cut short.
            if (m_packetCount > m_extraHeaders + 1 && !m_cutShortLogged)
            {
                m_cutShortLogged = true;
                LogMessage(
                    "Speex file %s is cut short: its sound ends after %u bytes, before the stream's end",
                    m_name, unsigned(m_position));
            }
            return false;
        }
        if (!NextPacket(&packet))
            return false;
    }

    if (m_packetCount == 0)
    {
        InitDecoder(packet);
        if (!m_decoder)
            return false;
    }
    else if (m_packetCount == 1)
    {
        // The comment packet.
    }
    else if (m_packetCount <= m_extraHeaders + 1)
    {
        if (packet.bytes >= 9 && std::memcmp(packet.packet, "WAVESIZE:", 9) == 0)
        {
            // The packet has no terminating zero, so the digits are copied into a string for atoi:
            // "WAVESIZE:88200" sets m_size to 88200.
            const std::string digits(reinterpret_cast<const char*>(packet.packet) + 9,
                                     static_cast<size_t>(packet.bytes - 9));
            m_size = static_cast<uint32_t>(std::atoi(digits.c_str()));
        }
    }
    else
    {
        // The packet marked as last is still decoded below; the flag makes the next call return
        // false.
        if (packet.e_o_s && m_speexSerial == static_cast<int32_t>(m_stream.serialno))
            m_endOfStream = true;
        speex_bits_read_from(&m_bits, reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
        for (int j = 0; j < m_framesPerPacket; ++j)
        {
            // Each frame gets room for all channels, since speex_decode_int writes mono and
            // speex_decode_stereo_int then spreads it in place into left and right pairs. With 160
            // samples per frame in stereo, frame 1 begins at sample 320.
            int16_t* frame = m_output + j * m_frameSize * m_channels;
            const int result = speex_decode_int(m_decoder, &m_bits, frame);
            if (result == -1)
                m_endOfStream = true;
            if (result == -2)
            {
                LogEscaped("Decoding error: corrupted stream?");
                return false;
            }
            m_outputReady = true;
            if (speex_bits_remaining(&m_bits) < 0)
            {
                LogEscaped("Decoding overflow: corrupted stream?");
                return false;
            }
            if (m_channels == 2)
                speex_decode_stereo_int(frame, m_frameSize, m_stereoState);
        }
    }
    ++m_packetCount;
    return true;
}

// Leaves m_decoder null on each refusal, which is how DecodePacket learns of it. libspeex
// allocates the header, so every path out after a successful parse has to free it.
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
    m_decoder = speex_decoder_init(mode);
    if (!m_decoder)
    {
        LogEscaped("Decoder initialization failed.");
        speex_header_free(header);
        return;
    }
    int enhance = 1;
    speex_decoder_ctl(m_decoder, SPEEX_SET_ENH, &enhance);
    int frameSize = 0;
    speex_decoder_ctl(m_decoder, SPEEX_GET_FRAME_SIZE, &frameSize);
    m_frameSize = frameSize;
    m_framesPerPacket = header->frames_per_packet == 0 ? 1 : header->frames_per_packet;
    m_sampleRate = header->rate;
    m_channels = header->nb_channels == 1 ? 1 : 2;
    if (m_channels == 2)
    {
        // Stereo requests met inside the bit stream are written to m_stereoState, from which
        // speex_decode_stereo_int takes the balance, so that state has to outlive the decoder.
        SpeexCallback callback;
        callback.callback_id = SPEEX_INBAND_STEREO;
        callback.func = speex_std_stereo_request_handler;
        callback.data = m_stereoState;
        callback.reserved1 = nullptr;
        callback.reserved2 = 0;
        speex_decoder_ctl(m_decoder, SPEEX_SET_HANDLER, &callback);
    }
    delete[] m_output;
    // Bytes of sound in one packet: 160 samples, 2 frames, 2 channels and 2 bytes make 1280.
    m_outputBytes = m_frameSize * m_framesPerPacket * m_channels * 2;
    m_output = new int16_t[static_cast<size_t>(m_outputBytes / 2) + 1]();
    m_extraHeaders = header->extra_headers;
    speex_header_free(header);
}

uint32_t TSpeexDataSource::Read(uint8_t* destination, uint32_t offset, uint32_t count)
{
    // Offsets other than 0 are not looked at. Right after Open m_position is still 0, so the first
    // read goes on behind the headers already decoded instead of starting over.
    if (offset == 0 && m_position != 0)
        Rewind();
    m_position += count;
    uint32_t copied = 0;
    while (count > 0)
    {
        if (!m_outputReady)
        {
            bool decoded;
            do
            {
                m_outputRead = 0;
                decoded = DecodePacket();
            } while (decoded && !m_outputReady);
            if (!decoded || !m_output)
                break;
        }
        // A block may serve several reads and a read several blocks: with 320-byte blocks, a
        // request for 500 takes 320, then 180, and leaves 140 for the next read.
        const uint32_t left = static_cast<uint32_t>(m_outputBytes - m_outputRead);
        const uint32_t n = count < left ? count : left;
        std::memcpy(destination + copied, reinterpret_cast<uint8_t*>(m_output) + m_outputRead, n);
        m_outputRead += static_cast<int32_t>(n);
        copied += n;
        count -= n;
        if (m_outputRead >= m_outputBytes)
            m_outputReady = false;
    }
    return copied;
}

void TSpeexDataSource::Rewind()
{
    if (m_decoder)
    {
        speex_decoder_destroy(m_decoder);
        m_decoder = nullptr;
    }
    // Buffered bytes have to go along with the seek below, or old data would be parsed ahead of
    // the file's start. The size, sample rate and channel count are kept, so the getters still
    // answer after a rewind.
    ogg_sync_reset(&m_sync);
    if (m_streamStarted)
    {
        ogg_stream_clear(&m_stream);
        std::memset(&m_stream, 0, sizeof(m_stream));
        m_streamStarted = false;
    }
    delete[] m_output;
    m_output = nullptr;
    m_outputBytes = 0;
    m_outputRead = 0;
    m_file.Seek(0, kSeekBegin);
    m_packetCount = 0;
    m_position = 0;
    m_outputReady = false;
    m_endOfStream = false;
    m_pagePending = false;
    m_speexSerial = -1;
    speex_bits_reset(&m_bits);
    // A restart decodes exactly as the first pass did.
    speex_stereo_state_reset(m_stereoState);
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
    // Sounds under 2 seconds are given to a TMemDataSource. A file without a size header looks
    // hours long at usual rates and so is returned as it is.
    if (source->GetLength() < 2.0)
        return std::make_shared<TS50::TMemDataSource>(source);
    return source;
}
