// Laid-out text in the sprite tree.
#include "core/render/textsprite.h"

#include "core/render/texture.h"
#include "core/text/textlayout.h"

#include <algorithm>
#include <cmath>

namespace TS50
{
namespace
{
// Places a text layout in the sprite tree. The setters pass text, font, colour and size straight
// to the layout, while the alignment also yields an offset that drawing subtracts from the
// sprite's origin. Drawing composes the parameters as the base class does, then reduces the
// transform to the position, scale and angle the layout takes. Measuring works out the texture's
// quad itself and joins the children's rectangles, and the hit test rests on that result alone.
constexpr float kPi = 3.14159265358979f;
const TRect kEmptyRect(10000000, 10000000, -10000000, -10000000);
} // namespace

void TTextSprite::ClassId() {}

std::shared_ptr<TTextSprite> TTextSprite::Create(int32_t boxWidth, int32_t boxHeight, int32_t alignment,
                                                 const TSharedString& fontName, int32_t textSize,
                                                 const TColor& colour, int32_t layer)
{
    auto sprite = std::make_shared<TTextSprite>(boxWidth, boxHeight, layer);
    sprite->SetColour(colour);
    if (alignment != 0)
        sprite->SetAlignment(alignment);
    if (!fontName.IsEmpty())
        sprite->SetFont(fontName);
    // Applied in every case, replacing the size of 10 that the constructor gives the layout.
    sprite->SetTextSize(textSize);
    return sprite;
}

TTextSprite::TTextSprite(int32_t boxWidth, int32_t boxHeight, int32_t layer)
    : TSprite(layer), m_boxWidth(boxWidth), m_boxHeight(boxHeight),
      m_layout(
          new TTextLayout(TSharedString(), boxWidth, boxHeight, 0, TSharedString(), 10, TColor(0, 0, 0, 1)))
{
}

// Defined here because the header only declares TTextLayout, and the unique_ptr needs the full
// type to delete it.
TTextSprite::~TTextSprite() = default;

void TTextSprite::SetText(const TSharedString& text)
{
    m_layout->SetText(text);
}

TSharedString TTextSprite::GetText() const
{
    return m_layout->GetText();
}

void TTextSprite::SetFont(const TSharedString& fontName)
{
    m_layout->SetFont(fontName);
}

void TTextSprite::SetColour(const TColor& colour)
{
    m_layout->SetColor(colour);
}

void TTextSprite::SetTextSize(int32_t size)
{
    m_layout->SetSize(size);
}

void TTextSprite::SetAlignment(int32_t flags)
{
    m_alignment = flags;
    m_layout->SetAlignment(flags);
    const float width = static_cast<float>(m_boxWidth), height = static_cast<float>(m_boxHeight);
    // In a 200 x 40 box, flags 9 (centre and bottom) give the offset (100, 40). Centre wins when
    // right or bottom is set as well, and no flags give (0, 0).
    m_textOffset.x = (flags & kAlignCentre) ? width / 2.0f : (flags & kAlignRight) ? width : 0.0f;
    m_textOffset.y = (flags & kAlignCentreVertically) ? height / 2.0f
                     : (flags & kAlignBottom)         ? height
                                                      : 0.0f;
}

void TTextSprite::Draw(const TDrawParams& parentParams, int32_t depth)
{
    if (!IsVisible())
        return;
    const TDrawParams local = GetDrawParams().Concat(parentParams);
    TVtList<TSpritePtr>& children = GetChildren();
    TVtList<TSpritePtr>::Iterator it, end;
    if (depth != 0)
    {
        children.Begin(it.Out());
        children.End(end.Out());
        // The iterator stops at the first layer of 0 or more and the last loop resumes from it, so
        // the children must be sorted by layer here too.
        for (; it != end && (*it)->GetLayer() < 0; ++it)
            (*it)->Draw(local, depth - 1);
    }
    if (const TTexturePtr texture = GetTexture())
        texture->Draw(local);

    // The text takes the composed position, uniform scale and turn; a shear or an uneven scale of the
    // tree is not followed.
    const TVec3& across = local.transform[0];
    const TVec3& origin = local.transform[2];
    // With the origin at (300, 200) and an offset of (100, 40), the text is drawn from (200, 160),
    // which puts its alignment point on the origin.
    const float x = origin.x - m_textOffset.x;
    const float y = origin.y - m_textOffset.y;
    // The first row is where the transform takes the x axis, so its length is the scale and its
    // direction the angle: (0, 2) gives scale 2 and 90 degrees.
    const float scale = std::sqrt(across.x * across.x + across.y * across.y);
    const float degrees = std::atan2(across.y, across.x) * 360.0f / (2.0f * kPi);
    // The offset is cut to whole units here, 12.5 becoming 12, while x and y above keep the
    // fraction.
    m_layout->SetRotation(degrees, static_cast<int>(m_textOffset.x), static_cast<int>(m_textOffset.y));
    // The tint of the parameters is not applied: the text keeps its own colours.
    m_layout->Draw(x, y, m_boxHeight, scale, local.alpha);

    if (depth != 0)
        for (; it != end; ++it)
            (*it)->Draw(local, depth - 1);
}

TRect TTextSprite::GetRect(const TDrawParams& parentParams, int32_t depth)
{
    const TDrawParams local = GetDrawParams().Concat(parentParams);
    TRect result = kEmptyRect;
    if (const TTexturePtr texture = GetTexture())
    {
        TRect source(0, 0, texture->GetWidth(), texture->GetHeight());
        if (local.flags & kDrawSourceRect)
            source = local.sourceRect;
        const float w = static_cast<float>(source.right - source.left);
        const float h = static_cast<float>(source.bottom - source.top);
        const bool registered = (local.flags & kDrawRegistration) != 0;
        // Without a registration point the quad is centred on the origin: 100 x 40 runs from (-50,
        // -20) to (50, 20). With registration (10, 5) it runs from (-10, -5) to (90, 35).
        const float ox = registered ? -local.registration.x : -w / 2.0f;
        const float oy = registered ? -local.registration.y : -h / 2.0f;
        const float xs[4] = {ox, ox + w, ox + w, ox}, ys[4] = {oy, oy, oy + h, oy + h};
        const TMat3& m = local.transform;
        float l = 0, t = 0, r = 0, b = 0;
        for (int i = 0; i < 4; ++i)
        {
            const float px = xs[i] * m[0].x + ys[i] * m[1].x + m[2].x;
            const float py = xs[i] * m[0].y + ys[i] * m[1].y + m[2].y;
            // The first corner seeds all four bounds; otherwise the initial zeros would pull the
            // origin into the box.
            l = i == 0 ? px : std::min(l, px);
            t = i == 0 ? py : std::min(t, py);
            r = i == 0 ? px : std::max(r, px);
            b = i == 0 ? py : std::max(b, py);
        }
        result = TRect(static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                       static_cast<int32_t>(b));
    }
    TVtList<TSpritePtr>& children = GetChildren();
    if (depth != 0 && !children.IsEmpty())
    {
        TVtList<TSpritePtr>::Iterator it, end;
        children.Begin(it.Out());
        children.End(end.Out());
        // The children get the composed parameters, so their rectangles come back in the same
        // space as the texture's and can be joined directly.
        for (; it != end; ++it)
            result.Union(result, (*it)->GetRect(local, depth - 1));
    }
    return result;
}

bool TTextSprite::HitTest(const TPoint& point, const TDrawParams& parentParams, int32_t, int32_t depth)
{
    const TRect r = GetRect(parentParams, depth);
    // Right and bottom are exclusive: from 0 to 10, 9 is inside and 10 is not. The inverted
    // rectangle of a sprite without texture and children contains no point.
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}
} // namespace TS50
