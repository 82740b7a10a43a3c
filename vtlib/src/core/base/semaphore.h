// A counting semaphore for engine threads.
#pragma once

#include <memory>

namespace TS50
{
// A counting semaphore that starts at 0 and holds at most kMaxCount.
class TVtSemaphore
{
public:
    static constexpr int kMaxCount = 10000000;

    TVtSemaphore();
    virtual ~TVtSemaphore();
    TVtSemaphore(const TVtSemaphore&) = delete;
    TVtSemaphore& operator=(const TVtSemaphore&) = delete;

    // Adds 1 to the count; false (count unchanged) when it is already at kMaxCount.
    bool Release();

    // Waits without time limit until the count is above 0 and takes 1. A failed wait is logged as
    // "Acquire error # <number>: <system text>" and answers false: nothing was taken.
    bool Acquire();

protected:
    // One system wait: 0 when a unit was taken, else the system error number. Interrupted waits
    // (EINTR) are retried by Acquire.
    virtual int WaitOnce();

private:
    struct TSystemSemaphore;
    std::unique_ptr<TSystemSemaphore> m_semaphore;
};
} // namespace TS50
