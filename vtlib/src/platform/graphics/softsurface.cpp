// Surfaces and textures of the software device.
#include "platform/graphics/softsurface.h"
#include "platform/graphics/softbands.h"
#include "platform/graphics/softnearfirst.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

namespace TS50
{

namespace
{

// Stores the pixels of surfaces, textures and cube textures, and converts between native formats
// and the 0xAARRGGBB texels used for sampling. A lock hands out a pointer into an image's native
// bytes. The matching unlock, unless it was read-only, rebuilds the sampling copy, and through the
// owning texture also the smaller levels when these are generated. Surfaces and their texture
// share the images, while memory use and resource counts live in the shared device record. A
// texture or cube texture has no storage until its Init succeeds.
constexpr uint32_t kMaxSurfaceSide = 16384;

// Widens a field to 8 bits by replicating its top bits; wider fields keep their top 8 bits.
uint32_t FieldTo8(uint32_t pixel, uint32_t mask)
{
    // A format without this field reads as full, which makes its alpha opaque. The early return
    // also keeps a zero mask from the loop below, which stops only at a set bit.
    if (mask == 0)
        return 255;
    uint32_t shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    uint32_t bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0)
        ++bits;
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8)
        return v >> (bits - 8);
    // Copies of the field are appended until at least 8 bits are filled, then the surplus low bits
    // are dropped. Five bits holding 16 give 1000010000 after two rounds, and shifting out 2
    // leaves 132; 31 gives 255 and 0 stays 0.
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8)
    {
        out = (out << bits) | v;
        filled += static_cast<int>(bits);
    }
    return out >> (filled - 8);
}

// The reverse of FieldTo8: a value narrowed here and widened again may lose its low bits, but 0
// and 255 come back exactly.
uint32_t FieldFrom8(uint32_t value8, uint32_t mask)
{
    if (mask == 0)
        return 0;
    uint32_t shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    uint32_t bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0)
        ++bits;
    // Narrow fields keep the top bits, without rounding; wider ones are scaled so that 255 fills
    // the field. For ten bits, 128 becomes (128 * 1023 + 127) / 255 = 514, which FieldTo8 reads
    // back as 128.
    uint32_t v = bits <= 8 ? value8 >> (8 - bits) : (value8 * ((1u << bits) - 1) + 127) / 255;
    return (v << shift) & mask;
}

} // namespace

GfxFormatMasks GfxGetFormatMasks(GfxFormat format)
{
    // Each entry gives the bits per pixel, then the red, green, blue and alpha masks. An alpha
    // mask of 0 means the format stores none, even where spare bits exist. Formats not listed,
    // depth formats among them, get zero bits, which the callers take as not a colour format.
    switch (format)
    {
    case GFXFMT_R8G8B8:
        return {24, 0xFF0000, 0xFF00, 0xFF, 0};
    case GFXFMT_A8R8G8B8:
        return {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    case GFXFMT_X8R8G8B8:
        return {32, 0xFF0000, 0xFF00, 0xFF, 0};
    case GFXFMT_R5G6B5:
        return {16, 0xF800, 0x7E0, 0x1F, 0};
    case GFXFMT_X1R5G5B5:
        return {16, 0x7C00, 0x3E0, 0x1F, 0};
    case GFXFMT_A1R5G5B5:
        return {16, 0x7C00, 0x3E0, 0x1F, 0x8000};
    case GFXFMT_A4R4G4B4:
        return {16, 0xF00, 0xF0, 0xF, 0xF000};
    case GFXFMT_X4R4G4B4:
        return {16, 0xF00, 0xF0, 0xF, 0};
    case GFXFMT_A2B10G10R10:
        return {32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000};
    case GFXFMT_A8B8G8R8:
        return {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    case GFXFMT_X8B8G8R8:
        return {32, 0xFF, 0xFF00, 0xFF0000, 0};
    case GFXFMT_A2R10G10B10:
        return {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000};
    default:
        return {};
    }
}

uint32_t GfxDecodePixel(GfxFormat format, const uint8_t* p)
{
    GfxFormatMasks m = GfxGetFormatMasks(format);
    uint32_t v = 0;
    // Only the bytes the pixel owns are read, so the last 24-bit pixel of a buffer does not cause
    // a read past its end.
    if (m.bits == 16)
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    else if (m.bits == 24)
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else if (m.bits == 32)
        std::memcpy(&v, p, 4);
    else
        return 0;
    return FieldTo8(v, m.alpha) << 24 | FieldTo8(v, m.red) << 16 | FieldTo8(v, m.green) << 8 |
           FieldTo8(v, m.blue);
}

void GfxEncodePixel(GfxFormat format, uint32_t argb, uint8_t* p)
{
    GfxFormatMasks m = GfxGetFormatMasks(format);
    uint32_t v = FieldFrom8(argb >> 24, m.alpha) | FieldFrom8((argb >> 16) & 0xFF, m.red) |
                 FieldFrom8((argb >> 8) & 0xFF, m.green) | FieldFrom8(argb & 0xFF, m.blue);
    if (m.alpha == 0 && m.bits == 32)
        v |= 0xFF000000u & ~(m.red | m.green | m.blue); // X bits read back as opaque
    // The low byte goes first, matching the order GfxDecodePixel assembles. A format with zero
    // bits writes nothing.
    for (uint32_t i = 0; i < m.bits / 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t GfxSurfaceBytes(GfxFormat format, uint32_t width, uint32_t height)
{
    // The result 0 doubles as the failure answer that Allocate tests. The side limit also keeps
    // the 32-bit pitch and offset sums elsewhere small: 16384 pixels of 4 bytes make a row of
    // 65536 bytes.
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return 0;
    uint32_t bpp = 0;
    if (format == GFXFMT_D16 || format == GFXFMT_D32)
        bpp = format == GFXFMT_D16 ? 2 : 4;
    else
        bpp = GfxGetFormatMasks(format).bits / 8;
    // Widening the first factor makes the whole product 64-bit. Row padding is not included.
    return uint64_t(width) * height * bpp;
}

// ---- SoftImage ----------------------------------------------------------------------------------

void GfxFillPixels(uint32_t* row, size_t n, uint32_t value)
{
    // The index runs on through all the loops, each taking what the one before left: 23 pixels go
    // as 16, then 4, then 3 single ones. The stores are unaligned because a fill may begin at any
    // pixel of a row.
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(int(value));
    for (; i + 16 <= n; i += 16) // screen-wide fills: four stores a round
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i + 4), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i + 8), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i + 12), v);
    }
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
#endif
    for (; i < n; ++i)
        row[i] = value;
}

void GfxFillDepths(float* row, size_t n, float z)
{
    // Same stepping as GfxFillPixels, so any count works, including 0, and nothing past n is
    // written.
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 v = _mm_set1_ps(z);
    for (; i + 16 <= n; i += 16)
    {
        _mm_storeu_ps(row + i, v);
        _mm_storeu_ps(row + i + 4, v);
        _mm_storeu_ps(row + i + 8, v);
        _mm_storeu_ps(row + i + 12, v);
    }
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(row + i, v);
#endif
    for (; i < n; ++i)
        row[i] = z;
}

bool SoftImage::Allocate(GfxFormat fmt, uint32_t w, uint32_t h)
{
    // Tested before any field changes, so a refused size or format leaves the image as it was.
    if (GfxSurfaceBytes(fmt, w, h) == 0)
        return false;
    format = fmt;
    width = w;
    height = h;
    if (IsDepth())
    {
        // Depth is held as one float per pixel whatever the format, so bytes is not filled here
        // and the pitch describes the nominal format only. Every value starts at 1.0.
        bytesPerPixel = fmt == GFXFMT_D16 ? 2 : 4;
        pitch = w * bytesPerPixel;
        depth.assign(size_t(w) * h, 1.0f);
        return true;
    }
    GfxFormatMasks m = GfxGetFormatMasks(fmt);
    bytesPerPixel = m.bits / 8;
    // Rows are padded to a multiple of 4 bytes: five 24-bit pixels take 15 bytes and get a pitch
    // of 16. Code walking the rows must step by pitch, not by width times pixel size.
    pitch = (w * bytesPerPixel + 3) & ~3u;
    bytes.assign(size_t(pitch) * h, 0);
    alphaOr = m.alpha == 0 ? 0xFF000000u : 0;
    // Must come last, since it reads the format, size, pitch and bytes set above.
    RefreshDecoded();
    return true;
}

bool SoftImage::Opaque() const
{
    // Relaxed order is enough because the flag stands for nothing but itself: no other data is
    // published through it.
    int8_t known = opaque.load(std::memory_order_relaxed);
    if (known < 0)
    {
        // Forced alpha settles the answer without looking at texels. Otherwise the scan ends at
        // the first texel whose alpha is below 255, and a depth image counts as not opaque.
        bool all = alphaOr == 0xFF000000u;
        if (!all && !IsDepth())
        {
            const uint32_t* texels = SampleTexels();
            const uint32_t texelPitch = SamplePitch();
            all = texels != nullptr;
            for (uint32_t y = 0; y < height && all; ++y)
                for (uint32_t x = 0; x < width && all; ++x)
                    all = (texels[size_t(y) * texelPitch + x] >> 24) == 0xFF;
        }
        known = all ? 1 : 0;
        opaque.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

void SoftImage::RefreshDecoded()
{
    // Forgotten before the early return, because directly sampled formats keep no copy but their
    // opacity may have changed too.
    opaque.store(-1, std::memory_order_relaxed);
    if (IsDepth() || IsDirect32())
        return;
    // The copy is packed without padding, so its row step is width, as SamplePitch reports for
    // these formats.
    decoded.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = bytes.data() + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x)
            decoded[size_t(y) * width + x] = GfxDecodePixel(format, row + x * bytesPerPixel);
    }
}

// ---- SoftSurface --------------------------------------------------------------------------------

SoftSurface::SoftSurface(std::shared_ptr<SoftDeviceShared> shared, GfxSurfaceDesc desc,
                         std::shared_ptr<SoftImage> image, SoftTexture* owner, uint32_t level)
    : m_shared(std::move(shared)), m_desc(desc), m_image(std::move(image)), m_owner(owner), m_level(level),
      m_counted(owner == nullptr && m_shared != nullptr && desc.Pool == GFXPOOL_DEFAULT)
{
    // A texture's levels are not counted one by one, as the texture counts itself once. The
    // decision is stored at construction, so the destructor balances it whatever DetachOwner has
    // done to m_owner since.
    if (m_counted)
        ++m_shared->defaultPoolResources;
}

SoftSurface::~SoftSurface()
{
    if (m_counted)
        --m_shared->defaultPoolResources;
}

GfxResult SoftSurface::GetDesc(GfxSurfaceDesc* desc)
{
    if (!desc)
        return GFXERR_INVALIDCALL;
    *desc = m_desc;
    return GFX_OK;
}

GfxResult SoftSurface::LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags)
{
    // An image takes one lock at a time, and a depth image has no native bytes to hand out.
    if (!locked || m_image->locked || m_image->IsDepth())
        return GFXERR_INVALIDCALL;
    // Recorded draws may still have to read or write this image, so they are carried out before
    // the caller gets a pointer. This happens even if a later test refuses the lock. The weak
    // pointers yield nothing once their objects are gone.
    if (m_shared && std::this_thread::get_id() == m_shared->deviceThread)
    {
        if (std::shared_ptr<TSoftBands> bands = m_shared->bands.lock())
            bands->FlushIfUses(m_image.get());
        if (std::shared_ptr<TSoftNearFirstRun> run = m_shared->nearFirst.lock())
            run->Flush();
    }
    // Default-pool render targets live on the device side and cannot be mapped; read them back.
    if (m_desc.Pool == GFXPOOL_DEFAULT && (m_desc.Usage & GFXUSAGE_DYNAMIC) == 0)
        return GFXERR_INVALIDCALL;
    GfxRect r{0, 0, int32_t(m_image->width), int32_t(m_image->height)};
    if (rect)
    {
        // A given rectangle must be non-empty and wholly inside the image; right and bottom are
        // exclusive. It is refused rather than clipped.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > r.right || rect->bottom > r.bottom)
            return GFXERR_INVALIDCALL;
        r = *rect;
    }
    m_image->locked = true;
    m_image->lockReadOnly = (flags & GFXLOCK_READONLY) != 0;
    // The pitch stays that of the whole image even for a partial lock. In a 32-bit image 100
    // pixels wide, a rectangle at left 10, top 2 starts at byte 2 * 400 + 10 * 4 = 840.
    locked->Pitch = int32_t(m_image->pitch);
    locked->pBits =
        m_image->bytes.data() + size_t(r.top) * m_image->pitch + size_t(r.left) * m_image->bytesPerPixel;
    return GFX_OK;
}

GfxResult SoftSurface::UnlockRect()
{
    if (!m_image->locked)
        return GFXERR_INVALIDCALL;
    m_image->locked = false;
    // A read-only lock promises unchanged bytes, so the costly rebuild is skipped; anything
    // written under such a lock would not reach the sampling copy. With an owner the change goes
    // through the texture, which may have to remake its smaller levels.
    if (!m_image->lockReadOnly)
    {
        if (m_owner)
            m_owner->OnLevelChanged(m_level);
        else
            m_image->RefreshDecoded();
    }
    m_image->lockReadOnly = false;
    return GFX_OK;
}

// ---- SoftTexture --------------------------------------------------------------------------------

SoftTexture::SoftTexture(std::shared_ptr<SoftDeviceShared> shared, GfxSurfaceDesc desc, uint32_t levels)
    : m_shared(std::move(shared)), m_desc(desc), m_autoGen((desc.Usage & GFXUSAGE_AUTOGENMIPMAP) != 0)
{
    // Counts the halvings of the longer side down to 1: 256 by 64 gives 9 levels. A request for 0
    // levels, or generated mips, takes the full chain, and larger requests are cut to it. The
    // slots stay null until Init.
    uint32_t full = 1;
    for (uint32_t s = std::max(desc.Width, desc.Height); s > 1; s >>= 1)
        ++full;
    uint32_t count = (levels == 0 || m_autoGen) ? full : std::min(levels, full);
    m_images.resize(count);
}

SoftTexture::~SoftTexture()
{
    // Callers may still hold a level's surface, whose raw owner pointer would otherwise dangle and
    // be used at its next unlock.
    for (auto& s : m_levels)
        if (s)
            s->DetachOwner();
    if (m_desc.Pool != GFXPOOL_SYSTEMMEM && m_desc.Pool != GFXPOOL_SCRATCH)
    {
        uint64_t bytes = 0;
        for (auto& img : m_images)
            if (img)
                bytes += img->bytes.size();
        // Clamped so that the unsigned total stops at 0 instead of wrapping round.
        m_shared->memoryUsed -= std::min(m_shared->memoryUsed, bytes);
    }
    if (m_desc.Pool == GFXPOOL_DEFAULT)
        --m_shared->defaultPoolResources;
}

bool SoftTexture::Init()
{
    uint64_t bytes = 0;
    // The shorter side stops at 1 while the longer goes on halving: level 7 of a 256 by 64 texture
    // is 2 by 1.
    for (size_t i = 0; i < m_images.size(); ++i)
        bytes +=
            GfxSurfaceBytes(m_desc.Format, std::max(1u, m_desc.Width >> i), std::max(1u, m_desc.Height >> i));
    bool counted = m_desc.Pool != GFXPOOL_SYSTEMMEM && m_desc.Pool != GFXPOOL_SCRATCH;
    if (m_desc.Pool == GFXPOOL_DEFAULT)
        ++m_shared->defaultPoolResources; // balanced in the destructor, whatever happens below
    if (counted && m_shared->memoryUsed + bytes > m_shared->memoryLimit)
    {
        // Nothing has been added to memoryUsed yet, so with the images gone the destructor
        // subtracts nothing.
        m_images.clear();
        return false;
    }
    for (size_t i = 0; i < m_images.size(); ++i)
    {
        auto img = std::make_shared<SoftImage>();
        if (!img->Allocate(m_desc.Format, std::max(1u, m_desc.Width >> i), std::max(1u, m_desc.Height >> i)))
        {
            m_images.clear();
            return false;
        }
        m_images[i] = img;
        GfxSurfaceDesc d = m_desc;
        d.Type = GFXRTYPE_SURFACE;
        d.Width = img->width;
        d.Height = img->height;
        // The surface shares the image with m_images, so a lock through either route changes the
        // same pixels. Passing this as owner routes unlocks to OnLevelChanged and keeps the
        // surface out of the resource count.
        m_levels.push_back(std::make_shared<SoftSurface>(m_shared, d, img, this, uint32_t(i)));
    }
    if (counted)
        m_shared->memoryUsed += bytes;
    return true;
}

GfxResult SoftTexture::GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc)
{
    // GetLevelCount is 1 for a texture that generates its mips, so callers reach only the top
    // level, though MipCount still reports the whole chain to the rasteriser.
    if (level >= GetLevelCount() || !desc)
        return GFXERR_INVALIDCALL;
    return m_levels[level]->GetDesc(desc);
}

GfxResult SoftTexture::LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags)
{
    if (level >= GetLevelCount())
        return GFXERR_INVALIDCALL;
    return m_levels[level]->LockRect(locked, rect, flags);
}

GfxResult SoftTexture::UnlockRect(uint32_t level)
{
    if (level >= GetLevelCount())
        return GFXERR_INVALIDCALL;
    return m_levels[level]->UnlockRect();
}

GfxResult SoftTexture::GetSurfaceLevel(uint32_t level, std::shared_ptr<IGfxSurface>* surface)
{
    if (level >= GetLevelCount() || !surface)
        return GFXERR_INVALIDCALL;
    *surface = m_levels[level];
    return GFX_OK;
}

void SoftTexture::OnLevelChanged(uint32_t level)
{
    // The level's own copy is refreshed first because GenerateMips samples it.
    if (level < m_images.size())
        m_images[level]->RefreshDecoded();
    if (level == 0 && m_autoGen)
        GenerateMips();
}

void SoftTexture::GenerateMips()
{
    // A 2x2 box filter over the sampling view of the level above, written back in the native format.
    for (size_t i = 1; i < m_images.size(); ++i)
    {
        const SoftImage& src = *m_images[i - 1];
        SoftImage& dst = *m_images[i];
        const uint32_t* s = src.SampleTexels();
        uint32_t sp = src.SamplePitch();
        for (uint32_t y = 0; y < dst.height; ++y)
            for (uint32_t x = 0; x < dst.width; ++x)
            {
                // Clamping lets a side already down to 1 use its only texel twice. With an odd
                // side the last column or row is left out: 5 texels make 2, from columns 0 to 3.
                uint32_t x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
                uint32_t y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
                uint32_t t[4] = {s[y0 * sp + x0], s[y0 * sp + x1], s[y1 * sp + x0], s[y1 * sp + x1]};
                uint32_t out = 0;
                for (int c = 0; c < 32; c += 8)
                {
                    // Starting at 2 rounds to the nearest: 10, 10, 11 and 11 give 44 / 4 = 11.
                    // Channels are summed apart, and four of 255 give 1022 / 4 = 255, so none
                    // spills into the next.
                    uint32_t sum = 2;
                    for (uint32_t v : t)
                        sum += (v >> c) & 0xFF;
                    out |= (sum / 4) << c;
                }
                GfxEncodePixel(dst.format, out,
                               dst.bytes.data() + size_t(y) * dst.pitch + x * dst.bytesPerPixel);
            }
        // Needed before the next round, which reads this level through its sampling view.
        dst.RefreshDecoded();
    }
}

// ---- SoftCubeTexture ----------------------------------------------------------------------------

SoftCubeTexture::SoftCubeTexture(std::shared_ptr<SoftDeviceShared> shared, GfxSurfaceDesc desc)
    : m_shared(std::move(shared)), m_desc(desc)
{
}

// The other methods use the faces without a null test, so they may be called only after this has
// returned true.
bool SoftCubeTexture::Init()
{
    for (auto& face : m_faces)
    {
        auto img = std::make_shared<SoftImage>();
        if (!img->Allocate(m_desc.Format, m_desc.Width, m_desc.Height))
            return false;
        GfxSurfaceDesc d = m_desc;
        d.Type = GFXRTYPE_SURFACE;
        // With no shared record and no owner, a face is not counted, its locks flush no recorded
        // draws, and its unlock refreshes just its own image.
        face = std::make_shared<SoftSurface>(nullptr, d, img, nullptr, 0);
    }
    return true;
}

GfxResult SoftCubeTexture::GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc)
{
    if (level != 0 || !desc)
        return GFXERR_INVALIDCALL;
    return m_faces[0]->GetDesc(desc);
}

GfxResult SoftCubeTexture::LockRect(uint32_t face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                                    uint32_t flags)
{
    // Each face has its own image and lock state, so several faces can be locked at once.
    if (face >= 6 || level != 0)
        return GFXERR_INVALIDCALL;
    return m_faces[face]->LockRect(locked, rect, flags);
}

GfxResult SoftCubeTexture::UnlockRect(uint32_t face, uint32_t level)
{
    if (face >= 6 || level != 0)
        return GFXERR_INVALIDCALL;
    return m_faces[face]->UnlockRect();
}

} // namespace TS50
