// oggwrite: writes a synthesised sound as an Ogg Vorbis file.
//
//   oggwrite <out.ogg> <rate> <channels> <seconds> <shape> [frequency] [quality]
//
// shape: "sine" (a steady tone), "click" (a short decaying burst), "chime" (two decaying partials) or
// "loop" (a phrase whose length is a whole number of cycles of every partial, so it repeats without a
// seam). The frame count is rate x seconds, rounded to the nearest frame.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Computes one sample from its time alone and keeps no state between calls, so the caller may ask
// for the samples in blocks of any size. The scale factors hold every shape within -1 to 1.
float Sample(const std::string& shape, double t, double seconds, double frequency, int channel)
{
    // The decay is fast: after 0.05 s the factor is exp(-3), about 0.05, so the peak has dropped
    // from 0.8 to about 0.04.
    if (shape == "click")
        return static_cast<float>(0.8 * std::exp(-t * 60.0) * std::sin(2 * kPi * frequency * t));
    if (shape == "chime")
    {
        // The two partials sum to at most 1.5, which the factor 0.4 below brings down to 0.6.
        const double a = std::sin(2 * kPi * frequency * t) + 0.5 * std::sin(2 * kPi * frequency * 1.5 * t);
        return static_cast<float>(0.4 * std::exp(-t * 6.0) * a);
    }
    if (shape == "loop")
    {
        // Partials at whole multiples of 1 / seconds, and a slow swell of one cycle per loop.
        const double base = std::round(frequency * seconds) / seconds;
        // The swell runs between 0.2 and 1.0. The channel shifts its phase by half a radian, so
        // two channels do not swell together.
        const double swell = 0.6 + 0.4 * std::sin(2 * kPi * t / seconds + channel * 0.5);
        const double a = std::sin(2 * kPi * base * t) + 0.5 * std::sin(2 * kPi * base * 1.5 * t) +
                         0.25 * std::sin(2 * kPi * base * 2.0 * t);
        return static_cast<float>(0.25 * swell * a);
    }
    // Any shape name not matched above also ends up here as a steady tone.
    return static_cast<float>(0.5 * std::sin(2 * kPi * frequency * t));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf(stderr, "usage: oggwrite <out.ogg> <rate> <channels> <seconds> <sine|click|chime|loop> "
                             "[frequency] [quality]\n");
        return 2;
    }
    const char* path = argv[1];
    const long rate = std::atol(argv[2]);
    const int channels = std::atoi(argv[3]);
    const double seconds = std::atof(argv[4]);
    const std::string shape = argv[5];
    const double frequency = argc > 6 ? std::atof(argv[6]) : 440.0;
    const float quality = argc > 7 ? static_cast<float>(std::atof(argv[7])) : 0.0f;
    if (rate <= 0 || channels < 1 || channels > 2 || seconds <= 0)
    {
        std::fprintf(stderr, "oggwrite: bad arguments\n");
        return 2;
    }
    // Rounding instead of truncating keeps a product such as 22049.9999 from losing a frame.
    const long frames = std::lround(rate * seconds);

    FILE* out = std::fopen(path, "wb");
    if (!out)
    {
        std::fprintf(stderr, "oggwrite: cannot write %s\n", path);
        return 1;
    }

    vorbis_info info;
    vorbis_info_init(&info);
    // The encoder settings must be in info before the analysis state is set up from it.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0)
    {
        std::fprintf(stderr, "oggwrite: the encoder refuses this format\n");
        return 1;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "oggwrite");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);

    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5A17);
    ogg_packet header, headerComment, headerCode;
    // A Vorbis stream must open with these three packets in this order: identification, comment,
    // codebooks.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces out even a part-filled page, so the first audio packet starts on a fresh
    // page, as the Vorbis mapping requires.
    while (ogg_stream_flush(&stream, &page))
    {
        std::fwrite(page.header, 1, page.header_len, out);
        std::fwrite(page.body, 1, page.body_len, out);
    }

    long done = 0;
    bool eos = false;
    while (!eos)
    {
        // With 2500 frames the chunks are 1024, 1024 and 452, then 0, which takes the branch that
        // ends the stream.
        const long chunk = frames - done < 1024 ? frames - done : 1024;
        if (chunk > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            for (long i = 0; i < chunk; ++i)
            {
                // Time counts from the start of the sound, not of the chunk, so the wave runs on
                // unbroken across chunks.
                const double t = static_cast<double>(done + i) / rate;
                // The second channel sounds at 1.5 times the frequency, 660 for 440. The encoder's
                // buffer holds a separate array per channel.
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = Sample(shape, t, seconds, frequency * (1.0 + 0.5 * c), c);
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
            done += chunk;
        }
        else
        {
            // Zero samples tell the encoder that the input is over; it then marks its last packet
            // as the end of the stream, which is what finally sets eos.
            vorbis_analysis_wrote(&dsp, 0);
        }
        // The encoder looks ahead, so a chunk may yield no block at all or several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is taken here because the bitrate manager, given the block next, hands the
            // packets out.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                // Pages come out only once enough data has gathered, or at the end of the stream,
                // so many packets pass without a write.
                while (!eos && ogg_stream_pageout(&stream, &page))
                {
                    std::fwrite(page.header, 1, page.header_len, out);
                    std::fwrite(page.body, 1, page.body_len, out);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
    }

    // The states are released in reverse order of set-up: the block before the dsp state it
    // belongs to, and info last because the dsp state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    std::fclose(out);
    return 0;
}
