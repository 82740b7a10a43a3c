// The engine-4.0 asset map and the checked casts from assets to typed assets.
#include "core/compat40/assetmap40.h"

#include "core/asset/assetmanager.h"
#include "core/base/log.h"
#include "core/script/scriptcode.h"
#include "core/sound/sound.h"

namespace TS40
{
using TS50::LogMessage;

// Keeps assets in a map under normalised names and hands them back cast to the wanted class. The
// getters normalise the name, go through Lookup and cast what it finds; with auto load on, Lookup
// sends an empty entry through AddAsset first. AddAsset stores a given asset directly, or tries
// the animation loader and then the asset manager.
std::shared_ptr<TAnimatedTexture40> AsAnimatedTexture40(const TAssetPtr& asset)
{
    return TS50::AssetCast<TAnimatedTexture40>(asset);
}

std::shared_ptr<TS50::TSound> AsSound(const TAssetPtr& asset)
{
    return TS50::AssetCast<TS50::TSound>(asset);
}

TTexturePtr AsTexture(const TAssetPtr& asset)
{
    return TS50::AssetCast<TTexture>(asset);
}

std::shared_ptr<TS50::TScriptCode> AsScriptCode(const TAssetPtr& asset)
{
    return TS50::AssetCast<TS50::TScriptCode>(asset);
}

TAssetMap40::~TAssetMap40() = default;

TSharedString TAssetMap40::Normalise(const TSharedString& name)
{
    TSharedString normal = name;
    normal.Replace("/", "\\", TS50::TFindFlags(TS50::kFindAll));
    return normal;
}

void TAssetMap40::AddAssets(const char* const* names)
{
    for (; names && *names; ++names)
        AddAsset(*names, false, nullptr);
}

void TAssetMap40::AddAsset(const TSharedString& nameIn, bool quiet, const TAssetPtr& asset)
{
    const TSharedString name = Normalise(nameIn);
    if (asset)
    {
        // A given asset replaces whatever the name held before.
        m_assets[name] = asset;
        return;
    }
    TAssetPtr loaded;
    if (name.Find(".anm") >= 0 || name.Find(".xml") >= 0)
        loaded = TAnimatedTexture40::Get(name, "", "");
    // Also reached when an ".anm" or ".xml" name gave no animation, so the asset manager gets a
    // second try.
    if (!loaded)
        if (TS50::TAssetManager* manager = TS50::GetAssetManager())
            loaded = manager->LoadAsset(name, false, false);
    // A failed load leaves an earlier entry of the name untouched.
    if (loaded)
        m_assets[name] = loaded;
    else if (!quiet)
        LogMessage("TAssetMap40::AddAsset: Error loading %s", name);
}

TAssetPtr& TAssetMap40::Lookup(const TSharedString& name, bool autoLoad)
{
    TAssetPtr& entry = m_assets[name];
    if (entry || !autoLoad)
        return entry;
    // The getters pass a normalised name, so AddAsset stores under this same key. After a failure
    // the entry stays empty and the next look-up with auto load tries again.
    AddAsset(name, false, nullptr);
    return m_assets[name];
}

std::shared_ptr<TAnimatedTexture40> TAssetMap40::GetAnimatedTexture(const TSharedString& nameIn)
{
    const TSharedString name = Normalise(nameIn);
    const TAssetPtr& entry = Lookup(name, m_autoLoad);
    // An entry of another class ends here with an empty result and no log message.
    if (entry)
        return AsAnimatedTexture40(entry);
    LogMessage("Animated texture asset not found: %s (auto load set to %s)", name,
               m_autoLoad ? "true" : "false");
    return nullptr;
}

std::shared_ptr<TS50::TSound> TAssetMap40::GetSound(const TSharedString& nameIn)
{
    const TSharedString name = Normalise(nameIn);
    const TAssetPtr& entry = Lookup(name, m_autoLoad);
    if (entry)
        return AsSound(entry);
    LogMessage("Sound asset not found: %s", name);
    return nullptr;
}
} // namespace TS40
