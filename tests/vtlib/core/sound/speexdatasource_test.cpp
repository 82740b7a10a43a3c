/*
 * Encodes short sine tones as Speex files in the test's asset folder and reads them back through
 * TSpeexDataSource and its builder. The tests compare byte sizes, decoded 16-bit samples and log
 * lines, then open files whose headers or lengths are wrong. A file has to be in the file index
 * before it is opened: WriteSpeex rebuilds the index itself, while a test that calls WriteFile
 * directly must call BuildFileIndex afterwards.
 */
#include "core/sound/speexdatasource.h"

#include "core/sound/speexwriter.h"
#include "vtlib/core/sound/soundtestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TS50
{
namespace
{
// A 300 Hz tone; in stereo the right channel is a tenth as loud.
std::vector<int16_t> Tone(int rate, int channels, double seconds)
{
    // Rounding keeps a product that lands a hair below a whole number from losing a frame; 22050 *
    // 0.3 must give 6615.
    const size_t frames = size_t(std::lround(rate * seconds));
    std::vector<int16_t> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = int16_t((c ? 800 : 8000) * std::sin(2 * M_PI * 300 * i / rate));
    return samples;
}

class SpeexDataSourceTest : public TSoundTestFolder
{
protected:
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

protected:
    void WriteSpeex(const std::string& name, int rate, int channels, double seconds,
                    TSpeexWriteOptions options)
    {
        // Rate and channels replace whatever the caller put in the options. The header overrides
        // are left alone, so a test can make the header disagree with the samples.
        options.rate = rate;
        options.channels = channels;
        const std::vector<int16_t> samples = Tone(rate, channels, seconds);
        // The encoder takes a count of frames, not samples: one second of stereo at 32000 Hz is
        // 64000 samples but 32000 frames.
        const std::string bytes = EncodeSpeex(samples.data(), samples.size() / channels, options);
        // A failed assertion leaves only this helper; the calling test carries on without the
        // file.
        ASSERT_FALSE(bytes.empty());
        WriteFile("assets/" + name, bytes);
        BuildFileIndex();
    }
};

TEST_F(SpeexDataSourceTest, SizeHeaderGivesTheLengthAndDecidesTheInMemoryRule)
{
    WriteSpeex("two.spx", 22050, 1, 2.0, TSpeexWriteOptions());
    WriteSpeex("one.spx", 22050, 1, 1.0, TSpeexWriteOptions());
    TSpeexDataSource source;
    ASSERT_TRUE(source.Open("two.spx"));
    // 2 seconds * 22050 frames * 2 bytes per sample.
    EXPECT_EQ(source.GetSize(), 88200u);
    EXPECT_EQ(source.GetSampleRate(), 22050);
    EXPECT_EQ(source.GetChannels(), 1);
    EXPECT_DOUBLE_EQ(source.GetLength(), 2.0);

    TSpeexDataSourceBuilder builder;
    // The two files lie on either side of the in-memory limit: 88200 bytes stay a streaming
    // source, 44100 bytes become a memory source.
    TSoundDataSourcePtr two = builder.Create("two.spx", false);
    TSoundDataSourcePtr one = builder.Create("one.spx", false);
    EXPECT_TRUE(dynamic_cast<TSpeexDataSource*>(two.get()));
    EXPECT_TRUE(dynamic_cast<TMemDataSource*>(one.get()));
    EXPECT_EQ(one->GetSize(), 44100u);
    // A name without its extension opens the ".spx" file.
    EXPECT_TRUE(builder.Create("one", true));
}

TEST_F(SpeexDataSourceTest, WithoutSizeHeaderTheSizeIsMaximalAndTheEndComesFromDecoding)
{
    TSpeexWriteOptions options;
    options.sizeHeader = false;
    WriteSpeex("open.spx", 16000, 1, 0.5, options);
    TSpeexDataSource source;
    ASSERT_TRUE(source.Open("open.spx"));
    EXPECT_EQ(source.GetSize(), 0x7FFFFFFFu);
    // Far larger than the sound, so the read stops because the stream ends and not because the
    // buffer is full.
    std::vector<uint8_t> pcm(200000);
    const uint32_t got = source.Read(pcm.data(), 0, uint32_t(pcm.size()));
    EXPECT_GE(got, 16000u); // the half second, padded to whole packets
    EXPECT_LT(got, 20000u);
}

TEST_F(SpeexDataSourceTest, StereoWithTwoFramesPerPacketDecodesInterleavedAndRestartsAtOffsetZero)
{
    TSpeexWriteOptions options;
    options.framesPerPacket = 2;
    WriteSpeex("stereo.spx", 32000, 2, 1.0, options);
    TSpeexDataSource source;
    ASSERT_TRUE(source.Open("stereo.spx"));
    EXPECT_EQ(source.GetChannels(), 2);
    EXPECT_EQ(source.GetSize(), 128000u);
    std::vector<int16_t> first(64000), again(64000);
    ASSERT_EQ(source.Read(reinterpret_cast<uint8_t*>(first.data()), 0, 128000), 128000u);
    // Speex carries state from one frame to the next, so equal samples need the decoder reset as
    // well as the file rewound.
    ASSERT_EQ(source.Read(reinterpret_cast<uint8_t*>(again.data()), 0, 128000), 128000u);
    EXPECT_EQ(first, again);
    // The loud channel stays on the left, and the tone keeps its pitch.
    double left = 0, right = 0;
    int crossings = 0;
    // Starts half a second in, away from the codec's start-up. The index is even and steps by two,
    // so i is on the left channel and i - 2 is the left sample before it.
    for (size_t i = 32002; i < first.size(); i += 2)
    {
        left += std::abs(first[i]);
        right += std::abs(first[i + 1]);
        crossings += (first[i - 2] < 0) != (first[i] < 0);
    }
    EXPECT_GT(left, 3 * right);
    // 300 Hz for half a second is 150 cycles with two sign changes each.
    EXPECT_NEAR(crossings, 300, 30);
}

TEST_F(SpeexDataSourceTest, CutShortAndHeaderlessFilesAreLoggedByName)
{
    WriteSpeex("whole.spx", 22050, 1, 8.0, TSpeexWriteOptions());
    const std::string whole = ReadDiskFile("assets/whole.spx");
    WriteFile("assets/cut.spx", whole.substr(0, whole.size() / 2));
    WriteFile("assets/noise.spx", std::string(3000, 'n'));
    BuildFileIndex();
    TSpeexDataSource cut;
    // The header sits at the front and survives the cut, so opening succeeds and the missing half
    // shows only while reading.
    ASSERT_TRUE(cut.Open("cut.spx"));
    std::vector<uint8_t> pcm(22050 * 2 * 8);
    for (int pass = 0; pass < 2; ++pass) // a restart reads the same end again
    {
        const uint32_t got = cut.Read(pcm.data(), 0, uint32_t(pcm.size()));
        EXPECT_GT(got, 22050u * 2);
        EXPECT_LT(got, 22050u * 2 * 6);
    }
    TSpeexDataSource noise;
    EXPECT_FALSE(noise.Open("noise.spx"));
    TSpeexDataSource whole2;
    ASSERT_TRUE(whole2.Open("whole.spx"));
    whole2.Read(pcm.data(), 0, uint32_t(pcm.size()));
    const std::string log = ReadDiskFile("log/logfile.txt");
    // Both passes ran into the cut, yet the line may appear only once.
    EXPECT_EQ(Count(log, "Speex file cut.spx is cut short: its sound ends after "), 1) << log;
    EXPECT_EQ(Count(log, "Speex file noise.spx could not be read: it holds no usable Speex header"), 1)
        << log;
    EXPECT_EQ(log.find("whole.spx"), std::string::npos) << log;
}

TEST_F(SpeexDataSourceTest, DamagedHeadersAreRefused)
{
    for (int frames : {1000, -3})
    {
        TSpeexWriteOptions options;
        options.headerFramesPerPacket = frames;
        WriteSpeex("bad.spx", 22050, 1, 0.3, options);
        TSpeexDataSource source;
        EXPECT_FALSE(source.Open("bad.spx")) << frames;
    }
    // Channel counts below 1 are refused or read as mono, never sized from the damaged value.
    for (int channels : {-1, -7})
    {
        TSpeexWriteOptions options;
        options.headerChannels = channels;
        WriteSpeex("bad.spx", 22050, 1, 0.3, options);
        TSpeexDataSource source;
        // Both outcomes pass: a refusal, or a source that reports mono and still decodes.
        if (source.Open("bad.spx"))
        {
            EXPECT_EQ(source.GetChannels(), 1) << channels;
            std::vector<uint8_t> pcm(100000);
            EXPECT_GT(source.Read(pcm.data(), 0, 100000), 0u);
        }
    }
    // Any channel count above 1 is decoded as stereo into a block sized for two channels.
    TSpeexWriteOptions options;
    // Only the header claims six channels; the tone itself is encoded as mono.
    options.headerChannels = 6;
    WriteSpeex("six.spx", 22050, 1, 0.3, options);
    TSpeexDataSource six;
    ASSERT_TRUE(six.Open("six.spx"));
    EXPECT_EQ(six.GetChannels(), 2);
    std::vector<uint8_t> pcm(100000);
    EXPECT_GT(six.Read(pcm.data(), 0, 100000), 0u);

    WriteFile("assets/junk.spx", std::string(3000, 'S'));
    BuildFileIndex();
    TSpeexDataSource junk;
    EXPECT_FALSE(junk.Open("junk.spx"));
}
} // namespace
} // namespace TS50
