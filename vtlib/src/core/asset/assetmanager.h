// The asset manager: asset kinds, the cache by file name and options, and waiting for loads.
#pragma once

#include "core/asset/asset.h"
#include "core/base/sharedstring.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace TS50
{
class TLoader;
class TMutex;

class TAssetManagerBase
{
public:
    virtual void ReloadAll() = 0;
    virtual void UnloadAll() = 0;
    virtual void QueueLoad(const TAssetPtr& asset, bool urgent) = 0;
    virtual void DeferRelease(const TAssetPtr& asset) = 0;
    virtual ~TAssetManagerBase() = default;
};

// Makes the asset of one kind from the resolved file name with its option list ("a.png?alpha"). It caches
// the asset under its own key and queues (or loads) it as the kind requires; null when nothing can be made.
// The asset manager always passes loadNow as false and waits itself.
using TAssetFactory = std::function<TAssetPtr(const TSharedString& nameWithOptions, bool loadNow)>;
// Finds one item in a container asset by the item part of a request, brackets included ("<roof>").
using TAssetItemLookup = std::function<TAssetPtr(const TAssetPtr& container, const TSharedString& item)>;

// Turns names into assets through a cache of weak references; the platform object owns the one instance.
// Asset names: base name, then optionally an item in angle brackets, then optionally "?" and a
// comma-separated option list, e.g. "levels/town/house.p3d<roof>?noqueue".
class TAssetManager : public TAssetManagerBase
{
public:
    TAssetManager();
    ~TAssetManager() override;
    TAssetManager(const TAssetManager&) = delete;
    TAssetManager& operator=(const TAssetManager&) = delete;

    // Each asset kind registers its factory for its extensions: "jpg", "png", "jp2" (textures), "xml", "anm"
    // (animations), "ogg", "spx" (sounds), "lua" (script code), "p3d", "dae" (3D containers, with their item
    // lookup). A leading "." is ignored. Any other extension is refused (false) and a later registration
    // replaces an earlier one. The table is process-wide and may be filled before a manager exists.
    static bool RegisterFactory(const TSharedString& extension, TAssetFactory factory,
                                TAssetItemLookup itemLookup = nullptr);
    static void UnregisterFactory(const TSharedString& extension);

    // The cached live asset of the request, else a new one from the factory of its extension; null when no
    // file matches (logged unless quiet) or no factory makes one. loadNow waits until it has left state 0.
    TAssetPtr LoadAsset(const TSharedString& name, bool loadNow = false, bool quiet = false);
    TAssetPtr FindAsset(const TSharedString& name);
    void CacheAsset(const TSharedString& name, const TAssetPtr& asset);
    void RemoveAsset(const TSharedString& name);

    // While on, every asset LoadAsset makes from a file is also held here, so it stays loaded when its last
    // user lets go: for a process that enters the same content over and over and would otherwise read and
    // decode it each time. Assets made in memory and only cached (blank textures, atlases) still go with
    // their users. Turning it off lets go of them all.
    void SetKeepAll(bool keep);

    // Main thread: creates the loader (and its thread) on the first call, then drops the references of
    // every asset the loader has finished with.
    void Update();

    // Shutdown of the loader thread, for the application object's destructor: waits for the thread to end,
    // stops it once more and drops the completed references. The loader object itself goes with the manager.
    void ShutdownLoader();

    TLoader* GetLoader() const { return m_loader.get(); }

    void ReloadAll() override;
    void UnloadAll() override;
    void QueueLoad(const TAssetPtr& asset, bool urgent) override;
    void DeferRelease(const TAssetPtr& asset) override;

    // The process-wide lock of the asset cache.
    static TMutex& GetAssetMutex();

private:
    // Holds what a request made (its container and its item) while keeping all is on.
    void KeepLoaded(const TSharedString& name, std::vector<TAssetPtr> assets);

    std::map<TSharedString, std::weak_ptr<TAsset>> m_cache;
    bool m_keepAll = false;
    std::map<TSharedString, std::vector<TAssetPtr>> m_kept;
    std::unique_ptr<TLoader> m_loader;
};

// The file name to load for a base name: the name itself when it exists, else the first existing name with
// one of ".xml", ".anm", ".jpg", ".jp2", ".png", ".spx", ".ogg", ".mesh", ".lua", ".p3d", ".dae" appended;
// empty when none exists.
TSharedString ResolveAssetName(const TSharedString& name);

// The process's asset manager (the most recently built one still alive), or null.
TAssetManager* GetAssetManager();
} // namespace TS50
