// The background thread that runs asset loads, one at a time, the urgent slot first.
#pragma once

#include "core/asset/asset.h"
#include "core/base/mutex.h"
#include "core/base/semaphore.h"
#include "core/base/thread.h"

#include <atomic>
#include <deque>
#include <vector>

namespace TS50
{
// The background thread that runs asset loads, one at a time, the urgent slot first. It keeps a strong
// reference to every asset it handles until the main thread drops it through ReleaseCompleted.
class TLoader : public TThread
{
public:
    // Starts the thread at below-normal priority and becomes the process's loader.
    TLoader();
    ~TLoader() override;

    void Run(const std::atomic<bool>* stopFlag) override;
    void Stop() override;

    void Queue(const TAssetPtr& asset, bool urgent);
    void AddCompleted(const TAssetPtr& asset);
    // Drops every completed reference on the calling thread.
    void ReleaseCompleted();
    // True on the loader thread while a device reset has marked the running loads as abandoned.
    bool IsAbandonedLoad();

    // Set by the device-reset handler (under GetMutex) before the assets are reloaded.
    void SetRequeue(bool requeue);
    TMutex& GetMutex() { return m_mutex; }
    // The engine thread number of the loader thread, -1 until it has started.
    int GetThreadNumber() const { return m_threadNumber.load(); }
    bool IsLoaderThread() const;
    // True when the asset is the one the loader thread is loading now.
    bool IsCurrent(const TAsset* asset);
    // True when nothing is queued and nothing is loading.
    bool IsIdle();

    // Runs one load: state 0 and Load true gives 1; any other outcome short of 1 gives 2. An asset that
    // has already left state 0 is not loaded again.
    static void LoadAsset(TAsset& asset);

private:
    void ProcessOne();
    // Under the loader mutex: gives the requeued assets their wake-ups once the requeue flag is cleared.
    void WakeParked();

    TMutex m_mutex;
    TVtSemaphore m_wakeUps;
    std::atomic<int> m_threadNumber{-1};
    bool m_requeue = false;
    // Assets requeued while the flag was set, each still owed a wake-up.
    int m_parked = 0;
    TAssetPtr m_current;
    TAssetPtr m_urgent;
    std::deque<TAssetPtr> m_queue;
    std::vector<TAssetPtr> m_completed;
};

// The process's loader, null before it exists and after its destruction.
TLoader* GetLoader();
} // namespace TS50
