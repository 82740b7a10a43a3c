// The texture of an image file or of a blank surface made in code.
#include "core/render/surfacetexture.h"

#include "core/asset/assetmanager.h"
#include "core/asset/rendermutex.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/base/mutex.h"
#include "core/image/imagefile.h"
#include "core/render/renderer.h"
#include "core/render/rendertypes.h"

#include <algorithm>
#include <string>

namespace TS50
{
namespace
{
// Backs a texture with one block of storage, filled from an image file or made blank, and caches
// it in the asset manager under its full name or, without a name, under a key built from its
// address. Lookups try the cache first, then make a texture and queue or postpone its load; sizes,
// alpha, drawing and copying go through WaitForLoad before they use the data. Lock takes the
// render mutex and keeps it until Unlock, so a successful Lock must be paired with an Unlock.
TSharedString BlankKey(const void* address)
{
    return TSharedString::Printf("%lx:tex:r",
                                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
}

bool HasOption(const TSharedString& name, const char* option)
{
    // The search starts at the question mark, so the path itself does not count: "a.png?noqueue"
    // has the option "noqueue", "noqueue.png" does not. After the mark it is a plain substring
    // match.
    const std::string s = name.CStr();
    const size_t q = s.find('?');
    return q != std::string::npos && s.find(option, q) != std::string::npos;
}
} // namespace

void TSurfaceTexture::ClassId() {}

TSurfaceTexture::TSurfaceTexture() : m_data(CreateTextureData()) {}

TSurfaceTexture::~TSurfaceTexture()
{
    // A texture destroyed while locked would otherwise leave the render mutex held.
    if (IsLocked())
        Unlock();
    // The key is set only for a cached texture without a name; entries under a real name are not
    // removed here.
    if (m_blankKey.NotEmpty())
        if (TAssetManager* manager = GetAssetManager())
            manager->RemoveAsset(m_blankKey);
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Create(const TSharedString& name, bool uncached)
{
    std::shared_ptr<TSurfaceTexture> texture(new TSurfaceTexture);
    if (!uncached)
    {
        TSharedString key = name;
        if (key.IsEmpty())
            key = texture->m_blankKey = BlankKey(texture.get());
        if (TAssetManager* manager = GetAssetManager())
            manager->CacheAsset(key, texture);
    }
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateBlank(int32_t width, int32_t height, bool alpha,
                                                              int32_t kind, bool uncached)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::shared_ptr<TSurfaceTexture> texture = Create("", uncached);
    TTextureData& d = *texture->m_data;
    d.flags = uint8_t((alpha ? TTextureData::kAlpha : 0) | TTextureData::kBlank);
    if (kind == 1)
        d.flags |= TTextureData::kRenderTarget;
    else if (kind == 2)
        d.flags |= TTextureData::kDynamic;
    else if (kind == 3)
        d.flags |= TTextureData::kSimple;
    if (!d.Create(width, height, true))
        return nullptr;
    texture->UpdateTextureRect();
    texture->OnLoaded();
    // WaitForLoad waits only in the state kNotLoaded, so after this the getters answer at once.
    texture->SetLoadState(kLoaded);
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Get(const TSharedString& name, bool urgent)
{
    // Checked before anything is created, so a name that resolves to no file leaves no new cache
    // entry behind.
    if (ResolveImageName(name).IsEmpty())
        return nullptr;
    TAssetManager* manager = GetAssetManager();
    if (manager)
        if (TAssetPtr found = manager->FindAsset(name))
            return AssetCast<TSurfaceTexture>(found);
    std::shared_ptr<TSurfaceTexture> texture = Create(name, false);
    texture->m_data->name = name;
    texture->m_data->flags |= TTextureData::kAlphaFromFile;
    // With "noqueue" the texture is returned without a queued load, and the first call that needs
    // its data goes through WaitForLoad.
    if (!HasOption(name, "noqueue"))
        texture->QueueLoad(urgent);
    if (urgent && texture->GetLoadState() == kFailed)
        return nullptr;
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::GetWithMask(const TSharedString& imageName,
                                                              const TSharedString& maskName, bool loadNow)
{
    if (ResolveImageName(imageName).IsEmpty() || ResolveImageName(maskName).IsEmpty())
        return nullptr;
    // For "a.png" and "m.png" the key is "a.png?mask=m.png", while the data keeps the two names
    // apart for LoadImage. A cached texture is returned as found, whatever loadNow says.
    const TSharedString key = imageName + "?mask=" + maskName;
    if (TAssetManager* manager = GetAssetManager())
        if (TAssetPtr found = manager->FindAsset(key))
            return AssetCast<TSurfaceTexture>(found);
    std::shared_ptr<TSurfaceTexture> texture = Create(key, false);
    texture->m_data->flags |= TTextureData::kAlpha;
    texture->m_data->name = imageName;
    texture->m_data->maskName = maskName;
    if (loadNow)
    {
        texture->WaitForLoad();
        if (texture->GetLoadState() == kFailed)
            return nullptr;
    }
    return texture;
}

void TSurfaceTexture::WaitForLoad() const
{
    // Waiting changes the object although the getters are const, hence the cast. A failed load is
    // not waited for again, so callers that draw or lock still test for a device texture.
    if (GetLoadState() == kNotLoaded)
        const_cast<TSurfaceTexture*>(this)->WaitUntilLoaded();
}

void TSurfaceTexture::Unload()
{
    m_data->ReleaseDeviceObjects();
}

void TSurfaceTexture::Reload()
{
    m_data->Restore();
    // A blank texture has no name and so no file to read again; nothing is queued for it.
    if (m_data->name.NotEmpty())
        QueueLoad(false);
}

bool TSurfaceTexture::Load()
{
    if (!m_data->LoadImage(m_data->name, m_data->maskName))
        return false;
    UpdateTextureRect();
    OnLoaded();
    return true;
}

void TSurfaceTexture::UpdateTextureRect()
{
    TTextureData& d = *m_data;
    // The storage may be larger than the image: 100 x 60 in 128 x 64 gives uMax 0.78125 and vMax
    // 0.9375. With equal sizes the flag is cleared and both values stay as they were.
    if (d.width == d.storageWidth && d.height == d.storageHeight)
    {
        d.flags &= uint8_t(~TTextureData::kPartial);
        return;
    }
    d.flags |= TTextureData::kPartial;
    d.uMax = float(d.width) / float(d.storageWidth);
    d.vMax = float(d.height) / float(d.storageHeight);
}

int32_t TSurfaceTexture::GetWidth() const
{
    WaitForLoad();
    return m_data->width;
}

int32_t TSurfaceTexture::GetHeight() const
{
    WaitForLoad();
    return m_data->height;
}

bool TSurfaceTexture::IsSlow() const
{
    WaitForLoad();
    return (m_data->flags & TTextureData::kSimple) != 0;
}

bool TSurfaceTexture::HasAlpha() const
{
    WaitForLoad();
    return (m_data->flags & TTextureData::kAlpha) != 0;
}

void TSurfaceTexture::GetDeviceSize(int32_t* width, int32_t* height) const
{
    WaitForLoad();
    *width = m_data->storageWidth;
    *height = m_data->storageHeight;
}

void TSurfaceTexture::Draw(const TDrawParams& params)
{
    WaitForLoad();
    TRenderer* renderer = GetFrontRenderer();
    if (!m_data->GetDeviceTexture() || !renderer->IsIn2d() || (m_data->flags & TTextureData::kSimple))
        return;
    TVec2 corners[4], uv[2];
    GetQuad(params, corners, uv);
    if (IsEnabled("softwaretextureculling"))
    {
        TRect clip = renderer->GetClipRect();
        if (clip.left < clip.right)
        {
            const TRect viewport = renderer->GetViewport();
            // Makes the clip rectangle relative to the viewport's corner before it is compared
            // with the quad: with the viewport at (100, 50), a clip left of 120 becomes 20.
            clip.Offset(-viewport.left, -viewport.top);
            float l = corners[0].x, r = corners[0].x, t = corners[0].y, b = corners[0].y;
            for (int i = 1; i < 4; ++i)
            {
                l = std::min(l, corners[i].x);
                r = std::max(r, corners[i].x);
                t = std::min(t, corners[i].y);
                b = std::max(b, corners[i].y);
            }
            // The strict comparisons keep a quad that merely touches the edge. The box around a
            // turned quad is larger than the quad, so some quads outside the clip are still drawn.
            if (float(clip.right) < l || float(clip.left) > r || float(clip.bottom) < t ||
                float(clip.top) > b)
                return;
        }
    }
    TColoredVertex vertices[4];
    BuildQuadVertices(vertices, corners, uv, params.alpha, params.tint);
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    effect->SetTexture(std::static_pointer_cast<TTexture>(shared_from_this()));
    // A mode of -1 leaves the blend mode the effect already has.
    if (params.blendMode != -1)
        effect->SetBlendMode(params.blendMode);
    renderer->DrawVertices(kPrimTriangleFan, TVertexSet(vertices, 4));
}

bool TSurfaceTexture::Lock(uint32_t** pixels, int32_t* pitch, int32_t mode)
{
    *pixels = nullptr;
    *pitch = 0;
    // Tested before the mutex is taken: a second Lock fails and leaves the first one in force.
    if (IsLocked())
        return false;
    TMutex& renderMutex = GetRenderMutex();
    renderMutex.Lock(kInfinite);
    WaitForLoad();
    // A render target can be locked in mode 1 only. Each failure from here on gives the mutex
    // back, since Unlock does nothing for a texture that is not marked locked.
    if (!m_data->GetDeviceTexture() || (IsRenderTarget() && mode != 1))
    {
        renderMutex.Unlock();
        return false;
    }
    if (!m_data->Lock(pixels, pitch, mode))
    {
        renderMutex.Unlock();
        return false;
    }
    // IsLocked reads this bit. It is set only on success, and the mutex stays held until Unlock.
    m_data->state |= 1;
    return true;
}

void TSurfaceTexture::Unlock()
{
    if (!IsLocked())
        return;
    m_data->state &= uint8_t(~1);
    m_data->Unlock();
    // Released last, so that another thread waiting in Lock gets in only after the storage is
    // unlocked.
    GetRenderMutex().Unlock();
}

void TSurfaceTexture::Clear()
{
    WaitForLoad();
    if (!m_data->GetDeviceTexture())
        return;
    if (!IsRenderTarget())
    {
        m_data->Clear();
        return;
    }
    TTexturePtr self = std::static_pointer_cast<TTexture>(shared_from_this());
    // Covers the whole storage, including any part beyond the image size.
    GetFrontRenderer()->FillRect(TRect(0, 0, m_data->storageWidth, m_data->storageHeight), TColor(0, 0, 0, 0),
                                 self);
}

void TSurfaceTexture::CopyRect(int32_t x, int32_t y, const TRect* source, const TTexturePtr& destination)
{
    WaitForLoad();
    if (!m_data->GetDeviceTexture())
        return;
    TMutexLock lock(GetRenderMutex());
    if (!destination || !destination->IsKindOf(&TSurfaceTexture::ClassId))
        return;
    if (GetFrontRenderer()->IsDrawing())
        return;
    TRect rect;
    if (!ClipCopyRect(source, m_data->width, m_data->height, destination->GetWidth(),
                      destination->GetHeight(), x, y, rect))
        return;
    m_data->CopyTo(x, y, &rect, destination);
}

bool TSurfaceTexture::Save(const TSharedString& fileName, float quality)
{
    // Lock below takes the same mutex again, so this relies on a mutex that its owner can
    // re-enter.
    TMutexLock lock(GetRenderMutex());
    WaitForLoad();
    const std::string f = fileName.CStr();
    if (f.find(".jpg") == std::string::npos && f.find(".png") == std::string::npos)
    {
        LogMessage("TSurfaceTexture::Save only supports .jpg and .png files");
        return false;
    }
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!Lock(&pixels, &pitch, 1))
        return false;
    // Lock gives the pitch in pixels of four bytes, so a pitch of 128 is passed on as 512.
    const bool written = SaveImageFile(fileName, pixels, uint32_t(m_data->width), uint32_t(m_data->height),
                                       uint32_t(pitch) * 4, quality);
    Unlock();
    return written;
}

// ---- Finding and making textures -------------------------------------------------------------------

TTexturePtr GetTexture(const TSharedString& name)
{
    // The lookup casts to TTexture, so a cached texture of another class under this name is
    // accepted too.
    if (TTexturePtr found = FindTexture(name))
        return found;
    return TSurfaceTexture::Get(name, false);
}

TTexturePtr FindTexture(const TSharedString& name)
{
    TAssetManager* manager = GetAssetManager();
    return manager ? AssetCast<TTexture>(manager->FindAsset(name)) : nullptr;
}

TTexturePtr GetMaskedTexture(const TSharedString& imageName, const TSharedString& maskName)
{
    // Looks under image + "." + mask, a different key from the "?mask=" one that GetWithMask
    // searches and fills.
    if (TTexturePtr found = FindTexture(imageName + "." + maskName))
        return found;
    return TSurfaceTexture::GetWithMask(imageName, maskName, false);
}

TTexturePtr CreateTexture(int32_t width, int32_t height, bool withAlpha, int32_t kind)
{
    return TSurfaceTexture::CreateBlank(width, height, withAlpha, kind, false);
}

void RegisterTextureFactories()
{
    // One factory serves all three extensions, and its loadNow becomes the urgent flag of Get.
    for (const char* extension : {"jpg", "png", "jp2"})
        TAssetManager::RegisterFactory(extension,
                                       [](const TSharedString& name, bool loadNow) -> TAssetPtr
                                       { return TSurfaceTexture::Get(name, loadNow); });
}
} // namespace TS50
