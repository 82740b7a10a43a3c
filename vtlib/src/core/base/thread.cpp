// Engine threads: numbering, thread-local slots and the worker thread on the system's threads.
#include "core/base/thread.h"

#include <cerrno>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace TS50
{
struct TThreadHandle
{
    pthread_t id{};
};

namespace
{
std::atomic<int> gThreadCounter{0};

struct TStartBlock
{
    TThread* thread;
    std::shared_ptr<std::atomic<bool>> stopFlag;
    int priority;
};

uint32_t SystemThreadId()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

// Nice values are per thread on this system; the new thread starts with its creator's.
void ApplyPriority(int priority)
{
    if (priority == kThreadPriorityIdle)
    {
        sched_param param{};
        param.sched_priority = 0;
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        return;
    }
    if (priority != kThreadPriorityAboveNormal && priority != kThreadPriorityBelowNormal)
        return;
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno != 0)
        return;
    // Raising needs a privilege the game usually lacks; then the thread stays at normal priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(SystemThreadId()),
                priority == kThreadPriorityAboveNormal ? base - 1 : base + 1);
}
} // namespace

TVtTLS& GetThreadNumberSlot()
{
    // Never destroyed: threads may still ask for their number while the process exits.
    static TVtTLS* slot = new TVtTLS;
    return *slot;
}

void RegisterThread()
{
    const int number = gThreadCounter.fetch_add(1);
    GetThreadNumberSlot().SetValue(reinterpret_cast<void*>(static_cast<intptr_t>(number)));
}

int GetThreadIndex()
{
    return static_cast<int>(reinterpret_cast<intptr_t>(GetThreadNumberSlot().GetValue()));
}

TThreadRecord::TThreadRecord() : handle(std::make_unique<TThreadHandle>()) {}

TThreadRecord::~TThreadRecord() = default;

TThread::TThread() : m_record(std::make_unique<TThreadRecord>()) {}

TThread::~TThread()
{
    Wait();
    if (m_record && m_record->hasHandle)
        pthread_detach(m_record->handle->id);
    m_record.reset();
}

void TThread::Stop()
{
    if (m_record)
        m_record->stopFlag->store(true);
}

bool TThread::IsStopping() const
{
    return !m_record || m_record->stopFlag->load();
}

void TThread::Start(int priority)
{
    if (!m_record)
        return;
    if (m_record->hasHandle)
    {
        pthread_detach(m_record->handle->id);
        m_record->hasHandle = false;
    }
    auto* block = new TStartBlock{this, m_record->stopFlag, priority};
    pthread_t handle;
    if (pthread_create(&handle, nullptr, &TThread::ThreadStartRoutine, block) != 0)
    {
        delete block;
        return;
    }
    m_record->handle->id = handle;
    m_record->hasHandle = true;
}

void* TThread::ThreadStartRoutine(void* argument)
{
    auto* block = static_cast<TStartBlock*>(argument);
    RegisterThread();
    block->thread->m_record->threadId.store(SystemThreadId());
    ApplyPriority(block->priority);
    // The block's reference keeps the flag alive even when the owner's record goes first.
    const std::shared_ptr<std::atomic<bool>> stopFlag = block->stopFlag;
    TThread* thread = block->thread;
    delete block;
    thread->Run(stopFlag.get());
    return nullptr;
}

void TThread::Wait()
{
    if (!m_record)
        return;
    Stop();
    if (m_record->hasHandle && !pthread_equal(m_record->handle->id, pthread_self()))
    {
        do
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (pthread_tryjoin_np(m_record->handle->id, nullptr) == EBUSY);
        m_record->hasHandle = false;
    }
    m_record->stopFlag->store(false);
}
} // namespace TS50
