// The sound device whose time moves only when a test advances it.
#pragma once

#include "platform/sound/mixingsounddevice.h"
#include "platform/sound/wavewriter.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace TS50
{
// Time moves only in Advance, on the caller's thread, so a test sees the exact samples of a mix.
class TSteppedSoundDevice : public TMixingSoundDevice, public ISteppedSoundDevice
{
public:
    explicit TSteppedSoundDevice(uint32_t outputRate);

    // Empty path: mix without writing.
    bool OpenWave(const std::string& path);

    ISteppedSoundDevice* GetStepped() override { return this; }

    TSoundResult Advance(uint32_t frames) override;
    uint64_t GetFramesMixed() const override { return m_framesMixed.load(); }

private:
    static constexpr uint32_t kBlockFrames = 4096;

    std::mutex m_advanceMutex;
    TWaveWriter m_wave;
    std::vector<int16_t> m_block;
    std::atomic<uint64_t> m_framesMixed{0};
};
} // namespace TS50
