// The effect window: runs its effect on the modal window's clock and draws it in screen coordinates.
#include "shell/fxwindow.h"

#include "core/render/renderer.h"
#include "core/window/classid.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

using namespace TS50;

namespace
{
constexpr int kTickMs = 20;
constexpr int kRepeat = 1;
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
} // namespace

TWindow* TFXWindow::Create()
{
    return new TFXWindow;
}

TClassId TFXWindow::ClassId()
{
    return MakeClassId(&TFXWindow::Create);
}

const char* TFXWindow::GetClassName() const
{
    return "TFXWindow";
}

bool TFXWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TFXWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_effect = CreateFxSprite(0, style.GetString("fx", ""), true, 0.0f);
    m_effect->SetPosition(TVec3(static_cast<float>(style.GetNumber("posx", 0.0)),
                                static_cast<float>(style.GetNumber("posy", 0.0)), 0.0f));
    SetTimer(kTickMs, kRepeat);
}

void TFXWindow::Draw()
{
    // A window made outside a modal window gets its timer once it is inside one.
    if (!GetTimerTask() && GetModalParent())
        SetTimer(kTickMs, kRepeat);
    TRenderer* renderer = GetFrontRenderer();
    if (!m_effect || !renderer)
        return;
    // The effect's positions are screen positions: the window's place (its viewport) must not move it
    // and its size (its clip) must not cut it.
    const TRect screen(0, 0, kScreenWidth, kScreenHeight);
    renderer->PushViewport(screen);
    renderer->PushClipRect(screen);
    {
        TRender2dScope scope(renderer);
        m_effect->Draw(TDrawParams(), -1);
    }
    renderer->PopClipRect();
    renderer->PopViewport();
}

bool TFXWindow::OnTimer()
{
    TModalWindow* modal = GetModalParent();
    const unsigned now = modal && modal->GetClock() ? static_cast<unsigned>(modal->GetClock()->GetTime()) : 0;
    if (m_lastTime == 0)
    {
        m_lastTime = now;
    }
    else
    {
        if (m_effect)
            m_effect->Update(now - m_lastTime, TVec2());
        m_lastTime = now;
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}
