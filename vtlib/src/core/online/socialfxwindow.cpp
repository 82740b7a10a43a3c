// The social effect window: its effect runs on the modal window's clock and draws at the window's origin.
#include "core/online/socialfxwindow.h"

#include "core/render/renderer.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

namespace TSFacebook
{
using namespace TS50;

namespace
{
constexpr int kTickMs = 20;
} // namespace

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

TFXWindow::~TFXWindow()
{
    m_effect.reset();
}

void TFXWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_effect = CreateFxSprite(0, style.GetString("fx", ""), true, 0.0f, &SocialFxCounters());
    if (m_effect)
    {
        m_effect->SetPosition(TVec3(static_cast<float>(style.GetNumber("posx", 0.0)),
                                    static_cast<float>(style.GetNumber("posy", 0.0)), 0.0f));
        m_effect->GetDrawParams().flags |= static_cast<uint32_t>(style.GetInt("spriteflags", 0));
    }
    SetTimer(kTickMs, kScheduleFromRunTime);
}

bool TFXWindow::OnTimer()
{
    TModalWindow* modal = GetModalParent();
    const int now = modal && modal->GetClock() ? modal->GetClock()->GetTime() : 0;
    if (m_lastTime == 0)
        m_lastTime = now;
    else
    {
        if (m_effect)
            m_effect->Update(static_cast<unsigned>(now - m_lastTime), TVec2());
        m_lastTime = now;
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}

void TFXWindow::Draw()
{
    if (!m_effect)
        return;
    TRender2dScope scope(GetFrontRenderer());
    m_effect->Draw(TDrawParams(TVec2(0.0f, 0.0f), 1.0f, 1.0f), -1);
}
} // namespace TSFacebook
