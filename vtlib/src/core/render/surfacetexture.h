// The texture of an image file or of a blank surface made in code.
#pragma once

#include "core/render/texture.h"
#include "core/render/texturedata.h"

#include <memory>

namespace TS50
{
// The texture of an image file (".png", ".jpg", ".jp2") or of a blank surface made in code. It owns one
// device storage. An image name may carry options after "?" ("slow", "simple", "noalpha", "alpha",
// "mipmap", "mask=<image>", "noqueue"); the whole name is the cache key, so options make another texture.
class TSurfaceTexture : public TTexture
{
public:
    static void ClassId();
    TSharedString GetClassName() const override { return "TSurfaceTexture"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TSurfaceTexture::ClassId || TTexture::IsKindOf(id);
    }
    ~TSurfaceTexture() override;

    // The cached texture of the name or a new one queued for loading (urgently when asked); null when no
    // image file exists, or, with urgent, when the load has already failed.
    static std::shared_ptr<TSurfaceTexture> Get(const TSharedString& name, bool urgent);
    // The image with its alpha from the mask's red channel, cached under image + "?mask=" + mask and not
    // queued; loadNow waits and answers null for a failed load.
    static std::shared_ptr<TSurfaceTexture> GetWithMask(const TSharedString& imageName,
                                                        const TSharedString& maskName, bool loadNow);
    // A new texture, cached under the name unless uncached (an empty name by "%x:tex:r" of its address).
    static std::shared_ptr<TSurfaceTexture> Create(const TSharedString& name, bool uncached);
    // A blank texture with storage made at once (kind 1 render target, 2 dynamic, 3 system memory only).
    static std::shared_ptr<TSurfaceTexture> CreateBlank(int32_t width, int32_t height, bool alpha,
                                                        int32_t kind, bool uncached);

    void Unload() override;
    void Reload() override;
    bool Load() override;

    using TTexture::Lock;
    void Draw(const TDrawParams& params) override;
    void CopyRect(int32_t x, int32_t y, const TRect* source, const TTexturePtr& destination) override;
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) override;
    void Unlock() override;
    bool IsLocked() const override { return (m_data->state & 1) != 0; }
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    TSharedString GetFileName() const override { return m_data->name; }
    bool IsSlow() const override;
    bool IsRenderTarget() const override { return (m_data->flags & TTextureData::kRenderTarget) != 0; }
    bool HasAlpha() const override;
    void Clear() override;
    bool Save(const TSharedString& fileName, float quality) override;
    std::shared_ptr<IGfxTexture> GetDeviceTexture() const override { return m_data->GetDeviceTexture(); }
    void GetDeviceSize(int32_t* width, int32_t* height) const override;
    // After a successful load or creation.
    virtual void OnLoaded() {}

    TTextureData* GetData() const { return m_data.get(); }
    void UpdateTextureRect();

private:
    TSurfaceTexture();
    void WaitForLoad() const;

    std::unique_ptr<TTextureData> m_data;
    TSharedString m_blankKey; // the "%x:tex:r" cache key of a texture made without a name
};

// Registers the surface-texture factory for "jpg", "png" and "jp2" with the asset manager.
void RegisterTextureFactories();
} // namespace TS50
