/*
 * Checks the sound device from outside: the samples it mixes, its cursors, notifications, volume
 * and locks, and the errors it answers. The fixture drives a stepped device, whose clock the test
 * moves by hand, so results can be compared sample for sample. A test fills a buffer through Lock
 * and Unlock and calls Play; Mix then advances the clock and reads the new frames back from the
 * WAV file. The reading position carries over from one Mix to the next, so frames advanced
 * directly stay in the file and would upset a later Mix. The tests outside the fixture make their
 * own devices and change the environment or the default options, which outlive a single test.
 */
#include "platform/sound/sounddevice.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace TS50;

namespace
{
// The flags every streaming buffer of the engine is made with.
constexpr uint32_t kStreamFlags = kSoundBufferCtrlFrequency | kSoundBufferCtrlPan | kSoundBufferCtrlVolume |
                                  kSoundBufferCtrlPositionNotify | kSoundBufferGlobalFocus |
                                  kSoundBufferGetCurrentPosition2;
// Pins the combined value at compile time, so a changed flag constant fails here and not in some
// buffer test.
static_assert(kStreamFlags == 0x181E0, "the streaming buffers' flags");

// The samples of a WAV file written by the stepped device, from the given sample on.
std::vector<int16_t> ReadWaveSamples(const std::string& path, size_t from = 0)
{
    std::vector<int16_t> samples;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return samples;
    // The layout is fixed: a 44-byte header with the data chunk's tag at byte 36. A file with
    // other chunks in between fails the comparison and yields no samples, the same answer as a
    // missing file.
    uint8_t header[44];
    if (std::fread(header, 1, sizeof header, file) == sizeof header && std::memcmp(header, "RIFF", 4) == 0 &&
        std::memcmp(header + 8, "WAVEfmt ", 8) == 0 && std::memcmp(header + 36, "data", 4) == 0)
    {
        // The size is little-endian. The top byte is widened to unsigned before its shift, since
        // an int shifted by 24 could run into the sign bit.
        const uint32_t bytes = header[40] | header[41] << 8 | header[42] << 16 | uint32_t(header[43]) << 24;
        // Clamped so the subtraction below can't wrap: with 400 bytes of data and from = 300, from
        // becomes 200 and nothing is left to read.
        from = std::min<size_t>(from, bytes / 2);
        std::fseek(file, long(sizeof header + from * 2), SEEK_SET);
        std::vector<uint8_t> data(bytes - from * 2);
        // Shrinks to what was really read, so a header that promises more than the file holds adds
        // no zero samples.
        data.resize(std::fread(data.data(), 1, data.size(), file));
        // Stopping at i + 1 drops an odd last byte and never reads past the end.
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            samples.push_back(static_cast<int16_t>(data[i] | data[i + 1] << 8));
    }
    std::fclose(file);
    return samples;
}

// A stepped device writing to a WAV file in a folder of its own; Mix returns the frames just mixed, read
// back from that file.
class SoundDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char folder[] = "/tmp/vt_sound_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_folder = folder;
        m_wave = m_folder + "/mix.wav";
        TSoundDeviceOptions options;
        options.kind = TSoundDeviceKind::Stepped;
        options.wavePath = m_wave;
        ASSERT_EQ(kSoundOk, CreateSoundDevice(options, &m_device));
        // A plain pointer obtained from the device: it must not be used once m_device has been
        // reset.
        m_stepped = m_device->GetStepped();
        ASSERT_NE(nullptr, m_stepped);
    }

    void TearDown() override
    {
        // The device goes first because it writes to the file, and the file goes before the folder
        // because rmdir removes only an empty one.
        m_device.reset();
        std::remove(m_wave.c_str());
        rmdir(m_folder.c_str());
    }

    std::shared_ptr<ISoundBuffer> MakeBuffer(uint16_t channels, uint32_t rate, uint32_t frames,
                                             uint32_t flags = kStreamFlags)
    {
        // desc holds a pointer to this local, so it has to live until CreateSoundBuffer has
        // returned.
        const TSoundFormat format = MakeSoundFormat(channels, rate);
        TSoundBufferDesc desc;
        desc.flags = flags;
        desc.bufferBytes = frames * format.blockAlign;
        desc.format = &format;
        std::shared_ptr<ISoundBuffer> buffer;
        // EXPECT, because a function that returns a value can't use ASSERT. A failed creation is
        // reported and the pointer is returned as it is, so callers may get null.
        EXPECT_EQ(kSoundOk, m_device->CreateSoundBuffer(desc, &buffer));
        return buffer;
    }

    std::shared_ptr<ISoundBuffer> MakeBuffer(uint16_t channels, uint32_t rate,
                                             const std::vector<int16_t>& samples,
                                             uint32_t flags = kStreamFlags)
    {
        // The samples are interleaved, so 2000 of them in stereo make 1000 frames.
        auto buffer = MakeBuffer(channels, rate, static_cast<uint32_t>(samples.size() / channels), flags);
        if (buffer)
            Write(*buffer, 0, samples);
        return buffer;
    }

    static void Write(ISoundBuffer& buffer, uint32_t offset, const std::vector<int16_t>& samples)
    {
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
        // A range that runs past the buffer's end comes back as two parts, n1 bytes at p1 and n2
        // at p2, the second from the buffer's start. A failed ASSERT leaves only this helper, not
        // the test that called it.
        ASSERT_EQ(kSoundOk, buffer.Lock(offset, bytes, &p1, &n1, &p2, &n2, 0));
        std::memcpy(p1, samples.data(), n1);
        if (n2 > 0)
            std::memcpy(p2, reinterpret_cast<const uint8_t*>(samples.data()) + n1, n2);
        // The counts given to Unlock say how much was written; bytes beyond them don't reach the
        // buffer.
        ASSERT_EQ(kSoundOk, buffer.Unlock(p1, n1, p2, n2));
    }

    static std::vector<int16_t> ReadBack(ISoundBuffer& buffer, uint32_t offset, uint32_t bytes)
    {
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        std::vector<int16_t> samples(bytes / 2);
        EXPECT_EQ(kSoundOk, buffer.Lock(offset, bytes, &p1, &n1, &p2, &n2, 0));
        std::memcpy(samples.data(), p1, n1);
        if (n2 > 0)
            std::memcpy(reinterpret_cast<uint8_t*>(samples.data()) + n1, p2, n2);
        // Zero bytes written: the lock ends and the contents stay as they were.
        EXPECT_EQ(kSoundOk, buffer.Unlock(p1, 0, p2, 0));
        return samples;
    }

    // Interleaved stereo of the next frames.
    std::vector<int16_t> Mix(uint32_t frames)
    {
        // Relies on the file, header size included, being up to date as soon as Advance returns,
        // because the device still has it open while it is read here.
        EXPECT_EQ(kSoundOk, m_stepped->Advance(frames));
        std::vector<int16_t> fresh = ReadWaveSamples(m_wave, m_readSamples);
        m_readSamples += fresh.size();
        // The file must hold two samples for each frame mixed since the device was made. That
        // catches a short read, and also an Advance made behind Mix's back.
        EXPECT_EQ(size_t(m_stepped->GetFramesMixed()) * 2, m_readSamples);
        return fresh;
    }

    static std::vector<int16_t> Left(const std::vector<int16_t>& stereo)
    {
        // Interleaved stereo has the left channel at the even indices. For a mono source at full
        // level this recovers the source samples.
        std::vector<int16_t> left;
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        return left;
    }

    static uint32_t PlayCursor(ISoundBuffer& buffer)
    {
        // In bytes, not frames. The starting value is no possible position, so a call that leaves
        // it unset shows up.
        uint32_t play = 0xFFFFFFFFu;
        EXPECT_EQ(kSoundOk, buffer.GetCurrentPosition(&play, nullptr));
        return play;
    }

    std::string m_folder;
    std::string m_wave;
    // The fixture's only owner of the device; resetting it releases the device even while buffers
    // are still held.
    std::shared_ptr<ISoundDevice> m_device;
    ISteppedSoundDevice* m_stepped = nullptr;
    // Samples of both channels handed out so far, so it grows by two for each frame.
    size_t m_readSamples = 0;
};

std::vector<int16_t> Counting(size_t count, int first = 1)
{
    // Consecutive values make a lost, repeated or shifted frame visible: Counting(50, 101) is 101
    // to 150, which is what frames 100 to 149 of Counting(1000) hold.
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(first + int(i));
    return samples;
}
} // namespace

TEST_F(SoundDeviceTest, PlaysBufferAtOutputRateUnchangedAtZeroDecibels)
{
    // Values cover the extremes, so a gain or rounding slip shows.
    std::vector<int16_t> mono(1000);
    // The odd factor spreads the values over the whole 16-bit range without repeats: i = 0 gives
    // -32768, i = 1 gives 7919 - 32768 = -24849.
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<int16_t>(int(i * 7919 % 65536) - 32768);
    // Puts the two extremes side by side, the largest jump two neighbouring samples can make.
    mono[10] = 32767;
    mono[11] = -32768;
    std::vector<int16_t> stereo(2000);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = static_cast<int16_t>(int(i * 104729 % 65536) - 32768);

    auto monoBuffer = MakeBuffer(1, 44100, mono);
    ASSERT_EQ(kSoundOk, monoBuffer->Play(0, 0, kSoundPlayLooping));
    const std::vector<int16_t> monoOut = Mix(1000);
    // Without this the looping mono buffer would be summed into the stereo comparison below.
    monoBuffer->Stop();
    ASSERT_EQ(2000u, monoOut.size());
    for (size_t i = 0; i < mono.size(); ++i)
    {
        // A mono source goes to both channels at full level, not split between them.
        ASSERT_EQ(mono[i], monoOut[2 * i]) << "frame " << i;
        ASSERT_EQ(mono[i], monoOut[2 * i + 1]) << "frame " << i;
    }

    auto stereoBuffer = MakeBuffer(2, 44100, stereo);
    ASSERT_EQ(kSoundOk, stereoBuffer->Play(0, 0, kSoundPlayLooping));
    EXPECT_EQ(stereo, Mix(1000));
}

TEST_F(SoundDeviceTest, LoopJoinHasNoGapOrRepeatedSample)
{
    // Steps of odd sizes land anywhere, including across the join.
    auto buffer = MakeBuffer(1, 44100, Counting(100));
    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    std::vector<int16_t> out;
    // The running totals are 1, 8, 100, 200, 233, 492, 500 and 1000. Some steps end exactly on the
    // join at a multiple of 100, and the one from 233 to 492 crosses it twice.
    for (uint32_t step : {1u, 7u, 92u, 100u, 33u, 259u, 8u, 500u})
    {
        const std::vector<int16_t> part = Left(Mix(step));
        out.insert(out.end(), part.begin(), part.end());
    }
    ASSERT_EQ(1000u, out.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(int(i % 100) + 1, out[i]) << "output frame " << i;
}

TEST_F(SoundDeviceTest, ResampledLoopKeepsLevelAcrossTheJoin)
{
    // A constant signal stays constant through every join: a gap or a stray sample would dip or jump.
    for (uint32_t rate : {8000u, 11025u, 22050u, 32000u, 48000u, 96000u})
    {
        SCOPED_TRACE(rate);
        // Only 37 frames, so the join comes round often: 4410 output frames use 800 source frames
        // at 8000 Hz, over 21 laps, and 9600 at 96000 Hz, over 259.
        auto buffer = MakeBuffer(2, rate, std::vector<int16_t>(2 * 37, 12345));
        ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
        const std::vector<int16_t> out = Mix(4410);
        // Otherwise the next rate's buffer would be added on top, giving 24690 in place of 12345.
        buffer->Stop();
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(12345, out[i]) << "sample " << i;
    }
}

TEST_F(SoundDeviceTest, StopKeepsCursorAndPlayResumesThere)
{
    auto buffer = MakeBuffer(1, 44100, Counting(1000));
    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    Mix(100);
    ASSERT_EQ(kSoundOk, buffer->Stop());
    // 100 mono frames of two bytes each.
    EXPECT_EQ(200u, PlayCursor(*buffer));
    // Starts as a nonzero value, so the zero expected below must have been written by the call.
    uint32_t status = 0xFF;
    ASSERT_EQ(kSoundOk, buffer->GetStatus(&status));
    EXPECT_EQ(0u, status);

    // A stopped device buffer gives silence while the clock runs on: 50 frames are 100 zero
    // samples, and the cursor doesn't move.
    EXPECT_EQ(std::vector<int16_t>(100, 0), Mix(50));
    EXPECT_EQ(200u, PlayCursor(*buffer));

    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    ASSERT_EQ(kSoundOk, buffer->GetStatus(&status));
    EXPECT_EQ(kSoundStatusPlaying | kSoundStatusLooping, status);
    // Play takes no start position and doesn't rewind. Frame 100 holds 101, so the sound goes on
    // from there.
    EXPECT_EQ(Counting(50, 101), Left(Mix(50)));
}

TEST_F(SoundDeviceTest, PlayWithoutLoopStopsAtTheEnd)
{
    auto buffer = MakeBuffer(1, 44100, Counting(100));
    auto stopped = std::make_shared<TSoundEvent>();
    std::shared_ptr<ISoundNotify> notify;
    ASSERT_EQ(kSoundOk, buffer->QueryNotify(&notify));
    // kSoundNotifyStop stands where a byte offset would, and the event is set when playing ends
    // instead of at a position.
    const TSoundPositionNotify onStop{kSoundNotifyStop, stopped};
    ASSERT_EQ(kSoundOk, notify->SetNotificationPositions(1, &onStop));

    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, 0));
    // The 100 frames once, then silence for the other 50 within the same mixing step.
    std::vector<int16_t> expected = Counting(100);
    expected.resize(150, 0);
    EXPECT_EQ(expected, Left(Mix(150)));
    uint32_t status = 0xFF;
    ASSERT_EQ(kSoundOk, buffer->GetStatus(&status));
    EXPECT_EQ(0u, status);
    // Reaching the end counts as a stop although nobody called Stop. Wait(0) only polls and
    // doesn't block.
    EXPECT_TRUE(stopped->Wait(0));
}

TEST_F(SoundDeviceTest, NotificationsFireAtTheirPositionsInOrder)
{
    // 64 mono frames = 128 bytes; positions given out of order, plus one for the stop.
    auto buffer = MakeBuffer(1, 44100, Counting(64));
    std::vector<std::shared_ptr<TSoundEvent>> events;
    for (int i = 0; i < 4; ++i)
        events.push_back(std::make_shared<TSoundEvent>());
    // The numbers are byte offsets: 32 is frame 16 and 96 is frame 48. The events are indexed by
    // position, so the list order and the firing order differ.
    const TSoundPositionNotify positions[] = {
        {96, events[2]}, {0, events[0]}, {kSoundNotifyStop, events[3]}, {32, events[1]}};
    std::shared_ptr<ISoundNotify> notify;
    ASSERT_EQ(kSoundOk, buffer->QueryNotify(&notify));
    ASSERT_EQ(kSoundOk, notify->SetNotificationPositions(4, positions));

    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    std::vector<std::pair<int, int>> fired; // (frames mixed, event)
    for (int frame = 1; frame <= 128; ++frame)
    {
        // Steps of a single frame pin down the exact frame at which an event is set. Advance is
        // called directly, as no samples are compared in this test.
        m_stepped->Advance(1);
        // A successful Wait also clears the event. Otherwise event 1 would be reported again at
        // frame 17 and at each frame after it.
        for (int i = 0; i < 4; ++i)
            if (events[i]->Wait(0))
                fired.emplace_back(frame, i);
    }
    // Position 0 isn't reported when playing starts but when the cursor comes back to it at frame
    // 64. The second lap repeats the first, 64 frames later.
    const std::vector<std::pair<int, int>> expected = {{16, 1}, {48, 2},  {64, 0},
                                                       {80, 1}, {112, 2}, {128, 0}};
    EXPECT_EQ(expected, fired);

    // A step over several positions sets every one of them.
    m_stepped->Advance(60);
    EXPECT_TRUE(events[1]->Wait(0));
    EXPECT_TRUE(events[2]->Wait(0));
    EXPECT_FALSE(events[0]->Wait(0));

    ASSERT_EQ(kSoundOk, buffer->Stop());
    EXPECT_TRUE(events[3]->Wait(0));
    // Stop still answers success on a stopped buffer but sets no event.
    ASSERT_EQ(kSoundOk, buffer->Stop());
    EXPECT_FALSE(events[3]->Wait(0)) << "stopping a stopped buffer is no stop";
}

TEST_F(SoundDeviceTest, NotificationPositionsOutsideTheBufferAreRefused)
{
    auto buffer = MakeBuffer(1, 44100, 64);
    std::shared_ptr<ISoundNotify> notify;
    ASSERT_EQ(kSoundOk, buffer->QueryNotify(&notify));
    auto event = std::make_shared<TSoundEvent>();
    // 64 mono frames are 128 bytes, so 127 is the last valid offset and 128 is one past it. One
    // bad entry is enough to have the list refused.
    const TSoundPositionNotify beyond[] = {{0, event}, {128, event}};
    EXPECT_EQ(kSoundErrInvalidParam, notify->SetNotificationPositions(2, beyond));
    const TSoundPositionNotify noEvent{0, nullptr};
    EXPECT_EQ(kSoundErrInvalidParam, notify->SetNotificationPositions(1, &noEvent));
    // A null list is an error only when the count promises entries; a count of zero with no list
    // is accepted.
    EXPECT_EQ(kSoundErrInvalidParam, notify->SetNotificationPositions(1, nullptr));
    EXPECT_EQ(kSoundOk, notify->SetNotificationPositions(0, nullptr));

    // Made without kSoundBufferCtrlPositionNotify. notify still holds the first buffer's interface
    // here, so the null expected below shows that a refusal clears the result.
    auto plain = MakeBuffer(1, 44100, 64, kSoundBufferCtrlVolume);
    EXPECT_EQ(kSoundErrControlUnavailable, plain->QueryNotify(&notify));
    EXPECT_EQ(nullptr, notify);
}

TEST_F(SoundDeviceTest, VolumeIsAttenuationInHundredthsOfADecibel)
{
    struct Case
    {
        int32_t volume;
        double gain;
    };
    // The gain is 10^(volume / 2000): -600 gives 10^-0.3 = 0.501187 and -2000 gives 0.1. The
    // minimum is a special case, since the formula would give 1.0e-5 there and not zero.
    const Case cases[] = {{0, 1.0},         {-600, 0.501187},   {-2000, 0.1},    {-2500, 0.0562341},
                          {-4995, 0.00318}, {-5000, 0.0031623}, {-9999, 1.0e-5}, {-10000, 0.0}};
    auto buffer = MakeBuffer(1, 44100, std::vector<int16_t>(100, 20000));
    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.volume);
        ASSERT_EQ(kSoundOk, buffer->SetVolume(c.volume));
        // The new volume holds from the first of these frames on, so a gradual ramp between two
        // volumes would fail.
        const std::vector<int16_t> out = Mix(10);
        const double expected = 20000.0 * c.gain;
        for (int16_t sample : out)
        {
            // Allows one step for rounding plus a thousandth of the level: for -600 that is
            // 10023.7, give or take about 11.
            ASSERT_NEAR(expected, sample, 1.0 + expected * 1e-3);
        }
        if (c.volume == kSoundVolumeMin)
        {
            // Exact silence is checked separately, because the tolerance above would let samples
            // of 1 through.
            EXPECT_EQ(std::vector<int16_t>(20, 0), out);
        }
    }
}

TEST_F(SoundDeviceTest, VolumeOutsideTheRangeIsRefusedAndTheOldOneKept)
{
    auto buffer = MakeBuffer(1, 44100, std::vector<int16_t>(100, 20000));
    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    ASSERT_EQ(kSoundOk, buffer->SetVolume(-2000));
    // One step past each end, a positive 2500 where attenuation is negative, and the extremes of
    // the type, where negating or scaling the value first could overflow.
    for (int32_t volume : {1, 2500, -10001, INT32_MIN, INT32_MAX})
        EXPECT_EQ(kSoundErrInvalidParam, buffer->SetVolume(volume)) << volume;
    // Starts outside the valid range, so it can't be mistaken for an answer.
    int32_t volume = 1;
    ASSERT_EQ(kSoundOk, buffer->GetVolume(&volume));
    EXPECT_EQ(-2000, volume);
    // 20000 at -2000 is a tenth, 2000: the refused calls changed neither the stored volume nor the
    // sound.
    EXPECT_EQ(std::vector<int16_t>(8, 2000), Mix(4));

    auto fixed = MakeBuffer(1, 44100, 64, kSoundBufferCtrlPositionNotify);
    EXPECT_EQ(kSoundErrControlUnavailable, fixed->SetVolume(-100));
}

TEST_F(SoundDeviceTest, MixSumsBuffersAndSaturatesTo16Bits)
{
    struct Case
    {
        int16_t a, b, c;
        int16_t expected;
    };
    // The third case shows that clamping comes after the whole sum: 30000 + 30000 - 30000 is
    // 30000, while clamping after each buffer would give 32767 - 30000 = 2767.
    const Case cases[] = {{30000, 30000, 0, 32767},
                          {-30000, -30000, 0, -32768},
                          {30000, 30000, -30000, 30000},
                          {1000, 2000, -500, 2500}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Declared inside the loop and never stopped: the test counts on released buffers leaving
        // the mix before the next case.
        std::vector<std::shared_ptr<ISoundBuffer>> buffers;
        for (int16_t value : {c.a, c.b, c.c})
        {
            buffers.push_back(MakeBuffer(1, 44100, std::vector<int16_t>(16, value)));
            ASSERT_EQ(kSoundOk, buffers.back()->Play(0, 0, kSoundPlayLooping));
        }
        EXPECT_EQ(std::vector<int16_t>(32, c.expected), Mix(16));
    }
}

TEST_F(SoundDeviceTest, ResamplingInterpolatesBetweenSourceFrames)
{
    // A 22050 Hz ramp at 44100 Hz: every source frame once, and the exact midpoints between them.
    std::vector<int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(i * 20);
    auto buffer = MakeBuffer(1, 22050, ramp);
    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    // 1998 output frames end at source position 998.5, just before the last source frame. Output
    // frame 1999 would already blend the ramp's end with its start across the join.
    const std::vector<int16_t> out = Left(Mix(1998));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(int(i * 10), out[i]) << "output frame " << i;
    // 1998 output frames at half the rate are 999 source frames of two bytes.
    EXPECT_EQ(999u * 2, PlayCursor(*buffer));
}

TEST_F(SoundDeviceTest, ResamplingKeepsPitchLevelAndPace)
{
    // A second of a 441 Hz sine at several rates: one second of output has 882 zero crossings, nearly the
    // full amplitude, and the cursor has moved by exactly one second of the source.
    for (uint32_t rate : {11025u, 22050u, 32000u, 48000u})
    {
        SCOPED_TRACE(rate);
        const uint32_t frames = rate; // 441 whole periods, so the loop is seamless
        std::vector<int16_t> sine(frames);
        // The offset of a quarter sample keeps source samples from falling exactly on a zero of
        // the sine, where the sign test below would be ambiguous.
        for (uint32_t i = 0; i < frames; ++i)
            sine[i] =
                static_cast<int16_t>(std::lrint(20000.0 * std::sin(2 * M_PI * 441.0 * (i + 0.25) / rate)));
        auto buffer = MakeBuffer(1, rate, sine);
        ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
        const std::vector<int16_t> out = Left(Mix(44100));
        // The next rate would otherwise be mixed with this one.
        buffer->Stop();
        int crossings = 0;
        int peak = 0;
        for (size_t i = 1; i < out.size(); ++i)
        {
            crossings += (out[i - 1] < 0) != (out[i] < 0);
            peak = std::max(peak, std::abs(int(out[i])));
        }
        // Two sign changes a period, 2 * 441. The small tolerance leaves room for the ends of the
        // range and for interpolated values that round to zero.
        EXPECT_NEAR(882, crossings, 2);
        EXPECT_GT(peak, 19000);
        // A value interpolated between two samples can't lie above both, so the source's amplitude
        // is the upper limit. The peak may sag a little, as the lower limit allows.
        EXPECT_LE(peak, 20000);
        EXPECT_EQ(0u, PlayCursor(*buffer)) << "one lap exactly";
    }
}

TEST_F(SoundDeviceTest, LockPastTheEndWrapsIntoTwoParts)
{
    // 200 mono frames = 400 bytes; 80 bytes from offset 360 are the last 20 frames and the first 20.
    auto buffer = MakeBuffer(1, 44100, Counting(200, 1000));
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // From 360 to the end at 400 there are 40 bytes, and the other 40 come from offset 0.
    ASSERT_EQ(kSoundOk, buffer->Lock(360, 80, &p1, &n1, &p2, &n2, 0));
    EXPECT_EQ(40u, n1);
    EXPECT_EQ(40u, n2);
    ASSERT_NE(nullptr, p2);
    int16_t first[20], second[20];
    std::memcpy(first, p1, 40);
    std::memcpy(second, p2, 40);
    // Offset 360 is frame 180, and 1000 + 180 = 1180.
    EXPECT_EQ(1180, first[0]) << "the lock shows what the buffer holds";
    EXPECT_EQ(1000, second[0]);
    // The tail becomes -20 to -1 and the head 1 to 20, so swapped parts would show at once.
    const std::vector<int16_t> tail = Counting(20, -20);
    const std::vector<int16_t> head = Counting(20, 1);
    std::memcpy(p1, tail.data(), 40);
    std::memcpy(p2, head.data(), 40);
    ASSERT_EQ(kSoundOk, buffer->Unlock(p1, n1, p2, n2));

    std::vector<int16_t> expected = Counting(200, 1000);
    std::copy(head.begin(), head.end(), expected.begin());
    std::copy(tail.begin(), tail.end(), expected.end() - 20);
    EXPECT_EQ(expected, ReadBack(*buffer, 0, 400));

    // A lock that fits in one part answers no second part.
    ASSERT_EQ(kSoundOk, buffer->Lock(200, 200, &p1, &n1, &p2, &n2, 0));
    EXPECT_EQ(200u, n1);
    EXPECT_EQ(nullptr, p2);
    EXPECT_EQ(0u, n2);
    // Only the bytes said to be written reach the buffer.
    std::memset(p1, 0x7F, 200);
    ASSERT_EQ(kSoundOk, buffer->Unlock(p1, 4, nullptr, 0));
    std::vector<int16_t> now = ReadBack(*buffer, 200, 8);
    EXPECT_EQ(0x7F7F, now[0]);
    EXPECT_EQ(0x7F7F, now[1]);
    // The third sample still holds 1102 although 0x7F bytes were written over it through p1.
    EXPECT_EQ(expected[102], now[2]);

    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    // Mixing must hear the same contents that ReadBack sees: byte 200 is frame 100, and the two
    // samples reported there changed.
    expected[100] = expected[101] = 0x7F7F;
    EXPECT_EQ(expected, Left(Mix(200)));
}

TEST_F(SoundDeviceTest, LocksAndUnlocksOutsideTheBufferAreRefused)
{
    const std::vector<int16_t> content = Counting(200);
    auto buffer = MakeBuffer(1, 44100, content);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    struct Case
    {
        uint32_t offset, bytes;
    };
    // Offsets at and past the end of 400 bytes, more than the whole buffer, and nothing at all.
    // Two cases overflow a 32-bit sum of offset and size: 0xFFFFFFF0 + 32 wraps to 16 and 398 +
    // 0xFFFFFFFF to 397, which would look valid.
    for (const Case& c : {Case{400, 4}, Case{401, 4}, Case{0xFFFFFFF0u, 32}, Case{0, 402}, Case{0, 0},
                          Case{398, 0xFFFFFFFFu}, Case{0, 0x80000000u}})
        EXPECT_EQ(kSoundErrInvalidParam, buffer->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, 0))
            << c.offset << " " << c.bytes;
    EXPECT_EQ(kSoundErrInvalidParam, buffer->Lock(0, 4, &p1, &n1, &p2, &n2, 0x4));
    EXPECT_EQ(kSoundErrInvalidParam, buffer->Lock(0, 4, nullptr, &n1, &p2, &n2, 0));
    // 396 + 8 runs 4 bytes past the end, with nowhere to return the second part.
    EXPECT_EQ(kSoundErrInvalidParam, buffer->Lock(396, 8, &p1, &n1, nullptr, nullptr, 0))
        << "a wrapping lock needs the second part";
    // 392 + 8 ends exactly at 400, so the second part's pointers may be null.
    ASSERT_EQ(kSoundOk, buffer->Lock(392, 8, &p1, &n1, nullptr, nullptr, 0));

    // The refusals here leave the lock open, which is why the correct Unlock after them still
    // succeeds.
    EXPECT_EQ(kSoundErrInvalidParam, buffer->Unlock(p1, 9, nullptr, 0)) << "more than was locked";
    EXPECT_EQ(kSoundErrInvalidParam, buffer->Unlock(static_cast<uint8_t*>(p1) + 2, 4, nullptr, 0));
    EXPECT_EQ(kSoundErrInvalidParam, buffer->Unlock(nullptr, 0, nullptr, 0));
    EXPECT_EQ(kSoundErrInvalidParam, buffer->Unlock(p1, 8, p1, 2)) << "no second part was locked";
    EXPECT_EQ(kSoundOk, buffer->Unlock(p1, 8, nullptr, 0));
    EXPECT_EQ(kSoundErrInvalidParam, buffer->Unlock(p1, 8, nullptr, 0)) << "already unlocked";

    // The 8 bytes handed back were those the lock had shown, so nothing in the buffer has changed.
    EXPECT_EQ(content, ReadBack(*buffer, 0, 400));
}

TEST_F(SoundDeviceTest, BytesBetweenPlayAndWriteCursorAreAlreadyTaken)
{
    // 44100 Hz mono: the write cursor leads by 441 frames (882 bytes) while playing, none while stopped.
    auto buffer = MakeBuffer(1, 44100, std::vector<int16_t>(4410, 100));
    uint32_t play = 0, write = 0;
    ASSERT_EQ(kSoundOk, buffer->GetCurrentPosition(&play, &write));
    EXPECT_EQ(play, write);
    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    Mix(4000);
    ASSERT_EQ(kSoundOk, buffer->GetCurrentPosition(&play, &write));
    EXPECT_EQ(8000u, play);
    // 8000 + 882 = 8882 passes the end at 8820, so the write cursor has already wrapped to 62.
    EXPECT_EQ((8000u + 882u) % 8820u, write);

    // Rewriting everything changes what plays only from the write cursor on.
    Write(*buffer, 0, std::vector<int16_t>(4410, 200));
    // The 441 frames between the cursors still play the old value: 410 up to the end of the buffer
    // and 31 after the join. The frames after them are new.
    std::vector<int16_t> expected(441, 100);
    expected.resize(1000, 200);
    EXPECT_EQ(expected, Left(Mix(1000)));
    // A full lap later the overwritten frames play as 200 too, so the write did reach the buffer;
    // only those already taken kept their old value.
    EXPECT_EQ(std::vector<int16_t>(4410, 200), Left(Mix(4410))) << "the buffer took the new values";

    ASSERT_EQ(kSoundOk, buffer->Stop());
    ASSERT_EQ(kSoundOk, buffer->GetCurrentPosition(&play, &write));
    EXPECT_EQ(play, write);
}

TEST_F(SoundDeviceTest, HalfBufferRefillEvery30msStreamsWithoutGap)
{
    // The streaming pattern: two seconds of buffer, each half refilled from a longer stream while the
    // other plays, a pass every 30 ms. Ten seconds come out as the stream, sample for sample, including
    // passes that land while the cursors straddle the middle or the write cursor has already wrapped.
    const uint32_t rate = 44100;
    // 176400 bytes of 16-bit mono, so each half is 88200 bytes, or 44100 frames.
    const uint32_t bytes = 2 * rate * 2;
    const uint32_t half = bytes / 2;
    auto buffer = MakeBuffer(1, rate, bytes / 2);
    // Wraps round past 32767; the final comparison narrows its index in the same way, so ten
    // seconds can be checked with 16-bit values.
    int16_t next = 0;
    auto fill = [&](uint32_t offset)
    {
        std::vector<int16_t> samples(half / 2);
        for (int16_t& sample : samples)
            sample = next++;
        Write(*buffer, offset, samples);
    };
    fill(0);
    // 1 means the first half was filled last and 2 the second. Starting at 1 makes the first pass
    // fill the second half, as the write cursor is still in the first.
    int lastFilled = 1;
    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    int crossing = 0, wrapped = 0;
    std::vector<int16_t> out;
    for (int pass = 0; pass < 334; ++pass)
    {
        uint32_t play = 0, write = 0;
        ASSERT_EQ(kSoundOk, buffer->GetCurrentPosition(&play, &write));
        int region = 0;
        // 2 asks for the second half to be filled, 1 for the first. Once the write cursor has
        // wrapped, the second half is refilled although the play cursor is still in it, which
        // works because the bytes between the cursors are already taken. With the write cursor
        // past the middle and the play cursor not yet, nothing is filled.
        if (write < half)
            region = 2;
        else if (play > half)
            region = 1;
        else
            ++crossing;
        if (write < half && play >= half)
            ++wrapped;
        // Each half is filled once a lap; another fill in the same region would move the stream on
        // and lose what was there.
        if (region != 0 && region != lastFilled)
        {
            fill(region == 1 ? 0 : half);
            lastFilled = region;
        }
        // 1323 frames are 30 ms, or 2646 bytes, which doesn't divide the buffer evenly, so the
        // cursors meet the middle and the end differently from lap to lap.
        const std::vector<int16_t> part = Left(Mix(1323));
        out.insert(out.end(), part.begin(), part.end());
    }
    // Makes sure both special situations came up. In pass 33 the cursors are at 87318 and 88200,
    // astride the middle; in pass 133 play is at 175518 and write is back at 0.
    EXPECT_GT(crossing, 0);
    EXPECT_GT(wrapped, 0);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(static_cast<int16_t>(i), out[i]) << "output frame " << i;
}

TEST_F(SoundDeviceTest, BadBufferDescriptionsAreRefused)
{
    auto format = [](uint16_t channels, uint32_t rate) { return MakeSoundFormat(channels, rate); };
    // These four start from a valid format with one field changed, so the fields no longer agree
    // or the tag is wrong. Stereo, for example, needs a block of 4 bytes, not 2.
    TSoundFormat eightBit = format(1, 22050);
    eightBit.bitsPerSample = 8;
    TSoundFormat badAlign = format(2, 22050);
    badAlign.blockAlign = 2;
    TSoundFormat badRate = format(2, 22050);
    badRate.avgBytesPerSec = 1;
    TSoundFormat notPcm = format(1, 22050);
    notPcm.formatTag = 3;
    const TSoundFormat good = format(2, 44100);
    const TSoundFormat none = format(0, 44100);
    const TSoundFormat three = format(3, 44100);
    const TSoundFormat slow = format(1, kSoundRateMin - 1);
    const TSoundFormat fast = format(1, kSoundRateMax + 1);

    struct Case
    {
        const char* what;
        uint32_t flags;
        uint32_t bytes;
        const TSoundFormat* format;
        TSoundResult expected;
    };
    // The sizes fit the format where the format is at fault: 396 bytes are 66 whole frames of
    // three channels, so the size can't be the reason for refusal. The cases marked as primary
    // must have neither size nor format.
    const Case cases[] = {
        {"good", kStreamFlags, 352800, &good, kSoundOk},
        {"smallest", kStreamFlags, 4, &good, kSoundOk},
        {"no format", kStreamFlags, 352800, nullptr, kSoundErrInvalidParam},
        {"no bytes", kStreamFlags, 0, &good, kSoundErrInvalidParam},
        {"too small", 0, 2, &good, kSoundErrInvalidParam},
        {"too large", 0, kSoundBufferMaxBytes + 4, &good, kSoundErrInvalidParam},
        {"part of a frame", 0, 6, &good, kSoundErrInvalidParam},
        {"unknown flag", kStreamFlags | 0x2, 400, &good, kSoundErrInvalidParam},
        {"8 bits", 0, 400, &eightBit, kSoundErrBadFormat},
        {"no channels", 0, 400, &none, kSoundErrBadFormat},
        {"three channels", 0, 396, &three, kSoundErrBadFormat},
        {"alignment", 0, 400, &badAlign, kSoundErrBadFormat},
        {"byte rate", 0, 400, &badRate, kSoundErrBadFormat},
        {"not PCM", 0, 400, &notPcm, kSoundErrBadFormat},
        {"rate too low", 0, 400, &slow, kSoundErrBadFormat},
        {"rate too high", 0, 400, &fast, kSoundErrBadFormat},
        {"primary with size", kSoundBufferPrimary, 400, nullptr, kSoundErrInvalidParam},
        {"primary with format", kSoundBufferPrimary, 0, &good, kSoundErrInvalidParam},
    };
    for (const Case& c : cases)
    {
        TSoundBufferDesc desc;
        desc.flags = c.flags;
        desc.bufferBytes = c.bytes;
        desc.format = c.format;
        std::shared_ptr<ISoundBuffer> buffer;
        EXPECT_EQ(c.expected, m_device->CreateSoundBuffer(desc, &buffer)) << c.what;
        // A refusal must leave the pointer null, so callers can test either the result or the
        // pointer.
        EXPECT_EQ(c.expected == kSoundOk, buffer != nullptr) << c.what;
    }
    TSoundBufferDesc desc;
    EXPECT_EQ(kSoundErrInvalidParam, m_device->CreateSoundBuffer(desc, nullptr));
}

TEST_F(SoundDeviceTest, PrimaryBufferTakesOnlyTheOutputFormat)
{
    TSoundBufferDesc desc;
    desc.flags = kSoundBufferPrimary;
    std::shared_ptr<ISoundBuffer> primary;
    ASSERT_EQ(kSoundOk, m_device->CreateSoundBuffer(desc, &primary));
    TSoundFormat format = MakeSoundFormat(2, 44100);
    // 44100 frames of 4 bytes each.
    EXPECT_EQ(176400u, format.avgBytesPerSec);
    EXPECT_EQ(4u, format.blockAlign);
    EXPECT_EQ(kSoundOk, primary->SetFormat(format));
    format.bitsPerSample = 8;
    EXPECT_EQ(kSoundErrBadFormat, primary->SetFormat(format));
    // The primary buffer takes a format but has no sound data of its own, so it can be neither
    // played nor locked.
    EXPECT_EQ(kSoundErrInvalidCall, primary->Play(0, 0, kSoundPlayLooping));
    void* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(kSoundErrInvalidCall, primary->Lock(0, 4, &p, &n, nullptr, nullptr, 0));

    auto secondary = MakeBuffer(2, 44100, 16);
    // The reverse of the primary: a secondary buffer's format is fixed when it is made.
    EXPECT_EQ(kSoundErrInvalidCall, secondary->SetFormat(MakeSoundFormat(2, 44100)));
    EXPECT_EQ(kSoundErrInvalidParam, secondary->Play(1, 0, kSoundPlayLooping));
    EXPECT_EQ(kSoundErrInvalidParam, secondary->Play(0, 0, 0x10));

    // Any address that isn't null will do as the window here.
    int window = 0;
    EXPECT_EQ(kSoundOk, m_device->SetCooperativeLevel(&window, kSoundLevelPriority));
    EXPECT_EQ(kSoundErrInvalidParam, m_device->SetCooperativeLevel(nullptr, kSoundLevelPriority));
    EXPECT_EQ(kSoundErrInvalidParam, m_device->SetCooperativeLevel(&window, 9));
}

TEST_F(SoundDeviceTest, BuffersAnswerFailureOnceTheDeviceIsReleased)
{
    auto buffer = MakeBuffer(1, 44100, Counting(64));
    std::shared_ptr<ISoundNotify> notify;
    ASSERT_EQ(kSoundOk, buffer->QueryNotify(&notify));
    TSoundBufferDesc desc;
    desc.flags = kSoundBufferPrimary;
    std::shared_ptr<ISoundBuffer> primary;
    ASSERT_EQ(kSoundOk, m_device->CreateSoundBuffer(desc, &primary));
    ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
    // Released while the buffer is playing. Holding a buffer or its notify interface must not keep
    // the device alive, or the calls below would succeed. m_stepped, and with it Mix, is unusable
    // from here on.
    m_device.reset();

    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0, value = 0;
    int32_t volume = 0;
    EXPECT_EQ(kSoundErrNoDevice, buffer->Play(0, 0, kSoundPlayLooping));
    EXPECT_EQ(kSoundErrNoDevice, buffer->Stop());
    EXPECT_EQ(kSoundErrNoDevice, buffer->GetCurrentPosition(&value, &value));
    EXPECT_EQ(kSoundErrNoDevice, buffer->Lock(0, 4, &p1, &n1, &p2, &n2, 0));
    EXPECT_EQ(kSoundErrNoDevice, buffer->GetStatus(&value));
    EXPECT_EQ(kSoundErrNoDevice, buffer->SetVolume(-100));
    EXPECT_EQ(kSoundErrNoDevice, buffer->GetVolume(&volume));
    EXPECT_EQ(kSoundErrNoDevice, buffer->QueryNotify(&notify));
    EXPECT_EQ(kSoundErrNoDevice, primary->SetFormat(MakeSoundFormat(2, 44100)));
    EXPECT_EQ(kSoundErrNoDevice, primary->GetStatus(&value));
    // Destroying buffers after their device must work too; TearDown's second reset of m_device
    // then does nothing.
    buffer.reset();
    primary.reset();
}

TEST(SoundDeviceKinds, OutputAndNullDevicesMoveTheCursorInRealTime)
{
    // SDL's dummy driver stands in for speakers where there are none.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (TSoundDeviceKind kind : {TSoundDeviceKind::Output, TSoundDeviceKind::Null})
    {
        SCOPED_TRACE(int(kind));
        TSoundDeviceOptions options;
        options.kind = kind;
        std::shared_ptr<ISoundDevice> device;
        ASSERT_EQ(kSoundOk, CreateSoundDevice(options, &device));
        // Only a stepped device can be moved by hand; these two run on their own clocks, so the
        // test waits for events in place of calling Advance.
        EXPECT_EQ(nullptr, device->GetStepped());
        EXPECT_EQ(44100u, device->GetOutputRate());

        // A tenth of a second at 22050 Hz mono, with a notification at its middle.
        const TSoundFormat format = MakeSoundFormat(1, 22050);
        TSoundBufferDesc desc;
        desc.flags = kStreamFlags;
        desc.bufferBytes = 4410;
        desc.format = &format;
        std::shared_ptr<ISoundBuffer> buffer;
        ASSERT_EQ(kSoundOk, device->CreateSoundBuffer(desc, &buffer));
        std::shared_ptr<ISoundNotify> notify;
        ASSERT_EQ(kSoundOk, buffer->QueryNotify(&notify));
        auto middle = std::make_shared<TSoundEvent>();
        // Half of 4410 would be 2205, in the middle of a sample; 2204 is the start of frame 1102.
        const TSoundPositionNotify position{2204, middle};
        ASSERT_EQ(kSoundOk, notify->SetNotificationPositions(1, &position));
        ASSERT_EQ(kSoundOk, buffer->Play(0, 0, kSoundPlayLooping));
        // The limit is far above the tenth of a second a lap takes, so a busy machine doesn't fail
        // the test. The first wait uses the event up, so the second needs another lap.
        EXPECT_TRUE(middle->Wait(5000));
        EXPECT_TRUE(middle->Wait(5000)) << "and again on the next lap";
        ASSERT_EQ(kSoundOk, buffer->Stop());
        buffer.reset();
    }
}

// On a machine without a sound card the system's sound library explains why on the standard error, line
// after line: that goes into the log, once, and the standard error stays clean.
TEST(SoundDeviceKinds, TheSoundLibrarysComplaintsGoToTheLogOnce)
{
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    testsupport::TLogCapture log;
    char errors[] = "/tmp/vt_sounderrors_XXXXXX";
    const int file = mkstemp(errors);
    ASSERT_GE(file, 0);
    // Text still buffered for the real standard error must go out before descriptor 2 points at
    // the file.
    std::fflush(stderr);
    const int standardError = dup(2);
    // Redirects the descriptor itself, so lines a C library writes there directly are caught as
    // well as those written through stderr.
    dup2(file, 2);
    TSoundDeviceOptions options;
    options.kind = TSoundDeviceKind::Output;
    // Two attempts, since a single one couldn't show that the message is logged only once.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::shared_ptr<ISoundDevice> device;
        CreateSoundDevice(options, &device); // a card or none: either is fine here
    }
    // Flushed while descriptor 2 still leads to the file, then restored before the checks, so that
    // their failure messages reach the real standard error.
    std::fflush(stderr);
    dup2(standardError, 2);
    close(standardError);
    std::string written(4096, '\0');
    // pread starts at offset 0 whatever the shared file position is after the writes. A failed
    // read gives -1, which is clamped to an empty string.
    written.resize(size_t(std::max<ssize_t>(0, pread(file, written.data(), written.size(), 0))));
    close(file);
    unlink(errors);
    // A variable that wasn't set is removed again, since an empty value is not the same as none.
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(written.find("ALSA lib"), std::string::npos) << written;
    // At most one and not exactly one: on a machine with a sound card there may be nothing to
    // complain about.
    EXPECT_LE(log.Count("Sound library: "), 1) << log.Text();
}

TEST(SoundDeviceKinds, OptionsChooseTheDevice)
{
    // The defaults are shared by the whole process, so they are put back for the tests that
    // follow.
    const TSoundDeviceOptions saved = GetDefaultSoundDeviceOptions();
    TSoundDeviceOptions options;
    options.kind = TSoundDeviceKind::Stepped;
    options.outputRate = 22050;
    SetDefaultSoundDeviceOptions(options);
    std::shared_ptr<ISoundDevice> device;
    // The overload without options takes the defaults just set; the unusual rate of 22050 shows
    // they were used.
    ASSERT_EQ(kSoundOk, CreateSoundDevice(&device));
    ASSERT_NE(nullptr, device->GetStepped());
    EXPECT_EQ(22050u, device->GetOutputRate());
    SetDefaultSoundDeviceOptions(saved);

    options.outputRate = 0;
    // device still holds the device made above, so the null expected next shows that a failed call
    // clears it.
    EXPECT_EQ(kSoundErrInvalidParam, CreateSoundDevice(options, &device));
    EXPECT_EQ(nullptr, device);
    // Back to a valid rate, which leaves the unwritable path as the only reason for refusal.
    options.outputRate = 44100;
    options.wavePath = "/nonexistent-folder/mix.wav";
    EXPECT_EQ(kSoundErrFile, CreateSoundDevice(options, &device));
    EXPECT_EQ(nullptr, device);
}

TEST_F(SoundDeviceTest, SoundAndMainThreadsShareBuffersSafely)
{
    // The sound thread refills and sets volumes while the main thread starts and stops and the clock runs.
    std::vector<std::shared_ptr<ISoundBuffer>> buffers;
    for (int i = 0; i < 8; ++i)
        buffers.push_back(MakeBuffer(i % 2 + 1, 22050 + 1000 * i, 4410));
    std::atomic<bool> stop{false};
    std::thread soundThread(
        [&]
        {
            // 4410 bytes, half of the smallest buffer, so the lock is accepted at whatever offset
            // the write cursor gives and often wraps.
            std::vector<int16_t> samples(2205, 1000);
            while (!stop)
                for (auto& buffer : buffers)
                {
                    uint32_t play = 0, write = 0;
                    buffer->GetCurrentPosition(&play, &write);
                    Write(*buffer, write, samples);
                    // The remainder keeps the volume between -9999 and 0, inside the accepted
                    // range.
                    buffer->SetVolume(-int32_t(write % 10000));
                }
        });
    std::thread clock(
        [&]
        {
            while (!stop)
                m_stepped->Advance(512);
        });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round)
    {
        // There are 8 buffers and every third round stops one. As 3 and 8 share no factor, each
        // buffer is both stopped and started within 24 rounds.
        auto& buffer = buffers[round % buffers.size()];
        if (round % 3 == 0)
            buffer->Stop();
        else
            buffer->Play(0, 0, kSoundPlayLooping);
    }
    // Both threads use locals of this test by reference, so they must be told to stop and be
    // joined before it returns.
    stop = true;
    soundThread.join();
    clock.join();
    for (auto& buffer : buffers)
    {
        uint32_t play = 0, write = 0;
        ASSERT_EQ(kSoundOk, buffer->GetCurrentPosition(&play, &write));
        // The index's parity gives the channel count, as at creation: the limit is 8820 bytes for
        // mono and 17640 for stereo.
        EXPECT_LT(play, 4410u * (1 + (&buffer - buffers.data()) % 2) * 2);
    }
}
