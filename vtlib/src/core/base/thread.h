// Engine threads: thread numbers and the worker thread with a cooperative stop flag.
#pragma once

#include "core/base/semaphore.h"
#include "core/base/tls.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace TS50
{
// Engine thread numbers tell threads apart: handed out in registration order from 0, so the main thread,
// which registers first, is 0. A thread that never registered reads 0 too.
void RegisterThread();
int GetThreadIndex();

// The process-wide slot that holds the calling thread's engine number (made on first use).
TVtTLS& GetThreadNumberSlot();

// Priorities for TThread::Start; any other value runs the thread at normal priority.
constexpr int kThreadPriorityAboveNormal = 1;
constexpr int kThreadPriorityBelowNormal = -1;
constexpr int kThreadPriorityIdle = -2;

// The system thread behind a TThread; only thread.cpp sees inside.
struct TThreadHandle;

struct TThreadRecord
{
    TThreadRecord();
    ~TThreadRecord();

    std::atomic<uint32_t> threadId{0}; // the system's id of the running thread (0 before the first start)
    std::unique_ptr<TThreadHandle> handle;
    bool hasHandle = false; // no handle before the first start, or after the thread was joined
    // Held by a shared pointer so that the running thread keeps it alive after the owner let go.
    std::shared_ptr<std::atomic<bool>> stopFlag = std::make_shared<std::atomic<bool>>(false);
};

// A worker thread with a cooperative stop flag. Run tests the flag and returns soon after it is set.
// A subclass whose Run uses its own members must call Wait in its own destructor: by the time the base
// destructor waits, the subclass part is gone.
class TThread
{
public:
    TThread();
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    virtual void Run(const std::atomic<bool>* stopFlag) = 0;
    // Sets the stop flag.
    virtual void Stop();

    // Starts the thread (closing the handle of an earlier run) at the given priority.
    void Start(int priority = 0);
    bool IsStopping() const;
    // Stops the thread and polls every 20 ms until it has ended, then clears the stop flag so that the
    // thread can be started again. A thread never started counts as ended.
    void Wait();

    const TThreadRecord* Record() const { return m_record.get(); }

private:
    static void* ThreadStartRoutine(void* thread);

    std::unique_ptr<TThreadRecord> m_record;
    int m_priority = 0;
};
} // namespace TS50
