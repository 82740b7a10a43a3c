// The effect windows' shared half: making the effect from the style and stepping it on the modal clock.
#include "core/particles/fxwindowbase.h"

#include "core/base/task.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

namespace TS50
{
namespace
{
// The timer's interval only; the effect's step comes from the modal clock.
constexpr int kTickMs = 20;
} // namespace

TFxWindowBase::~TFxWindowBase()
{
    m_effect.reset();
}

void TFxWindowBase::StartEffect(TWindowStyle& style, TFxCounters* counters)
{
    // The effect gets the script hooks, and the lifetime of 0 leaves it without "GetFXSystemLife".
    m_effect = CreateFxSprite(0, style.GetString("fx", ""), true, 0.0f, counters);
    if (m_effect)
        m_effect->SetPosition(TVec3(static_cast<float>(style.GetNumber("posx", 0.0)),
                                    static_cast<float>(style.GetNumber("posy", 0.0)), 0.0f));
    StartTicking();
}

void TFxWindowBase::StartTicking()
{
    SetTimer(kTickMs, kScheduleFromRunTime);
}

bool TFxWindowBase::OnTimer()
{
    TModalWindow* modal = GetModalParent();
    // With no modal window or clock the time reads 0, which keeps the effect from being stepped.
    const int now = modal && modal->GetClock() ? modal->GetClock()->GetTime() : 0;
    // Zero stands for no earlier tick. Ticks at 1000 and 1020 step the effect by 20 ms.
    if (m_lastTime != 0 && m_effect)
        m_effect->Update(static_cast<unsigned>(now - m_lastTime), TVec2());
    m_lastTime = now;
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}
} // namespace TS50
