#pragma once

#include "core/asset/asset.h"
#include "core/base/sharedstring.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class IGfxTexture;
class TTexture;
using TTexturePtr = std::shared_ptr<TTexture>;

// What the renderer asks of a texture: its size, where its image lies inside its device storage, the device
// texture to bind, and its pixels for direct fills. Loading and codecs belong to the concrete textures.
class TTexture : public TAsset
{
public:
    static void ClassId();
    TSharedString GetClassName() const override { return "TTexture"; }
    bool IsKindOf(TClassId id) const override { return id == &TTexture::ClassId || TAsset::IsKindOf(id); }

    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool IsRenderTarget() const { return false; }
    // System-memory storage that can be locked but never drawn.
    virtual bool IsSlow() const { return false; }
    // True when the image uses only part of its device texture: then u' = umin + u * du, v' = vmin + v * dv.
    virtual bool GetUvRect(float* umin, float* vmin, float* du, float* dv, bool* rotated) const;
    // The device texture holding the pixels (null without storage) and its allocated size.
    virtual std::shared_ptr<IGfxTexture> GetDeviceTexture() const { return nullptr; }
    virtual void GetDeviceSize(int32_t* width, int32_t* height) const;
    // Pixels as 0xAARRGGBB words with the pitch in pixels; mode 0 read and write, 1 read only, 2 write only.
    virtual bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode);
    virtual void Unlock() {}
};

// A texture standing for a rectangle of another texture (an atlas entry).
class TProxyTexture : public TTexture
{
public:
    static void ClassId();
    TSharedString GetClassName() const override { return "TProxyTexture"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TProxyTexture::ClassId || TTexture::IsKindOf(id);
    }

    // rect in pixels of the base texture.
    TProxyTexture(TTexturePtr base, int32_t left, int32_t top, int32_t width, int32_t height);

    const TTexturePtr& GetBaseTexture() const { return m_base; }
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    bool GetUvRect(float* umin, float* vmin, float* du, float* dv, bool* rotated) const override;
    std::shared_ptr<IGfxTexture> GetDeviceTexture() const override;
    void GetDeviceSize(int32_t* width, int32_t* height) const override;

private:
    TTexturePtr m_base;
    int32_t m_left, m_top, m_width, m_height;
};

// A texture whose image changes over time; draws bind its current frame.
class TAnimatedTexture : public TTexture
{
public:
    static void ClassId();
    TSharedString GetClassName() const override { return "TAnimatedTexture"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TAnimatedTexture::ClassId || TTexture::IsKindOf(id);
    }
    virtual TTexturePtr GetCurrentFrame() const = 0;
};

std::shared_ptr<TProxyTexture> AsProxyTexture(const TTexturePtr& texture);
std::shared_ptr<TAnimatedTexture> AsAnimatedTexture(const TTexturePtr& texture);
} // namespace TS50
