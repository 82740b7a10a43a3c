#include "platform/sound/sounddevice.h"

#include <chrono>

namespace TS50
{
void TSoundEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Set = true;
    }
    m_Signal.notify_one();
}

void TSoundEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Set = false;
}

bool TSoundEvent::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Signal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_Set; }))
        return false;
    m_Set = false;
    return true;
}
} // namespace TS50
