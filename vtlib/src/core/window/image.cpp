// A window showing one texture.
#include "core/window/image.h"

#include "core/base/application.h"
#include "core/render/renderer.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

#include <cmath>

namespace TS50
{
namespace
{
// Shows one texture in a window whose size follows the picture. Init reads the style, fetches the
// texture and settles the scale, then passes both to SetTexture, which stores them, sizes the
// window through ApplySize and asks for a redraw. Draw uses the same texture, scale and rotation
// as ApplySize, so a change to one of these two methods has to be matched in the other. The scale
// and rotation must therefore be stored before ApplySize runs.
void RequestRedraw()
{
    // The request goes to the window manager, not to this window, and is dropped when there is no
    // manager.
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

// The screen the picture stretches to: the current screen mode, or the root window without an
// application object.
void ScreenSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (IApplication* app = GetApplication())
    {
        // GetScreenMode fills five values; only the width and height are wanted here.
        bool fullScreen = false, keepAspect = false;
        int multisample = 0;
        app->GetScreenMode(width, height, &fullScreen, &keepAspect, &multisample);
        return;
    }
    // With neither an application nor a root window both sizes stay 0, and AutoScale then gives 0
    // for a texture that has a size.
    if (TWindowManager* manager = GetWindowManager())
        if (TWindow* root = manager->GetRootWindow())
        {
            *width = root->GetWidth();
            *height = root->GetHeight();
        }
}

int RoundHalfUp(float value)
{
    // A plain cast would cut 2.9 down to 2; adding a half and taking the floor gives 3, and 2.5
    // also becomes 3.
    return static_cast<int>(std::floor(value + 0.5f));
}

} // namespace

TTexturePtr TImage::FetchTexture(const TSharedString& name, const TSharedString& mask)
{
    // The name is tested before the mask, so a mask without a name gives no texture.
    if (name.IsEmpty())
        return nullptr;
    if (!mask.IsEmpty())
        return GetMaskedTexture(name, mask);
    // The namespace is needed: inside the class a bare GetTexture would find the member that
    // returns m_texture.
    return TS50::GetTexture(name);
}

TImage::TImage(bool marker)
{
    // The present flags are merged in, so those set by the base constructor are kept. Init takes
    // kWinOpaque away again for an "alpha" style.
    SetFlagsDirect(GetFlags() | kWinOpaque | (marker ? kWinMarker : 0u));
}

TImage::~TImage() = default;

TWindow* TImage::Create()
{
    // Windows made through the factory carry the marker flag; code that constructs a TImage
    // directly chooses for itself.
    return new TImage(true);
}

TClassId TImage::ClassId()
{
    // The id is made from the address of Create, so there is no list of class numbers to maintain.
    return MakeClassId(&TImage::Create);
}

const char* TImage::GetClassName() const
{
    return "TImage";
}

bool TImage::IsKindOf(TClassId id) const
{
    // An id that is not this class's goes on to the base class, so an image also matches what
    // TWindow accepts.
    return id == ClassId() || TWindow::IsKindOf(id);
}

TImage* TImage::DynamicCast(TWindow* window)
{
    return WindowCast<TImage>(window);
}

// The first option brings the question mark and each option ends in a comma: "bg" with both
// becomes "bg?alpha,mipmap,", with mipmap alone "bg?mipmap,", and with neither it stays "bg".
TSharedString TImage::MakeTextureName(const TSharedString& image, bool alpha, bool mipmap)
{
    TSharedString name = image;
    if (alpha)
        name.Append("?alpha,");
    if (mipmap)
        name.Append(alpha ? "mipmap," : "?mipmap,");
    return name;
}

// The height ratio is used when it is above 1, otherwise the width ratio, and the one result
// serves both directions. On an 800 x 600 screen a 1000 x 500 texture gets 600 / 500 = 1.2, while
// a 1600 x 1200 one has a height ratio of 0.5 and so gets 800 / 1600 = 0.5.
float TImage::AutoScale(int screenWidth, int screenHeight, int textureWidth, int textureHeight)
{
    // A texture side of 0 gives the ratio 1 instead of a division by zero. The cast keeps the
    // fraction that integer division would lose.
    const float sx = textureWidth ? static_cast<float>(screenWidth) / textureWidth : 1.0f;
    const float sy = textureHeight ? static_cast<float>(screenHeight) / textureHeight : 1.0f;
    return sy > 1.0f ? sy : sx;
}

void TImage::Init(TWindowStyle& style)
{
    const TSharedString image = style.GetString("image", "");
    const TSharedString mask = style.GetString("mask", "");
    float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    const bool alpha = style.GetBool("alpha", false);
    const bool mipmap = style.GetBool("mipmap", false);
    int32_t flags = 0;
    if (style.GetBool("hflip", false))
        flags |= kDrawFlipX;
    if (style.GetBool("vflip", false))
        flags |= kDrawFlipY;
    // Stored directly and not through SetDrawFlags, because SetTexture below asks for the redraw
    // anyway.
    m_drawFlags = flags;
    // Has to be set before SetTexture, whose ApplySize swaps width and height by it.
    m_rotated = style.GetBool("rotate", false) ? 1 : 0;
    const bool autoscale = style.GetBool("autoscale", false);
    if (alpha)
        SetFlagsDirect(GetFlags() & ~static_cast<uint32_t>(kWinOpaque));

    const TSharedString name = MakeTextureName(image, alpha, mipmap);
    TTexturePtr texture;
    // The test is on image and mask, not on name: with "alpha" set and no image the name is
    // "?alpha,", which is not empty.
    if (mask.NotEmpty() || image.NotEmpty())
        texture = FetchTexture(name, mask);

    // A scale other than 1 in the style wins over "autoscale". A written scale of 1 cannot be told
    // from a missing one, so autoscale still applies to it.
    if (texture && scale == 1.0f && autoscale)
    {
        int width = 0, height = 0;
        ScreenSize(&width, &height);
        scale = AutoScale(width, height, texture->GetWidth(), texture->GetHeight());
    }
    // Also runs without a texture: the old picture is then dropped and the window keeps its size.
    SetTexture(texture, scale);
    // Position, size and alignment keys apply over the texture's size.
    TWindow::Init(style);
}

void TImage::ApplySize()
{
    // Without a texture there is nothing to measure, so the window keeps the size it has.
    if (!m_texture)
        return;
    // The sides are rounded before they are swapped. A 101 x 51 texture at scale 0.5 gives 50.5
    // and 25.5, so 51 x 26, or 26 x 51 when rotated.
    const int width = RoundHalfUp(m_texture->GetWidth() * m_scale);
    const int height = RoundHalfUp(m_texture->GetHeight() * m_scale);
    if (m_rotated)
        SetSize(height, width);
    else
        SetSize(width, height);
}

void TImage::SetTexture(const TTexturePtr& texture, float scale)
{
    m_texture = texture;
    m_scale = scale;
    ApplySize();
    RequestRedraw();
}

void TImage::SetDrawFlags(int32_t flags)
{
    // Flipping leaves the width and height alone, so no ApplySize is needed.
    m_drawFlags = flags;
    RequestRedraw();
}

void TImage::SetRotated(bool on)
{
    const uint8_t value = on ? 1 : 0;
    // The size is applied only on a real change, so repeating the same value does not overwrite a
    // size set by the style or a caller. The redraw is requested either way.
    if (value != m_rotated)
    {
        m_rotated = value;
        ApplySize();
    }
    RequestRedraw();
}

void TImage::Draw()
{
    if (!m_texture)
        return;
    // The scope object must stay alive until the texture has been drawn, so it is declared ahead
    // of the draw call.
    TRender2dScope scope(GetFrontRenderer());
    TDrawParams params(TVec2(0.0f, 0.0f), m_alpha, m_scale,
                       static_cast<uint32_t>(m_drawFlags) | kDrawRegistration);
    if (m_rotated)
    {
        // A turn about the top left corner would swing the picture out of the window. Turning
        // about the bottom left corner puts it over the swapped size from ApplySize: a 100 x 40
        // texture at scale 1 turns about (0, 40) and fills 40 x 100. The point uses the texture's
        // own height, without the scale.
        params.registration = TVec2(0.0f, static_cast<float>(m_texture->GetHeight()));
        params.transform.Rotate(static_cast<float>(M_PI / 2));
    }
    m_texture->Draw(params);
}
} // namespace TS50
