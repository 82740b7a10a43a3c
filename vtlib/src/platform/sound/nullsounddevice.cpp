// The sound device with no output, pulled in real time.
#include "platform/sound/nullsounddevice.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace TS50
{
namespace
{
constexpr auto kPullPeriod = std::chrono::milliseconds(10);
constexpr uint32_t kMaxPullFrames = 8192;
} // namespace

TNullSoundDevice::TNullSoundDevice(uint32_t outputRate) : TMixingSoundDevice(outputRate)
{
    m_thread = std::thread([this] { Run(); });
}

TNullSoundDevice::~TNullSoundDevice()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void TNullSoundDevice::Run()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const uint64_t rate = GetOutputRate();
    uint64_t mixed = 0;
    std::vector<int16_t> block(size_t(kMaxPullFrames) * 2);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, kPullPeriod, [this] { return m_stop; }))
    {
        lock.unlock();
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        const uint64_t due = uint64_t(elapsed) * rate / 1000000;
        const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(due - mixed, kMaxPullFrames));
        if (frames > 0)
            GetMixer().Mix(block.data(), frames);
        mixed += frames;
        // After a long stall (a suspended process) the backlog is dropped rather than mixed in a rush.
        if (due - mixed > kMaxPullFrames)
            mixed = due;
        lock.lock();
    }
}
} // namespace TS50
