// The process's sound device and its primary buffer.
#include "platform/soundmanagerdata.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"

#include <mutex>
#include <string>

namespace TS50
{
namespace
{
// A local static is built on first use, so it is ready even for calls made during static
// initialisation.
std::mutex& DeviceMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to the shared pointer itself, so use it only while holding DeviceMutex.
std::shared_ptr<ISoundDevice>& PublishedDevice()
{
    static std::shared_ptr<ISoundDevice> device;
    return device;
}
} // namespace

void LogSoundError(TSoundResult result, const char* file, int line)
{
    const std::string text =
        std::string(GetSoundResultName(result)) + ": " + GetSoundResultDescription(result);
    LogMessage(FormatDxErrorLine("DX Error: %s (0x%x), File %s, Line %d", text.c_str(),
                                 static_cast<long>(static_cast<uint32_t>(result)), file, line));
}

// Returns a copy, so the device lives on while the caller holds it, even if the manager goes
// meanwhile.
std::shared_ptr<ISoundDevice> GetDirectSound()
{
    std::lock_guard<std::mutex> lock(DeviceMutex());
    return PublishedDevice();
}

TSoundManagerData::TSoundManagerData()
{
    std::shared_ptr<ISoundDevice> device;
    TSoundResult result = CreateSoundDevice(&device);
    // A success code with a null device is a failure too, and is logged as kSoundErrNoDevice
    // because the code itself would name no error.
    if (SoundFailed(result) || !device)
    {
        VT_LOG_SOUND_ERROR(SoundFailed(result) ? result : kSoundErrNoDevice);
        return;
    }
    m_directSound = device;
    {
        std::lock_guard<std::mutex> lock(DeviceMutex());
        PublishedDevice() = device;
    }

    TSoundBufferDesc desc;
    desc.flags = kSoundBufferPrimary;
    result = m_directSound->CreateSoundBuffer(desc, &m_primary);
    // The device is already published and stays so; only the primary buffer is missing.
    if (SoundFailed(result))
    {
        VT_LOG_SOUND_ERROR(result);
        m_primary.reset();
        return;
    }
    m_primary->SetFormat(MakeSoundFormat(2, 44100));
}

TSoundManagerData::~TSoundManagerData()
{
    {
        std::lock_guard<std::mutex> lock(DeviceMutex());
        // Withdraws only this object's own device, never one published by another.
        if (PublishedDevice() == m_directSound)
            PublishedDevice().reset();
    }
    // The buffer goes before the device that created it.
    m_primary.reset();
    m_directSound.reset();
}
std::unique_ptr<ISoundOutput> CreateSoundOutput()
{
    return std::make_unique<TSoundManagerData>();
}
} // namespace TS50
