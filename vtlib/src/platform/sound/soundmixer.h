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

    uint32_t GetOutputRate() const { return m_OutputRate; }

    // Writes frames of interleaved stereo; silence once closed.
    void Mix(int16_t* out, uint32_t frames);

    // The device has gone: every buffer call fails from now on.
    void Close();

    std::mutex& GetMutex() { return m_Mutex; }
    bool IsClosedLocked() const { return m_Closed; }
    void AttachLocked(TMixerSoundBuffer* buffer);
    void DetachLocked(TMixerSoundBuffer* buffer);

private:
    static constexpr uint32_t kChunkFrames = 1024;

    uint32_t m_OutputRate;
    std::mutex m_Mutex;
    bool m_Closed = false;
    std::vector<TMixerSoundBuffer*> m_Buffers;
    std::vector<float> m_Accumulator;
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

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(m_Data.data()); }
    uint8_t* ShadowBytes() { return reinterpret_cast<uint8_t*>(m_Shadow.data()); }
    void CopyBackLocked(uint32_t offset, uint32_t bytes);
    void KeepCommittedLocked();
    void RenderLocked(float* accumulator, uint32_t frames) const;
    template <typename TFetch> void RenderFrames(float* accumulator, uint32_t frames, TFetch fetch) const;
    void SignalPassedLocked(uint32_t fromFrame, uint32_t toFrame);
    void SignalStopLocked();

    std::shared_ptr<TSoundMixer> m_Mixer;
    uint32_t m_Flags;
    uint32_t m_Bytes;
    TSoundFormat m_Format;
    uint32_t m_Frames;
    uint32_t m_Channels;
    uint32_t m_BlockAlign;
    uint32_t m_Lead; // write cursor lead in frames
    // Each output frame moves the cursor by sourceRate / outputRate frames, kept as an exact fraction so the
    // cursor never drifts from the output clock.
    uint32_t m_SourceRate;
    uint32_t m_OutputRate;
    uint32_t m_StepFrames;
    uint32_t m_StepPhase;
    float m_PhaseScale;
    std::vector<int16_t> m_Data;
    std::vector<int16_t> m_Shadow;
    std::vector<int16_t> m_Committed; // ring of m_Lead frames, indexed by absolute frame modulo m_Lead

    // Guarded by the mixer's mutex.
    uint32_t m_Frame = 0;        // the play cursor in frames, below m_Frames
    uint32_t m_Phase = 0;        // how far past it, in 1 / m_OutputRate frames
    uint64_t m_Absolute = 0;     // frames the cursor has moved in all
    uint64_t m_CommittedEnd = 0; // absolute frames before this one, from m_Absolute, are in m_Committed
    bool m_Playing = false;
    bool m_Looping = false;
    int32_t m_Volume = 0;
    float m_Gain = 1.0f;
    std::vector<TSoundPositionNotify> m_Notify; // cursor positions, by offset
    std::vector<TSoundPositionNotify> m_StopNotify;
    std::vector<TLockRange> m_Locks;
};
} // namespace TS50
