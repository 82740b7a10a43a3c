// The layered texture manager: cache keys, composing tinted layers on the processor, and the rebuild after
// a device reset.
#include "world/model/texturemanager.h"

#include "core/app/engineapp.h"
#include "core/base/log.h"
#include "core/base/task.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace TS50;

// Rebuilds every composed texture still in use after a device reset, and stays registered.
class TTextureManagerRefreshListener : public TTask
{
public:
    // Peek keeps a reset from creating a manager that nobody has asked for.
    bool Run() override
    {
        if (TTextureManager* manager = TTextureManager::Peek())
            manager->RebuildAll();
        return true;
    }
};

namespace
{
std::unique_ptr<TTextureManager> g_manager;

// A negative red marks a layer as untinted, as does a tint list too short to reach it.
bool IsTinted(const std::vector<TColor>& tints, size_t layer)
{
    return layer < tints.size() && tints[layer].r >= 0.0f;
}

float Channel(uint32_t pixel, int shift)
{
    return float((pixel >> shift) & 0xFFu) / 255.0f;
}

// Truncates and caps at 255, so 0.5 becomes 127 and an alpha sum of 1.2 becomes 255.
uint32_t Byte(float component)
{
    return uint32_t(std::min(255.0f, component * 255.0f));
}

float Overlay(float c, float t)
{
    if (c < 0.5f)
        return 2.0f * c * t;
    if (c > 0.5f)
        return 1.0f - (1.0f - t) * (2.0f - 2.0f * c);
    return c;
}

// Blends one layer over the result, pixel by pixel.
void BlendLayer(uint32_t* result, int32_t resultPitch, const uint32_t* layer, int32_t layerPitch,
                int32_t width, int32_t height, bool tinted, const TColor& tint)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            // The pitches count pixels, not bytes, since they index 32-bit elements.
            const uint32_t s = layer[size_t(y) * size_t(layerPitch) + size_t(x)];
            if ((s >> 24) == 0)
                continue;
            uint32_t& d = result[size_t(y) * size_t(resultPitch) + size_t(x)];
            float sr = Channel(s, 16), sg = Channel(s, 8), sb = Channel(s, 0);
            const float sa = Channel(s, 24);
            if (tinted)
            {
                sr = Overlay(sr, tint.r);
                sg = Overlay(sg, tint.g);
                sb = Overlay(sb, tint.b);
            }
            float dr = Channel(d, 16), dg = Channel(d, 8), db = Channel(d, 0), da = Channel(d, 24);
            // A result pixel without alpha has no colour worth mixing, so the layer pixel replaces
            // it whole.
            if (da == 0.0f)
            {
                dr = sr;
                dg = sg;
                db = sb;
                da = sa;
            }
            else
            {
                // With dr = 0.2, sr = 1 and sa = 0.25 the red becomes 0.15 + 0.25 = 0.4. Alphas
                // are added, and Byte caps the sum.
                dr = (1.0f - sa) * dr + sa * sr;
                dg = (1.0f - sa) * dg + sa * sg;
                db = (1.0f - sa) * db + sa * sb;
                da = da + sa;
            }
            d = Byte(da) << 24 | Byte(dr) << 16 | Byte(dg) << 8 | Byte(db);
        }
}
} // namespace

// Created on first use; after Destroy the next call makes a fresh manager with an empty cache.
TTextureManager* TTextureManager::Get()
{
    if (!g_manager)
        g_manager = std::make_unique<TTextureManager>();
    return g_manager.get();
}

TTextureManager* TTextureManager::Peek()
{
    return g_manager.get();
}

void TTextureManager::Destroy()
{
    g_manager.reset();
}

// The listener is registered only if the application exists at this moment; no later call makes up
// for it.
TTextureManager::TTextureManager()
{
    if (TEngineApp* app = TEngineApp::Get())
    {
        m_listener = new TTextureManagerRefreshListener();
        m_listenerApp = app;
        app->AddRefreshListener(m_listener);
    }
}

TTextureManager::~TTextureManager()
{
    // A listener whose application is gone went with that application's list.
    if (m_listener && TEngineApp::Get() == m_listenerApp)
    {
        // The application's list must let go of the listener before it is deleted.
        m_listenerApp->RemoveRefreshListener(m_listener);
        delete m_listener;
    }
}

// Names a and b with one tint give "a?1.00000?0.50000?0.00000:b". ParseKey has to read this form
// back, so names must not contain ':' or '?', and the two functions must change together. Alpha is
// left out, and tints that print alike to five decimals share a key.
TSharedString TTextureManager::MakeKey(const std::vector<TSharedString>& names,
                                       const std::vector<TColor>& tints)
{
    TSharedString key;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (key.NotEmpty())
            key.Append(":", 1);
        key.Append(names[i]);
        if (i < tints.size())
            key.Append(TSharedString::Printf("?%1.5f?%1.5f?%1.5f", double(tints[i].r), double(tints[i].g),
                                             double(tints[i].b)));
    }
    return key;
}

// Splits at whichever of ':' and '?' comes first. A name without a tint adds nothing to tints; the
// two lists still line up because MakeKey writes tints for the leading names only.
void TTextureManager::ParseKey(const TSharedString& key, std::vector<TSharedString>& names,
                               std::vector<TColor>& tints)
{
    const std::string text = key.CStr();
    size_t at = 0;
    while (at < text.size())
    {
        const size_t colon = text.find(':', at), question = text.find('?', at);
        if (colon == std::string::npos && question == std::string::npos)
        {
            names.push_back(text.substr(at).c_str());
            return;
        }
        if (question == std::string::npos || (colon != std::string::npos && colon < question))
        {
            names.push_back(text.substr(at, colon - at).c_str());
            at = colon + 1;
            continue;
        }
        names.push_back(text.substr(at, question - at).c_str());
        at = question + 1;
        float rgb[3] = {};
        for (float& component : rgb)
        {
            // find answers npos, the largest size_t, when it finds nothing, so min picks the
            // separator that exists; npos from both means this is the last number.
            const size_t end = std::min(text.find('?', at), text.find(':', at));
            component = std::strtof(
                text.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str(), nullptr);
            at = end == std::string::npos ? text.size() : end + 1;
        }
        tints.push_back(TColor(rgb[0], rgb[1], rgb[2], 1.0f));
    }
}

// Answers a live cached texture unless rebuild is set; otherwise it composes the layers in order
// into one texture with the size of the first layer that loads. Layers that are missing, of
// another size or impossible to lock are skipped.
void TTextureManager::ComposeLayers(TTexturePtr& out, const std::vector<TSharedString>& names,
                                    const std::vector<TColor>& tints, bool rebuild)
{
    const TSharedString key = MakeKey(names, tints);
    const auto found = m_cache.find(key);
    TTexturePtr cached = found == m_cache.end() ? nullptr : found->second.lock();
    if (!rebuild && cached)
    {
        out = cached;
        return;
    }
    TTexturePtr result;
    if (names.size() == 1 && tints.empty())
    {
        result = rebuild && cached ? cached : GetTexture(names[0]);
    }
    else
    {
        // A rebuild refills the live texture object, so those who hold it see the new pixels
        // without fetching it again.
        result = rebuild ? cached : nullptr;
        // A texture that survived the reset would blend over its old pixels.
        if (result)
            result->Clear();
        bool locked = false;
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        for (size_t i = 0; i < names.size(); ++i)
        {
            TTexturePtr layer = GetTexture(names[i] + "?slow");
            if (!layer)
                continue;
            const int32_t width = layer->GetWidth(), height = layer->GetHeight();
            if (!result)
                result = CreateTexture(width, height, layer->HasAlpha(), 0);
            if (!result)
                continue;
            if (result->GetWidth() != width || result->GetHeight() != height)
            {
                LogMessage("ERROR: Layer texture is not the same height/width as base texture: %s", names[i]);
                continue;
            }
            // An untinted base layer is copied as it is and needs no blending.
            if (i == 0 && !IsTinted(tints, 0))
            {
                if (locked)
                {
                    result->Unlock();
                    locked = false;
                }
                layer->CopyRect(0, 0, nullptr, result);
                continue;
            }
            if (!locked)
            {
                // The lock is kept across the remaining layers and released once after the loop.
                locked = result->Lock(&pixels, &pitch, 0);
                if (!locked)
                {
                    LogMessage("LOCK FAILED!");
                    continue;
                }
            }
            uint32_t* layerPixels = nullptr;
            int32_t layerPitch = 0;
            if (!layer->Lock(&layerPixels, &layerPitch, 1))
                continue;
            BlendLayer(pixels, pitch, layerPixels, layerPitch, width, height, IsTinted(tints, i),
                       i < tints.size() ? tints[i] : TColor());
            layer->Unlock();
        }
        if (locked)
            result->Unlock();
    }
    // The cache holds weak references and does not keep a texture alive. A null result counts as a
    // miss, so the next call tries the layers again.
    m_cache[key] = result;
    out = result;
}

// The key is the whole recipe: ParseKey recovers names and tints from it, and ComposeLayers makes
// the same key from them and so finds the entry to refill.
void TTextureManager::RebuildAll()
{
    // Rebuilding may add entries; walk a copy of the keys still in use.
    std::vector<TSharedString> keys;
    for (const auto& [key, texture] : m_cache)
        if (!texture.expired())
            keys.push_back(key);
    for (const TSharedString& key : keys)
    {
        std::vector<TSharedString> names;
        std::vector<TColor> tints;
        ParseKey(key, names, tints);
        TTexturePtr out;
        ComposeLayers(out, names, tints, true);
    }
}
