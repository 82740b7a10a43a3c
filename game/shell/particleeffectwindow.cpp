// A stand-in host for particle effects on the sample pages: one effect per window, updated every frame.
#include "shell/particleeffectwindow.h"

#include "core/base/clock.h"
#include "core/base/log.h"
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

TWindow* TParticleEffectWindow::Create()
{
    return new TParticleEffectWindow;
}

TClassId TParticleEffectWindow::ClassId()
{
    return MakeClassId(&TParticleEffectWindow::Create);
}

const char* TParticleEffectWindow::GetClassName() const
{
    return "TParticleEffectWindow";
}

bool TParticleEffectWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TParticleEffectWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    const TSharedString effect = style.GetString("effect", "");
    m_system = std::make_unique<TLuaParticleSystem>();
    if (!m_system->Load(effect))
        LogMessage("Particle effect %s did not load", effect);
    m_lastTime = GetEngineTimer();
    StartFrames();
}

bool TParticleEffectWindow::Activate()
{
    StartFrames();
    return TWindow::Activate();
}

void TParticleEffectWindow::StartFrames()
{
    // The frame timer runs on the modal window's task list, so it can start only inside one.
    if (!GetTimerTask() && GetModalParent())
        SetTimer(kFrameMs, kEveryPeriod);
}

bool TParticleEffectWindow::OnTimer()
{
    const int now = GetEngineTimer();
    int elapsed = now - m_lastTime;
    m_lastTime = now;
    // A long stall (a breakpoint, a loading page) does not fire a whole second's particles at once.
    if (elapsed > 100)
        elapsed = 100;
    if (m_system)
        m_system->Update(elapsed);
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}

void TParticleEffectWindow::Draw()
{
    StartFrames();
    if (!m_system)
        return;
    TRender2dScope scope(GetFrontRenderer());
    m_system->Draw(TVec3(GetWidth() * 0.5f, GetHeight() * 0.5f, 0.0f));
}
