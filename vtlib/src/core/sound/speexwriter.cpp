// Writes Ogg Speex streams (for tools and test fixtures).
#include "core/sound/speexwriter.h"

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <speex/speex_stereo.h>

#include <cstring>
#include <vector>

namespace TS50
{
namespace
{
// Encodes 16-bit samples into a complete Ogg Speex stream held in a string. EncodeSpeex builds the
// header, comment and optional size packets, then the sound packets; PutPacket queues each one in
// the Ogg stream, and AppendPages moves finished pages from there to the output. The order of the
// packets has to agree with the extra-header count in the header, because a reader tells them
// apart by their number.
void AppendPages(ogg_stream_state& stream, std::string& out, bool flush)
{
    ogg_page page;
    // ogg_stream_pageout holds data back until enough has gathered for a page; flushing forces out
    // what is queued, which keeps the header packets off the pages that carry sound.
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page))
    {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
}

// ogg_stream_packetin copies the bytes, so the caller may free or reuse its buffer at once.
void PutPacket(ogg_stream_state& stream, const void* bytes, long size, ogg_int64_t granule, long number,
               bool bos, bool eos)
{
    ogg_packet packet;
    packet.packet = static_cast<unsigned char*>(const_cast<void*>(bytes));
    packet.bytes = size;
    packet.b_o_s = bos ? 1 : 0;
    packet.e_o_s = eos ? 1 : 0;
    packet.granulepos = granule;
    packet.packetno = number;
    ogg_stream_packetin(&stream, &packet);
}
} // namespace

std::string EncodeSpeex(const int16_t* samples, size_t frames, const TSpeexWriteOptions& options)
{
    if (options.channels < 1 || options.channels > 2 || options.framesPerPacket < 1 || options.rate <= 0)
        return std::string();
    int modeId = options.mode;
    // 22050 Hz gives mode 1 and 44100 Hz mode 2; exactly 12500 Hz still gives 0.
    if (modeId < 0)
        modeId = options.rate > 25000 ? 2 : (options.rate > 12500 ? 1 : 0);
    const SpeexMode* mode = speex_lib_get_mode(modeId);
    void* encoder = speex_encoder_init(mode);
    if (!encoder)
        return std::string();
    int quality = options.quality;
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
    spx_int32_t rate = options.rate;
    speex_encoder_ctl(encoder, SPEEX_SET_SAMPLING_RATE, &rate);
    int frameSize = 0;
    speex_encoder_ctl(encoder, SPEEX_GET_FRAME_SIZE, &frameSize);

    SpeexHeader header;
    speex_init_header(&header, options.rate, 1, mode);
    // The overrides change only what the header claims; the sound below is still encoded with the
    // real channel and frame counts.
    header.nb_channels = options.headerChannels ? options.headerChannels : options.channels;
    header.frames_per_packet =
        options.headerFramesPerPacket != -1 ? options.headerFramesPerPacket : options.framesPerPacket;
    header.vbr = 0;
    header.extra_headers = options.sizeHeader ? 1 : 0;

    std::string out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5bee);
    long packetNumber = 0;
    int headerBytes = 0;
    char* headerPacket = speex_header_to_packet(&header, &headerBytes);
    PutPacket(stream, headerPacket, headerBytes, 0, packetNumber++, true, false);
    speex_header_free(headerPacket);
    AppendPages(stream, out, true);

    // A comment block in the usual layout: vendor length, vendor, no user comments.
    const char vendor[] = "spxwrite";
    // The zero fill supplies the upper bytes of the vendor length and the comment count of 0; the
    // block is 8 + 8 = 16 bytes.
    std::vector<unsigned char> comment(8 + sizeof(vendor) - 1, 0);
    comment[0] = sizeof(vendor) - 1;
    std::memcpy(comment.data() + 4, vendor, sizeof(vendor) - 1);
    PutPacket(stream, comment.data(), static_cast<long>(comment.size()), 0, packetNumber++, false, false);
    if (options.sizeHeader)
    {
        // Counts the caller's samples without the padding of the last packet: 22050 stereo frames
        // give 88200.
        const std::string size =
            "WAVESIZE:" + std::to_string(frames * static_cast<size_t>(options.channels) * 2u);
        PutPacket(stream, size.data(), static_cast<long>(size.size()), 0, packetNumber++, false, false);
    }
    AppendPages(stream, out, true);

    SpeexBits bits;
    speex_bits_init(&bits);
    const size_t perPacket = static_cast<size_t>(frameSize) * static_cast<size_t>(options.framesPerPacket);
    // Rounds up: 1000 frames at 640 per packet make 2 packets, the second ending in 280 frames of
    // silence from the cleared buffer. Empty input still gives one packet, which is needed to
    // carry the end-of-stream mark.
    const size_t packets = frames == 0 ? 1 : (frames + perPacket - 1) / perPacket;
    std::vector<spx_int16_t> frame(static_cast<size_t>(frameSize) * 2);
    std::vector<char> encoded(4096);
    size_t position = 0;
    for (size_t p = 0; p < packets; ++p)
    {
        speex_bits_reset(&bits);
        for (int j = 0; j < options.framesPerPacket; ++j)
        {
            std::fill(frame.begin(), frame.end(), 0);
            for (int i = 0; i < frameSize; ++i, ++position)
            {
                if (position >= frames)
                    continue;
                for (int c = 0; c < options.channels; ++c)
                    frame[static_cast<size_t>(i * options.channels + c)] =
                        samples[position * static_cast<size_t>(options.channels) + static_cast<size_t>(c)];
            }
            // Has to run before speex_encode_int: it puts the stereo information into the bits and
            // mixes the pairs down to mono in place, and that mono signal is what the encoder
            // takes.
            if (options.channels == 2)
                speex_encode_stereo_int(frame.data(), frameSize, &bits);
            speex_encode_int(encoder, frame.data(), &bits);
        }
        speex_bits_insert_terminator(&bits);
        const int bytes = speex_bits_write(&bits, encoded.data(), static_cast<int>(encoded.size()));
        const bool last = p + 1 == packets;
        // The granule position counts samples per channel up to the end of this packet, padding
        // included: 640, then 1280.
        PutPacket(stream, encoded.data(), bytes, static_cast<ogg_int64_t>((p + 1) * perPacket),
                  packetNumber++, false, last);
        AppendPages(stream, out, false);
    }
    AppendPages(stream, out, true);

    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    ogg_stream_clear(&stream);
    return out;
}
} // namespace TS50
