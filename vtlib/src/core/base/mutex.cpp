// Process-private recursive locks and their scoped holder.
#include "core/base/mutex.h"

#include "core/base/formatstring.h"
#include "core/base/thread.h"

#include <chrono>

namespace TS50
{
namespace
{
// One address per thread, different for every living thread.
const void* ThisThreadTag()
{
    static thread_local const char tag = 0;
    return &tag;
}
} // namespace

TMutex::TMutex() : m_record(std::make_unique<TMutexRecord>())
{
    m_record->name = FormatString("TesseraMutex.%08x", static_cast<const void*>(m_record.get()));
}

TMutex::~TMutex() = default;

bool TMutex::Lock(unsigned milliseconds)
{
    bool granted;
    if (milliseconds == kInfinite)
    {
        m_waiters.fetch_add(1);
        m_record->handle.lock();
        m_waiters.fetch_sub(1);
        granted = true;
    }
    else if (milliseconds == 0)
    {
        granted = m_record->handle.try_lock();
    }
    else
    {
        granted = m_record->handle.try_lock_for(std::chrono::milliseconds(milliseconds));
    }
    if (!granted)
        return false;
    m_record->lastWaitGranted = true;
    m_owner.exchange(GetThreadIndex());
    m_holder.store(ThisThreadTag());
    m_lockCount.fetch_add(1);
    return true;
}

void TMutex::Unlock()
{
    // Only the holder may unlock; its last unlock leaves the lock without a holder.
    if (m_lockCount.fetch_sub(1) == 1)
        m_holder.store(nullptr);
    m_record->handle.unlock();
}

bool TMutex::IsHeldByThisThread() const
{
    return m_lockCount.load() > 0 && m_holder.load() == ThisThreadTag();
}
} // namespace TS50
