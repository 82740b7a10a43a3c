// The sound device on the system's audio output through SDL.
#include "platform/sound/sdlsounddevice.h"

namespace TS50
{
TSoundResult TSdlSoundDevice::Create(uint32_t outputRate, std::shared_ptr<ISoundDevice>* device)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return kSoundErrNoDriver;
    std::shared_ptr<TSdlSoundDevice> made(new TSdlSoundDevice(outputRate));

    SDL_AudioSpec want{};
    want.freq = static_cast<int>(outputRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &TSdlSoundDevice::Pull;
    want.userdata = &made->GetMixer();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    made->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (made->m_device == 0)
        return kSoundErrNoDriver; // the destructor leaves the audio subsystem again
    SDL_PauseAudioDevice(made->m_device, 0);
    *device = made;
    return kSoundOk;
}

TSdlSoundDevice::~TSdlSoundDevice()
{
    // Closing waits for a running callback, so the mixer is no longer pulled afterwards.
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL TSdlSoundDevice::Pull(void* user, Uint8* stream, int length)
{
    static_cast<TSoundMixer*>(user)->Mix(reinterpret_cast<int16_t*>(stream),
                                         static_cast<uint32_t>(length) / 4);
}
} // namespace TS50
