// The software mixer behind every sound device.
#include "platform/sound/soundmixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TS50
{
namespace
{

// Buffer bytes are little-endian 16-bit samples whatever the host.
inline float SampleAt(const int16_t* samples, size_t index)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const uint16_t raw = static_cast<uint16_t>(samples[index]);
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>((raw >> 8) | (raw << 8))));
#else
    return static_cast<float>(samples[index]);
#endif
}

// Orders cursor notifications as the cursor meets them within one lap: offset 0 is met at the wrap.
uint64_t LapKey(uint32_t offset, uint32_t bytes)
{
    return offset == 0 ? bytes : offset;
}

class TMixerSoundNotify : public ISoundNotify
{
public:
    explicit TMixerSoundNotify(std::shared_ptr<TMixerSoundBuffer> buffer) : m_Buffer(std::move(buffer)) {}

    TSoundResult SetNotificationPositions(uint32_t count, const TSoundPositionNotify* positions) override
    {
        return m_Buffer->SetNotificationPositions(count, positions);
    }

private:
    std::shared_ptr<TMixerSoundBuffer> m_Buffer;
};
} // namespace

TSoundMixer::TSoundMixer(uint32_t outputRate) : m_OutputRate(outputRate), m_Accumulator(kChunkFrames * 2) {}

void TSoundMixer::Mix(int16_t* out, uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Closed)
    {
        std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
        return;
    }
    while (frames > 0)
    {
        const uint32_t chunk = std::min(frames, kChunkFrames);
        float* accumulator = m_Accumulator.data();
        std::fill(accumulator, accumulator + chunk * 2, 0.0f);
        for (TMixerSoundBuffer* buffer : m_Buffers)
            buffer->MixLocked(accumulator, chunk);
        for (uint32_t i = 0; i < chunk * 2; ++i)
        {
            const float value = std::min(32767.0f, std::max(-32768.0f, accumulator[i]));
            out[i] = static_cast<int16_t>(std::lrint(value));
        }
        out += chunk * 2;
        frames -= chunk;
    }
}

void TSoundMixer::Close()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Closed = true;
}

void TSoundMixer::AttachLocked(TMixerSoundBuffer* buffer)
{
    m_Buffers.push_back(buffer);
}

void TSoundMixer::DetachLocked(TMixerSoundBuffer* buffer)
{
    m_Buffers.erase(std::remove(m_Buffers.begin(), m_Buffers.end(), buffer), m_Buffers.end());
}

TMixerSoundBuffer::TMixerSoundBuffer(std::shared_ptr<TSoundMixer> mixer, uint32_t flags, uint32_t bytes,
                                     const TSoundFormat& format)
    : m_Mixer(std::move(mixer)), m_Flags(flags), m_Bytes(bytes), m_Format(format),
      m_Frames(bytes / format.blockAlign), m_Channels(format.channels), m_BlockAlign(format.blockAlign),
      m_Lead(
          std::min(static_cast<uint32_t>((uint64_t(format.samplesPerSec) * kSoundWriteLeadMs + 999) / 1000),
                   m_Frames / 4)),
      m_SourceRate(format.samplesPerSec), m_OutputRate(m_Mixer->GetOutputRate()),
      m_StepFrames(m_SourceRate / m_OutputRate), m_StepPhase(m_SourceRate % m_OutputRate),
      m_PhaseScale(1.0f / static_cast<float>(m_OutputRate)), m_Data(bytes / 2, 0), m_Shadow(bytes / 2, 0),
      m_Committed(size_t(m_Lead) * m_Channels, 0)
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    m_Mixer->AttachLocked(this);
}

TMixerSoundBuffer::~TMixerSoundBuffer()
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    m_Mixer->DetachLocked(this);
}

TSoundResult TMixerSoundBuffer::Play(uint32_t reserved, uint32_t priority, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    if (m_Mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if (reserved != 0 || priority != 0 || (flags & ~kSoundPlayLooping) != 0)
        return kSoundErrInvalidParam;
    m_Playing = true;
    m_Looping = (flags & kSoundPlayLooping) != 0;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::Stop()
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    if (m_Mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if (m_Playing)
    {
        // Nothing stays taken by a stopped buffer: it resumes from what the buffer holds then.
        m_Playing = false;
        m_CommittedEnd = m_Absolute;
        SignalStopLocked();
    }
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write)
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    if (m_Mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    const uint32_t frame = m_Frame;
    const uint32_t writeFrame = m_Playing ? (frame + m_Lead) % m_Frames : frame;
    if (play)
        *play = frame * m_BlockAlign;
    if (write)
        *write = writeFrame * m_BlockAlign;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
                                     uint32_t* n2, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    if (m_Mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if (!p1 || !n1 || flags != 0 || offset >= m_Bytes || bytes == 0 || bytes > m_Bytes)
        return kSoundErrInvalidParam;
    const uint32_t first = std::min(bytes, m_Bytes - offset);
    const uint32_t second = bytes - first;
    if (second > 0 && (!p2 || !n2))
        return kSoundErrInvalidParam;

    std::memcpy(ShadowBytes() + offset, Bytes() + offset, first);
    std::memcpy(ShadowBytes(), Bytes(), second);
    m_Locks.push_back({offset, first, second});
    *p1 = ShadowBytes() + offset;
    *n1 = first;
    if (p2)
        *p2 = second > 0 ? ShadowBytes() : nullptr;
    if (n2)
        *n2 = second;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2)
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    if (m_Mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if (!p1)
        return kSoundErrInvalidParam;
    auto found = std::find_if(m_Locks.begin(), m_Locks.end(),
                              [&](const TLockRange& range) { return ShadowBytes() + range.offset == p1; });
    if (found == m_Locks.end() || n1 > found->n1 || n2 > found->n2 || (n2 > 0 && p2 != ShadowBytes()))
        return kSoundErrInvalidParam;
    CopyBackLocked(found->offset, n1);
    CopyBackLocked(0, n2);
    m_Locks.erase(found);
    return kSoundOk;
}

void TMixerSoundBuffer::KeepCommittedLocked()
{
    if (!m_Playing || m_Lead == 0)
        return;
    const uint64_t end = m_Absolute + m_Lead;
    for (uint64_t at = std::max(m_CommittedEnd, m_Absolute); at < end; ++at)
    {
        const size_t frame = (m_Frame + (at - m_Absolute)) % m_Frames;
        std::memcpy(&m_Committed[(at % m_Lead) * m_Channels], &m_Data[frame * m_Channels], m_BlockAlign);
    }
    m_CommittedEnd = end;
}

void TMixerSoundBuffer::CopyBackLocked(uint32_t offset, uint32_t bytes)
{
    if (bytes == 0)
        return;
    KeepCommittedLocked();
    std::memcpy(Bytes() + offset, ShadowBytes() + offset, bytes);
}

TSoundResult TMixerSoundBuffer::GetStatus(uint32_t* status)
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    if (m_Mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if (!status)
        return kSoundErrInvalidParam;
    *status = m_Playing ? (kSoundStatusPlaying | (m_Looping ? kSoundStatusLooping : 0)) : 0;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::Restore()
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    return m_Mixer->IsClosedLocked() ? kSoundErrNoDevice : kSoundOk;
}

TSoundResult TMixerSoundBuffer::SetVolume(int32_t volume)
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    if (m_Mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if ((m_Flags & kSoundBufferCtrlVolume) == 0)
        return kSoundErrControlUnavailable;
    if (volume < kSoundVolumeMin || volume > kSoundVolumeMax)
        return kSoundErrInvalidParam;
    m_Volume = volume;
    m_Gain = volume == kSoundVolumeMin ? 0.0f : static_cast<float>(std::pow(10.0, volume / 2000.0));
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::GetVolume(int32_t* volume)
{
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    if (m_Mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if ((m_Flags & kSoundBufferCtrlVolume) == 0)
        return kSoundErrControlUnavailable;
    if (!volume)
        return kSoundErrInvalidParam;
    *volume = m_Volume;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::SetFormat(const TSoundFormat&)
{
    return kSoundErrInvalidCall;
}

TSoundResult TMixerSoundBuffer::GetFormat(TSoundFormat* format)
{
    if (!format)
        return kSoundErrInvalidParam;
    *format = m_Format;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::QueryNotify(std::shared_ptr<ISoundNotify>* notify)
{
    if (!notify)
        return kSoundErrInvalidParam;
    notify->reset();
    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    if (m_Mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if ((m_Flags & kSoundBufferCtrlPositionNotify) == 0)
        return kSoundErrControlUnavailable;
    *notify = std::make_shared<TMixerSoundNotify>(shared_from_this());
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::SetNotificationPositions(uint32_t count,
                                                         const TSoundPositionNotify* positions)
{
    if (count > 0 && !positions)
        return kSoundErrInvalidParam;
    std::vector<TSoundPositionNotify> atCursor;
    std::vector<TSoundPositionNotify> atStop;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TSoundPositionNotify& position = positions[i];
        if (!position.event || (position.offset != kSoundNotifyStop && position.offset >= m_Bytes))
            return kSoundErrInvalidParam;
        (position.offset == kSoundNotifyStop ? atStop : atCursor).push_back(position);
    }
    const uint32_t bytes = m_Bytes;
    std::stable_sort(atCursor.begin(), atCursor.end(),
                     [bytes](const TSoundPositionNotify& a, const TSoundPositionNotify& b)
                     { return LapKey(a.offset, bytes) < LapKey(b.offset, bytes); });

    std::lock_guard<std::mutex> lock(m_Mixer->GetMutex());
    if (m_Mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    m_Notify.swap(atCursor);
    m_StopNotify.swap(atStop);
    return kSoundOk;
}

void TMixerSoundBuffer::SignalPassedLocked(uint32_t fromFrame, uint32_t toFrame)
{
    // The cursor moved from fromFrame (within the buffer) to toFrame, which counts on past the end when it
    // wrapped; an offset is met when the cursor arrives at it.
    if (m_Notify.empty())
        return;
    const uint64_t from = uint64_t(fromFrame) * m_BlockAlign;
    const uint64_t to = uint64_t(toFrame) * m_BlockAlign;
    for (uint64_t lap = 0; lap < to; lap += m_Bytes)
    {
        for (const TSoundPositionNotify& position : m_Notify)
        {
            const uint64_t at = lap + LapKey(position.offset, m_Bytes);
            if (at > from && at <= to)
                position.event->Set();
        }
    }
}

void TMixerSoundBuffer::SignalStopLocked()
{
    for (const TSoundPositionNotify& position : m_StopNotify)
        position.event->Set();
}

void TMixerSoundBuffer::MixLocked(float* accumulator, uint32_t frames)
{
    uint32_t done = 0;
    while (done < frames && m_Playing)
    {
        // Render up to the end of the buffer, then wrap or stop: the cursor reaches the end after the
        // smallest count with phase + count * sourceRate >= (frames left) * outputRate.
        const uint64_t needed = uint64_t(m_Frames - m_Frame) * m_OutputRate - m_Phase;
        const uint64_t untilEnd = (needed + m_SourceRate - 1) / m_SourceRate;
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(untilEnd, frames - done));
        if (m_Gain > 0.0f)
            RenderLocked(accumulator + size_t(done) * 2, count);
        const uint32_t from = m_Frame;
        const uint64_t phase = m_Phase + uint64_t(count) * m_SourceRate;
        const uint64_t to = m_Frame + phase / m_OutputRate;
        m_Phase = static_cast<uint32_t>(phase % m_OutputRate);
        m_Absolute += to - from;
        SignalPassedLocked(from, static_cast<uint32_t>(to));
        if (to >= m_Frames)
        {
            if (m_Looping)
                m_Frame = static_cast<uint32_t>(to % m_Frames);
            else
            {
                m_Playing = false;
                m_Frame = 0;
                m_Phase = 0;
                m_CommittedEnd = m_Absolute;
                SignalStopLocked();
            }
        }
        else
            m_Frame = static_cast<uint32_t>(to);
        done += count;
    }
}

template <typename TFetch>
void TMixerSoundBuffer::RenderFrames(float* accumulator, uint32_t frames, TFetch fetch) const
{
    // fetch(frames ahead of the play cursor, channel). Every frame rendered lies before the end of the
    // buffer; only the interpolation partner of the last one may be its first frame (looping) or repeat it
    // (playing once).
    const float gain = m_Gain;
    const uint32_t last = m_Frames - 1;
    uint32_t ahead = 0;
    uint32_t phase = m_Phase;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float fraction = static_cast<float>(phase) * m_PhaseScale;
        const uint32_t next = (m_Frame + ahead < last || m_Looping) ? ahead + 1 : ahead;
        if (m_Channels == 1)
        {
            const float a = fetch(ahead, 0);
            const float value = (a + (fetch(next, 0) - a) * fraction) * gain;
            accumulator[2 * i] += value;
            accumulator[2 * i + 1] += value;
        }
        else
        {
            const float l = fetch(ahead, 0);
            const float r = fetch(ahead, 1);
            accumulator[2 * i] += (l + (fetch(next, 0) - l) * fraction) * gain;
            accumulator[2 * i + 1] += (r + (fetch(next, 1) - r) * fraction) * gain;
        }
        ahead += m_StepFrames;
        phase += m_StepPhase;
        if (phase >= m_OutputRate)
        {
            phase -= m_OutputRate;
            ++ahead;
        }
    }
}

void TMixerSoundBuffer::RenderLocked(float* accumulator, uint32_t frames) const
{
    const int16_t* samples = m_Data.data();
    if (m_CommittedEnd > m_Absolute)
    {
        const int16_t* committed = m_Committed.data();
        RenderFrames(accumulator, frames,
                     [&](uint32_t ahead, uint32_t channel)
                     {
                         if (m_Absolute + ahead < m_CommittedEnd)
                             return SampleAt(committed,
                                             ((m_Absolute + ahead) % m_Lead) * m_Channels + channel);
                         uint32_t frame = m_Frame + ahead;
                         if (frame >= m_Frames)
                             frame -= m_Frames;
                         return SampleAt(samples, size_t(frame) * m_Channels + channel);
                     });
        return;
    }

    const float gain = m_Gain;
    if (m_SourceRate == m_OutputRate)
    {
        const size_t first = size_t(m_Frame) * m_Channels;
        if (m_Channels == 1)
        {
            for (uint32_t i = 0; i < frames; ++i)
            {
                const float value = SampleAt(samples, first + i) * gain;
                accumulator[2 * i] += value;
                accumulator[2 * i + 1] += value;
            }
        }
        else
        {
            for (uint32_t i = 0; i < frames * 2; ++i)
                accumulator[i] += SampleAt(samples, first + i) * gain;
        }
        return;
    }
    RenderFrames(accumulator, frames,
                 [&](uint32_t ahead, uint32_t channel)
                 {
                     uint32_t frame = m_Frame + ahead;
                     if (frame >= m_Frames)
                         frame -= m_Frames;
                     return SampleAt(samples, size_t(frame) * m_Channels + channel);
                 });
}
} // namespace TS50
