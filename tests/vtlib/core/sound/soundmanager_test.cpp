/*
 * Drives the sound manager pass by pass and checks what reaches its instances: volumes, pauses,
 * stops, and the notices sent to callbacks when a sound ends. SetUp starts the manager and writes
 * two files of known length, so times can be worked out in passes of 30 ms. Volumes and stops act
 * at once, while notices and the check for ownerless sounds need Step. An instance's clock stands
 * still during a pause, and end notices wait for that clock.
 */
#include "core/sound/soundmanager.h"

#include "core/sound/sound.h"
#include "core/sound/soundcallback.h"
#include "core/sound/soundinstance.h"
#include "platform/soundinstancedata.h"
#include "vtlib/core/sound/soundtestsupport.h"

#include <gtest/gtest.h>

namespace TS50
{
namespace
{
class TCountingCallBack : public TSoundCallBack
{
public:
    void OnSoundEvent(const std::shared_ptr<TSoundInstance>& instance, bool finished) override
    {
        (finished ? ends : nexts) += 1;
        // Records the instance's own playing time in milliseconds at the notice, so a test can
        // tell whether the notice came too early.
        lastClock = instance->GetClock()->GetTime();
    }
    int ends = 0;
    int nexts = 0;
    // -1 marks that no notice has arrived, since 0 is a valid clock time.
    int lastClock = -1;
};

class SoundManagerTest : public TSoundTestFolder
{
protected:
    void SetUp() override
    {
        TSoundTestFolder::SetUp();
        StartManager();
        // 30000 frames last about 0.68 s, or 23 passes, and the 4410 frames of the short file last
        // 0.1 s, or a little over 3.
        WritePcm("long.pcm", CountingFrames(30000, 1), 44100, 2);
        WritePcm("short.pcm", CountingFrames(4410, 1), 44100, 2);
    }
};

TEST_F(SoundManagerTest, GroupAndMasterVolumesReachTheInstances)
{
    std::shared_ptr<TSoundInstance> music = TSound::Get("long.pcm?group=1", false)->Play(true, 0.0f);
    std::shared_ptr<TSoundInstance> other = TSound::Get("long.pcm?group=2", false)->Play(true, 0.0f);
    m_manager->SetMasterVolume(0.8f);
    m_manager->SetGroupVolume(1, 0.5f);
    // The group's volume is multiplied by the master's: 0.5 x 0.8 = 0.4. Group 2 was never set and
    // stays at the master's 0.8.
    EXPECT_FLOAT_EQ(m_manager->GetInstanceVolume(1), 0.4f);
    EXPECT_FLOAT_EQ(m_manager->GetInstanceVolume(2), 0.8f);
    EXPECT_EQ(music->GetData().GetAttenuation(), TSoundInstanceData::GainToAttenuation(0.4f));
    EXPECT_EQ(other->GetData().GetAttenuation(), TSoundInstanceData::GainToAttenuation(0.8f));

    m_manager->SetGroupVolume(-1, 0.5f);
    // For group -1 the two queries differ: GetVolume answers the master volume alone, while
    // GetInstanceVolume also applies the 0.5 just set for that group.
    EXPECT_FLOAT_EQ(m_manager->GetVolume(-1), 0.8f);
    EXPECT_FLOAT_EQ(m_manager->GetInstanceVolume(-1), 0.4f);
    EXPECT_FLOAT_EQ(m_manager->GetVolume(1), 0.4f);

    // A new instance starts at its group's volume.
    std::shared_ptr<TSoundInstance> late = TSound::Get("long.pcm?group=1", false)->Play(false, 0.0f);
    // Group 1 stands at 0.4, so this also pins the attenuation that belongs to that gain.
    EXPECT_EQ(late->GetData().GetAttenuation(), -3000);
    m_manager->StopGroup(1);
    EXPECT_TRUE(music->IsDonePlaying() && late->IsDonePlaying());
    EXPECT_FALSE(other->IsDonePlaying());
    m_manager->StopSound(TSound::Get("short.pcm", false)); // nothing of it plays: no change
    EXPECT_EQ(m_manager->GetInstanceCount(), 1u);
}

TEST_F(SoundManagerTest, SystemPauseHoldsEveryInstanceAndThoseStartedDuringIt)
{
    std::shared_ptr<TSoundInstance> playing = TSound::Get("long.pcm", false)->Play(true, 0.0f);
    Step(5);
    m_manager->SetPaused(true);
    // The system pause is not counted: after two calls the single SetPaused(false) further down
    // must lift it.
    m_manager->SetPaused(true);
    std::shared_ptr<TSoundInstance> started = TSound::Get("long.pcm", false)->Play(true, 0.0f);
    EXPECT_TRUE(playing->IsSystemPaused() && started->IsSystemPaused());
    EXPECT_FALSE(started->GetData().IsPlaying());
    const int at = playing->GetClock()->GetTime();
    Step(5);
    // Five passes go by, but neither clock moves. The instance started during the pause has not
    // begun at all and stays at 0.
    EXPECT_EQ(playing->GetClock()->GetTime(), at);
    EXPECT_EQ(started->GetClock()->GetTime(), 0);

    // The owner's pause outlives the system pause.
    playing->SetPaused(true, 0.0f);
    m_manager->SetPaused(false);
    EXPECT_FALSE(playing->GetData().IsPlaying());
    EXPECT_TRUE(started->GetData().IsPlaying());
    Step(2);
    // Its clock starts from 0 only now, so two passes of 30 ms give exactly 60.
    EXPECT_EQ(started->GetClock()->GetTime(), 60);
    m_manager->StopGroup(-1);
}

TEST_F(SoundManagerTest, TimedEndNoticeWaitsForThePausedClock)
{
    std::shared_ptr<TSoundInstance> instance = TSound::Get("short.pcm", false)->Play(false, 0.0f); // 0.1 s
    TCountingCallBack callback;
    instance->SetCallBack(&callback); // the end was read at the first fill: a timed notice
    EXPECT_EQ(m_manager->GetNoticeCount(), 1u);
    // 60 of the 100 ms are played before the pause. The ten paused passes would carry a running
    // clock far past the end.
    Step(2);
    instance->SetPaused(true, 0.0f);
    Step(10);
    EXPECT_EQ(callback.ends, 0);
    instance->SetPaused(false, 0.0f);
    // The clock reaches 90 ms, still short of the end, so the notice may not come yet. The three
    // passes after it lead to 180 ms.
    Step(1);
    EXPECT_EQ(callback.ends, 0);
    Step(3);
    EXPECT_EQ(callback.ends, 1);
    EXPECT_GE(callback.lastClock, 100);
    // The end is reported once, and the delivered notice leaves the queue.
    Step(5);
    EXPECT_EQ(callback.ends, 1);
    EXPECT_EQ(m_manager->GetNoticeCount(), 0u);
}

TEST_F(SoundManagerTest, DestroyedCallBackHearsNothingMore)
{
    std::shared_ptr<TSoundInstance> instance = TSound::Get("short.pcm", false)->Play(false, 0.0f);
    std::shared_ptr<TSoundInstance> other = TSound::Get("long.pcm", false)->Play(false, 0.0f);
    {
        // The callback dies at the end of this block while two instances still point to it. Its
        // destruction must clear those pointers, or the waiting notices would call into a dead
        // object.
        TCountingCallBack callback;
        instance->SetCallBack(&callback);
        other->SetCallBack(&callback);
        EXPECT_EQ(other->GetCallBack(), &callback);
    }
    EXPECT_EQ(other->GetCallBack(), nullptr);
    EXPECT_EQ(m_manager->GetNoticeCount(), 2u); // both ends were read at the first fill
    Step(60);                                   // the dropped notice is freed without a call
    EXPECT_EQ(m_manager->GetNoticeCount(), 0u);
    EXPECT_TRUE(instance->IsDonePlaying());
}

TEST_F(SoundManagerTest, CallBackMayStartSoundsFromItsNotice)
{
    struct TChainer : TSoundCallBack
    {
        void OnSoundEvent(const std::shared_ptr<TSoundInstance>&, bool) override
        {
            // Runs while the manager is delivering notices, so Play adds an instance in the middle
            // of that step. The manager must stand such a change.
            next = TSound::Get("short.pcm", false)->Play(false, 0.0f);
        }
        std::shared_ptr<TSoundInstance> next;
    } chainer;
    std::shared_ptr<TSoundInstance> instance = TSound::Get("short.pcm", false)->Play(false, 0.0f);
    instance->SetCallBack(&chainer);
    // The first sound ends at 100 ms, so its notice comes in the fourth pass at the earliest. The
    // new sound has then had at most about one pass of its own 100 ms.
    Step(5);
    ASSERT_TRUE(chainer.next);
    EXPECT_FALSE(chainer.next->IsDonePlaying());
}

TEST_F(SoundManagerTest, DeadSoundCheckKillsLoopsAndGroupsOnly)
{
    SetConfig("warnondeadsound", "1");
    std::shared_ptr<TSound> loopSound = TSound::Get("long.pcm", false);
    // The unknown option changes nothing about playback but makes a second asset of the same file,
    // so each instance has its own owner to lose.
    std::shared_ptr<TSound> plainSound = TSound::Get("long.pcm?plain", false);
    std::shared_ptr<TSoundInstance> looping = loopSound->Play(true, 0.0f);
    std::shared_ptr<TSoundInstance> plain = plainSound->Play(false, 0.0f);
    // With their sounds released, both instances lack an owner. The looping one would never end by
    // itself and is killed at the next pass, while the other may play out.
    loopSound.reset();
    plainSound.reset();
    Step();
    EXPECT_TRUE(looping->IsKilled());
    EXPECT_FALSE(plain->IsKilled());
    EXPECT_NE(Log().find(":long.pcm]::IsDonePlaying() notices no owner - calls Kill."), std::string::npos);
    EXPECT_EQ(m_manager->GetInstanceCount(), 1u);
}

TEST_F(SoundManagerTest, KilledInstanceIgnoresResumesAndPausesStopIt)
{
    std::shared_ptr<TSoundInstance> instance = TSound::Get("long.pcm", false)->Play(true, 0.0f);
    // Asks for a fade of two seconds, so the instance is killed but not yet done.
    instance->Kill(2.0f);
    EXPECT_FALSE(instance->IsDonePlaying()); // fading
    instance->SetPaused(true, 0.0f);
    // A pause during the fade ends the instance at once instead of holding it, and the resume that
    // follows must not bring it back.
    EXPECT_TRUE(instance->IsDonePlaying());
    instance->SetPaused(false, 0.0f);
    EXPECT_FALSE(instance->GetData().IsPlaying());
}
} // namespace
} // namespace TS50
