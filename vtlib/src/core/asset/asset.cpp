// Assets: objects read from files, shared, loaded on the loader thread and counted by the manager.
#include "core/asset/asset.h"

#include "core/asset/assetmanager.h"
#include "core/asset/loader.h"
#include "core/asset/rendermutex.h"

#include <condition_variable>
#include <mutex>

namespace TS50
{
namespace
{
// Never destroyed: loads may end on the loader thread while the process exits.
std::mutex& WaitMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& WaitSignal()
{
    static std::condition_variable* signal = new std::condition_variable;
    return *signal;
}
} // namespace

void TAsset::ClassId() {}

void TAsset::SetLoadState(int32_t state)
{
    m_loadState.store(state, std::memory_order_release);
    if (state != kNotLoaded)
        NotifyWaiters();
}

void TAsset::NotifyWaiters()
{
    // Taking the mutex orders this with a waiter between its test and its sleep: no wake-up is lost.
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
    }
    WaitSignal().notify_all();
}

void TAsset::QueueLoad(bool urgent)
{
    SetLoadState(kNotLoaded);
    TAssetManager* manager = GetAssetManager();
    if (!manager)
        return;
    // An asset not yet held by any shared pointer cannot be handed to the loader.
    TAssetPtr self = weak_from_this().lock();
    if (self)
        manager->QueueLoad(self, urgent);
}

void TAsset::WaitUntilLoaded()
{
    if (GetLoadState() != kNotLoaded)
        return;

    TLoader* loader = GetLoader();
    TAssetManager* manager = GetAssetManager();
    TAssetPtr self = weak_from_this().lock();
    // The loader thread loads one asset at a time: a load that waits for another asset would wait for ever,
    // and without a running loader nobody would ever load it. Both load it here. An asset waiting for
    // itself cannot be helped. An asset no shared pointer holds cannot be queued either.
    if (!loader || !manager || !self || loader->IsStopping() || loader->IsLoaderThread())
    {
        if (!loader || !loader->IsCurrent(this))
            TLoader::LoadAsset(*this);
        return;
    }

    TMutex& renderMutex = GetRenderMutex();
    int released = 0;
    if (renderMutex.IsHeldByThisThread())
    {
        released = renderMutex.GetLockCount();
        for (int i = 0; i < released; ++i)
            renderMutex.Unlock();
    }

    manager->QueueLoad(self, true);

    // No device will ever come: do not wait for loads that cannot finish.
    if (GetRendererOption("gfxnull") != "1")
    {
        std::unique_lock<std::mutex> lock(WaitMutex());
        // A loader told to stop finishes the load it is running and then takes no other: what it left
        // unloaded is loaded here.
        WaitSignal().wait(
            lock, [this, loader]
            { return GetLoadState() != kNotLoaded || (loader->IsStopping() && !loader->IsCurrent(this)); });
        lock.unlock();
        if (GetLoadState() == kNotLoaded)
            TLoader::LoadAsset(*this);
    }
    if ((manager = GetAssetManager()) != nullptr)
        manager->Update();

    for (int i = 0; i < released; ++i)
        renderMutex.Lock(kInfinite);
}
} // namespace TS50
