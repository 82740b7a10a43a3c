// What the renderer asks of a texture, and the textures that stand for another.
#include "core/render/texture.h"

#include "core/render/gfxdevice.h"

#include <algorithm>

namespace TS50
{
// The body is empty because only the function's address matters: IsKindOf compares it with the id
// it is given and then asks the base class.
void TTexture::ClassId() {}
void TProxyTexture::ClassId() {}

// The outputs are filled on both paths, so false only says that no mapping is needed. A 100x60
// image in 128x64 storage gives du = 100/128 = 0.78125 and dv = 60/64 = 0.9375.
bool TTexture::GetUvRect(float* umin, float* vmin, float* du, float* dv, bool* rotated) const
{
    int32_t dw = 0, dh = 0;
    GetDeviceSize(&dw, &dh);
    const int32_t w = GetWidth(), h = GetHeight();
    *umin = *vmin = 0.0f;
    *du = *dv = 1.0f;
    *rotated = false;
    // A padded storage (power-of-two sizes) holds the image in its top-left corner.
    if (dw <= 0 || dh <= 0 || (dw == w && dh == h))
        return false;
    *du = float(w) / float(dw);
    *dv = float(h) / float(dh);
    return true;
}

void TTexture::GetDeviceSize(int32_t* width, int32_t* height) const
{
    *width = GetWidth();
    *height = GetHeight();
}

bool TTexture::Lock(uint32_t** pixels, int32_t* pitch, int32_t)
{
    *pixels = nullptr;
    *pitch = 0;
    return false;
}

bool FindOpaqueBounds(TTexture& texture, TRect* bounds)
{
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture.Lock(&pixels, &pitch, 1))
        return false;
    const int32_t w = texture.GetWidth(), h = texture.GetHeight();
    // The box starts inside out, so the first visible pixel sets all four sides; a lone one at (3,
    // 5) gives (3, 5, 4, 6). With none, right stays 0 and the test below the loop yields the empty
    // rectangle.
    TRect box(w, h, 0, 0);
    for (int32_t y = 0; y < h; ++y)
    {
        const uint32_t* row = pixels + size_t(y) * size_t(pitch);
        for (int32_t x = 0; x < w; ++x)
            if (row[x] >> 24)
            {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    }
    texture.Unlock();
    *bounds = box.right > box.left ? box : TRect();
    return true;
}

TProxyTexture::TProxyTexture(TTexturePtr base, int32_t left, int32_t top, int32_t width, int32_t height)
    : m_base(std::move(base)), m_left(left), m_top(top), m_width(width), m_height(height)
{
    SetLoadState(kLoaded);
}

// Returns true even when the entry covers its whole base. On a 128 pixel wide page, left 32 and
// width 64 give umin = 0.25 and du = 0.5.
bool TProxyTexture::GetUvRect(float* umin, float* vmin, float* du, float* dv, bool* rotated) const
{
    int32_t dw = 0, dh = 0;
    GetDeviceSize(&dw, &dh);
    *rotated = m_rotated;
    if (dw <= 0 || dh <= 0)
    {
        *umin = *vmin = 0.0f;
        *du = *dv = 1.0f;
        return false;
    }
    *umin = float(m_left) / float(dw);
    *vmin = float(m_top) / float(dh);
    *du = float(m_width) / float(dw);
    *dv = float(m_height) / float(dh);
    return true;
}

std::shared_ptr<IGfxTexture> TProxyTexture::GetDeviceTexture() const
{
    return m_base ? m_base->GetDeviceTexture() : nullptr;
}

// The size is the base's, because m_left and m_top are offsets into that storage. Zero without a
// base makes GetUvRect return false.
void TProxyTexture::GetDeviceSize(int32_t* width, int32_t* height) const
{
    if (m_base)
        m_base->GetDeviceSize(width, height);
    else
        *width = *height = 0;
}

std::shared_ptr<TProxyTexture> AsProxyTexture(const TTexturePtr& texture)
{
    // The static cast below relies on this check.
    if (texture && texture->IsKindOf(&TProxyTexture::ClassId))
        return std::static_pointer_cast<TProxyTexture>(texture);
    return nullptr;
}
} // namespace TS50
