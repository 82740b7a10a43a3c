// A slider: a value from 0 to 1 on a rail with a thumb.
#include "core/window/slider.h"

#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/render/rendertypes.h"
#include "core/window/image.h"
#include "core/window/message.h"
#include "core/window/windowstyle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TS50
{
// Keeps a value between 0 and 1 and turns mouse input into changes of it, which the parent hears
// of as messages carrying the slider's name. Init reads the style, loads the textures and makes
// the thumb a child window; from then on SetValue is the path by which the value changes, and it
// moves the thumb too. The drag flag joins the mouse handlers: pressing the thumb sets it, moves
// follow it, release clears it. Draw paints only the rail, since the thumb is a window of its own.
TSlider::TSlider() : m_thumb(new TImage(true)) {}

TSlider::~TSlider()
{
    // Before initialisation the thumb is nobody's child yet.
    if (m_thumb && !m_thumb->GetParent())
        delete m_thumb;
}

TWindow* TSlider::Create()
{
    return new TSlider();
}

TClassId TSlider::ClassId()
{
    // The id is made from the factory function, not from ClassId as in TModalWindow.
    return MakeClassId(&TSlider::Create);
}

const char* TSlider::GetClassName() const
{
    return "TSlider";
}

bool TSlider::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TSlider::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    // A repeated Init reaches the base class only; orientation, value and textures from the first
    // one stay.
    if (m_initialised)
        return;
    m_initialised = 1;

    const int w = style.GetInt("w", 0);
    const int h = style.GetInt("h", 0);
    const double hslider = style.GetNumber("hslider", -1.0);
    // An hslider of 0 or more decides the direction: 0 is vertical, anything above it horizontal.
    // Without it the shape decides, so 200 by 20 is horizontal and a square is vertical.
    m_horizontal = hslider >= 0 ? (hslider != 0 ? 1 : 0) : (h < w ? 1 : 0);
    const TSharedString railTop = style.GetString("railtop", "");
    const TSharedString railMid = style.GetString("railmid", "");
    const TSharedString railBot = style.GetString("railbot", "");
    const TSharedString image = style.GetString("sliderimage", "");
    const TSharedString rollImage = style.GetString("sliderrollimage", "");
    const TSharedString name = style.GetString("name", "");
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    m_yOffset = style.GetInt("yoffset", 0);
    // Quiet, because a starting value isn't a change the parent should hear of. The thumb has no
    // texture yet, so it is placed again at the end.
    SetValue(static_cast<float>(style.GetNumber("value", 0.0)), true);

    const TTexturePtr normal = TImage::FetchTexture(image);
    const TTexturePtr rollover = TImage::FetchTexture(rollImage);
    const TTexturePtr start = TImage::FetchTexture(railTop);
    const TTexturePtr middle = TImage::FetchTexture(railMid);
    const TTexturePtr end = TImage::FetchTexture(railBot);
    SetName(name);
    // The scale must be set before the textures, since both setters below compute with it.
    m_scale = scale;
    SetRailTextures(start, middle, end);
    SetThumbTextures(normal, rollover);
    // Once added, the thumb has a parent and the destructor no longer deletes it.
    if (!m_thumb->GetParent())
        AddChild(m_thumb, true);
    // Setting the rail measured the slider with the old thumb. Now that the thumb has its texture,
    // the thickness is worked out again, and the position after it, because that depends on both
    // sizes.
    UpdateSize();
    PositionThumb();
}

void TSlider::SetRailTextures(const TTexturePtr& start, const TTexturePtr& middle, const TTexturePtr& end)
{
    m_railStart = start;
    m_railMiddle = middle;
    m_railEnd = end;
    UpdateSize();
}

void TSlider::SetThumbTextures(const TTexturePtr& normal, const TTexturePtr& rollover)
{
    m_thumbNormal = normal;
    m_thumbRollover = rollover;
    m_thumb->SetTexture(normal, m_scale);
}

void TSlider::ShowThumbTexture(bool rollover)
{
    // Without a rollover texture the normal one is shown in both states.
    const TTexturePtr& texture = rollover && m_thumbRollover ? m_thumbRollover : m_thumbNormal;
    if (m_thumb->GetTexture() != texture)
        m_thumb->SetTexture(texture, m_scale);
}

void TSlider::UpdateSize()
{
    int widest = 0;
    // The width counts in either direction, because rail pictures are stored standing and Draw
    // turns them for a horizontal slider. Missing parts are skipped.
    for (const TTexturePtr* t : {&m_railStart, &m_railMiddle, &m_railEnd})
        if (*t)
            widest = std::max(widest, static_cast<int>((*t)->GetWidth() * m_scale));
    const int thumbAcross = m_horizontal ? m_thumb->GetHeight() : m_thumb->GetWidth();
    // The offset shifts the thumb off the edge, so its size is added to the thumb's. A rail 20
    // wide with a thumb 24 across and an offset of -3 gives 27.
    m_thickness = std::max(widest, std::abs(m_yOffset) + thumbAcross);
    if (m_horizontal)
        SetSize(GetWidth(), m_thickness);
    else
        SetSize(m_thickness, GetHeight());
}

void TSlider::PositionThumb()
{
    // The thumb travels the length less its own size, so it stays inside at both ends: value 0.5
    // on a length of 200 with a thumb of 20 puts it at 90.
    if (m_horizontal)
        m_thumb->SetPosition(static_cast<int>(m_value * (GetWidth() - m_thumb->GetWidth())), m_yOffset);
    else
        m_thumb->SetPosition(m_yOffset, static_cast<int>(m_value * (GetHeight() - m_thumb->GetHeight())));
}

void TSlider::Notify(int type)
{
    // The name in the text tells the parent which slider spoke. Without a parent nothing is sent.
    if (GetParent())
        SendMessage(new TMessage(type, GetName(), nullptr));
}

void TSlider::SetValue(float value, bool quiet)
{
    // Out-of-range input is clamped, so 1.3 is stored as 1; dragging past an end relies on this.
    // Unless quiet, the message goes out even if the value stayed the same.
    m_value = std::min(1.0f, std::max(0.0f, value));
    PositionThumb();
    if (!quiet)
        Notify(kMsgSliderValChanged);
}

TRect TSlider::ThumbRect() const
{
    return m_thumb->GetRect();
}

bool TSlider::OnMouseDown(const TPoint& point)
{
    if (!m_thumb)
        return false;
    const TRect thumb = ThumbRect();
    if (thumb.Contains(point))
    {
        // Pressing the thumb only starts the drag; the value first changes with the next move. The
        // capture keeps moves coming when the pointer leaves the slider.
        m_drag = 1;
        SetCapture(true);
        return true;
    }
    // A press on the rail leaves the value alone and asks the parent to page: up for a point left
    // of or above the thumb, down otherwise.
    const bool before = m_horizontal ? point.x < thumb.left : point.y < thumb.top;
    Notify(before ? kMsgSliderPageUp : kMsgSliderPageDown);
    return true;
}

bool TSlider::OnMouseMove(const TPoint& point)
{
    const bool inside = GetClientRect().Contains(point);
    ShowThumbTexture(m_drag || ThumbRect().Contains(point));
    // Capture is held while merely hovering as well, so that a move outside is still delivered
    // here and can put the normal thumb back.
    if (inside || m_drag)
    {
        SetCapture(true);
    }
    else
    {
        SetCapture(false);
        ShowThumbTexture(false);
    }
    if (!m_drag)
        return false;
    const TRect client = GetClientRect();
    // The pointer is measured against the whole length, not the thumb's travel: 50 of 200 gives
    // 0.25. A zero length gives 0 instead of a division by zero.
    if (m_horizontal)
        SetValue(client.Width() ? static_cast<float>(point.x - client.left) / client.Width() : 0.0f, false);
    else
        SetValue(client.Height() ? static_cast<float>(point.y - client.top) / client.Height() : 0.0f, false);
    return true;
}

bool TSlider::OnMouseUp(const TPoint& point)
{
    if (!m_drag)
        return false;
    // The drag ends before the texture is chosen, so the rollover stays only if the thumb is under
    // the pointer. Capture is kept while the pointer is inside, as for hovering.
    m_drag = 0;
    ShowThumbTexture(ThumbRect().Contains(point));
    if (!GetClientRect().Contains(point))
    {
        SetCapture(false);
        ShowThumbTexture(false);
    }
    Notify(kMsgSliderMouseUp);
    return true;
}

bool TSlider::OnMouseLeave()
{
    // During a drag the pointer may leave the slider freely; capture and rollover stay until the
    // button is released.
    if (m_drag)
        return true;
    ShowThumbTexture(false);
    SetCapture(false);
    return true;
}

void TSlider::Draw()
{
    if (!m_railStart && !m_railMiddle && !m_railEnd)
        return;
    TRenderer* renderer = GetFrontRenderer();
    TRender2dScope scope(renderer);
    if (!scope.Began())
        return;
    // The rail is plain alpha blended and seen from both sides, whatever the block was begun with.
    if (const std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect())
    {
        effect->SetBlendMode(0);
        effect->SetCullMode(1);
    }
    const int length = m_horizontal ? GetWidth() : GetHeight();
    const int across = m_horizontal ? GetHeight() : GetWidth();
    const int startLength = m_railStart ? m_railStart->GetHeight() : 0;
    const int endLength = m_railEnd ? m_railEnd->GetHeight() : 0;
    // The alpha goes in the top byte over white, so the texture keeps its colours: 1.0 gives
    // 0xFFFFFFFF and 0.5 rounds to 0x80FFFFFF.
    const uint32_t colour =
        (static_cast<uint32_t>(std::lround(std::min(1.0f, std::max(0.0f, m_railAlpha)) * 255)) << 24) |
        0xFFFFFFu;
    static const float kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};

    // The end parts keep their texture heights and the middle stretches between them: length 200
    // with ends of 10 gives a middle of 180 at offset 10 and the last part at 190. If the ends
    // fill the length, the middle comes out at 0 or less and is skipped.
    struct TPart
    {
        const TTexturePtr* texture;
        int offset;
        int length;
    } parts[3] = {{&m_railStart, 0, startLength},
                  {&m_railMiddle, startLength, length - startLength - endLength},
                  {&m_railEnd, length - endLength, endLength}};
    for (const TPart& part : parts)
    {
        const TTexturePtr& texture = *part.texture;
        if (!texture || part.length <= 0)
            continue;
        const float width = static_cast<float>(texture->GetWidth());
        // Centres the part across the rail: a picture 20 wide in a slider 30 across starts at 5.
        const float side = (across - width) / 2.0f;
        // A padded or atlas storage holds the picture in part of the device texture.
        float umin = 0.0f, vmin = 0.0f, du = 1.0f, dv = 1.0f;
        bool rotated = false;
        texture->GetUvRect(&umin, &vmin, &du, &dv, &rotated);
        TColoredVertex vertices[6];
        for (int i = 0; i < 6; ++i)
        {
            const float u = kCorners[i][0], v = kCorners[i][1];
            const float a = side + u * width;              // across the rail
            const float b = part.offset + v * part.length; // along it
            // Swapping the two coordinates lays the standing picture on its side for a horizontal
            // slider, while the texture coordinates stay as they are.
            vertices[i] = TColoredVertex{m_horizontal ? b : a, m_horizontal ? a : b, 0.1f, colour,
                                         umin + u * du,        vmin + v * dv};
        }
        // Draws bind their texture through the 2D effect, as texture quads do.
        renderer->GetDefault2dEffect()->SetTexture(texture);
        renderer->DrawVertices(kPrimTriangleList, TVertexSet(vertices, 6));
    }
}
} // namespace TS50
