// What the renderer asks of a texture, and the textures that stand for another.
#pragma once

#include "core/asset/asset.h"
#include "core/base/drawparams.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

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

    // Draws the texture quad under params inside a 2D block: nothing outside one or for slow storage.
    virtual void Draw(const TDrawParams& params);
    // Params at (x, y) with that alpha, scale and flags, turned by angle (radians) about the position.
    virtual void DrawAt(float x, float y, float alpha, float scale, float angle, uint32_t flags);
    // Writes this texture's pixels inside source (the whole image when null) into destination with their
    // top-left corner at (x, y); refused while the renderer draws.
    virtual void CopyRect(int32_t x, int32_t y, const TRect* source, const TTexturePtr& destination);
    virtual bool IsLocked() const { return false; }
    // The image file the texture came from (with its options).
    virtual TSharedString GetFileName() const { return TSharedString(); }
    TSharedString GetName() const { return GetFileName(); }
    virtual bool HasAlpha() const { return false; }
    // Every pixel transparent black.
    virtual void Clear() {}
    // Writes the pixels to a ".jpg" or ".png" file; quality is a fraction of 1.
    virtual bool Save(const TSharedString& fileName, float quality);

    // Mode 1 (read only), the shortcut of pixel readers.
    bool Lock(uint32_t** pixels, int32_t* pitch) { return Lock(pixels, pitch, 1); }
    bool LockPixels(uint32_t** pixels, int32_t* pitch, int32_t mode) { return Lock(pixels, pitch, mode); }
    // Where the texture lies in its storage: place = left, top, width scale, height scale.
    bool GetAtlasRect(float* place, bool* rotated) const
    {
        return GetUvRect(&place[0], &place[1], &place[2], &place[3], rotated);
    }

    // Where the four corners (top-left, top-right, bottom-right, bottom-left) land under params, and the
    // top-left and bottom-right texture coordinates when uv is given.
    void GetQuad(const TDrawParams& params, TVec2* corners, TVec2* uv) const;

    // Flips mirror the quad in place instead of ending it at the origin (the game's setting).
    static void SetNoFlipCenter(bool on);
    static bool GetNoFlipCenter();
};

// The smallest rectangle holding every pixel with any alpha: an empty rectangle when there is none, and false
// (bounds untouched) when the pixels cannot be read.
bool FindOpaqueBounds(TTexture& texture, TRect* bounds);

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

    // An atlas entry cached under name; null (nothing cached) without a source. rect is in pixels of the
    // source, right and bottom exclusive; a rotated entry is stored turned by a quarter turn.
    static std::shared_ptr<TProxyTexture> Create(const TSharedString& name, const TTexturePtr& source,
                                                 const TRect& rect, bool rotated);
    // The live texture cached under name, else null.
    static TTexturePtr Find(const TSharedString& name);

    const TTexturePtr& GetBaseTexture() const { return m_base; }
    const TTexturePtr& GetSourceTexture() const { return m_base; }
    bool IsRotated() const { return m_rotated; }
    void Draw(const TDrawParams& params) override;
    TSharedString GetFileName() const override { return m_name; }
    bool IsSlow() const override { return m_base && m_base->IsSlow(); }
    bool IsRenderTarget() const override { return m_base && m_base->IsRenderTarget(); }
    bool HasAlpha() const override { return m_base && m_base->HasAlpha(); }
    void CopyRect(int32_t, int32_t, const TRect*, const TTexturePtr&) override {}
    bool Save(const TSharedString&, float) override { return false; }
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    bool GetUvRect(float* umin, float* vmin, float* du, float* dv, bool* rotated) const override;
    std::shared_ptr<IGfxTexture> GetDeviceTexture() const override;
    void GetDeviceSize(int32_t* width, int32_t* height) const override;

private:
    TTexturePtr m_base;
    int32_t m_left, m_top, m_width, m_height;
    bool m_rotated = false;
    TSharedString m_name;
};

std::shared_ptr<TProxyTexture> AsProxyTexture(const TTexturePtr& texture);

// Finding and making textures by name or size.
// The texture cached under name, else a new surface texture of the first existing file among the name
// (before any "?"), then with ".jpg", ".png", ".jp2" appended, cached under name and queued for loading
// unless its options hold "noqueue"; empty when no file exists.
TTexturePtr GetTexture(const TSharedString& name);
// The live cached texture of exactly that name; never creates.
TTexturePtr FindTexture(const TSharedString& name);
// The image with its alpha taken from the mask image's red channel; empty when either file is missing.
TTexturePtr GetMaskedTexture(const TSharedString& imageName, const TSharedString& maskName);
// A blank texture with its storage made at once; kind 0 ordinary, 1 render target, 2 dynamic, 3 system
// memory only. Empty when the storage cannot be made.
TTexturePtr CreateTexture(int32_t width, int32_t height, bool withAlpha, int32_t kind);
} // namespace TS50
