// The audio subsystem's costs: one pass of the sound thread over 16 playing instances (volume, fade and
// refill checks, with the refills they bring), and decoding one second of 44.1 kHz stereo Ogg Vorbis.

#include "core/files/fileindex.h"
#include "core/sound/oggdatasource.h"
#include "core/sound/sound.h"
#include "core/sound/sounddatasource.h"
#include "core/sound/soundinstance.h"
#include "core/sound/soundmanager.h"
#include "platform/soundmanagerdata.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// Three seconds of a 44.1 kHz stereo tone, so every instance refills a half now and then.
class TToneSource : public TSoundDataSource
{
public:
    // Interleaved 16-bit samples: 44100 x 3 x 2 = 264600 values, or 529200 bytes. The rate,
    // channel count and length reported below must stay in step with this.
    TToneSource() : m_samples(44100 * 3 * 2)
    {
        for (size_t i = 0; i < m_samples.size(); ++i)
            m_samples[i] = static_cast<int16_t>(8000 * std::sin(i * 0.0313));
    }
    uint32_t Read(uint8_t* destination, uint32_t offset, uint32_t count) override
    {
        const uint32_t size = static_cast<uint32_t>(m_samples.size() * 2);
        if (offset >= size)
            return 0;
        // Offset and count are in bytes. The early return above keeps the subtraction from
        // wrapping, and a read across the end is cut short: offset 529000 with count 1000 gives
        // 200 bytes.
        count = count < size - offset ? count : size - offset;
        std::memcpy(destination, reinterpret_cast<const uint8_t*>(m_samples.data()) + offset, count);
        return count;
    }
    uint64_t GetSize() override { return m_samples.size() * 2; }
    int32_t GetSampleRate() override { return 44100; }
    int32_t GetChannels() override { return 2; }
    double GetLength() override { return 3.0; }

private:
    std::vector<int16_t> m_samples;
};

class TToneBuilder : public TSoundDataSourceBuilder
{
public:
    TSoundDataSourcePtr Create(const TSharedString&, bool) override
    {
        return std::make_shared<TToneSource>();
    }
};

void SoundThreadPass16(benchmark::State& state)
{
    // Static, so the addresses registered below stay valid after this function returns.
    static TToneBuilder builder;
    static const char marker = 0;
    RegisterSoundDataSourceBuilder("tone", &builder);
    RegisterMemoryFile("bench/a.tone", &marker, 1);
    TSoundDeviceOptions options;
    options.kind = TSoundDeviceKind::Stepped;
    // Must come before the manager is constructed, so that it starts with the stepped device,
    // whose time moves only when the loop advances it.
    SetDefaultSoundDeviceOptions(options);
    {
        // The inner block destroys the instances, the sound and the manager before the default
        // options and the registrations are reset below.
        TSoundManager manager(false);
        std::shared_ptr<TSound> sound = TSound::Get("bench/a.tone", false);
        std::vector<std::shared_ptr<TSoundInstance>> instances;
        for (int i = 0; i < 16; ++i)
            instances.push_back(sound->Play(true, 0.0f));
        ISteppedSoundDevice* stepped = GetDirectSound()->GetStepped();
        for (auto _ : state)
        {
            state.PauseTiming();
            // The tone's three seconds are exactly 100 such steps. Advancing is left out of the
            // timing, so the result covers only the manager's pass.
            stepped->Advance(1323); // 30 ms of sound
            state.ResumeTiming();
            manager.ThreadUpdate();
        }
        manager.StopGroup(-1);
    }
    SetDefaultSoundDeviceOptions(TSoundDeviceOptions());
    RegisterMemoryFile("bench/a.tone", nullptr, 0);
    RegisterSoundDataSourceBuilder("tone", nullptr);
}
BENCHMARK(SoundThreadPass16);

void DecodeOggSecond(benchmark::State& state)
{
    const std::string folder = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/'));
    std::ifstream in(folder + "/../assets/music/loop.ogg", std::ios::binary);
    // A missing file gives an empty string rather than an error here; the check below catches it.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RegisterMemoryFile("bench/loop.ogg", bytes.data(), static_cast<uint32_t>(bytes.size()));
    TOggDataSource source;
    if (bytes.empty() || !source.Open("bench/loop.ogg", false))
    {
        state.SkipWithError("no Ogg file");
        return;
    }
    // Bytes in one second of 16-bit sound: 44100 x 2 channels x 2 bytes = 176400 for 44.1 kHz
    // stereo.
    const uint32_t second = static_cast<uint32_t>(source.GetSampleRate() * source.GetChannels() * 2);
    std::vector<uint8_t> block(second);
    uint32_t offset = 0;
    for (auto _ : state)
    {
        // Goes back to the start when a whole second no longer fits, so a shorter tail is skipped.
        // With 400000 bytes the offsets run 0, 176400, 0.
        if (offset + second > source.GetSize())
            offset = 0;
        const uint32_t got = source.Read(block.data(), offset, second);
        offset += got;
        // Keeps the compiler from discarding the decoded block as unused.
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * second);
    RegisterMemoryFile("bench/loop.ogg", nullptr, 0);
}
BENCHMARK(DecodeOggSecond)->Unit(benchmark::kMicrosecond);
} // namespace
