// The sound device whose time moves only when a test advances it.
#include "platform/sound/steppedsounddevice.h"

#include <algorithm>

namespace TS50
{
TSteppedSoundDevice::TSteppedSoundDevice(uint32_t outputRate)
    : TMixingSoundDevice(outputRate), m_Block(size_t(kBlockFrames) * 2)
{
}

bool TSteppedSoundDevice::OpenWave(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_AdvanceMutex);
    return path.empty() || m_Wave.Open(path, GetOutputRate(), 2);
}

TSoundResult TSteppedSoundDevice::Advance(uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_AdvanceMutex);
    TSoundResult result = kSoundOk;
    while (frames > 0)
    {
        const uint32_t block = std::min(frames, kBlockFrames);
        GetMixer().Mix(m_Block.data(), block);
        if (m_Wave.IsOpen() && !m_Wave.Write(m_Block.data(), block))
            result = kSoundErrFile;
        m_FramesMixed += block;
        frames -= block;
    }
    return result;
}
} // namespace TS50
