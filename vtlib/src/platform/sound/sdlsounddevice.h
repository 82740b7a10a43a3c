// The sound device on the system's audio output through SDL.
#pragma once

#include "platform/sound/mixingsounddevice.h"

#include <SDL.h>

namespace TS50
{
// The system's audio output: SDL's audio thread pulls the mix through its callback.
class TSdlSoundDevice : public TMixingSoundDevice
{
public:
    // kSoundErrNoDriver when SDL has no audio output to open.
    static TSoundResult Create(uint32_t outputRate, std::shared_ptr<ISoundDevice>* device);
    ~TSdlSoundDevice() override;

private:
    explicit TSdlSoundDevice(uint32_t outputRate) : TMixingSoundDevice(outputRate) {}
    static void SDLCALL Pull(void* user, Uint8* stream, int length);

    SDL_AudioDeviceID m_device = 0;
};
} // namespace TS50
