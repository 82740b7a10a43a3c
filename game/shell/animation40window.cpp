// A stand-in host for engine-4.0 animations on the sample pages: one sprite per window, redrawn every frame.
#include "shell/animation40window.h"

#include "core/base/log.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/window/classid.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

using namespace TS50;

namespace
{
constexpr int kFrameMs = 16;
// Scheduled a full period after each run.
constexpr int kEveryPeriod = 1;
} // namespace

TWindow* TAnimation40Window::Create()
{
    return new TAnimation40Window;
}

TClassId TAnimation40Window::ClassId()
{
    return MakeClassId(&TAnimation40Window::Create);
}

const char* TAnimation40Window::GetClassName() const
{
    return "TAnimation40Window";
}

bool TAnimation40Window::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TAnimation40Window::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    const TSharedString animation = style.GetString("animation", "");
    m_sprite = TS40::TAnimatedSprite40::Create(0);
    m_sprite->SetName(GetName());
    m_sprite->SetTexture(GetAnimatedTexture40(animation, "", ""));
    if (!m_sprite->GetAnimationTexture())
        LogMessage("Animation %s did not load", animation);
    m_sprite->Play(style.GetString("play", "DoAnim"));
    StartFrames();
}

bool TAnimation40Window::Activate()
{
    StartFrames();
    return TWindow::Activate();
}

void TAnimation40Window::StartFrames()
{
    // The frame timer runs on the modal window's task list, so it can start only inside one.
    if (!GetTimerTask() && GetModalParent())
        SetTimer(kFrameMs, kEveryPeriod);
}

bool TAnimation40Window::OnTimer()
{
    // The animation itself runs on the application's task list; the window only shows its frames.
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}

void TAnimation40Window::Draw()
{
    StartFrames();
    if (!m_sprite)
        return;
    TRender2dScope scope(GetFrontRenderer());
    m_sprite->Draw(TDrawParams(TVec2(GetWidth() * 0.5f, GetHeight() * 0.5f)), -1);
}
