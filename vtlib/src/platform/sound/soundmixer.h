// The software mixer behind every sound device.
#pragma once

#include "platform/sound/sounddevice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace TS50
{
class TMixerSoundBuffer;

// The software mixer behind every device: it keeps the secondary buffers and, when pulled, advances their
// cursors and sums them into 16-bit stereo at the output rate. One mutex guards the mixer and the state of
// all its buffers, so a buffer call waits at most for one chunk of mixing.
class TSoundMixer
{
public:
    explicit TSoundMixer(uint32_t outputRate);

    uint32_t GetOutputRate() const { return m_outputRate; }

    // Writes frames of interleaved stereo; silence once closed.
    void Mix(int16_t* out, uint32_t frames);

    // The device has gone: every buffer call fails from now on.
    void Close();

    std::mutex& GetMutex() { return m_mutex; }
    bool IsClosedLocked() const { return m_closed; }
    void AttachLocked(TMixerSoundBuffer* buffer);
    void DetachLocked(TMixerSoundBuffer* buffer);

private:
    static constexpr uint32_t kChunkFrames = 1024;

    uint32_t m_outputRate;
    std::mutex m_mutex;
    bool m_closed = false;
    std::vector<TMixerSoundBuffer*> m_buffers;
    std::vector<float> m_accumulator;
};

// A secondary buffer. Locks hand out a shadow copy of the buffer that Unlock copies back, so a caller
// filling a half never races the mixer reading the other half, and nothing is ever written outside the
// buffer's bytes. The frames between the play and write cursors count as taken by the mixer: an Unlock
// over them first keeps their old values aside, which this pass then plays, while the buffer itself takes
// the new ones for the next time round.
class TMixerSoundBuffer : public ISoundBuffer, public std::enable_shared_from_this<TMixerSoundBuffer>
{
public:
    TMixerSoundBuffer(std::shared_ptr<TSoundMixer> mixer, uint32_t flags, uint32_t bytes,
                      const TSoundFormat& format);
    ~TMixerSoundBuffer() override;

    TSoundResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) override;
    TSoundResult Stop() override;
    TSoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) override;
    TSoundResult Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2,
                      uint32_t flags) override;
    TSoundResult Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) override;
    TSoundResult GetStatus(uint32_t* status) override;
    TSoundResult Restore() override;
    TSoundResult SetVolume(int32_t volume) override;
    TSoundResult GetVolume(int32_t* volume) override;
    TSoundResult SetFormat(const TSoundFormat& format) override;
    TSoundResult GetFormat(TSoundFormat* format) override;
    TSoundResult QueryNotify(std::shared_ptr<ISoundNotify>* notify) override;

    TSoundResult SetNotificationPositions(uint32_t count, const TSoundPositionNotify* positions);

    // Adds frames of this buffer, resampled to the output rate, into interleaved stereo; mixer mutex held.
    void MixLocked(float* accumulator, uint32_t frames);

private:
    struct TLockRange
    {
        uint32_t offset;
        uint32_t n1;
        uint32_t n2;
    };

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(m_data.data()); }
    uint8_t* ShadowBytes() { return reinterpret_cast<uint8_t*>(m_shadow.data()); }
    void CopyBackLocked(uint32_t offset, uint32_t bytes);
    void KeepCommittedLocked();
    void RenderLocked(float* accumulator, uint32_t frames) const;
    template <typename TFetch> void RenderFrames(float* accumulator, uint32_t frames, TFetch fetch) const;
    void SignalPassedLocked(uint32_t fromFrame, uint32_t toFrame);
    void SignalStopLocked();

    std::shared_ptr<TSoundMixer> m_mixer;
    uint32_t m_flags;
    uint32_t m_bytes;
    TSoundFormat m_format;
    uint32_t m_frames;
    uint32_t m_channels;
    uint32_t m_blockAlign;
    uint32_t m_lead; // write cursor lead in frames
    // Each output frame moves the cursor by sourceRate / outputRate frames, kept as an exact fraction so the
    // cursor never drifts from the output clock.
    uint32_t m_sourceRate;
    uint32_t m_outputRate;
    uint32_t m_stepFrames;
    uint32_t m_stepPhase;
    float m_phaseScale;
    std::vector<int16_t> m_data;
    std::vector<int16_t> m_shadow;
    std::vector<int16_t> m_committed; // ring of m_lead frames, indexed by absolute frame modulo m_lead

    // Guarded by the mixer's mutex.
    uint32_t m_frame = 0;        // the play cursor in frames, below m_frames
    uint32_t m_phase = 0;        // how far past it, in 1 / m_outputRate frames
    uint64_t m_absolute = 0;     // frames the cursor has moved in all
    uint64_t m_committedEnd = 0; // absolute frames before this one, from m_absolute, are in m_committed
    bool m_playing = false;
    bool m_looping = false;
    int32_t m_volume = 0;
    float m_gain = 1.0f;
    std::vector<TSoundPositionNotify> m_notify; // cursor positions, by offset
    std::vector<TSoundPositionNotify> m_stopNotify;
    std::vector<TLockRange> m_locks;
};
} // namespace TS50
