#include "core/render/enginefunctions.h"

#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/render/renderer.h"
#include "core/render/rendermode.h"
#include "core/render/rendertypes.h"
#include "core/sound/sound.h"

#include <algorithm>
#include <string>

namespace TS50
{
TRect GetViewport()
{
    return GetFrontRenderer()->GetViewport();
}

TPoint GetTextureSize(const TTexturePtr& texture)
{
    return texture ? TPoint(texture->GetWidth(), texture->GetHeight()) : TPoint(0, 0);
}

TTexturePtr LoadTexture(const TSharedString& name)
{
    return GetTexture(name);
}

bool EnsureAssetLoaded(const TAssetPtr& asset)
{
    if (!asset)
        return false;
    if (asset->GetLoadState() == TAsset::kNotLoaded)
        asset->WaitUntilLoaded();
    return asset->GetLoadState() != TAsset::kFailed;
}

void FillTextureRect(const TRect& rect, const TColor& color, const TTexturePtr& texture)
{
    if (!texture)
    {
        GetFrontRenderer()->FillRect(rect, color, nullptr);
        return;
    }
    const int32_t w = texture->GetWidth(), h = texture->GetHeight();
    TRect clipped;
    clipped.Intersect(rect, TRect(0, 0, w, h));
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
        return;
    const bool whole = clipped == TRect(0, 0, w, h);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture->Lock(&pixels, &pitch, whole ? 2 : 0))
        return;
    const uint32_t argb = color.ToARGB().argb;
    for (int32_t y = clipped.top; y < clipped.bottom; ++y)
        std::fill(pixels + size_t(y) * size_t(pitch) + size_t(clipped.left),
                  pixels + size_t(y) * size_t(pitch) + size_t(clipped.right), argb);
    texture->Unlock();
}

void FillRenderTarget(const TTexturePtr& target, const TColor& color)
{
    if (!target)
        return;
    TTexturePtr small = CreateTexture(4, 4, true, 0);
    if (!small)
        return;
    FillTextureRect(TRect(0, 0, 4, 4), color, small);
    TRenderer* renderer = GetFrontRenderer();
    // A refused target (inside a frame) must not be drawn over the back buffer nor ended.
    if (!renderer->BeginRenderTarget(target))
    {
        LogMessage("TRenderer_BeginRenderTarget failed");
        return;
    }
    const bool began = renderer->Begin2d();
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    effect->SetAlphaWrite(true);
    effect->SetColorWrite(true);
    effect->SetBlendMode(5);
    effect->SetTexture(small);
    const float w = float(target->GetWidth()), h = float(target->GetHeight());
    TColoredVertex v[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0},
                           {w, 0, 0, 0xFFFFFFFF, 1, 0},
                           {w, h, 0, 0xFFFFFFFF, 1, 1},
                           {0, h, 0, 0xFFFFFFFF, 0, 1}};
    renderer->DrawVertices(kPrimTriangleFan, TVertexSet(v, 4));
    if (began)
        renderer->End2d();
    renderer->EndRenderTarget();
}

std::shared_ptr<TSound> LoadGroupSound(const TSharedString& name, int32_t group, bool flag)
{
    const std::string s = name.CStr();
    const TSharedString full =
        name + (s.find('?') == std::string::npos ? "?" : ",") + FormatString("group=%d", group);
    return TSound::Get(full, flag);
}

void SetWindowTitle(const TSharedString& title)
{
    SetConfig("windowtitle", title);
}

void SetDefaultEffectTexture(const TTexturePtr& texture)
{
    GetFrontRenderer()->GetDefault2dEffect()->SetTexture(texture);
}

void SetDefaultDepthTest(bool on)
{
    GetFrontRenderer()->GetDefault2dEffect()->SetDepthTest(on);
}

void SetDefaultColourWrite(bool on)
{
    GetFrontRenderer()->GetDefault2dEffect()->SetColorWrite(on);
}

void SetDefaultCullMode(int32_t mode)
{
    GetFrontRenderer()->GetDefault2dEffect()->SetCullMode(mode);
}
} // namespace TS50
