// What the sound system needs of the platform: the open device, and the streaming buffer of one instance.
#pragma once

#include "core/base/clock.h"
#include "core/base/mutex.h"
#include "core/sound/sounddatasource.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class ISoundBuffer;
class TSound;
class TSoundCallBack;
class TSoundInstance;

// The process's sound device, kept open while the sound manager lives. The platform builds it.
class ISoundOutput
{
public:
    virtual ~ISoundOutput() = default;
};

// Opens the default device; without one the system runs silent after one error line.
std::unique_ptr<ISoundOutput> CreateSoundOutput();

// The streaming buffer of one playing instance: it refills from the instance's data while it plays and
// carries the fades, pause and resume, the volume law and the detection of the end. Calls come from the
// game thread and the sound manager's thread; GetMutex guards the end-of-data hand-over between them.
class ISoundInstanceBuffer
{
public:
    virtual ~ISoundInstanceBuffer() = default;

    virtual void Play(bool rewind, float fadeInSeconds) = 0;
    virtual void Stop(float fadeSeconds) = 0;
    virtual void SetPaused(bool pause, float fadeSeconds) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual bool Update(bool firstFill) = 0;
    virtual void AddNextSound(const std::shared_ptr<TSound>& sound) = 0;
    virtual void Rewind() = 0;

    virtual void SetCallBack(TSoundCallBack* callback) = 0;
    virtual TSoundCallBack* GetCallBack() = 0;
    virtual void SetOwner(const std::weak_ptr<TSoundInstance>& owner) = 0;

    virtual bool IsDone() const = 0;
    virtual bool IsEndOfData() const = 0;
    virtual bool IsPlaying() const = 0;
    // The play-clock time at which the data ends.
    virtual uint32_t GetEndTimeMs() = 0;
    virtual TMutex& GetMutex() = 0;

    // For the tests: the device buffer (null without one), its size and the attenuation last set.
    virtual const std::shared_ptr<ISoundBuffer>& GetBuffer() const = 0;
    virtual uint32_t GetBufferBytes() const = 0;
    virtual int32_t GetAttenuation() const = 0;
};

// The platform's buffer for one instance of a sound (sound may be null: an instance that plays nothing).
std::unique_ptr<ISoundInstanceBuffer> CreateSoundInstanceBuffer(const TClockPtr& clock,
                                                                const TSoundDataSourcePtr& source,
                                                                const std::shared_ptr<TSound>& sound,
                                                                bool loop);
} // namespace TS50
