// The storage of a surface texture on the graphics device.
#include "platform/dxtexturedata.h"

#include "core/app/engineapp.h"
#include "core/asset/loader.h"
#include "core/asset/rendermutex.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/base/mutex.h"
#include "core/render/rendererimpl.h"
#include "core/render/texture.h"

#include <cstring>

namespace TS50
{
namespace
{
// Keeps a surface image in a device texture and lets callers read and write it as 32-bit pixels.
// ChooseTextureFormats fills the three formats below, and Create picks one of them from the flags
// and sizes the storage. Lock hands out either device memory or a converted copy, and Unlock
// finishes according to what Lock left in m_haveCopy, m_readBackLocked and m_readOnly, so a
// successful Lock needs its Unlock before the next one. The render mutex has to be re-entrant:
// Clear and CopyTo hold it while they call Lock and Unlock, and Unlock holds it while it calls
// Upload.
GfxFormat g_alphaFormat = GFXFMT_A8R8G8B8;
GfxFormat g_noAlphaFormat = GFXFMT_X8R8G8B8;
GfxFormat g_renderTargetFormat = GFXFMT_A8R8G8B8;

// The line is the caller's __LINE__, so the log points at the failed call and not at this helper.
// Running out of video memory also notifies the application and adds a line of its own before the
// general one.
void LogTextureError(GfxResult code, int line)
{
    if (code == GFXERR_OUTOFVIDEOMEMORY)
    {
        if (TEngineApp* app = TEngineApp::Get())
            app->OnOutOfVideoMemory();
        LogMessage("TDxTextureData: out of video memory");
    }
    // Going through uint32_t first keeps a negative code from being sign-extended where long has
    // 64 bits.
    LogMessage(FormatDxErrorLine("DX Error: %s (0x%x), File %s, Line %d", GetDxErrorText(code).CStr(),
                                 long(uint32_t(code)), "dxtexturedata", line));
}

// Without a loader nothing counts as abandoned, so the work goes on.
bool Abandoned()
{
    TLoader* loader = GetLoader();
    return loader && loader->IsAbandonedLoad();
}

// Null covers three cases: no renderer, a device that is not in order, and no device at all.
// Create takes null as a reason to wait, while Lock takes it as a failure for a render target.
IGfxDevice* Device()
{
    TRendererImpl* impl = TRendererImpl::Get();
    return impl && impl->IsDeviceOk() ? impl->GetDevice() : nullptr;
}

// Takes a signed change in bytes, and does nothing while there is no renderer. Additions and
// subtractions must use the same storage size, or the renderer's total drifts.
void CountMemory(int32_t delta)
{
    if (TRendererImpl* impl = TRendererImpl::Get())
        impl->AddTextureMemory(delta);
}

// One colour channel of a device pixel, described by its mask. The mask 0x7E0, for example, gives
// shift 5 and 6 bits.
struct TField
{
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit TField(uint32_t m) : mask(m)
    {
        // __builtin_ctz is undefined for zero, so a channel the format lacks keeps shift and bits
        // at 0.
        if (!m)
            return;
        shift = __builtin_ctz(m);
        bits = __builtin_popcount(m);
    }
    // Moves an 8-bit channel value into its place in the pixel. In a 5-bit field 200 becomes 200
    // >> 3 = 25; in a 10-bit field it becomes 200 << 2 = 800.
    uint32_t Put(uint32_t byte) const
    {
        if (!mask)
            return 0;
        // A wider field takes the byte in its top bits, so that reading it back (top bit to bit 7) gives
        // the same byte; in its low bits it would come back darkened.
        const uint32_t v = bits < 8 ? byte >> (8 - bits) : byte << (bits - 8);
        return (v << shift) & mask;
    }
    // The reverse of Put. Narrow fields lose their low bits for good: 255 is stored in 5 bits as
    // 31 and comes back as 31 << 3 = 248.
    uint32_t Get(uint32_t pixel) const
    {
        const uint32_t v = (pixel & mask) >> shift;
        return (bits < 8 ? v << (8 - bits) : v >> (bits - 8)) & 0xFF;
    }
};

// Builds the value byte by byte, lowest first, so neither the alignment of the address nor the
// processor's byte order matters. Any size other than 2 or 3 reads four bytes.
uint32_t ReadPixel(const uint8_t* at, uint32_t bytes)
{
    switch (bytes)
    {
    case 2:
        return uint32_t(at[0]) | uint32_t(at[1]) << 8;
    case 3:
        return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
    default:
        return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    }
}

// Writes exactly the given number of bytes, lowest first, to match ReadPixel. With 24-bit pixels a
// four-byte store would run into the next pixel.
void WritePixel(uint8_t* at, uint32_t bytes, uint32_t value)
{
    for (uint32_t i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}
} // namespace

uint32_t FormatMasks(GfxFormat format, uint32_t* red, uint32_t* green, uint32_t* blue, uint32_t* alpha)
{
    struct TEntry
    {
        GfxFormat format;
        uint32_t bits, r, g, b, a;
    };
    static const TEntry kTable[] = {
        {GFXFMT_R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0},
        {GFXFMT_A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
        {GFXFMT_X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
        {GFXFMT_R5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0},
        {GFXFMT_X1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0},
        {GFXFMT_A1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
        {GFXFMT_A4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000},
        {GFXFMT_X4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0},
        {GFXFMT_A2B10G10R10, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000u},
        {GFXFMT_A8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u},
        {GFXFMT_X8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0},
        {GFXFMT_A2R10G10B10, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u},
    };
    for (const TEntry& e : kTable)
        if (e.format == format)
        {
            *red = e.r;
            *green = e.g;
            *blue = e.b;
            *alpha = e.a;
            return e.bits;
        }
    *red = *green = *blue = *alpha = 0;
    // Zero bits with all masks cleared marks an unknown format; both conversions test for it
    // before they touch a pixel.
    return 0;
}

// Without a system the formats stay as they were. Otherwise all three are overwritten, and one
// without a match becomes GFXFMT_UNKNOWN. The render-target format does not count towards the
// answer, so it can be unknown even when the result is true.
bool ChooseTextureFormats(IGfxSystem* system)
{
    if (!system)
        return false;
    // The order is the preference: the first format the system accepts wins. The lengths passed to
    // the search below must follow any change to these lists.
    static const GfxFormat kAlpha[] = {GFXFMT_A8R8G8B8,   GFXFMT_A8B8G8R8, GFXFMT_A1R5G5B5,
                                       GFXFMT_A4R4G4B4,   GFXFMT_A8R3G3B2, GFXFMT_A2B10G10R10,
                                       GFXFMT_A2R10G10B10};
    static const GfxFormat kNoAlpha[] = {GFXFMT_X8R8G8B8, GFXFMT_X8B8G8R8, GFXFMT_R8G8B8,
                                         GFXFMT_R5G6B5,   GFXFMT_X1R5G5B5, GFXFMT_X4R4G4B4};
    auto first = [system](const GfxFormat* list, size_t n, uint32_t usage)
    {
        for (size_t i = 0; i < n; ++i)
            if (GfxSucceeded(system->CheckDeviceFormat(usage, GFXRTYPE_TEXTURE, list[i])))
                return list[i];
        return GFXFMT_UNKNOWN;
    };
    g_alphaFormat = first(kAlpha, 7, 0);
    g_renderTargetFormat = first(kAlpha, 7, GFXUSAGE_RENDERTARGET);
    g_noAlphaFormat = first(kNoAlpha, 6, 0);
    return g_alphaFormat != GFXFMT_UNKNOWN && g_noAlphaFormat != GFXFMT_UNKNOWN;
}

bool CheckBackBufferTextureUsages(IGfxSystem* system, GfxFormat backBufferFormat)
{
    static const struct
    {
        uint32_t usage;
        const char* failure;
    } kNeeded[] = {
        {GFXUSAGE_QUERY_POSTPIXELSHADER_BLENDING, "Device failed: No support for alpha blending."},
        {GFXUSAGE_QUERY_WRAPANDMIP, "Device failed: No support for texture wrapping and mipmapping."},
        {GFXUSAGE_RENDERTARGET, "Device failed: No support for render target textures."},
    };
    // Stops at the first usage that fails, so the order of the table decides which message is
    // logged.
    for (const auto& needed : kNeeded)
        if (!GfxSucceeded(system->CheckDeviceFormat(needed.usage, GFXRTYPE_TEXTURE, backBufferFormat)))
        {
            LogMessage(needed.failure);
            return false;
        }
    return true;
}

GfxFormat GetTextureAlphaFormat()
{
    return g_alphaFormat;
}
GfxFormat GetTextureNoAlphaFormat()
{
    return g_noAlphaFormat;
}
GfxFormat GetTextureRenderTargetFormat()
{
    return g_renderTargetFormat;
}

// The surface must already be locked, and width and height must be at least 1, because the edge
// clamps index width - 1 and height - 1. The source rows are packed, width pixels each, while the
// destination advances by the locked pitch in bytes.
bool WriteSurfacePixels(const GfxLockedRect& locked, const GfxSurfaceDesc& desc, int32_t width,
                        int32_t height, bool hasAlpha, const uint32_t* pixels)
{
    uint32_t r, g, b, a;
    const uint32_t bits = FormatMasks(desc.Format, &r, &g, &b, &a);
    if (bits != 16 && bits != 24 && bits != 32)
        return false;
    const uint32_t bytes = bits / 8;
    const TField fr(r), fg(g), fb(b), fa(a);
    const int32_t surfaceW = int32_t(desc.Width), surfaceH = int32_t(desc.Height);
    // One extra column and row repeat the edge when the storage is larger than the image.
    const int32_t cols = std::min(surfaceW, width + (surfaceW > width ? 1 : 0));
    // A 100x60 image in 128x64 storage writes 101 columns and 61 rows; the rest of the padding is
    // left as it was. When the sizes match, nothing extra is written.
    const int32_t rows = std::min(surfaceH, height + (surfaceH > height ? 1 : 0));
    for (int32_t y = 0; y < rows; ++y)
    {
        // Asked once a row, so that an abandoned load ends soon; the rows already written stay in
        // the surface.
        if (Abandoned())
            return false;
        const uint32_t* src = pixels + size_t(std::min(y, height - 1)) * size_t(width);
        uint8_t* dst = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (int32_t x = 0; x < cols; ++x)
        {
            const uint32_t p = src[std::min(x, width - 1)];
            // In R5G6B5 the pixel 0xFF336699 gives red 6, green 25 and blue 19, which combine to
            // 0x3333.
            uint32_t out = fr.Put((p >> 16) & 0xFF) | fg.Put((p >> 8) & 0xFF) | fb.Put(p & 0xFF);
            // An image without alpha sets the whole alpha mask and so is opaque in a format that
            // has the channel. In a format without one the mask is 0 and adds nothing.
            out |= hasAlpha ? fa.Put(p >> 24) : a;
            WritePixel(dst + size_t(x) * bytes, bytes, out);
        }
    }
    return true;
}

// Here outPitch counts pixels while locked.Pitch counts bytes. The output needs room for height
// rows of outPitch pixels.
bool ExtractSurface(const GfxSurfaceDesc& desc, int32_t width, int32_t height, bool hasAlpha, uint32_t* out,
                    int32_t outPitch, const GfxLockedRect& locked)
{
    uint32_t r, g, b, a;
    const uint32_t bits = FormatMasks(desc.Format, &r, &g, &b, &a);
    if (bits == 0)
    {
        LogMessage(FormatString("ExtractSurface Encountered unknown format: %d", int(desc.Format)));
        return false;
    }
    const uint32_t bytes = bits / 8;
    const TField fr(r), fg(g), fb(b), fa(a);
    // When the image or the format has no alpha, each pixel gets 0xFF, so that unused bits in the
    // device pixel never show up as transparency.
    const bool alpha = hasAlpha && bits != 24 && a != 0;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* src = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        uint32_t* dst = out + size_t(y) * size_t(outPitch);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = ReadPixel(src + size_t(x) * bytes, bytes);
            dst[x] = (alpha ? fa.Get(p) : 0xFFu) << 24 | fr.Get(p) << 16 | fg.Get(p) << 8 | fb.Get(p);
        }
    }
    return true;
}

TDxTextureData::~TDxTextureData()
{
    m_copy.clear();
    // Gives back what Create counted, at four bytes a pixel of storage whatever the device format
    // is.
    if (storageWidth || storageHeight)
        CountMemory(-(storageWidth * storageHeight * 4));
    ReleaseDeviceObjects();
}

void TDxTextureData::ReleaseDeviceObjects()
{
    // An upload on the loader thread writes into the texture under the render mutex: it ends first.
    TMutexLock lock(GetRenderMutex());
    m_texture.reset();
    m_readBack.reset();
    m_readBackLocked = false;
}

// Records the sizes and the memory first and makes the texture afterwards, so a call without a
// device still succeeds and Restore can repeat it later from width and height.
bool TDxTextureData::Create(int32_t w, int32_t h, bool clear)
{
    createFailed = false;
    // The old size has to be taken off before the fields below are overwritten, or a second Create
    // would count the texture twice.
    if (storageWidth || storageHeight)
        CountMemory(-(storageWidth * storageHeight * 4));
    width = w;
    height = h;
    int32_t sw = w, sh = h;
    TRendererImpl* impl = TRendererImpl::Get();
    if (!(flags & kSimple) && impl)
    {
        if (impl->RequiresPow2Textures())
        {
            // Rounds each side up to a power of two, with 2 as the smallest: 100 becomes 128, 64
            // stays 64 and 1 becomes 2. If squares are required as well, 128x64 then grows to
            // 128x128.
            int32_t p = 2;
            while (p < sw)
                p <<= 1;
            sw = p;
            for (p = 2; p < sh;)
                p <<= 1;
            sh = p;
        }
        if (impl->RequiresSquareTextures() && sw != sh)
            sw = sh = std::max(sw, sh);
    }
    // Kept even when the creation below fails, so that the next Create or the destructor subtracts
    // the same amount that is added here.
    storageWidth = sw;
    storageHeight = sh;
    CountMemory(sw * sh * 4);
    // The device texture is only touched under the render mutex, where unloads and device changes happen.
    TMutexLock deviceLock(GetRenderMutex());
    m_texture.reset();
    m_readBack.reset();

    IGfxDevice* device = Device();
    if (!device)
        return true; // the storage comes back with the device
    if (w <= 0 || h <= 0)
    {
        createFailed = true;
        return false;
    }
    // The render-target flag outranks the alpha flag here, and outranks the dynamic flag in the
    // usage below.
    const GfxFormat format = (flags & kRenderTarget) ? g_renderTargetFormat
                             : (flags & kAlpha)      ? g_alphaFormat
                                                     : g_noAlphaFormat;
    const bool mip = (flags & kMipmap) != 0;
    uint32_t usage = 0;
    if (mip)
        usage |= GFXUSAGE_AUTOGENMIPMAP;
    if (flags & kRenderTarget)
        usage |= GFXUSAGE_RENDERTARGET;
    else if (flags & kDynamic)
        usage |= GFXUSAGE_DYNAMIC;
    // The simple flag is tested first, so it puts the texture in system memory whatever the other
    // flags say.
    const GfxPool pool = (flags & kSimple)                      ? GFXPOOL_SYSTEMMEM
                         : (flags & (kRenderTarget | kDynamic)) ? GFXPOOL_DEFAULT
                                                                : GFXPOOL_MANAGED;
    const GfxResult r =
        device->CreateTexture(uint32_t(sw), uint32_t(sh), mip ? 0 : 1, usage, format, pool, &m_texture);
    if (GfxFailed(r) || !m_texture)
    {
        m_texture.reset();
        LogTextureError(r, __LINE__);
        createFailed = true;
        return false;
    }
    m_levels = m_texture->GetLevelCount();
    if (clear && !(flags & kRenderTarget))
        Clear();
    return true;
}

// Replaces the top level with packed 32-bit pixels, w to a row. An abandoned load answers true
// without writing, so the caller does not take it for a failure.
bool TDxTextureData::Upload(int32_t w, int32_t h, const uint32_t* pixels)
{
    TMutexLock lock(GetRenderMutex());
    if (!m_texture || !pixels || w <= 0 || h <= 0)
        return false;
    if (Abandoned())
        return true;
    GfxLockedRect locked;
    GfxResult r =
        m_texture->LockRect(0, &locked, nullptr, (flags & kDynamic) ? uint32_t(GFXLOCK_DISCARD) : 0u);
    if (GfxFailed(r))
    {
        LogTextureError(r, __LINE__);
        return false;
    }
    // From here on the level is locked, so a failure is only logged and control still reaches
    // UnlockRect.
    GfxSurfaceDesc desc;
    r = m_texture->GetLevelDesc(0, &desc);
    if (GfxFailed(r))
        LogTextureError(r, __LINE__);
    else
        WriteSurfacePixels(locked, desc, std::min<int32_t>(w, int32_t(desc.Width)),
                           std::min<int32_t>(h, int32_t(desc.Height)), (flags & kAlpha) != 0, pixels);
    r = m_texture->UnlockRect(0);
    if (GfxFailed(r))
        LogTextureError(r, __LINE__);
    return true;
}

// Mode 0 reads and writes, 1 only reads and 2 only writes; any other mode fails unless the texture
// is a render target, where the mode is ignored. The pitch handed out is in pixels: a locked pitch
// of 512 bytes becomes 128. The mutex is released on return, though the pixels stay in use until
// Unlock.
bool TDxTextureData::Lock(uint32_t** pixels, int32_t* pitch, int32_t mode)
{
    *pixels = nullptr;
    *pitch = 0;
    if (!m_texture)
        return false;
    TMutexLock lock(GetRenderMutex());
    GfxSurfaceDesc desc;
    GfxResult r = m_texture->GetLevelDesc(0, &desc);
    if (GfxFailed(r))
    {
        LogTextureError(r, __LINE__);
        return false;
    }
    const bool alpha = (flags & kAlpha) != 0;
    if (!(flags & kRenderTarget))
    {
        uint32_t lockFlags = 0;
        if (mode == 1)
            lockFlags = GFXLOCK_READONLY;
        else if (mode == 2)
            lockFlags = (flags & kDynamic) ? uint32_t(GFXLOCK_DISCARD) : 0u;
        else if (mode != 0)
            return false;
        // Unlock reads this to decide whether a converted copy goes back to the texture.
        m_readOnly = mode == 1;
        GfxLockedRect locked;
        r = m_texture->LockRect(0, &locked, nullptr, lockFlags);
        if (GfxFailed(r))
        {
            LogTextureError(r, __LINE__);
            return false;
        }
        // Only this format has the layout callers expect, so its memory is handed out directly and
        // the level stays locked until Unlock.
        if (desc.Format == GFXFMT_A8R8G8B8)
        {
            *pixels = static_cast<uint32_t*>(locked.pBits);
            *pitch = locked.Pitch / 4;
            return true;
        }
        // In mode 2 the copy is not filled from the texture, so pixels the caller leaves alone are
        // uploaded as zero.
        m_copy.assign(size_t(desc.Width) * desc.Height, 0);
        m_haveCopy = true;
        if (mode != 2)
            ExtractSurface(desc, int32_t(desc.Width), int32_t(desc.Height), alpha, m_copy.data(),
                           int32_t(desc.Width), locked);
        // The caller works in the copy, so the level need not stay locked; Unlock locks it again
        // through Upload.
        m_texture->UnlockRect(0);
        *pixels = m_copy.data();
        *pitch = int32_t(desc.Width);
        return true;
    }

    // A render target is read back through a system-memory copy; writes to it never reach the target.
    m_readOnly = true;
    IGfxDevice* device = Device();
    if (!device)
        return false;
    // The system-memory surface is kept for later reads until Create or ReleaseDeviceObjects drops
    // it.
    if (!m_readBack)
    {
        r = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, GFXPOOL_SYSTEMMEM,
                                                &m_readBack);
        if (GfxFailed(r) || !m_readBack)
        {
            m_readBack.reset();
            LogTextureError(r, __LINE__);
            return false;
        }
    }
    std::shared_ptr<IGfxSurface> surface;
    r = m_texture->GetSurfaceLevel(0, &surface);
    if (GfxFailed(r) || !surface)
    {
        LogTextureError(r, __LINE__);
        return false;
    }
    r = device->GetRenderTargetData(surface, m_readBack);
    if (GfxFailed(r))
    {
        LogTextureError(r, __LINE__);
        return false;
    }
    if (Abandoned())
        return false;
    GfxLockedRect locked;
    r = m_readBack->LockRect(&locked, nullptr, GFXLOCK_READONLY);
    if (GfxFailed(r))
    {
        LogTextureError(r, __LINE__);
        return false;
    }
    if (desc.Format == GFXFMT_A8R8G8B8)
    {
        // Tells Unlock that the read-back surface is the one to unlock, not the texture.
        m_readBackLocked = true;
        *pixels = static_cast<uint32_t*>(locked.pBits);
        *pitch = locked.Pitch / 4;
        return true;
    }
    m_copy.assign(size_t(desc.Width) * desc.Height, 0);
    m_haveCopy = true;
    ExtractSurface(desc, int32_t(desc.Width), int32_t(desc.Height), alpha, m_copy.data(), int32_t(desc.Width),
                   locked);
    m_readBack->UnlockRect();
    *pixels = m_copy.data();
    *pitch = int32_t(desc.Width);
    return true;
}

// Undoes the last Lock by whichever way it took: a converted copy, a locked read-back surface or
// the texture itself. The first two return early because the texture level is not locked in those
// cases.
void TDxTextureData::Unlock()
{
    TMutexLock lock(GetRenderMutex());
    if (m_haveCopy)
    {
        if (m_texture && !m_readOnly)
        {
            GfxSurfaceDesc desc;
            GfxResult r = m_texture->GetLevelDesc(0, &desc);
            if (GfxFailed(r))
                LogTextureError(r, __LINE__);
            else
                Upload(int32_t(desc.Width), int32_t(desc.Height), m_copy.data());
        }
        m_copy.clear();
        m_copy.shrink_to_fit();
        m_haveCopy = false;
        return;
    }
    if (m_readBackLocked)
    {
        m_readBackLocked = false;
        if (m_readBack)
            m_readBack->UnlockRect();
        return;
    }
    if (m_texture)
    {
        GfxResult r = m_texture->UnlockRect(0);
        if (GfxFailed(r))
            LogTextureError(r, __LINE__);
    }
}

// Sets the image area to zero, alpha included. Write-only mode fits because no old pixel is
// needed.
void TDxTextureData::Clear()
{
    if (!m_texture || (flags & kRenderTarget))
        return;
    TMutexLock lock(GetRenderMutex());
    if (Abandoned())
        return;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!Lock(&pixels, &pitch, 2))
    {
        LogMessage("TDxTextureData::Clear failed to lock");
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        std::memset(pixels + size_t(y) * size_t(pitch), 0, size_t(width) * 4);
    Unlock();
}

// Copies at the same scale, in 32-bit pixels, so the two textures may differ in device format.
void TDxTextureData::CopyTo(int32_t x, int32_t y, const TRect* rectIn,
                            const std::shared_ptr<TTexture>& destination)
{
    if (!destination || !m_texture)
        return;
    TMutexLock lock(GetRenderMutex());
    if (Abandoned())
        return;
    // Clipped here as well: whatever the caller passes, nothing is read or written outside either texture.
    TRect rect;
    if (!ClipCopyRect(rectIn, width, height, destination->GetWidth(), destination->GetHeight(), x, y, rect))
        return;
    uint32_t* src = nullptr;
    int32_t srcPitch = 0;
    if (!Lock(&src, &srcPitch, 1))
        return;
    uint32_t* dst = nullptr;
    int32_t dstPitch = 0;
    // Mode 0 keeps the destination's other pixels; the write-only mode could discard them.
    if (destination->Lock(&dst, &dstPitch, 0))
    {
        // With a rectangle from (10,20) to (30,25) placed at (5,7), source row 22 goes to row 9
        // from column 5, 20 pixels or 80 bytes.
        for (int32_t r = rect.top; r < rect.bottom; ++r)
            std::memcpy(dst + size_t(y + r - rect.top) * size_t(dstPitch) + size_t(x),
                        src + size_t(r) * size_t(srcPitch) + size_t(rect.left),
                        size_t(rect.right - rect.left) * 4);
        destination->Unlock();
    }
    Unlock();
}

// Remakes only unnamed textures that have lost their device texture. They come back cleared, as
// their former pixels are not kept here.
void TDxTextureData::Restore()
{
    if (name.NotEmpty() || m_texture)
        return;
    if (!Create(width, height, true))
    {
        LogMessage(FormatString("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)", width,
                                height, storageWidth, storageHeight));
        if (TRendererImpl* impl = TRendererImpl::Get())
            impl->SetOption("texture:create", "failure");
    }
}

void TDxTextureData::PreLoad()
{
    if (m_texture)
        m_texture->PreLoad();
}

std::unique_ptr<TTextureData> CreateTextureData()
{
    return std::unique_ptr<TTextureData>(new TDxTextureData);
}
} // namespace TS50
