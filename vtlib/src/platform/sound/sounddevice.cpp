// The sound device layer: one output, looping buffers, notifications, and the factory by kind.
#include "platform/sound/sounddevice.h"
#include "platform/sound/nullsounddevice.h"
#include "platform/sound/sdlsounddevice.h"
#include "platform/sound/steppedsounddevice.h"

#include <mutex>
#include <new>

namespace TS50
{
namespace
{
// Builds the device class that the options' kind selects and hands it back through a shared
// pointer. Callers without options get the process-wide defaults, which this mutex guards.
std::mutex g_DefaultMutex;
TSoundDeviceOptions g_DefaultOptions;
} // namespace

TSoundResult CreateSoundDevice(const TSoundDeviceOptions& options, std::shared_ptr<ISoundDevice>* device)
{
    if (!device)
        return kSoundErrInvalidParam;
    // Cleared first, so a failure below doesn't leave an earlier device in place.
    device->reset();
    if (options.outputRate < kSoundRateMin || options.outputRate > kSoundRateMax)
        return kSoundErrInvalidParam;
    try
    {
        switch (options.kind)
        {
        case TSoundDeviceKind::Output:
            return TSdlSoundDevice::Create(options.outputRate, device);
        case TSoundDeviceKind::Null:
            *device = std::make_shared<TNullSoundDevice>(options.outputRate);
            return kSoundOk;
        case TSoundDeviceKind::Stepped:
        {
            auto stepped = std::make_shared<TSteppedSoundDevice>(options.outputRate);
            // The caller receives the device only once its wave file is open; otherwise the local
            // pointer drops it.
            if (!stepped->OpenWave(options.wavePath))
                return kSoundErrFile;
            *device = stepped;
            return kSoundOk;
        }
        }
    }
    catch (const std::bad_alloc&)
    {
        return kSoundErrOutOfMemory;
    }
    // Reached only with a kind outside the enumeration, since each case returns.
    return kSoundErrInvalidParam;
}

TSoundResult CreateSoundDevice(std::shared_ptr<ISoundDevice>* device)
{
    // Works on a copy, so the mutex isn't held while the device is being made.
    return CreateSoundDevice(GetDefaultSoundDeviceOptions(), device);
}

void SetDefaultSoundDeviceOptions(const TSoundDeviceOptions& options)
{
    std::lock_guard<std::mutex> lock(g_DefaultMutex);
    g_DefaultOptions = options;
}

TSoundDeviceOptions GetDefaultSoundDeviceOptions()
{
    // The copy is made under the lock, so a concurrent change can't mix old and new fields.
    std::lock_guard<std::mutex> lock(g_DefaultMutex);
    return g_DefaultOptions;
}
} // namespace TS50
