/*
 * Supplies the sound tests with exact PCM sources and a fixture in which time moves only when a
 * test says so. WritePcm or CopyFixture puts a file into the assets folder, the registered
 * builders open it by extension, and the stepped device mixes it into a WAV file that MixedSamples
 * reads back. StartManager must come before Step, which uses the manager without a check. The
 * timer source and the fixture share one millisecond counter, which Step moves on.
 */
#pragma once

#include "core/base/clock.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/files/file.h"
#include "core/sound/oggdatasource.h"
#include "core/sound/sounddatasource.h"
#include "core/sound/soundmanager.h"
#include "platform/sound/sounddevice.h"
#include "platform/soundmanagerdata.h"
#include "support/testfolders.h"
#include "vtlib/core/files/filetestfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace TS50
{
// Raw 16-bit PCM behind an 8-byte header (rate, channels): sources whose exact samples the tests know.
class TRawPcmSource : public TSoundDataSource
{
public:
    // Samples are interleaved, so their number should be a multiple of the channel count.
    TRawPcmSource(std::vector<int16_t> samples, int32_t rate, int32_t channels)
        : m_samples(std::move(samples)), m_rate(rate), m_channels(channels)
    {
    }
    uint32_t Read(uint8_t* destination, uint32_t offset, uint32_t count) override
    {
        // Counts calls, including those that return nothing.
        ++reads;
        const uint64_t size = m_samples.size() * 2u;
        // This test must come before the subtraction below, which would wrap around for an offset
        // past the end. With 400 bytes, offset 392 and count 40 the result is 8.
        if (offset >= size)
            return 0;
        if (count > size - offset)
            count = static_cast<uint32_t>(size - offset);
        std::memcpy(destination, reinterpret_cast<const uint8_t*>(m_samples.data()) + offset, count);
        return count;
    }
    uint64_t GetSize() override { return m_samples.size() * 2u; }
    int32_t GetSampleRate() override { return m_rate; }
    int32_t GetChannels() override { return m_channels; }
    // Seconds: samples by channels gives frames, by rate gives time, so 8820 / 2 / 44100 = 0.1.
    // Zero channels answer 0 instead of dividing.
    double GetLength() override { return m_channels ? double(m_samples.size()) / m_channels / m_rate : 0.0; }
    int reads = 0;

private:
    std::vector<int16_t> m_samples;
    int32_t m_rate;
    int32_t m_channels;
};

class TRawPcmBuilder : public TSoundDataSourceBuilder
{
public:
    TSoundDataSourcePtr Create(const TSharedString& name, bool streaming) override
    {
        std::string bytes;
        // Takes the name as it is first and then with ".pcm" added, since the registry may pass on
        // a name without its extension.
        if (!ReadWholeFile(name, bytes) && !ReadWholeFile(name + ".pcm", bytes))
            return nullptr;
        // Too short for the two header numbers. A file of exactly 8 bytes is accepted and gives a
        // source without samples.
        if (bytes.size() < 8)
            return nullptr;
        int32_t header[2];
        std::memcpy(header, bytes.data(), 8);
        // The division drops an odd last byte, so half a sample is never read.
        std::vector<int16_t> samples((bytes.size() - 8) / 2);
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.data() + 8, samples.size() * 2);
        return std::make_shared<TRawPcmSource>(std::move(samples), header[0], header[1]);
    }
};

inline TRawPcmBuilder& RawPcmBuilder()
{
    // Lives until the program ends, so the pointer handed to the registry stays valid from one
    // test to the next.
    static TRawPcmBuilder builder;
    return builder;
}

// The count value of frame i: a gap, a repeat or a jump shows as a break in the count.
inline int CountAt(int first, int i)
{
    // Wrapping at 32000 keeps the value and its negative inside 16 bits. After 31999 the count
    // goes on at 0.
    return (first + i) % 32000;
}

// Stereo frames whose left sample is CountAt(first, i) and right sample its negative.
inline std::vector<int16_t> CountingFrames(int frames, int first)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        samples[2 * i] = static_cast<int16_t>(CountAt(first, i));
        samples[2 * i + 1] = static_cast<int16_t>(-CountAt(first, i));
    }
    return samples;
}

// A temporary program folder with a log, the Ogg and raw PCM builders, a hand-stepped engine clock and a
// stepped sound device writing "mix.wav". Step() is one 30 ms pass: the device mixes 1323 frames, the clock
// moves 30 ms, the sound thread's pass runs and the main thread's frame step delivers the notices.
class TSoundTestFolder : public TFileTestFolder
{
protected:
    // 30 ms at 44100 Hz. At another output rate the same number of frames is a different time,
    // while Step still moves the clock by 30 ms.
    static constexpr uint32_t kPassFrames = 1323;

    void SetUp() override
    {
        TFileTestFolder::SetUp();
        // The base SetUp has to run first, because Path builds on the folder it prepares.
        SetLogFolder(Path("log").c_str());
        RegisterOggDataSource();
        RegisterSoundDataSourceBuilder("pcm", &RawPcmBuilder());
        m_now = std::make_shared<int>(0);
        // The lambda holds its own reference to the counter, so the timer source stays valid even
        // apart from the fixture.
        std::shared_ptr<int> now = m_now;
        SetTimerSource([now]() { return *now; });
    }

    void TearDown() override
    {
        // The manager goes first, while the clock, the builders, the settings and the log it may
        // still use are in place. The log is let go before the base class tears down the folder.
        m_manager.reset();
        SetDefaultSoundDeviceOptions(TSoundDeviceOptions());
        SetTimerSource(TTimerSource());
        RegisterSoundDataSourceBuilder("pcm", nullptr);
        ClearConfig();
        SetLogFolder(static_cast<const char*>(nullptr));
        TFileTestFolder::TearDown();
    }

    void StartManager(TSoundDeviceKind kind = TSoundDeviceKind::Stepped, uint32_t rate = 44100)
    {
        TSoundDeviceOptions options;
        options.kind = kind;
        options.outputRate = rate;
        options.wavePath = Path("mix.wav");
        // The options must be set before the manager is constructed, so that the device it opens
        // is of this kind and writes to this path.
        SetDefaultSoundDeviceOptions(options);
        m_manager.reset(new TSoundManager(false));
    }

    ISteppedSoundDevice* Stepped()
    {
        std::shared_ptr<ISoundDevice> device = GetDirectSound();
        // Null when there is no device, or when the device kind cannot be stepped. Step then still
        // moves the clock and runs the manager.
        return device ? device->GetStepped() : nullptr;
    }

    void Step(int passes = 1)
    {
        for (int i = 0; i < passes; ++i)
        {
            if (ISteppedSoundDevice* stepped = Stepped())
                stepped->Advance(kPassFrames);
            *m_now += 30;
            m_manager->ThreadUpdate();
            m_manager->Update();
        }
    }

    void WritePcm(const std::string& name, const std::vector<int16_t>& samples, int32_t rate,
                  int32_t channels)
    {
        // The two header numbers are copied in the machine's own byte order, as the builder reads
        // them. 4410 stereo frames give 8 + 17640 bytes.
        std::string bytes(8 + samples.size() * 2, '\0');
        int32_t header[2] = {rate, channels};
        std::memcpy(&bytes[0], header, 8);
        if (!samples.empty())
            std::memcpy(&bytes[8], samples.data(), samples.size() * 2);
        WriteFile("assets/" + name, bytes);
        // Rebuilt after each write, so a test can ask for the file right away.
        BuildFileIndex();
    }

    void CopyFixture(const std::string& fixture, const std::string& name)
    {
        std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/tests/vtlib/core/sound/data/" +
                             fixture,
                         std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing fixture reads as empty and fails here. The assertion leaves only this helper,
        // so the calling test runs on.
        ASSERT_FALSE(bytes.empty()) << fixture;
        WriteFile("assets/" + name, bytes);
        BuildFileIndex();
    }

    // The interleaved stereo samples the stepped device has written.
    std::vector<int16_t> MixedSamples()
    {
        const std::string bytes = ReadDiskFile("mix.wav");
        // In a WAV file the samples follow the "data" mark and a four-byte size, so they start 8
        // bytes after it. With the mark at 36 they start at 44.
        const size_t data = bytes.find("data");
        if (data == std::string::npos)
            return {};
        // The number of samples comes from the file's length and not from the size field.
        std::vector<int16_t> samples((bytes.size() - data - 8) / 2);
        std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
        return samples;
    }

    std::string Log() { return ReadDiskFile("log/logfile.txt"); }

    // Null until StartManager runs.
    std::unique_ptr<TSoundManager> m_manager;
    std::shared_ptr<int> m_now;
};
} // namespace TS50
