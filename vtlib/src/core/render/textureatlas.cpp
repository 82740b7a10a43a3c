// Texture atlases: images and animation frames packed onto page textures, replaced by proxies.
#include "core/render/textureatlas.h"

#include "core/anim/animatedtexture.h"
#include "core/asset/assetmanager.h"
#include "core/asset/loader.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/image/packnode.h"
#include "core/render/renderer.h"
#include "core/render/surfacetexture.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace TS50
{
namespace
{
// Page creation is retried this often, a millisecond apart, before the build gives up.
constexpr int kPageTries = 100;

// Undoes a quarter turn set by the packer by swapping the axes, so a rectangle 20 wide and 50 high
// becomes 50 wide and 20 high again and the next packing starts from the image's own size.
void Turn(TImageInfo* image)
{
    if (!image->rotated)
        return;
    image->rect = TRect(image->rect.top, image->rect.left, image->rect.bottom, image->rect.right);
    image->rotated = false;
}

// Options after "?" are cut off first and case is ignored, so "walk.XML?slow" counts as an
// animation.
bool IsAnimationName(const TSharedString& name)
{
    const int question = name.FindChar('?');
    const TSharedString path = question < 0 ? name : name.Substring(0, question);
    const int length = path.Length();
    if (length < 4)
        return false;
    const TSharedString extension = path.Substring(length - 4);
    return extension.Compare(".xml", TFindFlags(kFindIgnoreCase)) == 0 ||
           extension.Compare(".anm", TFindFlags(kFindIgnoreCase)) == 0;
}
} // namespace

void TTextureAtlas::ClassId() {}

std::shared_ptr<TTextureAtlas> CreateTextureAtlas(const TSharedString& imageName)
{
    // The constructor is private and open only to this friend, which rules out std::make_shared.
    std::shared_ptr<TTextureAtlas> atlas(new TTextureAtlas);
    if (imageName.NotEmpty())
        atlas->AddImage(imageName);
    // The address makes the key unique among living atlases; the destructor removes the asset
    // under the same key.
    atlas->m_key = TSharedString::Printf(
        "atlas:%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(atlas.get())));
    if (TAssetManager* manager = GetAssetManager())
        manager->CacheAsset(atlas->m_key, atlas);
    return atlas;
}

TTextureAtlas::~TTextureAtlas()
{
    if (TAssetManager* manager = GetAssetManager())
        manager->RemoveAsset(m_key);
    // Load holds this mutex for its whole run, so records are not deleted while a build uses them.
    // Those still here were never placed, since BuildPage deletes each record it has copied.
    TMutexLock lock(m_mutex);
    for (TImageInfo* image : m_images)
        delete image;
    m_images.clear();
    m_pageCopies.clear();
}

void TTextureAtlas::AddTexture(const TSharedString& name, const TTexturePtr& texture)
{
    if (!texture)
        return;
    // Animations get their own queue because they are cut into frames, and are needed again once
    // the pages exist.
    if (std::shared_ptr<TAnimatedTexture> animated = AsAnimatedTexture(texture))
        m_animatedQueue.push_back({name, animated, false});
    else
        m_textureQueue.emplace_back(name, texture);
    if (TAssetManager* manager = GetAssetManager())
        manager->CacheAsset(name, texture);
    // A texture that still has to load counts as two units of work, any other as one. The total is
    // an estimate, which Load evens out at its end.
    m_totalWork += texture->GetLoadState() == kNotLoaded ? 2 : 1;
}

void TTextureAtlas::AddImage(const TSharedString& name)
{
    // Only definitions become animations: an image name would make an animation that can never load.
    if (IsAnimationName(name))
    {
        if (std::shared_ptr<TAnimatedTexture> animated =
                LoadAnimatedTexture(name + "?slow,alpha,proxyload,keepsurface", false))
        {
            m_totalWork += animated->GetLoadState() == kNotLoaded ? 2 : 1;
            m_animatedQueue.push_back({name, animated, false});
            if (TAssetManager* manager = GetAssetManager())
                manager->CacheAsset(name, animated);
        }
        return;
    }
    // The options go into the lookup only; the queue and the cache below use the plain name, which
    // the atlas entry later takes over.
    TTexturePtr texture = GetTexture(name + "?slow,proxyload");
    if (!texture)
        return;
    m_totalWork += texture->GetLoadState() == kNotLoaded ? 2 : 1;
    m_textureQueue.emplace_back(name, texture);
    if (TAssetManager* manager = GetAssetManager())
        manager->CacheAsset(name, texture);
}

void TTextureAtlas::Build(bool wait)
{
    // Only the first call gets past this, whatever wait it passes. The flag also lets GetProgress
    // report more than 0.
    if (m_started.exchange(true))
        return;
    if (wait)
    {
        // These waits must come before QueueLoad, because Load empties the texture queue once it
        // runs.
        for (const auto& entry : m_textureQueue)
            entry.second->WaitUntilLoaded();
        // The animation's own load, not its frames: those are what this atlas is about to make.
        for (const TAnimatedEntry& entry : m_animatedQueue)
            entry.texture->WaitUntilLoaded();
    }
    QueueLoad(wait);
}

float TTextureAtlas::GetProgress() const
{
    const int32_t total = m_totalWork.load();
    if (!m_started.load() || total == 0)
        return 0.0f;
    return float(m_doneWork.load()) / float(total);
}

bool TTextureAtlas::StopRequested() const
{
    // Without a loader thread the build runs inline and nobody can ask it to stop.
    TLoader* loader = GetLoader();
    return loader && loader->IsStopping();
}

void TTextureAtlas::AddImageRecord(const TSharedString& name, const TTexturePtr& texture, const TRect& source,
                                   int32_t w, int32_t h)
{
    if (w > kMaxPageSize || h > kMaxPageSize)
    {
        // It could never be placed, and each new page would be built empty for it.
        LogMessage(FormatString("TTextureAtlas: %s (%dx%d) is larger than a page and is left out",
                                name.CStr(), w, h));
        return;
    }
    // An image without a size, such as an empty frame rectangle, gets no record and therefore no
    // atlas entry.
    if (w <= 0 || h <= 0)
        return;
    TTextureImageInfo* image = new TTextureImageInfo;
    // Only the size counts here; BuildPage reads the place on the page from this rectangle after
    // packing.
    image->rect = TRect(0, 0, w, h);
    image->texture = texture;
    image->sourceRect = source;
    image->name = name;
    m_images.push_back(image);
}

bool TTextureAtlas::CollectImages()
{
    while (!m_textureQueue.empty())
    {
        // Name and texture are copied out because pop_front destroys the queue's entry.
        const TSharedString name = m_textureQueue.front().first;
        TTexturePtr texture = m_textureQueue.front().second;
        m_textureQueue.pop_front();
        if (texture->GetLoadState() == kNotLoaded && texture->Load())
            texture->SetLoadState(kLoaded);
        // The empty source rectangle, with right 0, stands for the whole texture. The size is read
        // only now, after the load attempt.
        AddImageRecord(name, texture, TRect(0, 0, 0, 0), texture->GetWidth(), texture->GetHeight());
        // The stop is tested after the record is made, so an image taken off the queue is not lost
        // when a later Load goes on.
        if (StopRequested())
            return false;
    }
    // Entries stay in this queue because Load still has to hand them their frame textures; the
    // collected flag keeps a resumed Load from cutting the same frames twice.
    for (TAnimatedEntry& entry : m_animatedQueue)
        if (!entry.collected && !CollectFrames(entry))
            return false;
    return true;
}

bool TTextureAtlas::CollectFrames(TAnimatedEntry& entry)
{
    TAnimatedTexture& animation = *entry.texture;
    if (animation.GetLoadState() == kNotLoaded)
        animation.SetLoadState(animation.Load() ? kLoaded : kFailed);
    // Set before the stop test at the end, so that an interrupted build does not add these frames
    // again.
    entry.collected = true;
    // A sheet is missing when the entries were there before the animation loaded.
    const TTexturePtr sheet = animation.GetSheet();
    if (animation.GetLoadState() == kLoaded && sheet)
    {
        const int32_t count = animation.GetFrameCount();
        for (int32_t f = 0; f < count; ++f)
        {
            const TRect rect = animation.GetFrameRect(f);
            AddImageRecord(TSharedString::Printf("%s[%d]", entry.name.CStr(), int(f)), sheet, rect,
                           rect.right - rect.left, rect.bottom - rect.top);
        }
        // Each record holds its own reference to the sheet, from which BuildPage has yet to copy.
        animation.ReleaseSheet();
    }
    if (m_doneWork < m_totalWork)
        ++m_doneWork;
    return !StopRequested();
}

bool TTextureAtlas::BuildPage()
{
    // The page grows by doubling one side at a time: 128x64, 128x128, 256x128, 256x256 and so on
    // up to 2048x2048.
    int32_t pageW = 128, pageH = 64;
    uint32_t placed = 0;
    for (;;)
    {
        // The code below takes the first placed records of m_images to be those that got a place:
        // it copies them, then erases that range.
        placed = PackRectangles(TRect(0, 0, pageW, pageH), m_images);
        // At the largest size a partial fit is accepted, and Load calls again for the records left
        // over.
        if (placed == m_images.size() || pageH >= kMaxPageSize)
            break;
        if (pageH == pageW)
            pageW *= 2;
        else
            pageH = pageW;
        // Turns from the failed attempt must be undone before packing anew. The break above skips
        // this, so the accepted layout keeps its turns.
        for (TImageInfo* image : m_images)
            Turn(image);
    }
    if (placed == 0)
    {
        // Nothing fits even the largest page: drop the rest rather than build empty pages for ever.
        LogMessage("TTextureAtlas: images that fit no page are left out");
        for (TImageInfo* image : m_images)
            delete image;
        m_images.clear();
        return true;
    }
    if (m_doneWork < m_totalWork - 2)
        ++m_doneWork;

    TTexturePtr page;
    for (int tries = 0; !page; ++tries)
    {
        page = TSurfaceTexture::CreateBlank(pageW, pageH, true, 0, false);
        if (page)
            break;
        if (StopRequested())
            return false;
        // The limit counts attempts, so 100 tries sleep 99 times before the build gives up.
        if (tries + 1 >= kPageTries)
        {
            LogMessage(FormatString("TTextureAtlas: could not create a %dx%d page", pageW, pageH));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_pages.push_back(page);
    // Clearing leaves the gaps between images transparent.
    page->Clear();

    for (uint32_t i = 0; i < placed; ++i)
    {
        TTextureImageInfo* image = static_cast<TTextureImageInfo*>(m_images[i]);
        const TRect& r = image->rect;
        // w and h are the upright size of the image. For a turned one the sides of the page
        // rectangle are swapped: 20 wide and 50 high on the page means w = 50 and h = 20.
        const int32_t w = image->rotated ? r.bottom - r.top : r.right - r.left;
        const int32_t h = image->rotated ? r.right - r.left : r.bottom - r.top;
        const TRect source = image->sourceRect.right != 0 ? image->sourceRect : TRect(0, 0, w, h);
        // The device copy is refused while a frame is drawn, as when a draw waits for an animation's
        // frames; the copy through locks is not.
        if (!image->rotated && !GetFrontRenderer()->IsDrawing())
            image->texture->CopyRect(r.left, r.top, &source, page);
        else
        {
            uint32_t *src = nullptr, *dst = nullptr;
            int32_t srcPitch = 0, dstPitch = 0;
            if (image->texture->Lock(&src, &srcPitch, 1))
            {
                // A frame rectangle may reach beyond its sheet; what lies outside stays clear.
                const int32_t sw = image->texture->GetWidth(), sh = image->texture->GetHeight();
                // Mode 0 reads and writes, as the page already holds the images copied before this
                // one.
                if (page->Lock(&dst, &dstPitch, 0))
                {
                    for (int32_t y = 0; y < h; ++y)
                        for (int32_t x = 0; x < w; ++x)
                        {
                            const int32_t sx = source.left + x, sy = source.top + y;
                            if (sx < 0 || sy < 0 || sx >= sw || sy >= sh)
                                continue;
                            // A turned image lies a quarter turn counterclockwise: its x runs up
                            // the page and its y runs to the right. With w = 50 and the rectangle
                            // at (10, 0), pixel (0, 0) goes to column 10, row 49, and pixel (49,
                            // 0) to column 10, row 0.
                            const size_t to =
                                image->rotated
                                    ? size_t(r.top + w - 1 - x) * size_t(dstPitch) + size_t(r.left + y)
                                    : size_t(r.top + y) * size_t(dstPitch) + size_t(r.left + x);
                            dst[to] = src[size_t(sy) * size_t(srcPitch) + size_t(sx)];
                        }
                    page->Unlock();
                }
                image->texture->Unlock();
            }
        }
        // This must come before the delete, because r refers to the rectangle inside the record.
        m_proxies.push_back(TProxyTexture::Create(image->name, page, r, image->rotated));
        delete image;
        m_images[i] = nullptr;
        if (i % 50 == 49 && m_doneWork < m_totalWork)
            ++m_doneWork;
    }

    // The copy is stored without row padding, so its stride is pageW whatever the pitch of the
    // page. If the lock fails it stays all zero but is still added, which keeps m_pageCopies in
    // step with m_pages.
    std::vector<uint32_t> copy(size_t(pageW) * size_t(pageH), 0);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (page->Lock(&pixels, &pitch, 1))
    {
        for (int32_t y = 0; y < pageH; ++y)
            std::memcpy(copy.data() + size_t(y) * size_t(pageW), pixels + size_t(y) * size_t(pitch),
                        size_t(pageW) * 4);
        page->Unlock();
    }
    m_pageCopies.push_back(std::move(copy));
    m_pageSizes.emplace_back(pageW, pageH);
    // The pointers removed here are already null; the records that found no place move to the
    // front for the next page.
    m_images.erase(m_images.begin(), m_images.begin() + placed);
    return true;
}

bool TTextureAtlas::Load()
{
    TMutexLock lock(m_mutex);
    if (!CollectImages())
        return false;
    // The loop ends because a successful BuildPage either places at least one record or drops them
    // all.
    while (!m_images.empty())
    {
        if (!BuildPage())
            return false;
        if (m_doneWork < m_totalWork - 3)
            m_doneWork += 2;
        if (StopRequested())
            return false;
    }
    // Runs only after the last page is built, when the entries named like "walk.xml[3]" exist.
    while (!m_animatedQueue.empty())
    {
        // The local copy keeps the animation alive after its queue entry is gone.
        TAnimatedEntry entry = m_animatedQueue.front();
        m_animatedQueue.pop_front();
        entry.texture->CollectFrameTextures(entry.name);
        // The animation owns this atlas; its last reference must not go on the loader thread.
        if (TAssetManager* manager = GetAssetManager())
            manager->DeferRelease(entry.texture);
        if (StopRequested())
            return false;
    }
    // The steps above are capped and approximate, so the count is set to the total to make a
    // finished build report exactly 1.
    m_doneWork = m_totalWork.load();
    return true;
}

// m_pageCopies and m_pageSizes are kept, because Reload refills the pages from them.
void TTextureAtlas::Unload()
{
    for (const TTexturePtr& page : m_pages)
        page->Unload();
}

void TTextureAtlas::Reload()
{
    for (size_t i = 0; i < m_pages.size(); ++i)
    {
        const TTexturePtr& page = m_pages[i];
        page->Reload();
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        // Mode 2 is enough because every row is overwritten. A page without a copy, or one that
        // cannot be locked, is skipped and the rest are still restored.
        if (i >= m_pageCopies.size() || !page->Lock(&pixels, &pitch, 2))
            continue;
        const int32_t w = m_pageSizes[i].first, h = m_pageSizes[i].second;
        // Rows are copied one by one because the copy's stride is w while the page's is pitch,
        // which may differ after the reload.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(pixels + size_t(y) * size_t(pitch), m_pageCopies[i].data() + size_t(y) * size_t(w),
                        size_t(w) * 4);
        page->Unlock();
    }
}
} // namespace TS50
