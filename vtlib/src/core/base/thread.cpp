// Engine threads: numbering, thread-local slots and the worker thread on the standard threads.
#include "core/base/thread.h"

#include "core/base/system.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace TS50
{
struct TThreadHandle
{
    std::thread thread;
    // Set by the thread as its last step, so that Wait can poll for the end without blocking.
    std::shared_ptr<std::atomic<bool>> ended;
};

namespace
{
std::atomic<int> gThreadCounter{0};

struct TStartBlock
{
    TThread* thread;
    std::shared_ptr<std::atomic<bool>> stopFlag;
    std::shared_ptr<std::atomic<bool>> ended;
    int priority;
};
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
        m_record->handle->thread.detach();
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
        m_record->handle->thread.detach();
        m_record->hasHandle = false;
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto* block = new TStartBlock{this, m_record->stopFlag, ended, priority};
    try
    {
        m_record->handle->thread = std::thread([block] { ThreadStartRoutine(block); });
    }
    catch (const std::system_error&)
    {
        delete block;
        return;
    }
    m_record->handle->ended = std::move(ended);
    m_record->hasHandle = true;
}

void* TThread::ThreadStartRoutine(void* argument)
{
    auto* block = static_cast<TStartBlock*>(argument);
    RegisterThread();
    block->thread->m_record->threadId.store(GetSystem().CurrentThreadId());
    GetSystem().SetCurrentThreadPriority(block->priority);
    // The block's references keep the flags alive even when the owner's record goes first.
    const std::shared_ptr<std::atomic<bool>> stopFlag = block->stopFlag;
    const std::shared_ptr<std::atomic<bool>> ended = block->ended;
    TThread* thread = block->thread;
    delete block;
    thread->Run(stopFlag.get());
    ended->store(true);
    return nullptr;
}

void TThread::Wait()
{
    if (!m_record)
        return;
    Stop();
    TThreadHandle& handle = *m_record->handle;
    if (m_record->hasHandle && handle.thread.get_id() != std::this_thread::get_id())
    {
        do
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (!handle.ended->load());
        handle.thread.join();
        m_record->hasHandle = false;
    }
    m_record->stopFlag->store(false);
}
} // namespace TS50
