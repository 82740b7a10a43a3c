// The sound device over the software mixer, shared by the output kinds.
#pragma once

#include "platform/sound/sounddevice.h"
#include "platform/sound/soundmixer.h"

#include <memory>

namespace TS50
{
// kSoundOk for 16-bit PCM of one or two channels at a supported rate whose alignment and byte rate agree.
TSoundResult CheckSoundFormat(const TSoundFormat& format);

// What every device shares: the buffers and the mixer. The devices differ only in who pulls the mix.
class TMixingSoundDevice : public virtual ISoundDevice
{
public:
    explicit TMixingSoundDevice(uint32_t outputRate);
    // Closes the mixer, so buffers that outlive the device answer kSoundErrNoDevice. A derived device stops
    // pulling the mix in its own destructor, before this runs.
    ~TMixingSoundDevice() override;

    TSoundResult SetCooperativeLevel(void* window, uint32_t level) override;
    TSoundResult CreateSoundBuffer(const TSoundBufferDesc& desc,
                                   std::shared_ptr<ISoundBuffer>* buffer) override;
    uint32_t GetOutputRate() const override { return m_mixer->GetOutputRate(); }

protected:
    TSoundMixer& GetMixer() { return *m_mixer; }

private:
    std::shared_ptr<TSoundMixer> m_mixer;
    uint32_t m_level = 0;
};
} // namespace TS50
