// Assets: objects read from files, shared, loaded on the loader thread and counted by the manager.
#pragma once

#include "core/base/sharedstring.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace TS50
{
// Every object read from a file is an asset: held through shared pointers, moved by the loader thread from
// not loaded (0) to loaded (1) or failed (2).
class TAsset : public std::enable_shared_from_this<TAsset>
{
public:
    // A class is identified by the address of its static ClassId function.
    using TClassId = void (*)();

    static constexpr int32_t kNotLoaded = 0;
    static constexpr int32_t kLoaded = 1;
    static constexpr int32_t kFailed = 2;

    TAsset() = default;
    TAsset(const TAsset&) = delete;
    TAsset& operator=(const TAsset&) = delete;

    static void ClassId();

    virtual TSharedString GetClassName() const { return "TAsset"; }
    // Derived classes answer for their own identifier and then ask their base.
    virtual bool IsKindOf(TClassId id) const { return id == &TAsset::ClassId; }
    virtual ~TAsset() = default;
    // Gives up device resources.
    virtual void Unload() {}
    // Rebuilds device resources or queues a new load.
    virtual void Reload() {}
    // Reads the asset's file; runs on the loader thread.
    virtual bool Load() { return false; }

    int32_t GetLoadState() const { return m_loadState.load(std::memory_order_acquire); }
    // A state other than 0 wakes the threads waiting for assets.
    void SetLoadState(int32_t state);
    bool IsLoaded() const { return GetLoadState() == kLoaded; }

    // Resets the load state to 0 and hands the asset to the asset manager's loader.
    void QueueLoad(bool urgent);

    // Blocks until the load state is no longer 0, woken by the loader, never polling. The caller's hold on
    // the render mutex is given up while it waits. On the loader thread itself (or with no loader running,
    // or one that stopped before it came to this asset) the asset is loaded inline, since nobody else would
    // ever load it.
    void WaitUntilLoaded();

    // Wakes every waiting thread to look at its asset again: a load ended or the loader stopped.
    static void NotifyWaiters();

private:
    // Written by the loader thread and read by waiters without a lock; waiters sleep on a condition that
    // every change to 1 or 2 signals.
    std::atomic<int32_t> m_loadState{kNotLoaded};
};

using TAssetPtr = std::shared_ptr<TAsset>;

// The asset as T when it is of that kind (T::ClassId), else null.
template <typename T> std::shared_ptr<T> AssetCast(const TAssetPtr& asset)
{
    if (asset && asset->IsKindOf(&T::ClassId))
        return std::static_pointer_cast<T>(asset);
    return nullptr;
}
} // namespace TS50
