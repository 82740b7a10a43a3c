// The engine-4.0 asset map: assets stored and fetched by name, names with "/" and "\" being one.
#pragma once

#include "core/asset/asset.h"
#include "core/compat40/animatedtexture40.h"

#include <map>
#include <memory>

namespace TS50
{
class TSound;
class TScriptCode;
} // namespace TS50

namespace TS40
{
using TS50::TAssetPtr;

// Checked casts from an asset to a typed asset: empty for none or an asset of another class.
std::shared_ptr<TAnimatedTexture40> AsAnimatedTexture40(const TAssetPtr& asset);
std::shared_ptr<TS50::TSound> AsSound(const TAssetPtr& asset);
TTexturePtr AsTexture(const TAssetPtr& asset);
std::shared_ptr<TS50::TScriptCode> AsScriptCode(const TAssetPtr& asset);

// The name-to-asset table content made for engine 4.0 expects: filled by name (loading what is not given)
// and read back as animated textures and sounds. With auto load, a name looked up before it was added is
// loaded then. A look-up of an absent name leaves an empty entry under it.
class TAssetMap40
{
public:
    TAssetMap40() = default;
    virtual ~TAssetMap40();
    TAssetMap40(const TAssetMap40&) = delete;
    TAssetMap40& operator=(const TAssetMap40&) = delete;

    // Every text of a list ended by a null pointer, loaded and reported when missing.
    void AddAssets(const char* const* names);
    // Stores the asset under the name, or, with none given, the engine-4.0 animation (".anm", ".xml") or
    // the asset manager's asset of the name; nothing is stored when nothing loads (logged unless quiet).
    void AddAsset(const TSharedString& name, bool quiet, const TAssetPtr& asset);
    std::shared_ptr<TAnimatedTexture40> GetAnimatedTexture(const TSharedString& name);
    std::shared_ptr<TS50::TSound> GetSound(const TSharedString& name);

    void SetAutoLoad(bool on) { m_autoLoad = on; }
    bool GetAutoLoad() const { return m_autoLoad; }
    size_t GetEntryCount() const { return m_assets.size(); }
    // Releases every stored asset.
    void Clear() { m_assets.clear(); }

    // Every "/" as "\".
    static TSharedString Normalise(const TSharedString& name);

private:
    TAssetPtr& Lookup(const TSharedString& name, bool autoLoad);

    std::map<TSharedString, TAssetPtr> m_assets;
    bool m_autoLoad = false;
};
} // namespace TS40
