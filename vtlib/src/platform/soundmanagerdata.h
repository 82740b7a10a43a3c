// The process's sound device and its primary buffer.
#pragma once

#include "core/sound/soundbackend.h"
#include "platform/sound/sounddevice.h"

#include <memory>

namespace TS50
{
// The one sound device of the process and its primary buffer, owned by the sound manager.
class TSoundManagerData final : public ISoundOutput
{
public:
    // Creates the default device (SetDefaultSoundDeviceOptions decides which); without one the system runs
    // silent after one error line.
    TSoundManagerData();
    ~TSoundManagerData() override;
    TSoundManagerData(const TSoundManagerData&) = delete;
    TSoundManagerData& operator=(const TSoundManagerData&) = delete;

    const std::shared_ptr<ISoundDevice>& GetDevice() const { return m_directSound; }
    const std::shared_ptr<ISoundBuffer>& GetPrimary() const { return m_primary; }

private:
    std::shared_ptr<ISoundDevice> m_directSound;
    std::shared_ptr<ISoundBuffer> m_primary;
};

// The device, or null before the manager, after it, or when creation failed.
std::shared_ptr<ISoundDevice> GetDirectSound();

// Logs a failed device call as the engine's error line "DX Error: %s (0x%x), File %s, Line %d".
void LogSoundError(TSoundResult result, const char* file, int line);
} // namespace TS50

#define VT_LOG_SOUND_ERROR(result) ::TS50::LogSoundError((result), __FILE__, __LINE__)
