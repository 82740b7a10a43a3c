// The sound device whose time moves only when a test advances it.
#include "platform/sound/steppedsounddevice.h"

#include <algorithm>

namespace TS50
{
TSteppedSoundDevice::TSteppedSoundDevice(uint32_t outputRate)
    : TMixingSoundDevice(outputRate), m_block(size_t(kBlockFrames) * 2)
{
}

bool TSteppedSoundDevice::OpenWave(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_advanceMutex);
    // An empty path succeeds without touching a file that is already open.
    return path.empty() || m_wave.Open(path, GetOutputRate(), 2);
}

TSoundResult TSteppedSoundDevice::Advance(uint32_t frames)
{
    // Held for the whole call, so blocks reach the file in the order they were mixed.
    std::lock_guard<std::mutex> lock(m_advanceMutex);
    TSoundResult result = kSoundOk;
    while (frames > 0)
    {
        const uint32_t block = std::min(frames, kBlockFrames);
        GetMixer().Mix(m_block.data(), block);
        // A failed write does not end the loop: the remaining frames are still mixed and counted,
        // and the error is returned afterwards.
        if (m_wave.IsOpen() && !m_wave.Write(m_block.data(), block))
            result = kSoundErrFile;
        m_framesMixed += block;
        frames -= block;
    }
    return result;
}
} // namespace TS50
