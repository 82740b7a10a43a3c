// A texture that is only device storage: blank textures, render targets and atlas pages.
#include "core/render/devicetexture.h"

#include "core/asset/rendermutex.h"
#include "core/base/mutex.h"
#include "core/render/rendererimpl.h"

#include <cstring>

namespace TS50
{
// Wraps one device texture whose storage can be larger than the image it holds. Create builds the
// object and its storage together, and Reload runs the same storage step again after Unload has
// dropped it. Lock and Unlock form a pair that holds the render mutex for the whole time the
// caller writes pixels, with m_locked recording that state. ReadPixels instead locks and releases
// within one call. Creating and unloading storage also keep the renderer's texture memory count in
// balance.
void TDeviceTexture::ClassId() {}

TDeviceTexture::TDeviceTexture(int32_t width, int32_t height, bool renderTarget, int32_t storageWidth,
                               int32_t storageHeight)
    : m_width(width), m_height(height), m_storageWidth(storageWidth > 0 ? storageWidth : width),
      m_storageHeight(storageHeight > 0 ? storageHeight : height), m_renderTarget(renderTarget)
{
}

std::shared_ptr<TDeviceTexture> TDeviceTexture::Create(int32_t width, int32_t height, bool renderTarget,
                                                       int32_t storageWidth, int32_t storageHeight)
{
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return nullptr;
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<TDeviceTexture> texture(
        new TDeviceTexture(width, height, renderTarget, storageWidth, storageHeight));
    if (!texture->CreateStorage())
        return nullptr;
    texture->SetLoadState(kLoaded);
    return texture;
}

TDeviceTexture::~TDeviceTexture()
{
    Unload();
}

bool TDeviceTexture::CreateStorage()
{
    TRendererImpl* impl = TRendererImpl::Get();
    IGfxDevice* device = impl ? impl->GetDevice() : nullptr;
    if (!device)
        return false;
    TMutexLock lock(GetRenderMutex());
    std::shared_ptr<IGfxTexture> storage;
    GfxResult r =
        device->CreateTexture(uint32_t(m_storageWidth), uint32_t(m_storageHeight), 1,
                              m_renderTarget ? uint32_t(GFXUSAGE_RENDERTARGET) : 0u, GFXFMT_A8R8G8B8,
                              m_renderTarget ? GFXPOOL_DEFAULT : GFXPOOL_MANAGED, &storage);
    if (GfxFailed(r) || !storage)
    {
        impl->LogDxError(r, __LINE__);
        return false;
    }
    m_storage = storage;
    // Counts four bytes per pixel, so 256 x 256 storage adds 262144. Unload subtracts the same
    // product, so the storage sizes must not change in between.
    impl->AddTextureMemory(m_storageWidth * m_storageHeight * 4);
    return true;
}

void TDeviceTexture::GetDeviceSize(int32_t* width, int32_t* height) const
{
    *width = m_storageWidth;
    *height = m_storageHeight;
}

bool TDeviceTexture::Lock(uint32_t** pixels, int32_t* pitch, int32_t mode)
{
    *pixels = nullptr;
    *pitch = 0;
    if (!m_storage || m_locked)
        return false;
    // On success the mutex stays held after the return, so each successful Lock needs an Unlock.
    // The failure path below has to release it itself.
    GetRenderMutex().Lock();
    GfxLockedRect locked;
    if (GfxFailed(m_storage->LockRect(0, &locked, nullptr, mode == 1 ? uint32_t(GFXLOCK_READONLY) : 0u)))
    {
        GetRenderMutex().Unlock();
        return false;
    }
    *pixels = static_cast<uint32_t*>(locked.pBits);
    *pitch = locked.Pitch / 4;
    m_locked = true;
    return true;
}

void TDeviceTexture::Unlock()
{
    if (!m_locked)
        return;
    m_storage->UnlockRect(0);
    m_locked = false;
    GetRenderMutex().Unlock();
}

void TDeviceTexture::Unload()
{
    if (!m_storage)
        return;
    // An outstanding lock must end while m_storage still exists: Unlock calls through that pointer
    // and then releases the render mutex. Without a lock it does nothing.
    Unlock();
    m_storage.reset();
    if (TRendererImpl* impl = TRendererImpl::Get())
        impl->AddTextureMemory(-(m_storageWidth * m_storageHeight * 4));
}

void TDeviceTexture::Reload()
{
    if (!m_storage)
        CreateStorage();
}

bool TDeviceTexture::ReadPixels(uint32_t* out) const
{
    TRendererImpl* impl = TRendererImpl::Get();
    IGfxDevice* device = impl ? impl->GetDevice() : nullptr;
    if (!device || !m_storage)
        return false;
    TMutexLock lock(GetRenderMutex());
    std::shared_ptr<IGfxSurface> surface, copy;
    if (GfxFailed(m_storage->GetSurfaceLevel(0, &surface)) || !surface)
        return false;
    GfxSurfaceDesc desc;
    surface->GetDesc(&desc);
    std::shared_ptr<IGfxSurface> source = surface;
    if (m_renderTarget)
    {
        if (GfxFailed(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                          GFXPOOL_SYSTEMMEM, &copy)) ||
            GfxFailed(device->GetRenderTargetData(surface, copy)))
            return false;
        source = copy;
    }
    GfxLockedRect locked;
    if (GfxFailed(source->LockRect(&locked, nullptr, GFXLOCK_READONLY)))
        return false;
    // Rows are copied one at a time because the source pitch may be wider than the image, while
    // out is tightly packed and needs width * height pixels. An image 100 wide in storage 128 wide
    // copies 400 bytes per row and skips the padding.
    for (int32_t y = 0; y < m_height; ++y)
        std::memcpy(out + size_t(y) * m_width, static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                    size_t(m_width) * 4);
    source->UnlockRect();
    return true;
}
} // namespace TS50
