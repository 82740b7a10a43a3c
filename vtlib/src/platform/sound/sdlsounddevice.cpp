// The sound device on the system's audio output through SDL.
#include "platform/sound/sdlsounddevice.h"

#include "core/base/log.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace TS50
{
namespace
{
std::atomic<bool> g_alsaReported{false};

// The sound library's own reports would go to the standard error, a handful on every start of a machine
// without a sound card: the first goes into the log, the rest, which only tell the same failure on, nowhere.
void OnAlsaError(const char* file, int line, const char* function, int, const char* format, ...)
{
    if (g_alsaReported.exchange(true))
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char entry[768];
    std::snprintf(entry, sizeof entry, "Sound library: %s (%s, %s:%d); its further reports are left out",
                  text, function ? function : "?", file ? file : "?", line);
    LogMessage(entry);
}
} // namespace

TSoundResult TSdlSoundDevice::Create(uint32_t outputRate, std::shared_ptr<ISoundDevice>* device)
{
    snd_lib_error_set_handler(&OnAlsaError);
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
