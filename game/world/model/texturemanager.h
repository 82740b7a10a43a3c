// The cache of textures composed from up to four tinted layer textures, rebuilt after a device reset.
#pragma once

#include "core/base/color.h"
#include "core/base/sharedstring.h"
#include "core/render/texture.h"

#include <map>
#include <memory>
#include <vector>

namespace TS50
{
class TEngineApp;
}
class TTextureManagerRefreshListener;

// Every mesh asking for the same layers and tints receives the same texture. The cache holds weak
// references only: a composed texture lives as long as a mesh holds it. Main thread only.
class TTextureManager
{
public:
    static TTextureManager* Get();
    // The manager, or null while none exists.
    static TTextureManager* Peek();
    static void Destroy();

    TTextureManager();
    ~TTextureManager();
    TTextureManager(const TTextureManager&) = delete;
    TTextureManager& operator=(const TTextureManager&) = delete;

    // out = the composed texture of the stack; one tint per layer when tints are given, and a tint whose
    // red is negative leaves its layer untinted. Empty when no layer could be read.
    void ComposeLayers(TS50::TTexturePtr& out, const std::vector<TS50::TSharedString>& names,
                       const std::vector<TS50::TColor>& tints, bool rebuild);
    // Composes every stack still in use again, into its existing texture.
    void RebuildAll();

    // The layers' names, each followed by "?" and "%1.5f" per tint component when tinted, joined by ":".
    static TS50::TSharedString MakeKey(const std::vector<TS50::TSharedString>& names,
                                       const std::vector<TS50::TColor>& tints);
    // The names and tints of a key (alpha 1).
    static void ParseKey(const TS50::TSharedString& key, std::vector<TS50::TSharedString>& names,
                         std::vector<TS50::TColor>& tints);

private:
    std::map<TS50::TSharedString, std::weak_ptr<TS50::TTexture>> m_cache;
    TTextureManagerRefreshListener* m_listener = nullptr;
    // The application that holds the listener; another one's list never had it.
    TS50::TEngineApp* m_listenerApp = nullptr;
};
