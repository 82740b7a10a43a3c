// Surfaces and textures of the software device.
#pragma once
// Storage of the software device: one image per surface or mip level, in its own format, with a
// 32-bit copy for sampling when the format is not one the rasteriser reads directly.

#include "core/render/gfxdevice.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace TS50
{

// What every resource of one device shares: the texture memory in use and the count of live
// default-pool resources, which must be zero before the device can be reset.
class TSoftBands;
class TSoftNearFirstRun;

struct SoftDeviceShared
{
    // The device's recorded draws, flushed before a lock lets anyone read or write their pixels. They belong
    // to the thread that made the device, and only a lock on that thread flushes them: a lock on another
    // thread (the loader filling a texture it is making) is of a texture no recorded draw uses yet.
    std::weak_ptr<TSoftBands> bands;
    std::weak_ptr<TSoftNearFirstRun> nearFirst;
    std::thread::id deviceThread = std::this_thread::get_id();
    uint64_t memoryLimit = 0;
    uint64_t memoryUsed = 0;
    int32_t defaultPoolResources = 0;
};

struct SoftImage
{
    GfxFormat format = GFXFMT_UNKNOWN;
    uint32_t width = 0, height = 0;
    uint32_t bytesPerPixel = 4;
    uint32_t pitch = 0; // bytes
    std::vector<uint8_t> bytes;
    std::vector<float> depth; // depth formats keep their values here
    // Sampling view: 0xAARRGGBB texels; alphaOr forces alpha for formats without it.
    std::vector<uint32_t> decoded;
    uint32_t alphaOr = 0;
    bool locked = false;
    bool lockReadOnly = false;

    bool Allocate(GfxFormat fmt, uint32_t w, uint32_t h);
    bool IsDepth() const { return format == GFXFMT_D16 || format == GFXFMT_D32; }
    // True for the two formats drawn into and sampled without conversion.
    bool IsDirect32() const { return format == GFXFMT_A8R8G8B8 || format == GFXFMT_X8R8G8B8; }
    uint32_t* Pixels32() { return reinterpret_cast<uint32_t*>(bytes.data()); }
    const uint32_t* SampleTexels() const
    {
        return IsDirect32() ? reinterpret_cast<const uint32_t*>(bytes.data()) : decoded.data();
    }
    uint32_t SamplePitch() const { return IsDirect32() ? pitch / 4 : width; }
    // Rebuilds the sampling copy after the native bytes changed.
    void RefreshDecoded();
    // Whether every texel samples with an alpha of 255; worked out when first asked after the texels
    // change (everything that writes them but drawing calls RefreshDecoded). Band threads ask while
    // drawing, several at once: each that finds it unknown works it out and stores the same answer.
    bool Opaque() const;
    mutable std::atomic<int8_t> opaque{-1}; // unknown
};

class SoftTexture;

class SoftSurface : public IGfxSurface
{
public:
    SoftSurface(std::shared_ptr<SoftDeviceShared> shared, GfxSurfaceDesc desc,
                std::shared_ptr<SoftImage> image, SoftTexture* owner, uint32_t level);
    ~SoftSurface() override;

    GfxResult GetDesc(GfxSurfaceDesc* desc) override;
    GfxResult LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) override;
    GfxResult UnlockRect() override;

    const GfxSurfaceDesc& Desc() const { return m_desc; }
    SoftImage& Image() { return *m_image; }
    SoftTexture* Owner() const { return m_owner; }
    // Cleared when the owning texture goes, so a surface kept alive alone never points at it.
    void DetachOwner() { m_owner = nullptr; }

private:
    std::shared_ptr<SoftDeviceShared> m_shared;
    GfxSurfaceDesc m_desc;
    std::shared_ptr<SoftImage> m_image;
    SoftTexture* m_owner;
    uint32_t m_level;
    bool m_counted;
};

class SoftTexture : public IGfxTexture
{
public:
    SoftTexture(std::shared_ptr<SoftDeviceShared> shared, GfxSurfaceDesc desc, uint32_t levels);
    ~SoftTexture() override;

    GfxResourceType GetType() const override { return GFXRTYPE_TEXTURE; }
    uint32_t GetLevelCount() override { return m_autoGen ? 1u : static_cast<uint32_t>(m_levels.size()); }
    void PreLoad() override {}
    GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) override;
    GfxResult LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) override;
    GfxResult UnlockRect(uint32_t level) override;
    GfxResult GetSurfaceLevel(uint32_t level, std::shared_ptr<IGfxSurface>* surface) override;

    bool Init();
    const GfxSurfaceDesc& Desc() const { return m_desc; }
    uint32_t MipCount() const { return static_cast<uint32_t>(m_levels.size()); }
    const SoftImage& Level(uint32_t i) const { return *m_images[i]; }
    SoftImage& MutableLevel(uint32_t i) { return *m_images[i]; }
    // Called when a level's bytes have changed (unlock, drawing into it as a target).
    void OnLevelChanged(uint32_t level);

private:
    void GenerateMips();

    std::shared_ptr<SoftDeviceShared> m_shared;
    GfxSurfaceDesc m_desc;
    bool m_autoGen;
    std::vector<std::shared_ptr<SoftImage>> m_images;
    std::vector<std::shared_ptr<SoftSurface>> m_levels;
};

class SoftCubeTexture : public IGfxCubeTexture
{
public:
    SoftCubeTexture(std::shared_ptr<SoftDeviceShared> shared, GfxSurfaceDesc desc);
    GfxResourceType GetType() const override { return GFXRTYPE_CUBETEXTURE; }
    uint32_t GetLevelCount() override { return 1; }
    void PreLoad() override {}
    GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) override;
    GfxResult LockRect(uint32_t face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                       uint32_t flags) override;
    GfxResult UnlockRect(uint32_t face, uint32_t level) override;

    bool Init();

private:
    std::shared_ptr<SoftDeviceShared> m_shared;
    GfxSurfaceDesc m_desc;
    std::shared_ptr<SoftSurface> m_faces[6];
};

// Sets n pixels of a row to one value.
void GfxFillPixels(uint32_t* row, size_t n, uint32_t value);
// Sets n depths of a row to z, four at a time.
void GfxFillDepths(float* row, size_t n, float z);

// Converts between a native pixel of a colour format and 0xAARRGGBB (narrow fields widened by
// replicating their top bits, so 31 in five bits reads 255).
uint32_t GfxDecodePixel(GfxFormat format, const uint8_t* p);
void GfxEncodePixel(GfxFormat format, uint32_t argb, uint8_t* p);
// Memory a surface of this format and size takes, 0 when the format is not stored or too large.
uint64_t GfxSurfaceBytes(GfxFormat format, uint32_t width, uint32_t height);

} // namespace TS50
