/*
 * An auto-reset event: Set latches a flag under the mutex and wakes one waiter, and a successful
 * Wait consumes it, so several Sets before one Wait count once.
 */
#include "platform/sound/sounddevice.h"

#include <chrono>

namespace TS50
{
void TSoundEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    m_signal.notify_one();
}

void TSoundEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool TSoundEvent::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_signal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_set; }))
        return false;
    m_set = false;
    return true;
}
} // namespace TS50
