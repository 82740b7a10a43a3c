// TImageFB: the picture fills the window whatever its own size.
#include "core/online/imagefb.h"

#include "core/render/renderer.h"
#include "core/render/texture.h"

namespace TSFacebook
{
using namespace TS50;

// Sizes an image window from its style instead of its picture. Both init passes put the size back
// to zero before applying the style's alignment, and Draw stretches the current texture to
// whatever size resulted.
TWindow* TImageFB::Create()
{
    return new TImageFB;
}

TClassId TImageFB::ClassId()
{
    return MakeClassId(&TImageFB::Create);
}

bool TImageFB::IsKindOf(TClassId id) const
{
    return id == ClassId() || TImage::IsKindOf(id);
}

void TImageFB::Init(TWindowStyle& style)
{
    TImage::Init(style);
    SetSize(0, 0);
    ApplyAlign(style, false);
}

void TImageFB::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    SetSize(0, 0);
    ApplyAlign(style, true);
}

void TImageFB::Draw()
{
    const TTexturePtr texture = GetTexture();
    if (!texture || texture->GetWidth() == 0 || texture->GetHeight() == 0)
        return;
    TRender2dScope scope(GetFrontRenderer());
    TDrawParams params(TVec2(0.0f, 0.0f), GetAlpha(), 1.0f, kDrawRegistration);
    // Each axis scales on its own, so proportions are not kept: a 200 by 100 window over a 100 by
    // 100 texture gives 2.0 and 1.0.
    params.transform[0].x = static_cast<float>(GetWidth()) / static_cast<float>(texture->GetWidth());
    params.transform[1].y = static_cast<float>(GetHeight()) / static_cast<float>(texture->GetHeight());
    texture->Draw(params);
}
} // namespace TSFacebook
