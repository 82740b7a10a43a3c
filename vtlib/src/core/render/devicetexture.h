// A texture that is only device storage: blank textures, render targets and atlas pages.
#pragma once

#include "core/render/texture.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class IGfxTexture;

// A texture that is only device storage of a given size: blank textures, render targets and the images
// the renderer's own code builds. Its storage may be larger than the image (padded sizes); the image then
// sits in the top-left corner. Unload gives the storage up; Reload makes it again, empty.
class TDeviceTexture : public TTexture
{
public:
    static void ClassId();
    TSharedString GetClassName() const override { return "TDeviceTexture"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TDeviceTexture::ClassId || TTexture::IsKindOf(id);
    }

    // storage sizes of 0 take the image size.
    static std::shared_ptr<TDeviceTexture> Create(int32_t width, int32_t height, bool renderTarget,
                                                  int32_t storageWidth = 0, int32_t storageHeight = 0);
    ~TDeviceTexture() override;

    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    bool IsRenderTarget() const override { return m_renderTarget; }
    std::shared_ptr<IGfxTexture> GetDeviceTexture() const override { return m_storage; }
    void GetDeviceSize(int32_t* width, int32_t* height) const override;
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) override;
    void Unlock() override;
    void Unload() override;
    void Reload() override;

    // The pixels of a render target, read back through a system-memory copy; false without storage.
    bool ReadPixels(uint32_t* out) const;

private:
    TDeviceTexture(int32_t width, int32_t height, bool renderTarget, int32_t storageWidth,
                   int32_t storageHeight);
    bool CreateStorage();

    int32_t m_width, m_height, m_storageWidth, m_storageHeight;
    bool m_renderTarget;
    bool m_locked = false;
    std::shared_ptr<IGfxTexture> m_storage;
};
} // namespace TS50
