// Names of the items of a 3D file in the asset cache: the file's base name, then "<", the item's name and
// ">".
#pragma once

#include "core/asset/asset.h"
#include "core/base/sharedstring.h"

namespace TS50
{
inline TSharedString ContainerItemKey(const TSharedString& baseName, const TSharedString& name)
{
    return baseName + "<" + name + ">";
}

// Caches the item under its key when an asset manager exists.
void CacheContainerItem(const TSharedString& baseName, const TSharedString& name, const TAssetPtr& item);
// The cached item under its key, or null.
TAssetPtr FindContainerItem(const TSharedString& baseName, const TSharedString& name);
} // namespace TS50
