// Assets: objects read from files, shared, loaded on the loader thread and counted by the manager.
#include "core/asset/asset.h"

#include "core/asset/assetmanager.h"
#include "core/asset/loader.h"
#include "core/asset/rendermutex.h"

#include <chrono>
#include <thread>

namespace TS50
{
void TAsset::ClassId() {}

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

    for (;;)
    {
        if (GetLoadState() != kNotLoaded)
            break;
        // No device will ever come: do not wait for loads that cannot finish.
        if (GetRendererOption("gfxnull") == "1")
            break;
        if ((manager = GetAssetManager()) != nullptr)
            manager->Update();
        if (GetLoadState() != kNotLoaded)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    for (int i = 0; i < released; ++i)
        renderMutex.Lock(kInfinite);
}
} // namespace TS50
