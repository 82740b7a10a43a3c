// The counting semaphore on a standard mutex and condition.
#include "core/base/semaphore.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace TS50
{
// Threads meet over a count kept under one mutex: Release raises it and wakes one waiter, WaitOnce
// sleeps until it is positive and lowers it. Acquire repeats WaitOnce, which an override can make
// answer an error number. The count starts at 0.
struct TVtSemaphore::TSystemSemaphore
{
    std::mutex mutex;
    std::condition_variable available;
    int count = 0;
};

TVtSemaphore::TVtSemaphore() : m_semaphore(std::make_unique<TSystemSemaphore>()) {}

TVtSemaphore::~TVtSemaphore() = default;

bool TVtSemaphore::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_semaphore->mutex);
        if (m_semaphore->count >= kMaxCount)
            return false;
        ++m_semaphore->count;
    }
    // Called after the lock is gone, so the woken thread can take the mutex at once.
    m_semaphore->available.notify_one();
    return true;
}

int TVtSemaphore::WaitOnce()
{
    std::unique_lock<std::mutex> lock(m_semaphore->mutex);
    // The condition is tested again on waking, since a wait can end without a notification.
    m_semaphore->available.wait(lock, [this] { return m_semaphore->count > 0; });
    --m_semaphore->count;
    return 0;
}

bool TVtSemaphore::Acquire()
{
    while (true)
    {
        const int error = WaitOnce();
        if (error == 0)
            return true;
        // A signal only interrupts the wait; nothing went wrong.
        if (error == EINTR)
            continue;
        const std::string text = std::generic_category().message(error);
        LogMessage(FormatString("Acquire error # %d: %s", static_cast<unsigned long>(error),
                                TSharedString(text.c_str())));
        return false;
    }
}
} // namespace TS50
