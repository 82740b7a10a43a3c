// The social effect window: its effect runs on the modal window's clock and draws at the window's origin.
#include "core/online/socialfxwindow.h"

#include "core/render/renderer.h"
#include "core/window/windowstyle.h"

namespace TSFacebook
{
using namespace TS50;

TFxCounters& SocialFxCounters()
{
    static TFxCounters counters;
    return counters;
}

TWindow* TFXWindow::Create()
{
    return new TFXWindow;
}

TClassId TFXWindow::ClassId()
{
    return MakeClassId(&TFXWindow::Create);
}

bool TFXWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TFXWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    StartEffect(style, &SocialFxCounters());
    if (m_effect)
        m_effect->GetDrawParams().flags |= static_cast<uint32_t>(style.GetInt("spriteflags", 0));
}

void TFXWindow::Draw()
{
    if (!m_effect)
        return;
    TRender2dScope scope(GetFrontRenderer());
    m_effect->Draw(TDrawParams(TVec2(0.0f, 0.0f), 1.0f, 1.0f), -1);
}
} // namespace TSFacebook
