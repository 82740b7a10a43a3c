// The effect window: runs its effect on the modal window's clock and draws it in screen coordinates.
#include "shell/fxwindow.h"

#include "core/render/renderer.h"
#include "core/window/classid.h"
#include "core/window/windowstyle.h"

using namespace TS50;

namespace
{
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
    StartEffect(style, &TFxSprite::Counters());
}

void TFXWindow::Draw()
{
    // A window made outside a modal window gets its timer once it is inside one.
    if (!GetTimerTask() && GetModalParent())
        StartTicking();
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
