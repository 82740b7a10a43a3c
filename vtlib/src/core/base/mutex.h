// Process-private recursive locks and their scoped holder.
#pragma once

#include "core/base/sharedstring.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace TS50
{
// Time-out value that waits for ever.
constexpr unsigned kInfinite = 0xFFFFFFFFu;

struct TMutexRecord
{
    TSharedString name; // "TesseraMutex.<address of this record in hexadecimal>"
    std::recursive_timed_mutex handle;
    bool lastWaitGranted = false;
};

// A process-private recursive lock: the owning thread may lock it again and must unlock it as often.
// Owner (engine thread number of the last thread that obtained it) and count are for diagnostics.
class TMutex
{
public:
    TMutex();
    virtual ~TMutex();
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;

    // Waits at most the given time (kInfinite: no limit). False on time-out: then nothing changed and
    // the caller must not unlock.
    bool Lock(unsigned milliseconds = kInfinite);
    void Unlock();

    int GetLockCount() const { return m_lockCount.load(); }
    // Threads inside a Lock without time limit, waiting or about to hold it (diagnostics).
    int GetWaiterCount() const { return m_waiters.load(); }
    int GetOwner() const { return m_owner.load(); }
    // Whether the calling thread holds the lock now. Thread numbers cannot tell this: every thread that
    // never registered reads the number 0, as the main thread does.
    bool IsHeldByThisThread() const;
    const TSharedString& GetName() const { return m_record->name; }

private:
    std::unique_ptr<TMutexRecord> m_record;
    std::atomic<int> m_lockCount{0};
    std::atomic<int> m_owner{0};
    std::atomic<int> m_waiters{0};
    std::atomic<const void*> m_holder{nullptr}; // the holding thread's tag while held, else null
};

// Locks in its constructor, unlocks in its destructor when the lock was obtained.
class TMutexLock
{
public:
    explicit TMutexLock(TMutex& mutex, unsigned milliseconds = kInfinite)
        : m_mutex(mutex), m_obtained(mutex.Lock(milliseconds))
    {
    }
    ~TMutexLock()
    {
        if (m_obtained)
            m_mutex.Unlock();
    }
    TMutexLock(const TMutexLock&) = delete;
    TMutexLock& operator=(const TMutexLock&) = delete;

    bool IsObtained() const { return m_obtained; }

private:
    TMutex& m_mutex;
    bool m_obtained;
};
} // namespace TS50
