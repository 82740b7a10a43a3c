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
    static std::vector<uint8_t> block(TSoundInstanceData::kFillBufferBytes);
    return block.data();
}
const bool kFillBufferAtStart = FillBuffer() != nullptr;

// The manager's mutex, when there is a manager, before the buffer's own: the system-wide lock order.
class TManagerLock
{
public:
    TManagerLock() : m_Manager(GetSoundManager())
    {
        if (m_Manager)
            m_Manager->GetMutex().Lock();
    }
    ~TManagerLock()
    {
        if (m_Manager)
            m_Manager->GetMutex().Unlock();
    }
    TManagerLock(const TManagerLock&) = delete;
    TManagerLock& operator=(const TManagerLock&) = delete;

private:
    TSoundManager* m_Manager;
};

constexpr uint32_t kBufferFlags = kSoundBufferCtrlFrequency | kSoundBufferCtrlPan | kSoundBufferCtrlVolume |
                                  kSoundBufferCtrlPositionNotify | kSoundBufferGlobalFocus |
                                  kSoundBufferGetCurrentPosition2;
} // namespace

int32_t TSoundInstanceData::GainToAttenuation(float gain)
{
    if (gain == 0.0f)
        return -10000;
    return static_cast<int32_t>(-5000.0f * (1.0f - gain));
}

uint32_t TSoundInstanceData::BufferBytesFor(int32_t sampleRate, int32_t channels)
{
    const uint64_t blockAlign = 2u * static_cast<uint64_t>(channels > 0 ? channels : 0);
    const uint64_t byteRate = blockAlign * static_cast<uint64_t>(sampleRate > 0 ? sampleRate : 0);
    uint64_t bytes = (2 * byteRate + 7) / 8 * 8;
    if (bytes < 4)
        bytes = 4;
    if (bytes > kFillBufferBytes)
        bytes = kFillBufferBytes;
    return static_cast<uint32_t>(bytes);
}

TSoundInstanceData::TSoundInstanceData(const TClockPtr& clock, const TSoundDataSourcePtr& source,
                                       const std::shared_ptr<TSound>& sound, bool loop)
    : m_Loop(loop), m_Clock(clock)
{
    (void)kFillBufferAtStart;
    m_Spooler.Enqueue(sound, source);

    const int32_t channels = m_Spooler.GetChannels();
    const int32_t rate = m_Spooler.GetSampleRate();
    m_BufferBytes = BufferBytesFor(rate, channels);
    const uint32_t half = m_BufferBytes / 2;

    for (auto& event : m_Events)
        event = std::make_shared<TSoundEvent>();
    m_Notifications[0] = {0, m_Events[0]};
    m_Notifications[1] = {half, m_Events[1]};
    m_Notifications[2] = {kSoundNotifyStop, m_Events[2]};

    std::shared_ptr<ISoundDevice> device = GetDirectSound();
    if (!device)
        return;
    const TSoundFormat format = MakeSoundFormat(static_cast<uint16_t>(channels > 0 ? channels : 0),
                                                static_cast<uint32_t>(rate > 0 ? rate : 0));
    TSoundBufferDesc desc;
    desc.flags = kBufferFlags;
    desc.bufferBytes = m_BufferBytes;
    desc.format = &format;
    TSoundResult result = device->CreateSoundBuffer(desc, &m_Buffer);
    if (SoundFailed(result))
    {
        VT_LOG_SOUND_ERROR(result);
        m_Buffer.reset();
        return;
    }
    result = m_Buffer->QueryNotify(&m_Notifier);
    if (SoundFailed(result))
    {
        VT_LOG_SOUND_ERROR(result);
        return;
    }
    result = m_Notifier->SetNotificationPositions(2, m_Notifications);
    if (SoundFailed(result))
        VT_LOG_SOUND_ERROR(result);
}

TSoundInstanceData::~TSoundInstanceData()
{
    TManagerLock managerLock;
    TMutexLock lock(m_Mutex);
    Stop(0.0f);
    m_Notifier.reset();
    m_Buffer.reset();
}

void TSoundInstanceData::StartLooping()
{
    const TSoundResult result = m_Buffer->Play(0, 0, kSoundPlayLooping);
    if (SoundFailed(result))
        VT_LOG_SOUND_ERROR(result);
}

void TSoundInstanceData::Play(bool rewind, float fadeInSeconds)
{
    TManagerLock managerLock;
    TMutexLock lock(m_Mutex);
    m_Ramp.reset();
    if (fadeInSeconds > 0.0f)
        m_Ramp.reset(new TVolumeRamp(fadeInSeconds, 0.0f, 1.0f, false, false));
    SetVolume(m_Volume);
    if (rewind)
    {
        if (m_Buffer)
        {
            const TSoundResult result = m_Buffer->Stop();
            if (SoundFailed(result))
                VT_LOG_SOUND_ERROR(result);
        }
        Rewind();
        m_cursorKept = false;
    }
    if (!m_Buffer)
    {
        m_Started = true;
        return;
    }
    if (m_Playing)
        return;
    if (m_cursorKept)
    {
        // A resume goes on from the play cursor: both halves already hold what is due, and the passes
        // refill them as the cursor moves. Filling ahead here would overwrite the half being played.
        m_StartPending = false;
        m_Playing = true;
        StartLooping();
        return;
    }
    if (IsEnabled("deferfirststream"))
    {
        m_StartPending = true;
        return;
    }
    m_Playing = true;
    Update(true);
    StartLooping();
    m_cursorKept = true;
}

void TSoundInstanceData::Rewind()
{
    TMutexLock lock(m_Mutex);
    m_Spooler.Rewind();
    m_EndOfData = m_Spooler.GetTotalLength() <= 0.0f;
}

bool TSoundInstanceData::Update(bool firstFill)
{
    TMutexLock lock(m_Mutex);
    if (!m_Buffer)
    {
        // Without a device nothing reads the data, so the sound ends when its play clock has passed its
        // length; a looping sound still ends only when it is stopped.
        if (m_Started && !m_Loop && !m_Done && m_Clock &&
            m_Clock->GetTime() >= static_cast<int>(m_Spooler.GetTotalLength() * 1000.0f))
        {
            m_Done = true;
            m_EndOfData = true;
            TSoundManager* manager = GetSoundManager();
            std::shared_ptr<TSoundInstance> owner = m_Spooler.GetOwner();
            if (manager && owner && m_Spooler.GetCallBack())
            {
                TSoundNotice notice;
                notice.instance = owner;
                notice.callback = m_Spooler.GetCallBack();
                notice.timeMs = static_cast<uint32_t>(m_Spooler.GetTotalLength() * 1000.0f);
                manager->PostNotice(notice);
            }
        }
        return false;
    }
    if (!m_Playing && !m_StartPending)
        return false;

    uint32_t play = 0xFFFFFFFFu;
    uint32_t write = 0xFFFFFFFFu;
    TSoundResult result = m_Buffer->GetCurrentPosition(&play, &write);
    if (SoundFailed(result))
    {
        VT_LOG_SOUND_ERROR(result);
        play = write = 0xFFFFFFFFu;
    }

    const uint32_t half = m_BufferBytes / 2;
    int32_t region;
    if (firstFill || m_StartPending)
        region = 1;
    else if (write < half)
        region = 2;
    else if (play > half)
        region = 1;
    else
        return true;

    if (region == m_LastFilled)
    {
        if (m_StartPending)
        {
            m_StartPending = false;
            StartLooping();
            m_Playing = true;
            m_cursorKept = true;
        }
        return true;
    }

    if (m_EndOfData && m_SilentRegion != 0 && region != m_SilentRegion)
    {
        // The device has begun playing the half of silence behind the data.
        m_Done = true;
        result = m_Buffer->Stop();
        if (SoundFailed(result))
            VT_LOG_SOUND_ERROR(result);
        m_Playing = false;
        return false;
    }

    m_LastFilled = region;
    uint8_t* fill = FillBuffer();
    uint32_t produced = 0;
    m_EndOfData = !m_Spooler.Read(half, fill, &produced, m_Loop);
    if (produced == 0)
        m_SilentRegion = region;

    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    result = m_Buffer->Lock(region == 1 ? 0 : half, half, &p1, &n1, &p2, &n2, 0);
    if (SoundFailed(result))
    {
        VT_LOG_SOUND_ERROR(result);
        return false;
    }
    // The fill block already holds zeros behind the data; copy both parts of the lock from it.
    std::memcpy(p1, fill, n1);
    if (p2 && n2)
        std::memcpy(p2, fill + n1, n2);
    result = m_Buffer->Unlock(p1, n1, p2, n2);
    if (SoundFailed(result))
        VT_LOG_SOUND_ERROR(result);
    if (m_StartPending)
    {
        m_StartPending = false;
        StartLooping();
        m_Playing = true;
        m_cursorKept = true;
    }
    return true;
}

void TSoundInstanceData::Stop(float fadeSeconds)
{
    TManagerLock managerLock;
    TMutexLock lock(m_Mutex);
    m_Ramp.reset();
    m_Started = false;
    if (m_Buffer && m_Playing)
    {
        if (fadeSeconds > 0.0f)
        {
            m_Ramp.reset(new TVolumeRamp(fadeSeconds, 1.0f, 0.0f, true, false));
            return;
        }
        const TSoundResult result = m_Buffer->Stop();
        if (SoundFailed(result))
            VT_LOG_SOUND_ERROR(result);
        m_Playing = false;
    }
    m_StartPending = false;
    m_Done = true;
}

void TSoundInstanceData::SetPaused(bool pause, float fadeSeconds)
{
    TManagerLock managerLock;
    TMutexLock lock(m_Mutex);
    m_Ramp.reset();
    if (!pause)
    {
        Play(false, fadeSeconds);
        return;
    }
    if (fadeSeconds > 0.0f)
    {
        m_Ramp.reset(new TVolumeRamp(fadeSeconds, 1.0f, 0.0f, false, true));
        return;
    }
    m_Started = false;
    m_StartPending = false; // a start still waiting for the sound thread waits for the resume
    if (m_Buffer && m_Playing)
    {
        const TSoundResult result = m_Buffer->Stop();
        if (SoundFailed(result))
            VT_LOG_SOUND_ERROR(result);
        m_Playing = false;
    }
}

void TSoundInstanceData::SetVolume(float volume)
{
    TMutexLock lock(m_Mutex);
    m_Volume = volume;
    float value = 1.0f;
    if (m_Ramp)
    {
        bool ranOut = false;
        value = m_Ramp->Evaluate(&ranOut);
        if (ranOut)
        {
            const bool stop = m_Ramp->StopWhenDone();
            const bool pause = m_Ramp->PauseWhenDone();
            m_Ramp.reset();
            if (stop)
                Stop(0.0f);
            else if (pause)
                SetPaused(true, 0.0f);
        }
    }
    m_Attenuation = GainToAttenuation(volume * value);
    if (!m_Buffer)
        return;
    uint32_t status = 0;
    TSoundResult result = m_Buffer->GetStatus(&status);
    if (SoundFailed(result))
        VT_LOG_SOUND_ERROR(result);
    else if (status & kSoundStatusBufferLost)
    {
        result = m_Buffer->Restore();
        if (SoundFailed(result))
            VT_LOG_SOUND_ERROR(result);
    }
    result = m_Buffer->SetVolume(m_Attenuation);
    if (SoundFailed(result))
        VT_LOG_SOUND_ERROR(result);
}

void TSoundInstanceData::AddNextSound(const std::shared_ptr<TSound>& sound)
{
    if (!sound)
        return;
    if (sound->GetLoadState() == 0)
        sound->WaitUntilLoaded();
    if (sound->GetLoadState() == 2)
    {
        LogMessage("AddNextSound: Next sound failed to load! [%s]", sound->GetName());
        return;
    }
    TManagerLock managerLock;
    TMutexLock lock(m_Mutex);
    if (sound->GetDataSource())
        m_Spooler.Enqueue(sound, sound->GetDataSource());
}

void TSoundInstanceData::SetCallBack(TSoundCallBack* callback)
{
    TMutexLock lock(m_Mutex);
    m_Spooler.SetCallBack(callback);
}

TSoundCallBack* TSoundInstanceData::GetCallBack()
{
    TMutexLock lock(m_Mutex);
    return m_Spooler.GetCallBack();
}

void TSoundInstanceData::SetOwner(const std::weak_ptr<TSoundInstance>& owner)
{
    TMutexLock lock(m_Mutex);
    m_Spooler.SetOwner(owner);
}

uint32_t TSoundInstanceData::GetEndTimeMs()
{
    TMutexLock lock(m_Mutex);
    if (!m_Buffer)
        return static_cast<uint32_t>(m_Spooler.GetTotalLength() * 1000.0f);
    return m_Spooler.GetEndTimeMs();
}
std::unique_ptr<ISoundInstanceBuffer> CreateSoundInstanceBuffer(const TClockPtr& clock,
                                                                const TSoundDataSourcePtr& source,
                                                                const std::shared_ptr<TSound>& sound, bool loop)
{
    return std::make_unique<TSoundInstanceData>(clock, source, sound, loop);
}
} // namespace TS50
