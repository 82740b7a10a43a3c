/*
 * Drives sound instances through a stepped manager and checks the samples that reach the mix, the
 * notices sent to a callback and the attenuation set on the buffer. Several tests write a PCM file
 * whose samples count upward, play it, advance time with Step and compare the left channel with
 * the count, so a lost, repeated or misplaced frame shows up as a wrong number. One Step stands
 * for 30 ms of playback, which is where the step counts and time limits come from. Two plain tests
 * check the volume and buffer size arithmetic without a manager.
 */
#include "platform/soundinstancedata.h"

#include "core/base/config.h"
#include "core/sound/sound.h"
#include "core/sound/soundcallback.h"
#include "core/sound/soundinstance.h"
#include "platform/soundmanagerdata.h"
#include "vtlib/core/sound/soundtestsupport.h"

#include <gtest/gtest.h>

namespace TS50
{
namespace
{
class TRecordingCallBack : public TSoundCallBack
{
public:
    void OnSoundEvent(const std::shared_ptr<TSoundInstance>& instance, bool finished) override
    {
        // Clock and sound name are read at the moment of the notice, because both can change
        // afterwards. A null instance is recorded as -1 and a missing sound as an empty name, so a
        // bad notice fails an expectation instead of crashing the test.
        events.push_back({finished, instance ? instance->GetClock()->GetTime() : -1,
                          instance && instance->GetSound() ? instance->GetSound()->GetName().CStr() : ""});
    }
    struct TEvent
    {
        bool finished;
        int clockMs;
        std::string sound;
    };
    std::vector<TEvent> events;
};

class SoundStreamingTest : public TSoundTestFolder
{
protected:
    // The left channel of the mix from the first sounding frame on.
    std::vector<int> LeftFromFirstSound()
    {
        const std::vector<int16_t> mix = MixedSamples();
        std::vector<int> left;
        size_t i = 0;
        // The mix interleaves left and right, so a step of 2 stays on the left channel. Leading
        // zeros are the silence before playback; the test files start their count at 1, so their
        // first frame is not mistaken for it. A mix that is silent throughout gives an empty
        // result.
        while (i + 1 < mix.size() && mix[i] == 0)
            i += 2;
        for (; i + 1 < mix.size(); i += 2)
            left.push_back(mix[i]);
        return left;
    }
};

TEST(SoundVolumeLaw, GainToAttenuation)
{
    // The law is linear in the gain, (gain - 1) * 5000: 0.75 gives -1250 and 0.4 gives -3000. Zero
    // is the exception and drops to -10000, while 0.001 still gives -4995. A gain above one is not
    // clamped here, so 1.5 gives +2500.
    const struct
    {
        float gain;
        int32_t attenuation;
    } cases[] = {{1.0f, 0},      {0.5f, -2500}, {0.001f, -4995}, {0.0f, -10000},
                 {0.75f, -1250}, {0.4f, -3000}, {1.5f, 2500}};
    for (const auto& c : cases)
        EXPECT_EQ(TSoundInstanceData::GainToAttenuation(c.gain), c.attenuation) << c.gain;
}

TEST(SoundBufferSize, TwoSecondsRoundedAndClamped)
{
    // Two seconds of 16 bit samples: 44100 * 2 channels * 2 bytes * 2 s = 352800.
    EXPECT_EQ(TSoundInstanceData::BufferBytesFor(44100, 2), 352800u);
    EXPECT_EQ(TSoundInstanceData::BufferBytesFor(22050, 1), 88200u);
    EXPECT_EQ(TSoundInstanceData::BufferBytesFor(48000, 2), 384000u);
    EXPECT_EQ(TSoundInstanceData::BufferBytesFor(11025, 1), 44104u); // 44100 rounded up to 8
    // A format without rate or channels still gets a small buffer instead of one of zero bytes.
    EXPECT_EQ(TSoundInstanceData::BufferBytesFor(0, 0), 4u);
    // Two seconds would need 1536000 bytes, so the upper limit applies.
    EXPECT_EQ(TSoundInstanceData::BufferBytesFor(192000, 2), 524288u);
}

TEST_F(SoundStreamingTest, ShortSoundPlaysOnceThenSilenceAndEndsWithItsNoticeOnTheMainThread)
{
    StartManager();
    WritePcm("short.pcm", CountingFrames(13230, 1), 44100, 2); // 0.3 s
    std::shared_ptr<TSound> sound = TSound::Get("short.pcm", false);
    ASSERT_TRUE(sound);
    std::shared_ptr<TSoundInstance> instance = sound->Play(false, 0.0f);
    ASSERT_TRUE(instance);
    TRecordingCallBack callback;
    instance->SetCallBack(&callback);
    EXPECT_EQ(instance->GetData().GetBufferBytes(), 352800u);

    int passes = 0;
    while (!instance->IsDonePlaying() && passes < 200)
    {
        Step();
        ++passes;
    }
    ASSERT_TRUE(instance->IsDonePlaying());
    // Done once the device entered the half of silence behind the data: about one second.
    EXPECT_GE(passes * 30, 1000);
    // The buffer holds 2 s, so each half lasts 1 s. The 0.3 s of data and the silence after it
    // fill the first half, and the end is seen when playback leaves that half, after 34 to 36
    // passes.
    EXPECT_LE(passes * 30, 1100);
    // The finished instance gets one more pass before the manager is expected to have dropped it.
    Step();
    EXPECT_EQ(m_manager->GetInstanceCount(), 0u);

    const std::vector<int> left = LeftFromFirstSound();
    // At least 1000 frames must follow the data, otherwise the check for silence behind it would
    // prove little.
    ASSERT_GE(left.size(), 13230u + 1000u);
    for (int i = 0; i < 13230; ++i)
        ASSERT_EQ(left[i], i + 1) << i;
    for (size_t i = 13230; i < left.size(); ++i)
        ASSERT_EQ(left[i], 0) << i;

    ASSERT_EQ(callback.events.size(), 1u);
    EXPECT_TRUE(callback.events[0].finished);
    EXPECT_GE(callback.events[0].clockMs, 300);
}

TEST_F(SoundStreamingTest, LoopRepeatsWithoutGapOrRepeatedSampleAcrossRefills)
{
    StartManager();
    WritePcm("loop.pcm", CountingFrames(13230, 1), 44100, 2);
    std::shared_ptr<TSoundInstance> instance = TSound::Get("loop.pcm", false)->Play(true, 0.0f);
    ASSERT_TRUE(instance);
    Step(150); // 4.5 s: several half refills, each crossing several loop joins
    EXPECT_FALSE(instance->IsDonePlaying());
    const std::vector<int> left = LeftFromFirstSound();
    // 13230 frames do not divide the 44100 of a half buffer, so the joins fall inside the halves
    // and move from one refill to the next. Frame 13230 must be 1 again, directly after 13230 at
    // frame 13229.
    ASSERT_GT(left.size(), 44100u * 4);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], static_cast<int>(i % 13230) + 1) << i;
    instance->Kill(0.0f);
}

TEST_F(SoundStreamingTest, ChainedSoundStartsOnTheNextSampleWithNoticesTimedByTheChain)
{
    StartManager();
    WritePcm("a.pcm", CountingFrames(66150, 1), 44100, 2);     // 1.5 s
    WritePcm("b.pcm", CountingFrames(30870, 10001), 44100, 2); // 0.7 s
    std::shared_ptr<TSound> a = TSound::Get("a.pcm", false);
    std::shared_ptr<TSound> b = TSound::Get("b.pcm", false);
    std::shared_ptr<TSoundInstance> instance = a->Play(false, 0.0f);
    TRecordingCallBack callback;
    instance->SetCallBack(&callback);
    instance->AddNextSound(b);
    // The first half holds 1 s of the first sound, so the switch happens inside the next refill.
    for (int i = 0; i < 200 && !instance->IsDonePlaying(); ++i)
        Step();
    ASSERT_TRUE(instance->IsDonePlaying());
    EXPECT_EQ(instance->GetSound(), b);

    const std::vector<int> left = LeftFromFirstSound();
    // 66150 + 30870 frames, the two sounds with nothing between them.
    ASSERT_GE(left.size(), 97020u);
    // 66150 frames are more than 16 bits can count, so the expected value comes from CountAt and
    // not from i + 1.
    for (int i = 0; i < 66150; ++i)
        ASSERT_EQ(left[i], CountAt(1, i)) << i;
    for (int i = 0; i < 30870; ++i)
        ASSERT_EQ(left[66150 + i], CountAt(10001, i)) << i;

    // One notice for the switch and one for the end. At the switch the instance already names the
    // second sound.
    ASSERT_EQ(callback.events.size(), 2u);
    EXPECT_FALSE(callback.events[0].finished);
    EXPECT_EQ(callback.events[0].sound, "b.pcm");
    EXPECT_TRUE(callback.events[1].finished);
    // The end is heard 2.2 s after the start, not at the last sound's own length.
    EXPECT_GE(callback.events[1].clockMs, 2200);
}

TEST_F(SoundStreamingTest, PauseAndResumeKeepThePosition)
{
    StartManager();
    // 30000 stays within a 16 bit sample, so the count contains no zero and dropping zeros below
    // removes silence alone.
    WritePcm("long.pcm", CountingFrames(30000, 1), 44100, 2);
    std::shared_ptr<TSoundInstance> instance = TSound::Get("long.pcm", false)->Play(false, 0.0f);
    Step(10);
    instance->SetPaused(true, 0.0f);
    const int pausedAt = instance->GetClock()->GetTime();
    Step(10);
    EXPECT_EQ(instance->GetClock()->GetTime(), pausedAt);
    instance->SetPaused(false, 0.0f);
    Step(20);

    // Drop the silence of the pause: what sounds is the count without a break.
    std::vector<int> sounding;
    for (int value : LeftFromFirstSound())
        if (value != 0)
            sounding.push_back(value);
    // Ten steps before the pause and twenty after it are 0.9 s, longer than the 0.68 s file. The
    // bound of 0.6 s can therefore be met only if the sound went on after the resume.
    ASSERT_GT(sounding.size(), 13230u + 13230u);
    for (size_t i = 0; i < sounding.size(); ++i)
        ASSERT_EQ(sounding[i], static_cast<int>(i) + 1) << i;
    const std::vector<int> left = LeftFromFirstSound();
    // The 0.9 s of unpaused steps hold 39690 frames, 9690 more than the file. Silence after its
    // end stays below 10000, so the pause has to supply the rest.
    EXPECT_GT(left.size(), sounding.size() + 10000); // the pause was silent
    instance->Kill(0.0f);
}

TEST_F(SoundStreamingTest, SystemPauseInEitherHalfResumesWhereItStopped)
{
    // A resume used to refill the half being played: the sound jumped a half ahead or fell silent.
    for (const char* defer : {"1", "0"})
        for (int pauseAfter : {10, 45, 80})
        {
            SetConfig("deferfirststream", defer);
            StartManager();
            // Six seconds cover the longest case, 80 + 120 steps. The pauses fall at 0.3 s, 1.35 s
            // and 2.4 s: in the first half, in the second, and in the first again after the buffer
            // wrapped.
            WritePcm("long.pcm", CountingFrames(44100 * 6, 1), 44100, 2);
            std::shared_ptr<TSoundInstance> instance = TSound::Get("long.pcm", false)->Play(false, 0.0f);
            Step(pauseAfter);
            m_manager->SetPaused(true);
            Step(7);
            m_manager->SetPaused(false);
            Step(120);

            std::vector<int> sounding, expected;
            for (int value : LeftFromFirstSound())
                if (value != 0)
                    sounding.push_back(value);
            // A count this long passes through zero, and the filter above drops that sample along
            // with the silence. It is left out here too, so that both lists stay aligned.
            for (int i = 0; expected.size() < sounding.size(); ++i)
                if (CountAt(1, i) != 0)
                    expected.push_back(CountAt(1, i));
            const std::string what =
                std::string("defer ") + defer + ", pause after " + std::to_string(pauseAfter);
            ASSERT_GT(sounding.size(), 44100u * 3) << what; // heard on after the resume
            for (size_t i = 0; i < sounding.size(); ++i)
                ASSERT_EQ(sounding[i], expected[i]) << what << " at " << i;
            instance->Kill(0.0f);
            // The next round starts a new manager and must find neither the old one nor its mix.
            m_manager.reset();
        }
}

TEST_F(SoundStreamingTest, FadeOutLowersTheAttenuationInStepsThenStops)
{
    StartManager();
    WritePcm("long.pcm", CountingFrames(30000, 1), 44100, 2);
    // Looping keeps the 0.68 s file from ending by itself during the 1.5 s fade.
    std::shared_ptr<TSoundInstance> instance = TSound::Get("long.pcm", true)->Play(true, 0.0f);
    Step();
    instance->Kill(1.5f);
    std::vector<int32_t> levels;
    while (!instance->IsDonePlaying() && levels.size() < 100)
    {
        Step();
        levels.push_back(instance->GetData().GetAttenuation());
    }
    ASSERT_TRUE(instance->IsDonePlaying());
    // 1.5 s in 30 ms steps: the stop comes on the first pass after the duration.
    EXPECT_GE(levels.size(), 50u);
    EXPECT_LE(levels.size(), 52u);
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_LE(levels[i], levels[i - 1]);
    // Halfway through, the gain is about 0.5, which the linear law turns into -2500; the tolerance
    // of 200 is 0.04 of gain.
    EXPECT_NEAR(levels[levels.size() / 2], -2500, 200);
    EXPECT_EQ(levels.back(), -10000);

    // Killing a paused instance with a fade stops it at once.
    std::shared_ptr<TSoundInstance> paused = TSound::Get("long.pcm", true)->Play(false, 0.0f);
    paused->SetPaused(true, 0.0f);
    paused->Kill(1.5f);
    EXPECT_TRUE(paused->IsDonePlaying());
}

TEST_F(SoundStreamingTest, FadeInStartsSilentAndPauseFadeEndsPaused)
{
    StartManager();
    WritePcm("long.pcm", CountingFrames(30000, 1), 44100, 2);
    std::shared_ptr<TSoundInstance> instance = TSound::Get("long.pcm", false)->Play(true, 1.0f);
    // Read before the first Step: the sound must not be heard at full volume until a pass applies
    // the fade.
    EXPECT_EQ(instance->GetData().GetAttenuation(), -10000);
    // 17 steps are 0.51 s, about half of the fade. The 20 that follow take it to 1.11 s, past its
    // end.
    Step(17);
    EXPECT_NEAR(instance->GetData().GetAttenuation(), -2500, 200);
    Step(20);
    EXPECT_EQ(instance->GetData().GetAttenuation(), 0);

    instance->SetPaused(true, 0.6f);
    Step(25);
    // The fade ends in a pause and not in a stop, so the instance is silent but not done.
    EXPECT_FALSE(instance->GetData().IsPlaying());
    EXPECT_FALSE(instance->IsDonePlaying());
    instance->SetPaused(false, 0.0f);
    Step();
    EXPECT_TRUE(instance->GetData().IsPlaying());
    // The pause left the volume faded out; a resume without a fade has to bring it back to full.
    EXPECT_EQ(instance->GetData().GetAttenuation(), 0);
    instance->Kill(0.0f);
}

TEST_F(SoundStreamingTest, EmptyLoopingSourceEndsInsteadOfSpinning)
{
    StartManager();
    WritePcm("empty.pcm", {}, 44100, 2);
    std::shared_ptr<TSoundInstance> instance = TSound::Get("empty.pcm", false)->Play(true, 0.0f);
    ASSERT_TRUE(instance);
    // 2.4 s, longer than the whole buffer. Rewinding a source without data yields nothing to fill
    // it with, so looping must give up here.
    Step(80);
    EXPECT_TRUE(instance->IsDonePlaying());
    EXPECT_EQ(m_manager->GetInstanceCount(), 0u);
}

TEST_F(SoundStreamingTest, GainAboveOneIsRefusedAndLogged)
{
    StartManager();
    WritePcm("long.pcm", CountingFrames(30000, 1), 44100, 2);
    std::shared_ptr<TSoundInstance> instance = TSound::Get("long.pcm", false)->Play(false, 0.0f);
    instance->SetVolume(0.5f);
    // 1 lies outside the range DirectSound reports, so a GetVolume that wrote nothing would be
    // noticed.
    int32_t volume = 1;
    instance->GetData().GetBuffer()->GetVolume(&volume);
    EXPECT_EQ(volume, -2500);
    // This asks for +2500. DirectSound accepts nothing above 0, so the call fails and the earlier
    // volume stays in force.
    instance->SetVolume(1.5f);
    instance->GetData().GetBuffer()->GetVolume(&volume);
    EXPECT_EQ(volume, -2500);
    EXPECT_NE(Log().find("DX Error: "), std::string::npos);
    EXPECT_NE(Log().find("soundinstancedata.cpp, Line "), std::string::npos);
    instance->Kill(0.0f);
}

TEST_F(SoundStreamingTest, WithoutDeviceSoundsRunSilentAndOneShotsEndAfterTheirLength)
{
    StartManager(TSoundDeviceKind::Output, 50); // a rate no device takes: creation fails
    EXPECT_FALSE(GetDirectSound());
    EXPECT_NE(Log().find("DX Error: "), std::string::npos);
    WritePcm("short.pcm", CountingFrames(13230, 1), 44100, 2);
    std::shared_ptr<TSound> sound = TSound::Get("short.pcm", false);
    std::shared_ptr<TSoundInstance> once = sound->Play(false, 0.0f);
    std::shared_ptr<TSoundInstance> looping = sound->Play(true, 0.0f);
    TRecordingCallBack callback;
    once->SetCallBack(&callback);
    ASSERT_TRUE(once && looping);
    EXPECT_FALSE(once->GetData().GetBuffer());
    // Without a buffer the length decides the end: 9 steps are 270 ms, short of the 300 ms sound,
    // and 11 steps are 330 ms.
    Step(9);
    EXPECT_FALSE(once->IsDonePlaying());
    Step(2);
    EXPECT_TRUE(once->IsDonePlaying());
    Step();
    // The one left is the looping instance, which has no end to reach and runs until it is killed.
    EXPECT_EQ(m_manager->GetInstanceCount(), 1u);
    ASSERT_EQ(callback.events.size(), 1u);
    EXPECT_TRUE(callback.events[0].finished);
    Step(100);
    EXPECT_FALSE(looping->IsDonePlaying());
    looping->Kill(0.0f);
    EXPECT_TRUE(looping->IsDonePlaying());
}
} // namespace
} // namespace TS50
