// The storage of a surface texture on the graphics device.
#pragma once

#include "core/render/gfxdevice.h"
#include "core/render/texturedata.h"

#include <memory>
#include <vector>

namespace TS50
{
// The storage of a surface texture on the graphics device. The storage may be larger than the image
// (power-of-two or square sizes); the image then sits top-left, with its last column and row repeated once
// so that filtering at the edge does not pull in the padding. Pixels cross the boundary as 32-bit
// blue-green-red-alpha words whatever the device format is.
class TDxTextureData : public TTextureData
{
public:
    TDxTextureData() = default;
    ~TDxTextureData() override;

    void ReleaseDeviceObjects() override;
    void Restore() override;
    bool Upload(int32_t width, int32_t height, const uint32_t* pixels) override;
    bool Create(int32_t width, int32_t height, bool clear) override;
    void CopyTo(int32_t x, int32_t y, const TRect* rect,
                const std::shared_ptr<TTexture>& destination) override;
    void Clear() override;
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) override;
    void Unlock() override;
    void PreLoad() override;
    std::shared_ptr<IGfxTexture> GetDeviceTexture() const override { return m_texture; }

    uint32_t GetLevelCount() const { return m_levels; }

private:
    std::shared_ptr<IGfxTexture> m_texture;
    uint32_t m_levels = 0;
    std::vector<uint32_t> m_copy; // the 32-bit copy handed out for other device formats
    bool m_haveCopy = false;
    bool m_readOnly = false;
    std::shared_ptr<IGfxSurface> m_readBack;
    bool m_readBackLocked = false;
};

// Chooses the alpha, no-alpha and render-target formats from what the system accepts; false when no alpha
// or no no-alpha format fits. Until it runs, the 32-bit formats are used.
bool ChooseTextureFormats(IGfxSystem* system);
// Whether textures of the back-buffer format blend after the pixel shader, wrap with mip-maps and serve
// as render targets; the first missing one is logged as "Device failed: ..." and answers false.
bool CheckBackBufferTextureUsages(IGfxSystem* system, GfxFormat backBufferFormat);
GfxFormat GetTextureAlphaFormat();
GfxFormat GetTextureNoAlphaFormat();
GfxFormat GetTextureRenderTargetFormat();

// The two conversions between 32-bit blue-green-red-alpha pixels and a device format. WriteSurfacePixels
// repeats the image's last column and row once when the surface is larger; both answer false for a format
// without known masks (ExtractSurface logs it).
bool WriteSurfacePixels(const GfxLockedRect& locked, const GfxSurfaceDesc& desc, int32_t width,
                        int32_t height, bool hasAlpha, const uint32_t* pixels);
bool ExtractSurface(const GfxSurfaceDesc& desc, int32_t width, int32_t height, bool hasAlpha, uint32_t* out,
                    int32_t outPitch, const GfxLockedRect& locked);
// Bits a pixel of the format with its channel masks; 0 for a format it does not know.
uint32_t FormatMasks(GfxFormat format, uint32_t* red, uint32_t* green, uint32_t* blue, uint32_t* alpha);
} // namespace TS50
