// Registering and finding the items of 3D files in the asset cache.
#include "core/model/itemnames.h"

#include "core/asset/assetmanager.h"

namespace TS50
{
void CacheContainerItem(const TSharedString& baseName, const TSharedString& name, const TAssetPtr& item)
{
    if (TAssetManager* manager = GetAssetManager())
        manager->CacheAsset(ContainerItemKey(baseName, name), item);
}

TAssetPtr FindContainerItem(const TSharedString& baseName, const TSharedString& name)
{
    TAssetManager* manager = GetAssetManager();
    return manager ? manager->FindAsset(ContainerItemKey(baseName, name)) : nullptr;
}
} // namespace TS50
