// 32 looping streams mixed by the stepped device for 60 s of sound time, refilled half by half in 30 ms
// passes as the sound thread does. "core_percent" is the CPU time spent per second of sound: the share of
// one core, in percent, that the mixer and the refills take.

#include "platform/sound/sounddevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace TS50;

namespace
{
constexpr int kStreams = 32;
constexpr uint32_t kPassFrames = 1323; // 30 ms at 44100 Hz
constexpr int kPasses = 2000;          // 60 s
// 2000 passes of 1323 frames are 2,646,000 frames, 60 s at 44100 Hz. The counter divides this by
// 100 and inverts the rate, so 0.6 s of CPU time for one iteration reads as 1 percent.
constexpr double kSeconds = kPasses * kPassFrames / 44100.0;

// A looping buffer handled as two halves. half is the size of one in bytes and also the offset of
// the second; lastFilled is 1 for the first half and 2 for the second. It starts at 1 because the
// first half is filled before Play.
struct TStream
{
    std::shared_ptr<ISoundBuffer> buffer;
    uint32_t half = 0;
    int lastFilled = 1;
    std::vector<int16_t> source; // one half of noise-like samples
};

struct TFormatChoice
{
    uint16_t channels;
    uint32_t rate;
};

// Copies the stream's samples into the half that starts at offset. With offset 0 or half the range
// ends inside the buffer or at its end, so it does not wrap and only the first locked part is
// written. If the lock fails, the old sound stays.
void Fill(TStream& stream, uint32_t offset)
{
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (SoundFailed(stream.buffer->Lock(offset, stream.half, &p1, &n1, &p2, &n2, 0)))
        return;
    std::memcpy(p1, stream.source.data(), n1);
    stream.buffer->Unlock(p1, n1, p2, n2);
}

void MixStreams(benchmark::State& state, const std::vector<TFormatChoice>& formats)
{
    TSoundDeviceOptions options;
    options.kind = TSoundDeviceKind::Stepped;
    std::shared_ptr<ISoundDevice> device;
    if (SoundFailed(CreateSoundDevice(options, &device)))
    {
        state.SkipWithError("no stepped device");
        return;
    }
    ISteppedSoundDevice* stepped = device->GetStepped();

    std::vector<TStream> streams(kStreams);
    uint32_t seed = 12345;
    for (int i = 0; i < kStreams; ++i)
    {
        // Formats are dealt out in turn, so the list must not be empty. With five formats, the
        // first two get seven streams each and the others six.
        const TFormatChoice& choice = formats[i % formats.size()];
        const TSoundFormat format = MakeSoundFormat(choice.channels, choice.rate);
        TSoundBufferDesc desc;
        desc.flags = kSoundBufferCtrlFrequency | kSoundBufferCtrlPan | kSoundBufferCtrlVolume |
                     kSoundBufferCtrlPositionNotify | kSoundBufferGlobalFocus |
                     kSoundBufferGetCurrentPosition2;
        // Two seconds of sound, rounded up to a multiple of 8 bytes so that each half is a
        // multiple of 4. For 11025 Hz mono at 16 bits, 44100 becomes 44104 and a half is 22052
        // bytes.
        desc.bufferBytes = (2 * format.avgBytesPerSec + 7) / 8 * 8;
        desc.format = &format;
        TStream& stream = streams[i];
        device->CreateSoundBuffer(desc, &stream.buffer);
        stream.half = desc.bufferBytes / 2;
        stream.source.resize(stream.half / 2);
        for (int16_t& sample : stream.source)
        {
            // The seed runs on from stream to stream, so they do not all hold the same samples.
            // The shift keeps the top 12 bits, giving values from 0 to 4095.
            seed = seed * 1664525u + 1013904223u;
            sample = static_cast<int16_t>(seed >> 20);
        }
        Fill(stream, 0);
        stream.buffer->SetVolume(-100 * (i % 20));
        stream.buffer->Play(0, 0, kSoundPlayLooping);
    }

    for (auto _ : state)
    {
        for (int pass = 0; pass < kPasses; ++pass)
        {
            for (TStream& stream : streams)
            {
                uint32_t play = 0, write = 0;
                stream.buffer->GetCurrentPosition(&play, &write);
                // Picks the half to refill: the second while the write position is in the first,
                // the first once the play position is past the middle, otherwise none. With a half
                // of 44100 bytes, play 43000 and write 45000 give 0; play 44200 with the same
                // write gives 1.
                const int region = write < stream.half ? 2 : (play > stream.half ? 1 : 0);
                // A half lasts about 33 passes, so the same region comes up many times in a row;
                // lastFilled lets only the first of them copy.
                if (region != 0 && region != stream.lastFilled)
                {
                    Fill(stream, region == 1 ? 0 : stream.half);
                    stream.lastFilled = region;
                }
            }
            stepped->Advance(kPassFrames);
        }
    }
    // CPU seconds per second of sound, in percent.
    state.counters["core_percent"] = benchmark::Counter(
        kSeconds * state.iterations() / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Resampled22050Mono(benchmark::State& state)
{
    MixStreams(state, {{1, 22050}});
}
void Resampled48000Stereo(benchmark::State& state)
{
    MixStreams(state, {{2, 48000}});
}
void ResampledMixedRates(benchmark::State& state)
{
    MixStreams(state, {{1, 11025}, {1, 22050}, {2, 22050}, {1, 32000}, {2, 48000}});
}
void SameRate44100Stereo(benchmark::State& state)
{
    MixStreams(state, {{2, 44100}});
}
} // namespace

BENCHMARK(Resampled22050Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(Resampled48000Stereo)->Unit(benchmark::kMillisecond);
BENCHMARK(ResampledMixedRates)->Unit(benchmark::kMillisecond);
BENCHMARK(SameRate44100Stereo)->Unit(benchmark::kMillisecond);
