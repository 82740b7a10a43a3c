// spxwrite: writes a Speex file with the "WAVESIZE:" size header the engine reads.
//
//   spxwrite <in.wav | tone:<rate>:<channels>:<seconds>:<frequency>> <out.spx> [frames-per-packet]
//            [--nosize]
//
// The input is a 16-bit PCM WAV file, or a synthesised tone. The size header gives the decoded byte count
// so that the engine knows the length without decoding the whole file.

#include "core/sound/speexwriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// Encodes 16-bit samples, read from a WAV file or generated as a tone, into a Speex file. Either
// source fills the same interleaved sample buffer and sets the rate and channel count in the
// options, so the encoding after it does not depend on the source. The result is built in memory,
// and the output file is opened only once the encoder has returned something.
uint32_t Read32(const unsigned char* p)
{
    // Little-endian: 44 AC 00 00 gives 44100. The top byte is widened to unsigned first, as
    // shifting a value of 0x80 or more into an int's sign bit would overflow.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Walks the RIFF chunks and stops at the first data chunk that follows a valid fmt chunk; other
// chunks are skipped. Rate and channels may already be changed when it returns false.
bool ReadWav(const char* path, std::vector<int16_t>& samples, int& rate, int& channels)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return false;
    size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= bytes.size())
    {
        const uint32_t size = Read32(p + at + 4);
        const size_t body = at + 8;
        // A chunk that claims more bytes than remain is refused, which keeps the reads below
        // inside the buffer.
        if (body + size > bytes.size())
            return false;
        // The fields used reach up to byte 15 of the chunk.
        if (std::memcmp(p + at, "fmt ", 4) == 0 && size >= 16)
        {
            channels = p[body + 2] | (p[body + 3] << 8);
            rate = static_cast<int>(Read32(p + body + 4));
            const int bits = p[body + 14] | (p[body + 15] << 8);
            // Format tag 1 is plain integer PCM.
            if ((p[body] | (p[body + 1] << 8)) != 1 || bits != 16)
                return false;
            haveFormat = true;
        }
        else if (std::memcmp(p + at, "data", 4) == 0 && haveFormat)
        {
            // An odd last byte is dropped: 5 bytes give 2 samples.
            samples.resize(size / 2);
            std::memcpy(samples.data(), p + body, samples.size() * 2);
            return channels == 1 || channels == 2;
        }
        // Chunks are padded to an even length, so one of 5 bytes takes 8 + 5 + 1.
        at = body + size + (size & 1);
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: spxwrite <in.wav | tone:rate:channels:seconds:frequency> <out.spx> "
                             "[frames-per-packet] [--nosize]\n");
        return 2;
    }
    TSpeexWriteOptions options;
    std::vector<int16_t> samples;
    const std::string input = argv[1];
    if (input.rfind("tone:", 0) == 0)
    {
        double seconds = 1.0, frequency = 440.0;
        if (std::sscanf(input.c_str(), "tone:%d:%d:%lf:%lf", &options.rate, &options.channels, &seconds,
                        &frequency) != 4)
            return 2;
        // tone:16000:2:1.5:440 gives 24000 frames and 48000 samples.
        const size_t frames = static_cast<size_t>(std::lround(options.rate * seconds));
        samples.resize(frames * static_cast<size_t>(options.channels));
        // Channels are interleaved, and the second sounds at 1.5 times the frequency, 660 for 440,
        // so the two can be told apart.
        for (size_t i = 0; i < frames; ++i)
            for (int c = 0; c < options.channels; ++c)
                samples[i * options.channels + c] = static_cast<int16_t>(
                    8000.0 * std::sin(2 * 3.14159265358979 * frequency * (1 + c * 0.5) * i / options.rate));
    }
    else if (!ReadWav(argv[1], samples, options.rate, options.channels))
    {
        std::fprintf(stderr, "spxwrite: %s is not a 16-bit PCM WAV file\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--nosize") == 0)
            options.sizeHeader = false;
        else
            options.framesPerPacket = std::atoi(argv[i]);
    }
    // The encoder is given the count per channel, not the total.
    const std::string bytes =
        EncodeSpeex(samples.data(), samples.size() / static_cast<size_t>(options.channels), options);
    if (bytes.empty())
    {
        std::fprintf(stderr, "spxwrite: the encoder refused the input\n");
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
