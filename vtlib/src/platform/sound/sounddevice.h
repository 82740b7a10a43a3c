// The sound device layer: one output, looping buffers, notifications, and the factory by kind.
#pragma once

// The sound device layer: one output device, looping secondary buffers of 16-bit PCM with play and write
// cursors, two-part locks, position notifications and volume in hundredths of a decibel, mixed in software
// to 16-bit stereo at the output rate. The names, flags and result codes are this engine's own.
//
// Every call answers a TSoundResult: 0 for success, a negative code for a failure (see SoundFailed). Every
// object may be used from any thread; the mixer runs on its own thread for the output and null devices and
// on the caller's thread for the stepped device.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace TS50
{
using TSoundResult = int32_t;

constexpr TSoundResult kSoundOk = 0;
constexpr TSoundResult kSoundErrGeneric = static_cast<int32_t>(0x80A50001u);
constexpr TSoundResult kSoundErrInvalidParam = static_cast<int32_t>(0x80A50002u);
constexpr TSoundResult kSoundErrInvalidCall = static_cast<int32_t>(0x80A50003u);
constexpr TSoundResult kSoundErrOutOfMemory = static_cast<int32_t>(0x80A50004u);
constexpr TSoundResult kSoundErrBadFormat = static_cast<int32_t>(0x80A50005u);
constexpr TSoundResult kSoundErrControlUnavailable = static_cast<int32_t>(0x80A50006u);
constexpr TSoundResult kSoundErrNoDriver = static_cast<int32_t>(0x80A50007u);
constexpr TSoundResult kSoundErrNoDevice = static_cast<int32_t>(0x80A50008u);
constexpr TSoundResult kSoundErrFile = static_cast<int32_t>(0x80A50009u);

inline bool SoundFailed(TSoundResult result)
{
    return result < 0;
}
inline bool SoundSucceeded(TSoundResult result)
{
    return result >= 0;
}

// The result's symbolic name ("SOUND_E_INVALIDPARAM") and a sentence describing it, for the error line.
const char* GetSoundResultName(TSoundResult result);
const char* GetSoundResultDescription(TSoundResult result);

// Cooperative levels.
constexpr uint32_t kSoundLevelNormal = 1;
constexpr uint32_t kSoundLevelPriority = 2;

// Buffer description flags.
constexpr uint32_t kSoundBufferPrimary = 0x1;
constexpr uint32_t kSoundBufferCtrlFrequency = 0x20;
constexpr uint32_t kSoundBufferCtrlPan = 0x40;
constexpr uint32_t kSoundBufferCtrlVolume = 0x80;
constexpr uint32_t kSoundBufferCtrlPositionNotify = 0x100;
constexpr uint32_t kSoundBufferGlobalFocus = 0x8000;
constexpr uint32_t kSoundBufferGetCurrentPosition2 = 0x10000;

// Play flags.
constexpr uint32_t kSoundPlayLooping = 0x1;

// Status bits. A software buffer is never lost, so kSoundStatusBufferLost is never reported.
constexpr uint32_t kSoundStatusPlaying = 0x1;
constexpr uint32_t kSoundStatusLooping = 0x2;
constexpr uint32_t kSoundStatusBufferLost = 0x4;

// Volume in hundredths of a decibel of attenuation: amplitude = 10^(volume / 2000), the minimum is silence.
constexpr int32_t kSoundVolumeMin = -10000;
constexpr int32_t kSoundVolumeMax = 0;

// Limits of a secondary buffer.
constexpr uint32_t kSoundBufferMinBytes = 4;
constexpr uint32_t kSoundBufferMaxBytes = 0x01000000;
constexpr uint32_t kSoundRateMin = 100;
constexpr uint32_t kSoundRateMax = 200000;

// The offset of a notification that fires when the buffer stops rather than at a cursor position.
constexpr uint32_t kSoundNotifyStop = 0xFFFFFFFFu;

// How far the write cursor runs ahead of the play cursor while a buffer plays. The bytes between the two
// are already taken by the mixer: writing them changes nothing until the cursor comes round again.
constexpr uint32_t kSoundWriteLeadMs = 10;

constexpr uint16_t kSoundFormatPcm = 1;

// The output rate of the mixer unless the device options ask for another.
constexpr uint32_t kSoundDefaultOutputRate = 44100;

struct TSoundFormat
{
    uint16_t formatTag = kSoundFormatPcm;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// A 16-bit PCM format with consistent block alignment and byte rate.
TSoundFormat MakeSoundFormat(uint16_t channels, uint32_t samplesPerSec);

struct TSoundBufferDesc
{
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;             // 0 for the primary buffer
    const TSoundFormat* format = nullptr; // null for the primary buffer
};

// An auto-reset event: Set wakes one waiter, or the next one to come, and the signal is then used up.
class TSoundEvent
{
public:
    void Set();
    void Reset();
    // True when the event was signalled within timeoutMs (0 polls); the signal is consumed.
    bool Wait(uint32_t timeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    bool m_set = false;
};

struct TSoundPositionNotify
{
    uint32_t offset = 0; // a byte offset in the buffer, or kSoundNotifyStop
    std::shared_ptr<TSoundEvent> event;
};

class ISoundNotify
{
public:
    virtual ~ISoundNotify() = default;
    // Replaces the buffer's notification positions (count 0 clears them). Each event is set when the play
    // cursor reaches its offset; offset 0 is reached when the cursor comes round to the start.
    virtual TSoundResult SetNotificationPositions(uint32_t count, const TSoundPositionNotify* positions) = 0;
};

class ISoundBuffer
{
public:
    virtual ~ISoundBuffer() = default;

    // reserved and priority must be 0; flags 0 plays once to the end, kSoundPlayLooping plays in a loop.
    virtual TSoundResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    // Stops and keeps the play cursor, so Play resumes from it.
    virtual TSoundResult Stop() = 0;
    // Byte offsets of the play and write cursors; either pointer may be null.
    virtual TSoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    // Locks bytes from offset; a range past the end of the buffer continues at its start as the second part
    // (p2 null and n2 0 when it does not wrap). flags must be 0. What is written reaches the buffer at
    // Unlock.
    virtual TSoundResult Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
                              uint32_t* n2, uint32_t flags) = 0;
    // The pointers of an earlier Lock and the number of bytes written in each part.
    virtual TSoundResult Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) = 0;
    virtual TSoundResult GetStatus(uint32_t* status) = 0;
    virtual TSoundResult Restore() = 0;
    // Refuses values outside kSoundVolumeMin..kSoundVolumeMax and keeps the previous volume.
    virtual TSoundResult SetVolume(int32_t volume) = 0;
    virtual TSoundResult GetVolume(int32_t* volume) = 0;
    // Only the primary buffer takes a format.
    virtual TSoundResult SetFormat(const TSoundFormat& format) = 0;
    virtual TSoundResult GetFormat(TSoundFormat* format) = 0;
    // The buffer's notification interface; needs kSoundBufferCtrlPositionNotify.
    virtual TSoundResult QueryNotify(std::shared_ptr<ISoundNotify>* notify) = 0;
};

class ISteppedSoundDevice;

class ISoundDevice
{
public:
    virtual ~ISoundDevice() = default;
    // window is the game window's native handle or SDL window; it must not be null.
    virtual TSoundResult SetCooperativeLevel(void* window, uint32_t level) = 0;
    virtual TSoundResult CreateSoundBuffer(const TSoundBufferDesc& desc,
                                           std::shared_ptr<ISoundBuffer>* buffer) = 0;
    virtual uint32_t GetOutputRate() const = 0;
    // The stepped device's controls, null for the others.
    virtual ISteppedSoundDevice* GetStepped() { return nullptr; }
};

// A device whose time moves only when the caller advances it. The mix (16-bit stereo at the output rate)
// goes to a WAV file when the options name one.
class ISteppedSoundDevice : public virtual ISoundDevice
{
public:
    // Mixes the next frames and appends them to the WAV file, whose header is kept complete.
    virtual TSoundResult Advance(uint32_t frames) = 0;
    virtual uint64_t GetFramesMixed() const = 0;
};

enum class TSoundDeviceKind
{
    Output,  // the system's audio output through SDL; creation fails when there is none
    Null,    // no output; time passes in real time and the mix is dropped
    Stepped, // ISteppedSoundDevice
};

struct TSoundDeviceOptions
{
    TSoundDeviceKind kind = TSoundDeviceKind::Output;
    uint32_t outputRate = kSoundDefaultOutputRate;
    std::string wavePath; // stepped device: the WAV file to write, empty for none
};

TSoundResult CreateSoundDevice(const TSoundDeviceOptions& options, std::shared_ptr<ISoundDevice>* device);

// The default device of the process, made with the options last given to SetDefaultSoundDeviceOptions
// (the output device unless told otherwise): tests choose the null or stepped device this way before the
// engine creates its device.
TSoundResult CreateSoundDevice(std::shared_ptr<ISoundDevice>* device);
void SetDefaultSoundDeviceOptions(const TSoundDeviceOptions& options);
TSoundDeviceOptions GetDefaultSoundDeviceOptions();
} // namespace TS50
