// Texture atlases: images packed onto shared pages.
#pragma once

#include "core/asset/asset.h"
#include "core/base/mutex.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/image/imageinfo.h"
#include "core/render/texture.h"

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace TS50
{
class TAnimatedTexture;

// One image waiting for a page: the texture that holds its pixels, the rectangle of them (right 0 for the
// whole texture) and the name its atlas entry gets.
class TTextureImageInfo : public TImageInfo
{
public:
    TTexturePtr texture;
    TRect sourceRect;
    TSharedString name;
};

// Packs many small images onto a few page textures on the loader thread and replaces each image by an
// atlas entry (a proxy texture) cached under the image's name, so that draws of entries of one page share
// one bound texture. Pages are kept in memory as well, so a device reset restores them without files.
class TTextureAtlas : public TAsset
{
public:
    static constexpr int32_t kMaxPageSize = 2048;

    static void ClassId();
    TSharedString GetClassName() const override { return "TTextureAtlas"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TTextureAtlas::ClassId || TAsset::IsKindOf(id);
    }
    ~TTextureAtlas() override;

    void Unload() override;
    void Reload() override;
    // The build, on the loader thread; false when the loader was asked to stop (a later Load goes on).
    bool Load() override;
    // Done work over total work once the build has started, else 0.
    float GetProgress() const;

    // An animated texture gives its frames, each entry named after name and the frame index ("walk.xml[3]").
    void AddTexture(const TSharedString& name, const TTexturePtr& texture);
    // An animation definition (".xml", ".anm") or an image, loaded as system-memory textures; nothing when
    // no such file exists.
    void AddImage(const TSharedString& name);
    // Queues the atlas for loading once (urgently when wait is set, after every texture and animation has
    // loaded).
    void Build(bool wait);

    const std::vector<std::shared_ptr<TProxyTexture>>& GetProxies() const { return m_proxies; }
    const std::vector<TTexturePtr>& GetPages() const { return m_pages; }

private:
    // Animations stay queued until their frame entries exist; collected marks those whose frames were cut.
    struct TAnimatedEntry
    {
        TSharedString name;
        std::shared_ptr<TAnimatedTexture> texture;
        bool collected = false;
    };

    friend std::shared_ptr<TTextureAtlas> CreateTextureAtlas(const TSharedString& imageName);
    TTextureAtlas() = default;
    bool CollectImages();
    // false when the build must stop.
    bool CollectFrames(TAnimatedEntry& entry);
    // Adds one image record unless it could never be placed.
    void AddImageRecord(const TSharedString& name, const TTexturePtr& texture, const TRect& source, int32_t w,
                        int32_t h);
    // false when the build must stop.
    bool BuildPage();
    bool StopRequested() const;

    TSharedString m_key;
    // Textures with the names they were added under, which their entries take over.
    std::deque<std::pair<TSharedString, TTexturePtr>> m_textureQueue;
    std::deque<TAnimatedEntry> m_animatedQueue;
    std::vector<std::shared_ptr<TProxyTexture>> m_proxies;
    std::vector<TImageInfo*> m_images; // owned TTextureImageInfo records
    std::vector<TTexturePtr> m_pages;
    std::vector<std::vector<uint32_t>> m_pageCopies;
    std::vector<std::pair<int32_t, int32_t>> m_pageSizes;
    TMutex m_mutex;
    std::atomic<int32_t> m_totalWork{0}, m_doneWork{0};
    std::atomic<bool> m_started{false};
};

// An empty atlas (with the image added when the name is not empty), cached under "atlas:%x".
std::shared_ptr<TTextureAtlas> CreateTextureAtlas(const TSharedString& imageName);
} // namespace TS50
