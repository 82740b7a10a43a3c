/*
 * Tests the path from a sound name to PCM bytes: the registry picks a builder, the builder opens
 * an Ogg source, and some sources are then copied whole into memory. Recorders stand in for the
 * real builders to show which one is called and with what name. Ogg fixtures with known tones and
 * lengths check format, size, seeking and the in-memory rule. Offsets and counts are in bytes
 * throughout, two per sample and channel.
 */
#include "core/sound/sounddatasource.h"
#include "support/testfolders.h"

#include "core/sound/oggdatasource.h"
#include "vtlib/core/sound/soundtestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TS50
{
namespace
{
// Notes each call as "tag:name" and returns a tiny valid source, so that a successful lookup gives
// a non-null result without any decoding.
class TNameRecorder : public TSoundDataSourceBuilder
{
public:
    explicit TNameRecorder(const char* tag) : m_tag(tag) {}
    TSoundDataSourcePtr Create(const TSharedString& name, bool streaming) override
    {
        calls.push_back(std::string(m_tag) + ":" + name.CStr());
        return std::make_shared<TRawPcmSource>(std::vector<int16_t>{1, 2}, 22050, 1);
    }
    std::vector<std::string> calls;

private:
    // Borrowed, not copied: the tag must outlive the recorder, which the string literals used here
    // do.
    const char* m_tag;
};

// A source that stops early, as a damaged stream does.
class TShortSource : public TRawPcmSource
{
public:
    TShortSource() : TRawPcmSource(std::vector<int16_t>(100, 7), 22050, 1) {}
    // Claims 1000 bytes while the samples hold only 200, so a reader that trusts the size finds
    // 800 bytes missing.
    uint64_t GetSize() override { return 1000; }
};

class SoundDataSourceTest : public TSoundTestFolder
{
protected:
    void TearDown() override
    {
        // The recorders are locals of the test body and are already destroyed here, so their
        // entries must go before anything looks up a source. The real Ogg builder is then put back
        // for the next test.
        RegisterSoundDataSourceBuilder("ogg", nullptr);
        RegisterSoundDataSourceBuilder("spx", nullptr);
        RegisterOggDataSource();
        TSoundTestFolder::TearDown();
    }
};

TEST_F(SoundDataSourceTest, RegistryPicksTheExtensionThenTheFirstExistingFileInOrder)
{
    TNameRecorder ogg("ogg"), spx("spx");
    RegisterSoundDataSourceBuilder("ogg", &ogg);
    RegisterSoundDataSourceBuilder("spx", &spx);
    WriteFile("assets/sfx/door.ogg", "x");
    WriteFile("assets/sfx/door.spx", "x");
    WriteFile("assets/sfx/bell.spx", "x");
    WriteFile("assets/sfx.old/door.spx", "x");
    BuildFileIndex();

    const struct
    {
        const char* name;
        const char* call; // empty: no source
    } cases[] = {
        {"sfx/door", "ogg:sfx/door"},         // both exist: Ogg first
        {"sfx/bell", "spx:sfx/bell"},         // the name goes on without its extension
        {"sfx/x.spx", "spx:sfx/x.spx"},       // a registered extension is tried even for a missing file
        {"sfx.old/door", "spx:sfx.old/door"}, // the dot of a folder is no extension
        {"sfx/none", ""},
        {"sfx/door.wav", ""},
    };
    for (const auto& c : cases)
    {
        // The recorders serve the whole table, so calls from the previous row must not count in
        // this one.
        ogg.calls.clear();
        spx.calls.clear();
        TSoundDataSourcePtr source = CreateSoundDataSource(c.name, true);
        std::vector<std::string> calls = ogg.calls;
        // With both lists joined, a single size check catches a second builder being tried as
        // well, and the tag in the entry tells which one ran.
        calls.insert(calls.end(), spx.calls.begin(), spx.calls.end());
        if (*c.call)
        {
            EXPECT_TRUE(source) << c.name;
            ASSERT_EQ(calls.size(), 1u) << c.name;
            EXPECT_EQ(calls[0], c.call);
        }
        else
        {
            EXPECT_FALSE(source) << c.name;
            EXPECT_TRUE(calls.empty()) << c.name;
        }
    }
}

TEST_F(SoundDataSourceTest, MemorySourceCopiesAndFillsWhatAShortSourceLeftWithSilence)
{
    auto raw = std::make_shared<TRawPcmSource>(CountingFrames(100, 1), 44100, 2);
    TMemDataSource copy(raw);
    EXPECT_EQ(copy.GetSize(), 400u);
    EXPECT_EQ(copy.GetChannels(), 2);
    EXPECT_EQ(copy.GetSampleRate(), 44100);
    int16_t samples[10] = {};
    // Byte 392 is the start of frame 98 of 100, so only 8 of the 40 bytes asked for remain. Those
    // are the frames with left samples 99 and 100, at indexes 0 and 2.
    EXPECT_EQ(copy.Read(reinterpret_cast<uint8_t*>(samples), 392, 40), 8u);
    EXPECT_EQ(samples[0], 99);
    EXPECT_EQ(samples[2], 100);

    TMemDataSource padded(std::make_shared<TShortSource>());
    // Filled with ones so that the zeros expected below must come from Read: 100 samples of 7,
    // then 400 of silence.
    std::vector<int16_t> all(500, 1);
    ASSERT_EQ(padded.Read(reinterpret_cast<uint8_t*>(all.data()), 0, 1000), 1000u);
    EXPECT_EQ(all[99], 7);
    for (int i = 100; i < 500; ++i)
        ASSERT_EQ(all[i], 0) << i;
}

TEST_F(SoundDataSourceTest, OggSourceReportsItsFormatAndDecodesTheTone)
{
    CopyFixture("tone_22050_mono_1.5.ogg", "sfx/tone.ogg");
    TOggDataSource source;
    ASSERT_TRUE(source.Open("sfx/tone", true)); // found with ".ogg" appended
    EXPECT_EQ(source.GetSampleRate(), 22050);
    EXPECT_EQ(source.GetChannels(), 1);
    EXPECT_NEAR(source.GetLength(), 1.5, 1e-6);
    // 1.5 s at 22050 Hz is 33075 mono samples of two bytes each.
    EXPECT_EQ(source.GetSize(), 33075u * 2);

    std::vector<int16_t> pcm(33075);
    ASSERT_EQ(source.Read(reinterpret_cast<uint8_t*>(pcm.data()), 0, 66150), 66150u);
    // A 440 Hz tone at half scale: about 660 crossings and a peak near 16384.
    int crossings = 0, peak = 0;
    for (size_t i = 1; i < pcm.size(); ++i)
    {
        // Counts each change of sign. A period crosses zero twice, so 440 Hz over 1.5 s is 660
        // periods and about 1320 crossings.
        crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
        peak = std::max(peak, std::abs(int(pcm[i])));
    }
    EXPECT_NEAR(crossings, 1320, 20);
    EXPECT_NEAR(peak, 16384, 2500);
    // Reading exactly at the end answers 0 bytes.
    EXPECT_EQ(source.Read(reinterpret_cast<uint8_t*>(pcm.data()), 66150, 100), 0u);
}

TEST_F(SoundDataSourceTest, OggSourceSeeksWhenTheOffsetJumps)
{
    CopyFixture("tone_44100_stereo_2.0.ogg", "a.ogg");
    TOggDataSource sequential, seeking;
    ASSERT_TRUE(sequential.Open("a.ogg", true));
    ASSERT_TRUE(seeking.Open("a.ogg", false));
    // 300400 bytes are 75100 stereo frames, which stays inside the 88200 frames of the two-second
    // file.
    std::vector<uint8_t> all(300400), part(400);
    ASSERT_EQ(sequential.Read(all.data(), 0, 300400), 300400u);
    ASSERT_EQ(seeking.Read(part.data(), 0, 400), 400u);
    // The previous read ended at byte 400, so this offset cannot be served by reading on. The
    // source has to move its decoder, and the result is compared with the one read straight
    // through.
    ASSERT_EQ(seeking.Read(part.data(), 300000, 400), 400u); // frame 75,000
    int differing = 0;
    for (int i = 0; i < 400; i += 2)
    {
        // Joins two little-endian bytes. The cast to int16_t restores the sign: 0xFE, 0xFF gives
        // -2, not 65534.
        const int a = int16_t(all[300000 + i] | all[300001 + i] << 8);
        const int b = int16_t(part[i] | part[i + 1] << 8);
        // Differences of up to 2 steps are tolerated, so the two decoding paths need not agree to
        // the last bit.
        differing += std::abs(a - b) > 2;
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(SoundDataSourceTest, InMemoryRuleByLengthAndSetting)
{
    CopyFixture("tone_44100_stereo_1.9.ogg", "short.ogg");
    CopyFixture("tone_44100_stereo_2.0.ogg", "long.ogg");
    TOggDataSourceBuilder builder;
    // Streaming wins over everything and keeps the Ogg source. Otherwise the 1.9 s file goes to
    // memory by its length, and the 2.0 s file does so only when the setting is on.
    const struct
    {
        const char* name;
        bool streaming;
        bool keep;
        bool memory;
    } cases[] = {
        {"short.ogg", true, false, false}, {"short.ogg", false, false, true},
        {"long.ogg", false, false, false}, {"long.ogg", false, true, true},
        {"long.ogg", true, true, false},
    };
    for (const auto& c : cases)
    {
        // Written on each row, also for "0", because the value of the row before would otherwise
        // still apply.
        SetConfig("keepogguncompressed", c.keep ? "1" : "0");
        TSoundDataSourcePtr source = builder.Create(c.name, c.streaming);
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(dynamic_cast<TMemDataSource*>(source.get()) != nullptr, c.memory)
            << c.name << " streaming " << c.streaming << " keep " << c.keep;
        EXPECT_EQ(dynamic_cast<TOggDataSource*>(source.get()) != nullptr, !c.memory);
    }
    TSoundDataSourcePtr memory = builder.Create("short.ogg", false);
    // 1.9 s at 44100 Hz is 83790 frames of four bytes. The copy reports the decoded size, not that
    // of the compressed file.
    EXPECT_EQ(memory->GetSize(), 83790u * 4);
}

TEST_F(SoundDataSourceTest, NotOggIsLoggedAndDamagedStreamEndsTheDataAtTheError)
{
    WriteFile("assets/junk.ogg", std::string(5000, 'j'));
    BuildFileIndex();
    TOggDataSourceBuilder builder;
    // Content that is not Ogg and a missing file both give a null source instead of an error the
    // caller must catch.
    EXPECT_FALSE(builder.Create("junk.ogg", true));
    EXPECT_FALSE(builder.Create("missing.ogg", true));
    EXPECT_NE(Log().find("OGG file could not be opened"), std::string::npos);

    // Garbage over the middle of the audio pages: the reader answers a hole, which must not count as bytes.
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) +
                         "/tests/vtlib/core/sound/data/tone_22050_mono_1.5.ogg",
                     std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Overwrites 150 bytes from 85 % of the file on, for instance 17000 to 17149 of 20000. The
    // headers at the start stay intact, so Open still succeeds and the damage is met while
    // reading.
    for (size_t i = bytes.size() * 17 / 20; i < bytes.size() * 17 / 20 + 150; ++i)
        bytes[i] = char(i * 7);
    WriteFile("assets/hole.ogg", bytes);
    BuildFileIndex();
    TOggDataSource source;
    ASSERT_TRUE(source.Open("hole.ogg", true));
    std::vector<uint8_t> pcm(source.GetSize() + 64);
    const uint32_t got = source.Read(pcm.data(), 0, uint32_t(source.GetSize()));
    // The exact count depends on where decoding breaks off, so only its limits are checked. A
    // negative error code added to the unsigned count could exceed the size or leave half a
    // sample.
    EXPECT_LE(got, source.GetSize());
    EXPECT_EQ(got % 2, 0u);
}
} // namespace
} // namespace TS50
