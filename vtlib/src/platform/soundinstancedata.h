// The streaming device buffer of one playing sound instance.
#pragma once

#include "core/base/clock.h"
#include "core/base/mutex.h"
#include "core/sound/soundbackend.h"
#include "core/sound/soundspooler.h"
#include "core/sound/volumeramp.h"
#include "platform/sound/sounddevice.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class TSound;
class TSoundCallBack;
class TSoundInstance;

// The streaming buffer of one playing instance: a looping device buffer of about two seconds whose halves
// are refilled alternately from the spooler while the other half plays. It also carries the fades, pause
// and resume, the volume law and the detection of the end.
class TSoundInstanceData final : public ISoundInstanceBuffer
{
public:
    static constexpr uint32_t kFillBufferBytes = 0x80000;

    TSoundInstanceData(const TClockPtr& clock, const TSoundDataSourcePtr& source,
                       const std::shared_ptr<TSound>& sound, bool loop);
    ~TSoundInstanceData() override;
    TSoundInstanceData(const TSoundInstanceData&) = delete;
    TSoundInstanceData& operator=(const TSoundInstanceData&) = delete;

    void Play(bool rewind, float fadeInSeconds) override;
    void Stop(float fadeSeconds) override;
    void SetPaused(bool pause, float fadeSeconds) override;
    void SetVolume(float volume) override;
    bool Update(bool firstFill) override;
    void AddNextSound(const std::shared_ptr<TSound>& sound) override;
    void Rewind() override;

    void SetCallBack(TSoundCallBack* callback) override;
    TSoundCallBack* GetCallBack() override;
    void SetOwner(const std::weak_ptr<TSoundInstance>& owner) override;

    bool IsDone() const override { return m_Done; }
    bool IsEndOfData() const override { return m_EndOfData; }
    bool IsPlaying() const override { return m_Playing; }
    // The play-clock time at which the data ends (see TSoundSpooler::GetEndTimeMs).
    uint32_t GetEndTimeMs() override;
    TMutex& GetMutex() override { return m_Mutex; }

    const std::shared_ptr<ISoundBuffer>& GetBuffer() const override { return m_Buffer; }
    uint32_t GetBufferBytes() const override { return m_BufferBytes; }
    int32_t GetAttenuation() const override { return m_Attenuation; }

    // Attenuation in hundredths of a decibel for a linear gain.
    static int32_t GainToAttenuation(float gain);
    // Two seconds of 16-bit PCM of the format, a multiple of 8, clamped to 4 .. kFillBufferBytes.
    static uint32_t BufferBytesFor(int32_t sampleRate, int32_t channels);

private:
    void StartLooping();

    TSoundSpooler m_Spooler;
    float m_Volume = 1.0f;
    std::unique_ptr<TVolumeRamp> m_Ramp;
    int32_t m_LastFilled = 2;
    int32_t m_SilentRegion = 0;
    std::shared_ptr<ISoundBuffer> m_Buffer;
    TSoundPositionNotify m_Notifications[3];
    std::shared_ptr<TSoundEvent> m_Events[3];
    std::shared_ptr<ISoundNotify> m_Notifier;
    uint32_t m_BufferBytes = 0;
    bool m_StartPending = false;
    // The buffer has been started since the last rewind: its cursor and both halves are current.
    bool m_cursorKept = false;
    bool m_Playing = false;
    bool m_Done = false;
    bool m_Loop = false;
    bool m_EndOfData = false;
    bool m_Started = false; // without a buffer: started and not paused, so the play clock counts
    TMutex m_Mutex;
    TClockPtr m_Clock;
    int32_t m_Attenuation = 0;
};
} // namespace TS50
