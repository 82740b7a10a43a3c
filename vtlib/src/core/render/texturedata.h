// The pixels of one surface texture; the device side is the platform's.
#pragma once

#include "core/base/rect.h"
#include "core/base/sharedstring.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class IGfxTexture;
class TTexture;

// The pixels of one surface texture: the platform-independent fields and the image loader. The device side
// (creation, upload, locks, copies, device loss) is the platform's storage class.
class TTextureData
{
public:
    enum : uint8_t
    {
        kPartial = 0x01,       // the image covers only the top-left part of the storage
        kRenderTarget = 0x02,  // the storage can be drawn into
        kAlpha = 0x04,         // the storage keeps an alpha channel
        kAlphaFromFile = 0x08, // the image file decides the alpha flag
        kMipmap = 0x10,
        kSimple = 0x20, // system memory at the exact size: lockable, never drawn
        kDynamic = 0x40,
        kBlank = 0x80, // made in code, not from a file
    };

    virtual ~TTextureData() = default;
    virtual void ReleaseDeviceObjects() = 0;
    virtual void Restore() = 0;
    virtual bool Upload(int32_t width, int32_t height, const uint32_t* pixels) = 0;
    virtual bool Create(int32_t width, int32_t height, bool clear) = 0;
    // Writes the pixels inside rect (the whole image when null) into destination at (x, y); the caller
    // has clipped rect to both textures.
    virtual void CopyTo(int32_t x, int32_t y, const TRect* rect,
                        const std::shared_ptr<TTexture>& destination) = 0;
    virtual void Clear() = 0;
    virtual bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) = 0;
    virtual void Unlock() = 0;
    virtual void PreLoad() {}
    // The device texture to bind, null when there is none.
    virtual std::shared_ptr<IGfxTexture> GetDeviceTexture() const = 0;

    // Fills the storage from the image file (and mask) on the loader thread; see the image name options.
    bool LoadImage(const TSharedString& name, const TSharedString& maskName);

    TSharedString name;
    TSharedString maskName;
    int32_t width = 0, height = 0;
    int32_t storageWidth = 0, storageHeight = 0;
    float uMin = 0.0f, vMin = 0.0f, uMax = 1.0f, vMax = 1.0f;
    uint8_t flags = 0;
    uint8_t state = 0; // bit 0 locked
    // Set by Create when the device refused the storage (not when the device is merely lost).
    bool createFailed = false;
};

// The storage factory of the platform: a new, empty device storage.
std::unique_ptr<TTextureData> CreateTextureData();

// The name with the first existing file name for its base (the part before any "?"): the base itself, else
// with ".jpg", ".png" or ".jp2" appended, the option part kept; empty when none exists.
TSharedString ResolveImageName(const TSharedString& name);
// The part of a copy that lies inside both textures: the source rectangle (the whole source when null),
// cut to the source, moved on when the destination point (x, y) lies left of or above the destination,
// and cut to what fits from there. False when nothing is left to copy.
bool ClipCopyRect(const TRect* source, int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                  int32_t destinationHeight, int32_t& x, int32_t& y, TRect& rect);
} // namespace TS50
