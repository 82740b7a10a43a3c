// The streaming device buffer of one playing sound instance.
#include "platform/soundinstancedata.h"

#include "core/base/config.h"
#include "core/base/log.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "platform/soundmanagerdata.h"

#include <cstring>
#include <vector>

namespace TS50
{
namespace
{
// Every fill reads into this one block before copying into the device buffer. Fills are serialised by the
// manager's mutex, which every entry point that can fill takes first.
uint8_t* FillBuffer()
{
    // Built on the first call and never resized, so the pointer handed out stays valid between
    // fills.
    static std::vector<uint8_t> block(TSoundInstanceData::kFillBufferBytes);
    return block.data();
}
// Calling it here allocates the half megabyte at program start instead of during the first fill.
const bool kFillBufferAtStart = FillBuffer() != nullptr;

// The manager's mutex, when there is a manager, before the buffer's own: the system-wide lock order.
class TManagerLock
{
public:
    // The manager is looked up once and kept, so the destructor unlocks the same mutex that was
    // locked here. Methods holding this lock call others that take it again (SetPaused calls Play,
    // the destructor calls Stop), so both mutexes have to allow the same thread to lock them
    // repeatedly.
    TManagerLock() : m_manager(GetSoundManager())
    {
        if (m_manager)
            m_manager->GetMutex().Lock();
    }
    ~TManagerLock()
    {
        if (m_manager)
            m_manager->GetMutex().Unlock();
    }
    TManagerLock(const TManagerLock&) = delete;
    TManagerLock& operator=(const TManagerLock&) = delete;

private:
    TSoundManager* m_manager;
};

constexpr uint32_t kBufferFlags = kSoundBufferCtrlFrequency | kSoundBufferCtrlPan | kSoundBufferCtrlVolume |
                                  kSoundBufferCtrlPositionNotify | kSoundBufferGlobalFocus |
                                  kSoundBufferGetCurrentPosition2;
} // namespace

// Linear in the gain, not logarithmic: 1.0 gives 0, 0.5 gives -2500 (25 dB down), and a gain just
// above zero comes near -5000. Exactly zero is a case of its own and drops to -10000, the bottom
// of DirectSound's volume scale.
int32_t TSoundInstanceData::GainToAttenuation(float gain)
{
    if (gain == 0.0f)
        return -10000;
    return static_cast<int32_t>(-5000.0f * (1.0f - gain));
}

// For example 44100 Hz stereo is 176400 bytes a second and gives 352800; 11025 Hz mono needs 44100
// and is rounded up to 44104; 96000 Hz stereo would need 768000 and is cut to 524288, so its
// buffer holds less than two seconds.
uint32_t TSoundInstanceData::BufferBytesFor(int32_t sampleRate, int32_t channels)
{
    // A negative count or rate counts as zero, because converting it to unsigned would give a huge
    // size. The 64-bit arithmetic keeps a large format from overflowing before the clamp below.
    const uint64_t blockAlign = 2u * static_cast<uint64_t>(channels > 0 ? channels : 0);
    const uint64_t byteRate = blockAlign * static_cast<uint64_t>(sampleRate > 0 ? sampleRate : 0);
    uint64_t bytes = (2 * byteRate + 7) / 8 * 8;
    if (bytes < 4)
        bytes = 4;
    if (bytes > kFillBufferBytes)
        bytes = kFillBufferBytes;
    return static_cast<uint32_t>(bytes);
}

// A failure here is logged, not thrown. If the device or the buffer is missing, m_buffer stays
// null and the instance runs silent, which is why the other methods test m_buffer before using it.
TSoundInstanceData::TSoundInstanceData(const TClockPtr& clock, const TSoundDataSourcePtr& source,
                                       const std::shared_ptr<TSound>& sound, bool loop)
    : m_loop(loop), m_clock(clock)
{
    (void)kFillBufferAtStart;
    // Has to come first: the channel count and sample rate that size the buffer are read from the
    // spooler.
    m_spooler.Enqueue(sound, source);

    const int32_t channels = m_spooler.GetChannels();
    const int32_t rate = m_spooler.GetSampleRate();
    m_bufferBytes = BufferBytesFor(rate, channels);
    const uint32_t half = m_bufferBytes / 2;

    for (auto& event : m_events)
        event = std::make_shared<TSoundEvent>();
    // Offsets 0 and half are the points where the play cursor enters a new half, that is, where
    // the other half becomes free to refill.
    m_notifications[0] = {0, m_events[0]};
    m_notifications[1] = {half, m_events[1]};
    m_notifications[2] = {kSoundNotifyStop, m_events[2]};

    std::shared_ptr<ISoundDevice> device = GetDirectSound();
    if (!device)
        return;
    const TSoundFormat format = MakeSoundFormat(static_cast<uint16_t>(channels > 0 ? channels : 0),
                                                static_cast<uint32_t>(rate > 0 ? rate : 0));
    TSoundBufferDesc desc;
    desc.flags = kBufferFlags;
    desc.bufferBytes = m_bufferBytes;
    desc.format = &format;
    TSoundResult result = device->CreateSoundBuffer(desc, &m_buffer);
    if (SoundFailed(result))
    {
        VT_LOG_SOUND_ERROR(result);
        m_buffer.reset();
        return;
    }
    result = m_buffer->QueryNotify(&m_notifier);
    // The buffer is kept without notifications, since Update finds the half to fill by asking for
    // the cursors.
    if (SoundFailed(result))
    {
        VT_LOG_SOUND_ERROR(result);
        return;
    }
    result = m_notifier->SetNotificationPositions(2, m_notifications);
    if (SoundFailed(result))
        VT_LOG_SOUND_ERROR(result);
}

// The fade of 0 makes Stop act at once; a ramp would never be finished after this. The locks are
// released at the end of this body, before the mutex member itself is destroyed.
TSoundInstanceData::~TSoundInstanceData()
{
    TManagerLock managerLock;
    TMutexLock lock(m_mutex);
    Stop(0.0f);
    m_notifier.reset();
    m_buffer.reset();
}

// Needs a buffer. The looping flag is about the device buffer, which is used as a ring, and is set
// whether or not the sound itself loops; the end of a sound that doesn't loop is found by Update.
void TSoundInstanceData::StartLooping()
{
    const TSoundResult result = m_buffer->Play(0, 0, kSoundPlayLooping);
    if (SoundFailed(result))
        VT_LOG_SOUND_ERROR(result);
}

// Starts or resumes, with m_cursorKept deciding which: a resume only restarts the buffer, while a
// fresh start first fills half of it, here or in a later Update.
void TSoundInstanceData::Play(bool rewind, float fadeInSeconds)
{
    TManagerLock managerLock;
    TMutexLock lock(m_mutex);
    m_ramp.reset();
    if (fadeInSeconds > 0.0f)
        m_ramp.reset(new TVolumeRamp(fadeInSeconds, 0.0f, 1.0f, false, false));
    // Applied after the ramp is made and before the buffer starts, so that the fade's gain is
    // already in force when the first sample is heard.
    SetVolume(m_volume);
    if (rewind)
    {
        if (m_buffer)
        {
            const TSoundResult result = m_buffer->Stop();
            if (SoundFailed(result))
                VT_LOG_SOUND_ERROR(result);
        }
        Rewind();
        // Both halves hold data from before the rewind, so the cursor is no longer a place to
        // resume from.
        m_cursorKept = false;
    }
    if (!m_buffer)
    {
        // Nothing can be started without a device; the flag only lets Update end the sound by its
        // play clock.
        m_started = true;
        return;
    }
    if (m_playing)
        return;
    if (m_cursorKept)
    {
        // A resume goes on from the play cursor: both halves already hold what is due, and the passes
        // refill them as the cursor moves. Filling ahead here would overwrite the half being played.
        m_startPending = false;
        m_playing = true;
        StartLooping();
        return;
    }
    // Puts off the first read: a later Update sees m_startPending, fills the first half and starts
    // the buffer itself, so the caller of Play does not wait for the data.
    if (IsEnabled("deferfirststream"))
    {
        m_startPending = true;
        return;
    }
    // Must be set before the call below, because Update returns at once when the instance is
    // neither playing nor waiting to start.
    m_playing = true;
    Update(true);
    StartLooping();
    m_cursorKept = true;
}

// Moves only the spooler and leaves the device buffer alone. A spool without any length is at its
// end straight away.
void TSoundInstanceData::Rewind()
{
    TMutexLock lock(m_mutex);
    m_spooler.Rewind();
    m_endOfData = m_spooler.GetTotalLength() <= 0.0f;
}

// Called again and again while the sound plays; each half is filled once per pass of the cursor.
// It locks only this instance, and the shared fill block is guarded by the manager's mutex, so a
// direct caller has to hold that one already. False means that nothing is streaming or that the
// pass failed, true that the buffer goes on.
bool TSoundInstanceData::Update(bool firstFill)
{
    TMutexLock lock(m_mutex);
    if (!m_buffer)
    {
        // Without a device nothing reads the data, so the sound ends when its play clock has passed its
        // length; a looping sound still ends only when it is stopped.
        if (m_started && !m_loop && !m_done && m_clock &&
            m_clock->GetTime() >= static_cast<int>(m_spooler.GetTotalLength() * 1000.0f))
        {
            // Makes the test above fail from now on, so the notice is posted once. An owner that
            // is already gone, or a missing callback, means no notice at all.
            m_done = true;
            m_endOfData = true;
            TSoundManager* manager = GetSoundManager();
            std::shared_ptr<TSoundInstance> owner = m_spooler.GetOwner();
            if (manager && owner && m_spooler.GetCallBack())
            {
                TSoundNotice notice;
                notice.instance = owner;
                notice.callback = m_spooler.GetCallBack();
                notice.timeMs = static_cast<uint32_t>(m_spooler.GetTotalLength() * 1000.0f);
                manager->PostNotice(notice);
            }
        }
        return false;
    }
    if (!m_playing && !m_startPending)
        return false;

    // If the query fails, both cursors are set to this largest value, which lies past the middle
    // and so selects region 1.
    uint32_t play = 0xFFFFFFFFu;
    uint32_t write = 0xFFFFFFFFu;
    TSoundResult result = m_buffer->GetCurrentPosition(&play, &write);
    if (SoundFailed(result))
    {
        VT_LOG_SOUND_ERROR(result);
        play = write = 0xFFFFFFFFu;
    }

    // Region 1 is the first half and region 2 the second; the one the cursors are not in gets
    // filled. With a half of 176400, a write cursor at 50000 selects region 2 and a play cursor at
    // 200000 selects region 1. With play at 176000 and write at 180000 the two straddle the
    // middle, and the pass does nothing.
    const uint32_t half = m_bufferBytes / 2;
    int32_t region;
    if (firstFill || m_startPending)
        region = 1;
    else if (write < half)
        region = 2;
    else if (play > half)
        region = 1;
    else
        return true;

    // This half was filled on an earlier pass and the cursor has not crossed over since.
    if (region == m_lastFilled)
    {
        if (m_startPending)
        {
            m_startPending = false;
            StartLooping();
            m_playing = true;
            m_cursorKept = true;
        }
        return true;
    }

    // If the data runs out inside region 1, the next fill of region 2 produces nothing and marks
    // it silent. Once region 1 is wanted again, the cursor has entered region 2, so everything
    // before it has been heard. Stopping when the data runs out would cut off what is still
    // waiting in the buffer.
    if (m_endOfData && m_silentRegion != 0 && region != m_silentRegion)
    {
        // The device has begun playing the half of silence behind the data.
        m_done = true;
        result = m_buffer->Stop();
        if (SoundFailed(result))
            VT_LOG_SOUND_ERROR(result);
        m_playing = false;
        return false;
    }

    m_lastFilled = region;
    uint8_t* fill = FillBuffer();
    uint32_t produced = 0;
    m_endOfData = !m_spooler.Read(half, fill, &produced, m_loop);
    // A half that is only partly filled still has sound to play, so only one with no data at all
    // is marked silent.
    if (produced == 0)
        m_silentRegion = region;

    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    // The range starts at 0 or at the middle and is one half long, so it does not wrap round the
    // end; the second part matters only if the device splits the lock anyway.
    result = m_buffer->Lock(region == 1 ? 0 : half, half, &p1, &n1, &p2, &n2, 0);
    if (SoundFailed(result))
    {
        VT_LOG_SOUND_ERROR(result);
        return false;
    }
    // The fill block already holds zeros behind the data; copy both parts of the lock from it.
    std::memcpy(p1, fill, n1);
    if (p2 && n2)
        std::memcpy(p2, fill + n1, n2);
    result = m_buffer->Unlock(p1, n1, p2, n2);
    if (SoundFailed(result))
        VT_LOG_SOUND_ERROR(result);
    // A deferred start waits until here, so that the buffer never begins before its first half has
    // been copied in.
    if (m_startPending)
    {
        m_startPending = false;
        StartLooping();
        m_playing = true;
        m_cursorKept = true;
    }
    return true;
}

// With a fade this only sets up the ramp and returns: the instance keeps playing and is not done
// until SetVolume finds the ramp run out and calls Stop(0.0f). The volume therefore has to be set
// regularly for a fade to end.
void TSoundInstanceData::Stop(float fadeSeconds)
{
    TManagerLock managerLock;
    TMutexLock lock(m_mutex);
    m_ramp.reset();
    m_started = false;
    if (m_buffer && m_playing)
    {
        if (fadeSeconds > 0.0f)
        {
            m_ramp.reset(new TVolumeRamp(fadeSeconds, 1.0f, 0.0f, true, false));
            return;
        }
        const TSoundResult result = m_buffer->Stop();
        if (SoundFailed(result))
            VT_LOG_SOUND_ERROR(result);
        m_playing = false;
    }
    m_startPending = false;
    m_done = true;
}

// Unlike Stop this leaves m_done and m_cursorKept alone, so that Play(false, ...) can go on from
// the same cursor. A fading pause is completed by SetVolume, which calls back here without a fade.
void TSoundInstanceData::SetPaused(bool pause, float fadeSeconds)
{
    TManagerLock managerLock;
    TMutexLock lock(m_mutex);
    m_ramp.reset();
    if (!pause)
    {
        Play(false, fadeSeconds);
        return;
    }
    if (fadeSeconds > 0.0f)
    {
        m_ramp.reset(new TVolumeRamp(fadeSeconds, 1.0f, 0.0f, false, true));
        return;
    }
    m_started = false;
    m_startPending = false; // a start still waiting for the sound thread waits for the resume
    if (m_buffer && m_playing)
    {
        const TSoundResult result = m_buffer->Stop();
        if (SoundFailed(result))
            VT_LOG_SOUND_ERROR(result);
        m_playing = false;
    }
}

// The regular tick of the fades as well as the volume setter. The ramp multiplies the volume and
// does not replace it: volume 0.5 halfway down a linear fade gives 0.25 and so an attenuation of
// -3750.
void TSoundInstanceData::SetVolume(float volume)
{
    TMutexLock lock(m_mutex);
    m_volume = volume;
    float value = 1.0f;
    if (m_ramp)
    {
        bool ranOut = false;
        value = m_ramp->Evaluate(&ranOut);
        if (ranOut)
        {
            // Both flags are read first because the ramp is destroyed next; Stop and SetPaused
            // then start without a ramp.
            const bool stop = m_ramp->StopWhenDone();
            const bool pause = m_ramp->PauseWhenDone();
            m_ramp.reset();
            if (stop)
                Stop(0.0f);
            else if (pause)
                SetPaused(true, 0.0f);
        }
    }
    m_attenuation = GainToAttenuation(volume * value);
    // The ramp is evaluated before this test, so a fading pause also ends when there is no device.
    if (!m_buffer)
        return;
    uint32_t status = 0;
    TSoundResult result = m_buffer->GetStatus(&status);
    if (SoundFailed(result))
        VT_LOG_SOUND_ERROR(result);
    else if (status & kSoundStatusBufferLost)
    {
        result = m_buffer->Restore();
        if (SoundFailed(result))
            VT_LOG_SOUND_ERROR(result);
    }
    result = m_buffer->SetVolume(m_attenuation);
    if (SoundFailed(result))
        VT_LOG_SOUND_ERROR(result);
}

void TSoundInstanceData::AddNextSound(const std::shared_ptr<TSound>& sound)
{
    if (!sound)
        return;
    // The wait comes before any lock is taken, so a slow load does not hold up whoever needs the
    // manager's mutex.
    if (sound->GetLoadState() == 0)
        sound->WaitUntilLoaded();
    if (sound->GetLoadState() == 2)
    {
        LogMessage("AddNextSound: Next sound failed to load! [%s]", sound->GetName());
        return;
    }
    TManagerLock managerLock;
    TMutexLock lock(m_mutex);
    // A sound without a data source is passed over without a message.
    if (sound->GetDataSource())
        m_spooler.Enqueue(sound, sound->GetDataSource());
}

void TSoundInstanceData::SetCallBack(TSoundCallBack* callback)
{
    TMutexLock lock(m_mutex);
    m_spooler.SetCallBack(callback);
}

TSoundCallBack* TSoundInstanceData::GetCallBack()
{
    TMutexLock lock(m_mutex);
    return m_spooler.GetCallBack();
}

void TSoundInstanceData::SetOwner(const std::weak_ptr<TSoundInstance>& owner)
{
    TMutexLock lock(m_mutex);
    m_spooler.SetOwner(owner);
}

// Without a buffer this is the plain length, 2500 for 2.5 seconds, the same value Update compares
// with the play clock.
uint32_t TSoundInstanceData::GetEndTimeMs()
{
    TMutexLock lock(m_mutex);
    if (!m_buffer)
        return static_cast<uint32_t>(m_spooler.GetTotalLength() * 1000.0f);
    return m_spooler.GetEndTimeMs();
}
// Returns an object even when no device buffer could be made; that instance then runs silent.
std::unique_ptr<ISoundInstanceBuffer> CreateSoundInstanceBuffer(const TClockPtr& clock,
                                                                const TSoundDataSourcePtr& source,
                                                                const std::shared_ptr<TSound>& sound,
                                                                bool loop)
{
    return std::make_unique<TSoundInstanceData>(clock, source, sound, loop);
}
} // namespace TS50
