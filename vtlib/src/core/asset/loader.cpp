// The background thread that runs asset loads, one at a time, the urgent slot first.
#include "core/asset/loader.h"

#include <algorithm>

namespace TS50
{
namespace
{
std::atomic<TLoader*> g_loader{nullptr};
// The loader thread is told apart by its system identity: engine thread numbers are only unique once the
// main thread has registered itself.
thread_local bool t_isLoaderThread = false;
} // namespace

TLoader* GetLoader()
{
    return g_loader.load();
}

TLoader::TLoader()
{
    g_loader.store(this);
    Start(kThreadPriorityBelowNormal);
}

TLoader::~TLoader()
{
    // The thread waits on the semaphore: wake it so that it can leave before the fields go.
    Wait();
    TLoader* self = this;
    g_loader.compare_exchange_strong(self, nullptr);
    TAssetPtr current, urgent;
    std::deque<TAssetPtr> queue;
    std::vector<TAssetPtr> completed;
    {
        TMutexLock lock(m_mutex);
        current.swap(m_current);
        urgent.swap(m_urgent);
        queue.swap(m_queue);
        completed.swap(m_completed);
    }
}

void TLoader::Run(const std::atomic<bool>* stopFlag)
{
    t_isLoaderThread = true;
    m_threadNumber.store(GetThreadIndex());
    while (!stopFlag->load())
    {
        m_wakeUps.Acquire();
        if (stopFlag->load())
            break;
        ProcessOne();
    }
}

void TLoader::Stop()
{
    TThread::Stop();
    m_wakeUps.Release();
    // Waiters for assets this loader will not come to now load them themselves.
    TAsset::NotifyWaiters();
}

void TLoader::WakeParked()
{
    // Requeued assets went back without a wake-up of their own, so that they wait for the reset to end.
    for (; m_parked > 0; --m_parked)
        m_wakeUps.Release();
}

void TLoader::Queue(const TAssetPtr& asset, bool urgent)
{
    if (asset)
    {
        TMutexLock lock(m_mutex);
        m_requeue = false;
        WakeParked();
        if (urgent)
        {
            // The asset being loaded goes into the slot too: when its state was reset after its load had
            // ended, only another pass loads it again (that pass finds a finished load and just completes).
            m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), asset), m_queue.end());
            // A displaced urgent asset still has a waiter: it goes next, not nowhere.
            if (m_urgent && m_urgent != asset)
                m_queue.push_front(std::move(m_urgent));
            m_urgent = asset;
        }
        else
        {
            m_queue.push_back(asset);
        }
    }
    m_wakeUps.Release();
}

bool TLoader::IsIdle()
{
    TMutexLock lock(m_mutex);
    return !m_current && !m_urgent && m_queue.empty();
}

void TLoader::AddCompleted(const TAssetPtr& asset)
{
    TMutexLock lock(m_mutex);
    m_completed.push_back(asset);
}

void TLoader::ReleaseCompleted()
{
    std::vector<TAssetPtr> released;
    {
        TMutexLock lock(m_mutex);
        released.swap(m_completed);
    }
    // Destructors run here, outside the loader mutex: an asset's destructor may queue or cache others.
    released.clear();
}

bool TLoader::IsAbandonedLoad()
{
    TMutexLock lock(m_mutex);
    return m_requeue && IsLoaderThread();
}

void TLoader::SetRequeue(bool requeue)
{
    TMutexLock lock(m_mutex);
    m_requeue = requeue;
    if (!requeue)
        WakeParked();
}

bool TLoader::IsLoaderThread() const
{
    return t_isLoaderThread && GetLoader() == this;
}

bool TLoader::IsCurrent(const TAsset* asset)
{
    TMutexLock lock(m_mutex);
    return m_current.get() == asset;
}

void TLoader::LoadAsset(TAsset& asset)
{
    if (asset.GetLoadState() == TAsset::kNotLoaded && asset.Load())
        asset.SetLoadState(TAsset::kLoaded);
    else if (asset.GetLoadState() != TAsset::kLoaded)
        asset.SetLoadState(TAsset::kFailed);
}

void TLoader::ProcessOne()
{
    TAsset* asset = nullptr;
    {
        TMutexLock lock(m_mutex);
        if (m_urgent)
        {
            m_current = std::move(m_urgent);
            m_urgent.reset();
            asset = m_current.get();
        }
        else if (!m_queue.empty())
        {
            m_current = std::move(m_queue.front());
            m_queue.pop_front();
            asset = m_current.get();
        }
    }
    if (!asset)
        return;

    // Only the loader thread replaces the current asset, so it stays alive without the lock.
    LoadAsset(*asset);

    {
        TMutexLock lock(m_mutex);
        if (m_requeue)
        {
            m_queue.push_back(std::move(m_current));
            ++m_parked;
        }
        else
        {
            m_completed.push_back(std::move(m_current));
        }
        m_current.reset();
    }
    TAsset::NotifyWaiters();
}
} // namespace TS50
