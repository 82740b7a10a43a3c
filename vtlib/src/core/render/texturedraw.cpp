// The geometry and drawing every texture shares: the texture quad, the convenience draw and the default
// quad draw through the renderer's default 2D effect.
#include "core/render/texture.h"

#include "core/render/renderer.h"
#include "core/render/rendertypes.h"

namespace TS50
{
namespace
{
// Shared by all textures: while it is set, GetQuad treats each flip as if kDrawFlipInPlace had
// been passed.
bool g_noFlipCenter = false;
}

void TTexture::SetNoFlipCenter(bool on)
{
    g_noFlipCenter = on;
}

bool TTexture::GetNoFlipCenter()
{
    return g_noFlipCenter;
}

// Fills c with four corners in ring order (top left, top right, bottom right, bottom left before
// flips) and, unless uv is null, uv with the top-left and bottom-right texture coordinates. For a
// 64x32 texture with source rectangle (16, 0, 48, 32) and no registration, the corners run from
// (-16, -16) to (16, 16) before the transform, and uv from (0.25, 0) to (0.75, 1).
void TTexture::GetQuad(const TDrawParams& params, TVec2* c, TVec2* uv) const
{
    const int32_t width = GetWidth(), height = GetHeight();
    const TRect s = (params.flags & kDrawSourceRect) ? params.sourceRect : TRect(0, 0, width, height);
    float w = float(s.right - s.left), h = float(s.bottom - s.top);
    TVec2 o = (params.flags & kDrawRegistration) ? TVec2(-params.registration.x, -params.registration.y)
                                                 : TVec2(-0.5f * w, -0.5f * h);
    c[0] = o;
    c[1] = TVec2(o.x + w, o.y);
    c[2] = TVec2(o.x + w, o.y + h);
    c[3] = TVec2(o.x, o.y + h);
    // Zeroing the origin and size makes t zero in both flips below, so the corners swap but the
    // quad keeps its place.
    if ((params.flags & kDrawFlipInPlace) || g_noFlipCenter)
    {
        o = TVec2(0.0f, 0.0f);
        w = h = 0.0f;
    }
    if (params.flags & kDrawFlipY)
    {
        const float t = o.y + h;
        // Only positions are swapped while uv stays as it is, which is what mirrors the image.
        std::swap(c[0].y, c[2].y);
        std::swap(c[1].y, c[3].y);
        for (int i = 0; i < 4; ++i)
            c[i].y -= t;
    }
    if (params.flags & kDrawFlipX)
    {
        const float t = o.x + w;
        std::swap(c[0].x, c[1].x);
        std::swap(c[2].x, c[3].x);
        for (int i = 0; i < 4; ++i)
            c[i].x -= t;
    }
    // The transform comes last, so flips act along the texture's own axes, not the rotated ones.
    for (int i = 0; i < 4; ++i)
        c[i] = TMat3::TransformPoint(c[i], params.transform);
    if (uv)
    {
        // Divided as unsigned sizes, so an empty texture gives infinities rather than a trap.
        const float fw = float(uint32_t(width)), fh = float(uint32_t(height));
        uv[0] = TVec2(float(s.left) / fw, float(s.top) / fh);
        uv[1] = TVec2(float(s.right) / fw, float(s.bottom) / fh);
    }
}

void TTexture::Draw(const TDrawParams& params)
{
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer->IsIn2d() || IsSlow())
        return;
    TVec2 corners[4], uv[2];
    GetQuad(params, corners, uv);
    TColoredVertex vertices[4];
    BuildQuadVertices(vertices, corners, uv, params.alpha, params.tint);
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    // shared_from_this needs the texture to be owned by a shared_ptr already.
    effect->SetTexture(std::static_pointer_cast<TTexture>(shared_from_this()));
    // A blend mode of -1 leaves the effect's current mode alone.
    if (params.blendMode != -1)
        effect->SetBlendMode(params.blendMode);
    // The fan draws corners 0, 1, 2 and 0, 2, 3, so it relies on GetQuad's ring order.
    renderer->DrawVertices(kPrimTriangleFan, TVertexSet(vertices, 4));
}

void TTexture::DrawAt(float x, float y, float alpha, float scale, float angle, uint32_t flags)
{
    if (!GetFrontRenderer()->IsIn2d())
        return;
    TDrawParams params(TVec2(x, y), alpha, scale, flags);
    params.transform.Rotate(angle);
    Draw(params);
}

void TTexture::CopyRect(int32_t, int32_t, const TRect*, const TTexturePtr&) {}

bool TTexture::Save(const TSharedString&, float)
{
    return false;
}
} // namespace TS50
