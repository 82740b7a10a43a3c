// The asset manager: asset kinds, the cache by file name and options, and waiting for loads.
#include "core/asset/assetmanager.h"

#include "core/asset/loader.h"
#include "core/asset/rendermutex.h"
#include "core/base/log.h"
#include "core/base/mutex.h"
#include "core/files/fileindex.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace TS50
{
namespace
{
std::atomic<TAssetManager*> g_assetManager{nullptr};

// The extensions a request can be dispatched on; the resolver also knows ".mesh", which makes nothing.
const char* const kDispatchExtensions[] = {"jpg", "png", "jp2", "xml", "anm",
                                           "ogg", "spx", "lua", "p3d", "dae"};

// Tried in this order on a base name that does not exist as written: the first existing file wins.
const char* const kResolveExtensions[] = {".xml", ".anm",  ".jpg", ".jp2", ".png", ".spx",
                                          ".ogg", ".mesh", ".lua", ".p3d", ".dae"};

struct TFactoryEntry
{
    TSharedString extension;
    TAssetFactory factory;
    TAssetItemLookup itemLookup;
};

struct TFactoryTable
{
    std::mutex mutex;
    std::vector<TFactoryEntry> entries;
};

TFactoryTable& GetFactoryTable()
{
    // Never destroyed: kinds may unregister from their own static destructors.
    static TFactoryTable* table = new TFactoryTable;
    return *table;
}

TSharedString WithoutLeadingDot(const TSharedString& extension)
{
    return extension.CharAt(0) == '.' ? extension.Substring(1) : extension;
}

// Extension comparison follows the engine's string equality: byte for byte unless the collation module
// decides, so "PNG" is no "png".
bool FindFactory(const TSharedString& extension, TFactoryEntry* out)
{
    TFactoryTable& table = GetFactoryTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const TFactoryEntry& entry : table.entries)
    {
        if (entry.extension == extension)
        {
            *out = entry;
            return true;
        }
    }
    return false;
}

// The text cut before its last "." (the whole text when it has none).
TSharedString CutBeforeLastDot(const TSharedString& text)
{
    const int dot = text.FindChar('.', TFindFlags(kFindBackwards));
    return dot < 0 ? text : text.Substring(0, dot);
}
} // namespace

TAssetManager* GetAssetManager()
{
    return g_assetManager.load();
}

TMutex& TAssetManager::GetAssetMutex()
{
    // Shared by every manager and never destroyed: the loader thread may still look things up at exit.
    static TMutex* mutex = new TMutex;
    return *mutex;
}

TAssetManager::TAssetManager()
{
    GetAssetMutex();
    g_assetManager.store(this);
}

TAssetManager::~TAssetManager()
{
    // The loader goes first: its thread may still be loading assets that use this manager.
    m_loader.reset();
    TAssetManager* self = this;
    g_assetManager.compare_exchange_strong(self, nullptr);
    std::map<TSharedString, std::weak_ptr<TAsset>> cache;
    std::map<TSharedString, std::vector<TAssetPtr>> kept;
    {
        TMutexLock lock(GetAssetMutex());
        cache.swap(m_cache);
        kept.swap(m_kept);
    }
}

bool TAssetManager::RegisterFactory(const TSharedString& extension, TAssetFactory factory,
                                    TAssetItemLookup itemLookup)
{
    const TSharedString key = WithoutLeadingDot(extension);
    bool known = false;
    for (const char* allowed : kDispatchExtensions)
        known = known || key == allowed;
    if (!known || !factory)
        return false;

    TFactoryTable& table = GetFactoryTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (TFactoryEntry& entry : table.entries)
    {
        if (entry.extension == key)
        {
            entry.factory = std::move(factory);
            entry.itemLookup = std::move(itemLookup);
            return true;
        }
    }
    table.entries.push_back({key, std::move(factory), std::move(itemLookup)});
    return true;
}

void TAssetManager::UnregisterFactory(const TSharedString& extension)
{
    const TSharedString key = WithoutLeadingDot(extension);
    TFactoryTable& table = GetFactoryTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (auto it = table.entries.begin(); it != table.entries.end(); ++it)
    {
        if (it->extension == key)
        {
            table.entries.erase(it);
            return;
        }
    }
}

TSharedString ResolveAssetName(const TSharedString& name)
{
    if (FileExists(name))
        return name;
    for (const char* extension : kResolveExtensions)
    {
        const TSharedString candidate = name + extension;
        if (FileExists(candidate))
            return candidate;
    }
    return TSharedString();
}

TAssetPtr TAssetManager::LoadAsset(const TSharedString& name, bool loadNow, bool quiet)
{
    if (TAssetPtr cached = FindAsset(name))
    {
        if (loadNow && cached->GetLoadState() == TAsset::kNotLoaded)
            cached->WaitUntilLoaded();
        return cached;
    }

    const TSharedString request = name;
    TSharedString work = name;
    TSharedString options;
    const int question = work.FindChar('?');
    if (question >= 0)
    {
        options = work.Substring(question);
        work = work.Substring(0, question);
    }
    TSharedString item;
    const int angle = work.FindChar('<');
    if (angle >= 0)
    {
        item = work.Substring(angle);
        work = work.Substring(0, angle);
    }

    TSharedString resolved = ResolveAssetName(work);
    if (resolved.IsEmpty())
    {
        if (!quiet)
            LogMessage("TAssetManager::LoadAsset: Failed to find assetName %s with any standard extension "
                       "(jpg/jp2/png/anm/xml/ogg/mod/p3d/dae)",
                       request);
        return nullptr;
    }

    const int dot = resolved.FindChar('.', TFindFlags(kFindBackwards));
    const TSharedString extension = dot < 0 ? TSharedString() : resolved.Substring(dot + 1);
    resolved.Append(options);

    TFactoryEntry entry;
    if (!FindFactory(extension, &entry))
        return nullptr;
    TAssetPtr asset = entry.factory(resolved, false);
    if (!asset)
        return nullptr;
    if (loadNow && asset->GetLoadState() == TAsset::kNotLoaded)
        asset->WaitUntilLoaded();

    // A request that names an item caches the item: a repeated "m.p3d<Body>" must answer the item again,
    // not its container. The shorter key names the container again when its cut falls before the item.
    TAssetPtr result = asset;
    if (item.NotEmpty())
        result = entry.itemLookup ? entry.itemLookup(asset, item) : nullptr;

    if (result)
        CacheAsset(request, result);
    const TSharedString shortKey = CutBeforeLastDot(request);
    const TAssetPtr& shortValue = item.NotEmpty() && shortKey.FindChar('<') < 0 ? asset : result;
    if (shortValue)
        CacheAsset(shortKey, shortValue);
    // An item's container stays with it: the item lives in it.
    KeepLoaded(request, {asset, result});
    return result;
}

TAssetPtr TAssetManager::FindAsset(const TSharedString& name)
{
    TMutexLock lock(GetAssetMutex());
    auto it = m_cache.find(name);
    return it == m_cache.end() ? nullptr : it->second.lock();
}

void TAssetManager::CacheAsset(const TSharedString& name, const TAssetPtr& asset)
{
    TMutexLock lock(GetAssetMutex());
    m_cache[name] = asset;
}

void TAssetManager::KeepLoaded(const TSharedString& name, std::vector<TAssetPtr> assets)
{
    TMutexLock lock(GetAssetMutex());
    if (m_keepAll)
        m_kept[name].swap(assets);
    // What was kept under the name before goes with assets, after the lock: an asset's end may come back
    // to the cache.
}

void TAssetManager::RemoveAsset(const TSharedString& name)
{
    // Let go of after the lock: an asset's end may come back to the cache.
    std::vector<TAssetPtr> kept;
    TMutexLock lock(GetAssetMutex());
    m_cache.erase(name);
    auto it = m_kept.find(name);
    if (it != m_kept.end())
    {
        kept = std::move(it->second);
        m_kept.erase(it);
    }
}

void TAssetManager::SetKeepAll(bool keep)
{
    std::map<TSharedString, std::vector<TAssetPtr>> released;
    {
        TMutexLock lock(GetAssetMutex());
        m_keepAll = keep;
        if (!keep)
            released.swap(m_kept);
    }
}

void TAssetManager::Update()
{
    if (!m_loader)
        m_loader = std::make_unique<TLoader>();
    m_loader->ReleaseCompleted();
}

void TAssetManager::ShutdownLoader()
{
    if (!m_loader)
        return;
    m_loader->Wait();
    m_loader->Stop();
    m_loader->ReleaseCompleted();
}

void TAssetManager::ReloadAll()
{
    std::map<TSharedString, std::weak_ptr<TAsset>> copy;
    {
        TMutexLock lock(GetAssetMutex());
        copy = m_cache;
    }
    // Without the asset mutex: a reload may queue, cache or load other assets.
    for (auto& entry : copy)
    {
        if (TAssetPtr asset = entry.second.lock())
            asset->Reload();
    }
}

void TAssetManager::UnloadAll()
{
    // Device objects are filled and read under the render mutex (uploads on the loader thread among
    // them): holding it, each Unload waits for an upload in flight instead of freeing what it writes into.
    // The render mutex comes before the asset mutex, as everywhere.
    TMutexLock render(GetRenderMutex());
    TMutexLock lock(GetAssetMutex());
    for (auto it = m_cache.begin(); it != m_cache.end();)
    {
        if (TAssetPtr asset = it->second.lock())
        {
            asset->Unload();
            ++it;
        }
        else
        {
            it = m_cache.erase(it);
        }
    }
}

void TAssetManager::QueueLoad(const TAssetPtr& asset, bool urgent)
{
    if (m_loader)
        m_loader->Queue(asset, urgent);
}

void TAssetManager::DeferRelease(const TAssetPtr& asset)
{
    if (asset && m_loader)
        m_loader->AddCompleted(asset);
}
} // namespace TS50
