// The meter window: its style, its gradient tint and its clipped front image.
#include "common/meterwindow.h"

#include "common/gameutils.h"
#include "core/base/drawparams.h"
#include "core/render/renderer.h"
#include "core/script/luaobjectwrapper.h"
#include "core/window/windowstyle.h"

#include <algorithm>

using namespace TS50;

// Draws a meter: a back image, and over it the left part of a front image, cut to the value and
// tinted from a list of colours. Init reads the images, value and colours from the style; Draw
// then asks GetFillWidth and GetTint, which both work from m_value. The address of Create is also
// what ClassId builds the class's id from.
TWindow* TMeterWindow::Create()
{
    return new TMeterWindow();
}

TClassId TMeterWindow::ClassId()
{
    return MakeClassId(&TMeterWindow::Create);
}

TMeterWindow::~TMeterWindow()
{
    m_colors.clear();
    m_front.reset();
    m_back.reset();
}

bool TMeterWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TMeterWindow* DynamicCastMeterWindow(TWindow* window)
{
    return WindowCast<TMeterWindow>(window);
}

void TMeterWindow::Init(TWindowStyle& style)
{
    m_back = GetTexture(style.GetString("back", ""));
    m_front = GetTexture(style.GetString("front", ""));
    // The value is used as a fraction, so 1 is a full meter and 0.5 half of one.
    m_value = static_cast<float>(style.GetNumber("percent", 1.0));
    if (std::unique_ptr<TLuaTable> colors = style.GetTable("colors"))
    {
        const int count = colors->GetLength();
        for (int i = 1; i <= count; ++i)
        {
            TColor color(0.0f, 0.0f, 0.0f, 0.0f);
            if (std::unique_ptr<TLuaTable> entry = colors->GetTableAt(i))
            {
                // A missing number reads as 0.
                color.r = static_cast<float>(entry->GetNumberAt(1, 0.0));
                color.g = static_cast<float>(entry->GetNumberAt(2, 0.0));
                color.b = static_cast<float>(entry->GetNumberAt(3, 0.0));
                color.a = static_cast<float>(entry->GetNumberAt(4, 0.0));
            }
            // Runs even when no entry table was found, so a gap adds a transparent black and later
            // colours keep their positions.
            m_colors.push_back(color);
        }
    }
    if (const TTexturePtr& sized = m_back ? m_back : m_front)
        SetSize(sized->GetWidth(), sized->GetHeight());
    TWindow::Init(style);
}

TColor TMeterWindow::GetTint() const
{
    const int n = static_cast<int>(m_colors.size());
    if (n == 0)
        return TColor(1.0f, 1.0f, 1.0f, 1.0f);
    // With 3 colours and a value of 0.75, i0 is 1, i1 is 2 and step is 0.5, so t is 0.5, halfway
    // between the last two colours. With a single colour both indexes are 0.
    const int i0 = static_cast<int>(static_cast<float>(n - 1) * m_value);
    const int i1 = std::min(i0 + 1, n - 1);
    float t = 1.0f;
    if (n >= 2)
    {
        const float step = 1.0f / static_cast<float>(n - 1);
        t = std::clamp((m_value - static_cast<float>(i0) * step) / step, 0.0f, 1.0f);
    }
    // The gradient is defined on 0..1 only; the indexes are kept inside the list all the same.
    const int a = std::clamp(i0, 0, n - 1), b = std::clamp(i1, 0, n - 1);
    return LerpColorHsv(m_colors[a], m_colors[b], t);
}

int TMeterWindow::GetFillWidth() const
{
    return m_front ? static_cast<int>(static_cast<float>(m_front->GetWidth()) * m_value) : 0;
}

void TMeterWindow::Draw()
{
    TRender2dScope scope(GetFrontRenderer());
    TDrawParams params(TVec2(0.0f, 0.0f), 1.0f, 1.0f, kDrawRegistration);
    // Drawn before the tint and source rectangle are set, so those touch the front image alone.
    if (m_back)
        m_back->Draw(params);
    if (!m_front)
        return;
    const int fill = GetFillWidth();
    if (fill <= 0)
        return;
    const TColor tint = GetTint();
    params.tint = tint;
    params.alpha = tint.a;
    // Cutting the source keeps the image from being squeezed: at 0.5, a front 120 wide shows its
    // left 60 pixels.
    params.sourceRect = TRect(0, 0, fill, m_front->GetHeight());
    params.flags |= kDrawSourceRect;
    m_front->Draw(params);
}
