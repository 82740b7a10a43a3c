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

    bool IsDone() const override { return m_done; }
    bool IsEndOfData() const override { return m_endOfData; }
    bool IsPlaying() const override { return m_playing; }
    // The play-clock time at which the data ends (see TSoundSpooler::GetEndTimeMs).
    uint32_t GetEndTimeMs() override;
    TMutex& GetMutex() override { return m_mutex; }

    const std::shared_ptr<ISoundBuffer>& GetBuffer() const override { return m_buffer; }
    uint32_t GetBufferBytes() const override { return m_bufferBytes; }
    int32_t GetAttenuation() const override { return m_attenuation; }

    // Attenuation in hundredths of a decibel for a linear gain.
    static int32_t GainToAttenuation(float gain);
    // Two seconds of 16-bit PCM of the format, a multiple of 8, clamped to 4 .. kFillBufferBytes.
    static uint32_t BufferBytesFor(int32_t sampleRate, int32_t channels);

private:
    void StartLooping();

    TSoundSpooler m_spooler;
    float m_volume = 1.0f;
    std::unique_ptr<TVolumeRamp> m_ramp;
    int32_t m_lastFilled = 2;
    int32_t m_silentRegion = 0;
    std::shared_ptr<ISoundBuffer> m_buffer;
    TSoundPositionNotify m_notifications[3];
    std::shared_ptr<TSoundEvent> m_events[3];
    std::shared_ptr<ISoundNotify> m_notifier;
    uint32_t m_bufferBytes = 0;
    bool m_startPending = false;
    // The buffer has been started since the last rewind: its cursor and both halves are current.
    bool m_cursorKept = false;
    bool m_playing = false;
    bool m_done = false;
    bool m_loop = false;
    bool m_endOfData = false;
    bool m_started = false; // without a buffer: started and not paused, so the play clock counts
    TMutex m_mutex;
    TClockPtr m_clock;
    int32_t m_attenuation = 0;
};
} // namespace TS50
