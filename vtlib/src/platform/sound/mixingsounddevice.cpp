// The sound device over the software mixer, shared by the output kinds.
#include "platform/sound/mixingsounddevice.h"

#include <new>

namespace TS50
{
namespace
{
// Turns buffer requests into objects that share one mixer: a secondary buffer becomes a
// TMixerSoundBuffer, a primary one a small object that merely stores a format. Device and primary
// buffer each hold the mixer by shared pointer, so the buffer may outlive the device. The device's
// destructor closes the mixer, after which the primary buffer reports kSoundErrNoDevice for calls
// whose arguments pass. The mixer's mutex also guards the stored format and the cooperative level.
// A request with a flag outside this mask is refused.
constexpr uint32_t kKnownBufferFlags = kSoundBufferPrimary | kSoundBufferCtrlFrequency | kSoundBufferCtrlPan |
                                       kSoundBufferCtrlVolume | kSoundBufferCtrlPositionNotify |
                                       kSoundBufferGlobalFocus | kSoundBufferGetCurrentPosition2;

// The primary buffer only carries the format asked for the output; the mixer always delivers 16-bit stereo
// at the device's rate, so the format is kept and reported but changes nothing.
class TPrimarySoundBuffer : public ISoundBuffer
{
public:
    // The format is initialised from m_mixer, not from the parameter, which has been moved from by
    // then; this relies on m_mixer being declared before m_format.
    TPrimarySoundBuffer(std::shared_ptr<TSoundMixer> mixer)
        : m_mixer(std::move(mixer)), m_format(MakeSoundFormat(2, m_mixer->GetOutputRate()))
    {
    }

    TSoundResult Play(uint32_t, uint32_t, uint32_t) override { return Refuse(); }
    TSoundResult Stop() override { return Refuse(); }
    TSoundResult GetCurrentPosition(uint32_t*, uint32_t*) override { return Refuse(); }
    TSoundResult Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t) override
    {
        return Refuse();
    }
    TSoundResult Unlock(void*, uint32_t, void*, uint32_t) override { return Refuse(); }
    TSoundResult SetVolume(int32_t) override { return Answer(kSoundErrControlUnavailable); }
    TSoundResult GetVolume(int32_t*) override { return Answer(kSoundErrControlUnavailable); }
    TSoundResult QueryNotify(std::shared_ptr<ISoundNotify>* notify) override
    {
        // The caller's pointer is cleared even though the call fails, so it can't go on using an
        // interface from an earlier query.
        if (notify)
            notify->reset();
        return Answer(kSoundErrControlUnavailable);
    }

    // Reports a playing loop at all times while the mixer is open, although Play and Stop are
    // refused.
    TSoundResult GetStatus(uint32_t* status) override
    {
        if (!status)
            return kSoundErrInvalidParam;
        *status = kSoundStatusPlaying | kSoundStatusLooping;
        return Answer(kSoundOk);
    }

    TSoundResult Restore() override { return Answer(kSoundOk); }

    TSoundResult SetFormat(const TSoundFormat& format) override
    {
        // The format is judged before the closed check, so a bad one gives its own error even
        // after the device is gone.
        const TSoundResult result = CheckSoundFormat(format);
        if (SoundFailed(result))
            return result;
        std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
        if (m_mixer->IsClosedLocked())
            return kSoundErrNoDevice;
        m_format = format;
        return kSoundOk;
    }

    TSoundResult GetFormat(TSoundFormat* format) override
    {
        if (!format)
            return kSoundErrInvalidParam;
        std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
        if (m_mixer->IsClosedLocked())
            return kSoundErrNoDevice;
        *format = m_format;
        return kSoundOk;
    }

private:
    TSoundResult Refuse() { return Answer(kSoundErrInvalidCall); }

    // A closed mixer overrides whatever result was passed in, errors included. This takes the
    // mixer's mutex, which is not recursive, so it must not be called with that lock held;
    // SetFormat and GetFormat test the closed state themselves for that reason.
    TSoundResult Answer(TSoundResult result)
    {
        std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
        return m_mixer->IsClosedLocked() ? kSoundErrNoDevice : result;
    }

    std::shared_ptr<TSoundMixer> m_mixer;
    TSoundFormat m_format;
};
} // namespace

// Two channels at 44100 give a block alignment of 4 and 176400 bytes per second.
TSoundFormat MakeSoundFormat(uint16_t channels, uint32_t samplesPerSec)
{
    TSoundFormat format;
    format.formatTag = kSoundFormatPcm;
    format.channels = channels;
    format.samplesPerSec = samplesPerSec;
    format.bitsPerSample = 16;
    format.blockAlign = static_cast<uint16_t>(2 * channels);
    format.avgBytesPerSec = format.blockAlign * samplesPerSec;
    return format;
}

TSoundResult CheckSoundFormat(const TSoundFormat& format)
{
    // The derived fields must match exactly: stereo at 44100 with a byte rate of 88200 is refused.
    // At the highest rate the product is 4 * 200000 = 800000, well within 32 bits.
    if (format.formatTag != kSoundFormatPcm || format.bitsPerSample != 16 || format.channels < 1 ||
        format.channels > 2 || format.samplesPerSec < kSoundRateMin || format.samplesPerSec > kSoundRateMax ||
        format.blockAlign != 2 * format.channels ||
        format.avgBytesPerSec != uint32_t(format.blockAlign) * format.samplesPerSec)
        return kSoundErrBadFormat;
    return kSoundOk;
}

TMixingSoundDevice::TMixingSoundDevice(uint32_t outputRate)
    : m_mixer(std::make_shared<TSoundMixer>(outputRate))
{
}

TMixingSoundDevice::~TMixingSoundDevice()
{
    // Closed explicitly because buffers may still hold the mixer, in which case releasing the
    // device's pointer would not end it.
    m_mixer->Close();
}

TSoundResult TMixingSoundDevice::SetCooperativeLevel(void* window, uint32_t level)
{
    // The window is only tested for null and is not kept.
    if (!window || (level != kSoundLevelNormal && level != kSoundLevelPriority))
        return kSoundErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
    m_level = level;
    return kSoundOk;
}

TSoundResult TMixingSoundDevice::CreateSoundBuffer(const TSoundBufferDesc& desc,
                                                   std::shared_ptr<ISoundBuffer>* buffer)
{
    if (!buffer)
        return kSoundErrInvalidParam;
    // Cleared before the remaining checks, so each later refusal leaves the caller with a null
    // buffer.
    buffer->reset();
    if ((desc.flags & ~kKnownBufferFlags) != 0)
        return kSoundErrInvalidParam;

    if (desc.flags & kSoundBufferPrimary)
    {
        // A primary buffer takes its format later through SetFormat, so a size or format here is
        // an error.
        if (desc.bufferBytes != 0 || desc.format)
            return kSoundErrInvalidParam;
        *buffer = std::make_shared<TPrimarySoundBuffer>(m_mixer);
        return kSoundOk;
    }

    if (!desc.format)
        return kSoundErrInvalidParam;
    const TSoundResult check = CheckSoundFormat(*desc.format);
    if (SoundFailed(check))
        return check;
    // The size must be whole frames: with 16-bit stereo 4096 bytes pass and 4098 do not. The
    // format check above has already ruled out a zero blockAlign, so the remainder is defined.
    if (desc.bufferBytes < kSoundBufferMinBytes || desc.bufferBytes > kSoundBufferMaxBytes ||
        desc.bufferBytes % desc.format->blockAlign != 0)
        return kSoundErrInvalidParam;
    try
    {
        *buffer = std::make_shared<TMixerSoundBuffer>(m_mixer, desc.flags, desc.bufferBytes, *desc.format);
    }
    catch (const std::bad_alloc&)
    {
        return kSoundErrOutOfMemory;
    }
    return kSoundOk;
}
} // namespace TS50
