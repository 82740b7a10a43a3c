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
    // Swaps the bytes in unsigned arithmetic so that shifting a negative sample drags in no sign
    // bits; the cast back to int16_t restores the sign.
    const uint16_t raw = static_cast<uint16_t>(samples[index]);
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>((raw >> 8) | (raw << 8))));
#else
    return static_cast<float>(samples[index]);
#endif
}

// Orders cursor notifications as the cursor meets them within one lap: offset 0 is met at the wrap.
uint64_t LapKey(uint32_t offset, uint32_t bytes)
{
    // With a 4000-byte buffer, offset 0 gets key 4000 and sorts after 3996, so adding whole laps
    // to a key gives the byte distance at which the cursor arrives there.
    return offset == 0 ? bytes : offset;
}

// Shares ownership of the buffer, so the buffer and its place in the mixer last as long as a
// caller holds this interface.
class TMixerSoundNotify : public ISoundNotify
{
public:
    explicit TMixerSoundNotify(std::shared_ptr<TMixerSoundBuffer> buffer) : m_buffer(std::move(buffer)) {}

    TSoundResult SetNotificationPositions(uint32_t count, const TSoundPositionNotify* positions) override
    {
        return m_buffer->SetNotificationPositions(count, positions);
    }

private:
    std::shared_ptr<TMixerSoundBuffer> m_buffer;
};
} // namespace

TSoundMixer::TSoundMixer(uint32_t outputRate) : m_outputRate(outputRate), m_accumulator(kChunkFrames * 2) {}

void TSoundMixer::Mix(int16_t* out, uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
    {
        std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
        return;
    }
    while (frames > 0)
    {
        const uint32_t chunk = std::min(frames, kChunkFrames);
        float* accumulator = m_accumulator.data();
        std::fill(accumulator, accumulator + chunk * 2, 0.0f);
        for (TMixerSoundBuffer* buffer : m_buffers)
            buffer->MixLocked(accumulator, chunk);
        for (uint32_t i = 0; i < chunk * 2; ++i)
        {
            // Clamping waits until every buffer is summed, so loud buffers that cancel each other
            // are not clipped, and it precedes the cast because an out-of-range value would not
            // fit int16_t.
            const float value = std::min(32767.0f, std::max(-32768.0f, accumulator[i]));
            out[i] = static_cast<int16_t>(std::lrint(value));
        }
        out += chunk * 2;
        frames -= chunk;
    }
}

void TSoundMixer::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
}

// The list does not own its buffers: each one attaches itself in its constructor and detaches in
// its destructor.
void TSoundMixer::AttachLocked(TMixerSoundBuffer* buffer)
{
    m_buffers.push_back(buffer);
}

void TSoundMixer::DetachLocked(TMixerSoundBuffer* buffer)
{
    m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), buffer), m_buffers.end());
}

// The format must have a nonzero rate and block size, since both are divisors. The lead rounds up
// to whole frames but never exceeds a quarter of the buffer, which makes it 0 below four frames.
// The step is split into whole frames and a remainder: 48000 into 44100 gives 1 and 3900, 22050
// into 44100 gives 0 and 22050.
TMixerSoundBuffer::TMixerSoundBuffer(std::shared_ptr<TSoundMixer> mixer, uint32_t flags, uint32_t bytes,
                                     const TSoundFormat& format)
    : m_mixer(std::move(mixer)), m_flags(flags), m_bytes(bytes), m_format(format),
      m_frames(bytes / format.blockAlign), m_channels(format.channels), m_blockAlign(format.blockAlign),
      m_lead(
          std::min(static_cast<uint32_t>((uint64_t(format.samplesPerSec) * kSoundWriteLeadMs + 999) / 1000),
                   m_frames / 4)),
      m_sourceRate(format.samplesPerSec), m_outputRate(m_mixer->GetOutputRate()),
      m_stepFrames(m_sourceRate / m_outputRate), m_stepPhase(m_sourceRate % m_outputRate),
      m_phaseScale(1.0f / static_cast<float>(m_outputRate)), m_data(bytes / 2, 0), m_shadow(bytes / 2, 0),
      m_committed(size_t(m_lead) * m_channels, 0)
{
    // Attaching comes last because the mixer may pull this buffer as soon as the mutex is free,
    // and by then each member has to be ready.
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    m_mixer->AttachLocked(this);
}

TMixerSoundBuffer::~TMixerSoundBuffer()
{
    // Waits for a running mix to finish, so the mixer holds no pointer to this buffer when its
    // members are destroyed.
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    m_mixer->DetachLocked(this);
}

TSoundResult TMixerSoundBuffer::Play(uint32_t reserved, uint32_t priority, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    if (m_mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if (reserved != 0 || priority != 0 || (flags & ~kSoundPlayLooping) != 0)
        return kSoundErrInvalidParam;
    // The cursor stays where it is, so Play after Stop resumes there, and Play on a playing buffer
    // changes only whether it loops.
    m_playing = true;
    m_looping = (flags & kSoundPlayLooping) != 0;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::Stop()
{
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    if (m_mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if (m_playing)
    {
        // Nothing stays taken by a stopped buffer: it resumes from what the buffer holds then.
        m_playing = false;
        m_committedEnd = m_absolute;
        SignalStopLocked();
    }
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write)
{
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    if (m_mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    const uint32_t frame = m_frame;
    // The write cursor wraps: with 1000 frames and a lead of 100, play frame 950 gives write frame
    // 50. A stopped buffer has nothing taken ahead, so both cursors coincide.
    const uint32_t writeFrame = m_playing ? (frame + m_lead) % m_frames : frame;
    if (play)
        *play = frame * m_blockAlign;
    if (write)
        *write = writeFrame * m_blockAlign;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
                                     uint32_t* n2, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    if (m_mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if (!p1 || !n1 || flags != 0 || offset >= m_bytes || bytes == 0 || bytes > m_bytes)
        return kSoundErrInvalidParam;
    // A range past the end continues at the start: 2000 bytes from offset 3000 of a 4000-byte
    // buffer become 1000 bytes at 3000 and 1000 at 0. Such a split needs the second pointer and
    // count, or the caller would not learn of the wrapped part.
    const uint32_t first = std::min(bytes, m_bytes - offset);
    const uint32_t second = bytes - first;
    if (second > 0 && (!p2 || !n2))
        return kSoundErrInvalidParam;

    // Unlock copies whole ranges back, so the shadow first takes the current samples; bytes the
    // caller leaves alone then return unchanged.
    std::memcpy(ShadowBytes() + offset, Bytes() + offset, first);
    std::memcpy(ShadowBytes(), Bytes(), second);
    m_locks.push_back({offset, first, second});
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
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    if (m_mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if (!p1)
        return kSoundErrInvalidParam;
    // A lock is recognised by its start address alone. The caller may hand back fewer bytes than
    // it locked, and only those are copied; a mismatch copies nothing and leaves the lock open.
    auto found = std::find_if(m_locks.begin(), m_locks.end(),
                              [&](const TLockRange& range) { return ShadowBytes() + range.offset == p1; });
    if (found == m_locks.end() || n1 > found->n1 || n2 > found->n2 || (n2 > 0 && p2 != ShadowBytes()))
        return kSoundErrInvalidParam;
    CopyBackLocked(found->offset, n1);
    CopyBackLocked(0, n2);
    m_locks.erase(found);
    return kSoundOk;
}

void TMixerSoundBuffer::KeepCommittedLocked()
{
    if (!m_playing || m_lead == 0)
        return;
    const uint64_t end = m_absolute + m_lead;
    // Copies only what is not yet kept. With m_absolute 1000, a lead of 100 and m_committedEnd
    // 1040, it takes frames 1040 to 1099; frames 1000 to 1039 must stay as they are, because an
    // earlier Unlock may have already replaced them in the buffer.
    for (uint64_t at = std::max(m_committedEnd, m_absolute); at < end; ++at)
    {
        const size_t frame = (m_frame + (at - m_absolute)) % m_frames;
        // At most m_lead consecutive absolute frames are live at once, so each has its own slot:
        // with a lead of 100, frame 1040 goes to slot 40, whose earlier frame 940 has been played.
        std::memcpy(&m_committed[(at % m_lead) * m_channels], &m_data[frame * m_channels], m_blockAlign);
    }
    m_committedEnd = end;
}

void TMixerSoundBuffer::CopyBackLocked(uint32_t offset, uint32_t bytes)
{
    if (bytes == 0)
        return;
    // Has to run before the copy, while the buffer still holds the old samples. For the second
    // part of a split Unlock it adds nothing, since the cursor cannot move under the mutex.
    KeepCommittedLocked();
    std::memcpy(Bytes() + offset, ShadowBytes() + offset, bytes);
}

TSoundResult TMixerSoundBuffer::GetStatus(uint32_t* status)
{
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    if (m_mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if (!status)
        return kSoundErrInvalidParam;
    *status = m_playing ? (kSoundStatusPlaying | (m_looping ? kSoundStatusLooping : 0)) : 0;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::Restore()
{
    // The samples live in this object's own memory, so there is nothing to bring back and only the
    // state of the device counts.
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    return m_mixer->IsClosedLocked() ? kSoundErrNoDevice : kSoundOk;
}

TSoundResult TMixerSoundBuffer::SetVolume(int32_t volume)
{
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    if (m_mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if ((m_flags & kSoundBufferCtrlVolume) == 0)
        return kSoundErrControlUnavailable;
    if (volume < kSoundVolumeMin || volume > kSoundVolumeMax)
        return kSoundErrInvalidParam;
    m_volume = volume;
    // The volume is in hundredths of a decibel: -2000 gives a gain of 0.1 and -600 about 0.5. The
    // minimum becomes exact silence, which lets MixLocked skip rendering.
    m_gain = volume == kSoundVolumeMin ? 0.0f : static_cast<float>(std::pow(10.0, volume / 2000.0));
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::GetVolume(int32_t* volume)
{
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    if (m_mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if ((m_flags & kSoundBufferCtrlVolume) == 0)
        return kSoundErrControlUnavailable;
    if (!volume)
        return kSoundErrInvalidParam;
    *volume = m_volume;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::SetFormat(const TSoundFormat&)
{
    // Frame count, cursor step and ring size are derived from the format once, in the constructor,
    // so the format stays fixed.
    return kSoundErrInvalidCall;
}

TSoundResult TMixerSoundBuffer::GetFormat(TSoundFormat* format)
{
    // Takes no mutex because the format does not change after construction; for the same reason it
    // still answers once the mixer is closed.
    if (!format)
        return kSoundErrInvalidParam;
    *format = m_format;
    return kSoundOk;
}

TSoundResult TMixerSoundBuffer::QueryNotify(std::shared_ptr<ISoundNotify>* notify)
{
    if (!notify)
        return kSoundErrInvalidParam;
    // Done before locking: the old interface may hold the last reference to a buffer, whose
    // destructor takes this same non-recursive mutex. It also leaves the caller with null on the
    // failures below.
    notify->reset();
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    if (m_mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    if ((m_flags & kSoundBufferCtrlPositionNotify) == 0)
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
    // Entries are checked and sorted in local lists first, so one bad entry leaves the previous
    // positions in force. A count of 0 clears them.
    for (uint32_t i = 0; i < count; ++i)
    {
        const TSoundPositionNotify& position = positions[i];
        if (!position.event || (position.offset != kSoundNotifyStop && position.offset >= m_bytes))
            return kSoundErrInvalidParam;
        (position.offset == kSoundNotifyStop ? atStop : atCursor).push_back(position);
    }
    const uint32_t bytes = m_bytes;
    // The stable sort keeps the caller's order among entries with the same offset.
    std::stable_sort(atCursor.begin(), atCursor.end(),
                     [bytes](const TSoundPositionNotify& a, const TSoundPositionNotify& b)
                     { return LapKey(a.offset, bytes) < LapKey(b.offset, bytes); });

    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    if (m_mixer->IsClosedLocked())
        return kSoundErrNoDevice;
    // The old lists move into the locals, which are destroyed after the lock guard, so their
    // entries are released outside the mutex.
    m_notify.swap(atCursor);
    m_stopNotify.swap(atStop);
    return kSoundOk;
}

void TMixerSoundBuffer::SignalPassedLocked(uint32_t fromFrame, uint32_t toFrame)
{
    // The cursor moved from fromFrame (within the buffer) to toFrame, which counts on past the end when it
    // wrapped; an offset is met when the cursor arrives at it.
    if (m_notify.empty())
        return;
    const uint64_t from = uint64_t(fromFrame) * m_blockAlign;
    const uint64_t to = uint64_t(toFrame) * m_blockAlign;
    // With 1000 frames of 4 bytes, a move from frame 990 to 1010 covers bytes 3960 to 4040. Offset
    // 0 is met at 4000 in the first lap and offset 20 at 4020 in the second. The start is excluded
    // and the end included, so two adjoining moves do not signal the same arrival twice.
    for (uint64_t lap = 0; lap < to; lap += m_bytes)
    {
        for (const TSoundPositionNotify& position : m_notify)
        {
            const uint64_t at = lap + LapKey(position.offset, m_bytes);
            if (at > from && at <= to)
                position.event->Set();
        }
    }
}

void TMixerSoundBuffer::SignalStopLocked()
{
    for (const TSoundPositionNotify& position : m_stopNotify)
        position.event->Set();
}

void TMixerSoundBuffer::MixLocked(float* accumulator, uint32_t frames)
{
    uint32_t done = 0;
    while (done < frames && m_playing)
    {
        // Render up to the end of the buffer, then wrap or stop: the cursor reaches the end after the
        // smallest count with phase + count * sourceRate >= (frames left) * outputRate.
        const uint64_t needed = uint64_t(m_frames - m_frame) * m_outputRate - m_phase;
        // With 10 frames left at phase 0, 22050 into 44100 takes 20 output frames and 48000 into
        // 44100 takes 10, as 9 would fall short. The cursor lies below the end, so the count is at
        // least 1 and the loop advances.
        const uint64_t untilEnd = (needed + m_sourceRate - 1) / m_sourceRate;
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(untilEnd, frames - done));
        // A silent buffer skips only the rendering; its cursor and notifications keep pace with
        // the output.
        if (m_gain > 0.0f)
            RenderLocked(accumulator + size_t(done) * 2, count);
        const uint32_t from = m_frame;
        // The new position is computed from the whole count at once and equals the sum of the
        // single steps in RenderFrames, which works on copies and leaves the cursor alone.
        const uint64_t phase = m_phase + uint64_t(count) * m_sourceRate;
        const uint64_t to = m_frame + phase / m_outputRate;
        m_phase = static_cast<uint32_t>(phase % m_outputRate);
        // Moves only after rendering, which pairs m_absolute with m_frame to tell kept frames from
        // buffer frames. It counts on across wraps.
        m_absolute += to - from;
        // Events are set before m_frame and m_playing are updated, but a woken thread that queries
        // the buffer waits for the mutex and so sees the finished state.
        SignalPassedLocked(from, static_cast<uint32_t>(to));
        if (to >= m_frames)
        {
            // Overshoot carries into the next lap: reaching 1003 in a 1000-frame buffer continues
            // at frame 3, with the phase kept.
            if (m_looping)
                m_frame = static_cast<uint32_t>(to % m_frames);
            else
            {
                m_playing = false;
                m_frame = 0;
                m_phase = 0;
                // Drops the frames kept aside, so a later Play from the start reads the buffer and
                // not the ring.
                m_committedEnd = m_absolute;
                SignalStopLocked();
            }
        }
        else
            m_frame = static_cast<uint32_t>(to);
        done += count;
    }
}

template <typename TFetch>
void TMixerSoundBuffer::RenderFrames(float* accumulator, uint32_t frames, TFetch fetch) const
{
    // fetch(frames ahead of the play cursor, channel). Every frame rendered lies before the end of the
    // buffer; only the interpolation partner of the last one may be its first frame (looping) or repeat it
    // (playing once).
    const float gain = m_gain;
    const uint32_t last = m_frames - 1;
    uint32_t ahead = 0;
    uint32_t phase = m_phase;
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Weights the two neighbouring frames: phase 22050 at an output rate of 44100 is 0.5, so
        // samples 100 and 200 give 150.
        const float fraction = static_cast<float>(phase) * m_phaseScale;
        // On the last frame of a single play the partner is the frame itself, so the difference is
        // zero and the sample is held.
        const uint32_t next = (m_frame + ahead < last || m_looping) ? ahead + 1 : ahead;
        if (m_channels == 1)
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
        ahead += m_stepFrames;
        phase += m_stepPhase;
        // One subtraction is enough, since phase and step are both below m_outputRate. From phase
        // 0 with a step of 3900, the twelfth step reaches 46800 and moves one extra frame, leaving
        // 2700.
        if (phase >= m_outputRate)
        {
            phase -= m_outputRate;
            ++ahead;
        }
    }
}

void TMixerSoundBuffer::RenderLocked(float* accumulator, uint32_t frames) const
{
    const int16_t* samples = m_data.data();
    // Some frames ahead were overwritten after being taken, so the ring supplies those before
    // m_committedEnd and the buffer the rest. At equal rates the phase stays 0 and interpolation
    // returns the plain sample, so this path sounds the same as the direct one below.
    if (m_committedEnd > m_absolute)
    {
        const int16_t* committed = m_committed.data();
        RenderFrames(accumulator, frames,
                     [&](uint32_t ahead, uint32_t channel)
                     {
                         if (m_absolute + ahead < m_committedEnd)
                             return SampleAt(committed,
                                             ((m_absolute + ahead) % m_lead) * m_channels + channel);
                         uint32_t frame = m_frame + ahead;
                         // A single subtraction suffices: MixLocked stops at the end of the
                         // buffer, so only the interpolation partner can reach m_frames.
                         if (frame >= m_frames)
                             frame -= m_frames;
                         return SampleAt(samples, size_t(frame) * m_channels + channel);
                     });
        return;
    }

    const float gain = m_gain;
    // Without resampling each output frame is one source frame, and the count from MixLocked does
    // not pass the end, so the loops need neither wrapping nor interpolation.
    if (m_sourceRate == m_outputRate)
    {
        const size_t first = size_t(m_frame) * m_channels;
        if (m_channels == 1)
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
            // Source and accumulator are both interleaved stereo, so a single run over all samples
            // keeps left and right in place.
            for (uint32_t i = 0; i < frames * 2; ++i)
                accumulator[i] += SampleAt(samples, first + i) * gain;
        }
        return;
    }
    RenderFrames(accumulator, frames,
                 [&](uint32_t ahead, uint32_t channel)
                 {
                     uint32_t frame = m_frame + ahead;
                     if (frame >= m_frames)
                         frame -= m_frames;
                     return SampleAt(samples, size_t(frame) * m_channels + channel);
                 });
}
} // namespace TS50
