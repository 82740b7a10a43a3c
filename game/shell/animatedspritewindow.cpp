// A stand-in host for animated sprites on the sample pages: the animation from the style, played on the
// window's timer.
#include "shell/animatedspritewindow.h"

#include "core/render/renderer.h"
#include "core/window/classid.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"
#include "core/window/windowstyle.h"

#include <cmath>

using namespace TS50;

namespace
{
// Frames are stepped at this period; the timeline itself runs on the time that really passed.
constexpr int kTickMs = 20;
} // namespace

// The sprite is created with the window, so Init, OnTimer and Draw can use it without a null
// check.
TAnimatedSpriteWindow::TAnimatedSpriteWindow() : m_sprite(TAnimatedSprite::Create(0))
{
    // The handler captures nothing and looks up the window script each time a statement runs;
    // without a manager or script the statement is skipped.
    m_sprite->SetLuaHandler(
        [](const TSharedString& statement)
        {
            if (TWindowManager* manager = GetWindowManager())
                if (TWindowScriptLink* script = manager->GetWindowScript())
                    script->DoLuaString(statement);
        });
}

TAnimatedSpriteWindow::~TAnimatedSpriteWindow() = default;

TWindow* TAnimatedSpriteWindow::Create()
{
    return new TAnimatedSpriteWindow;
}

// The address of Create serves as the class's identity, which IsKindOf compares before asking the
// base class.
TClassId TAnimatedSpriteWindow::ClassId()
{
    return MakeClassId(&TAnimatedSpriteWindow::Create);
}

bool TAnimatedSpriteWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

// If the animation can't be set, the window gets no size from it, no playback and no timer, but
// the base Init still runs.
void TAnimatedSpriteWindow::Init(TWindowStyle& style)
{
    m_scale = float(style.GetNumber("scale", 1.0));
    m_sprite->GetDrawParams().alpha = float(style.GetNumber("alpha", 1.0));
    if (m_sprite->SetAnimation(style.GetString("anim", "")))
    {
        const TAnimatedTexturePtr& animation = m_sprite->GetAnimatedTexture();
        const TAnimSequence& sequence = animation->GetSequence();
        // Rounded up so a fractional edge still fits: a widest frame of 101 at scale 0.5 gives
        // 50.5, so 51.
        SetSize(int(std::ceil(float(sequence.widestFrame) * m_scale)),
                int(std::ceil(float(sequence.tallestFrame) * m_scale)));
        m_sprite->Play(style.GetString("timeline", "main"));
        SetTimer(kTickMs, kScheduleFixedRate);
    }
    TWindow::Init(style);
}

bool TAnimatedSpriteWindow::OnTimer()
{
    const int now = GetTimerTask() ? GetTimerTask()->Now() : 0;
    // The first tick only records the time, as m_lastTime starts at -1. Ticks at 1000, 1020 and
    // 1065 advance by nothing, 20 and 45, so a late tick loses no time.
    if (m_lastTime >= 0 && now > m_lastTime)
        m_sprite->Advance(now - m_lastTime);
    // Stored even when the clock stood still or went back, so the next step is measured from the
    // new value.
    m_lastTime = now;
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}

void TAnimatedSpriteWindow::Draw()
{
    const TAnimatedTexturePtr& animation = m_sprite->GetAnimatedTexture();
    if (!animation)
        return;
    // Stays in force until the function returns, so it covers the sprite's drawing below.
    TRender2dScope scope(GetFrontRenderer());
    // The offset is scaled along with the sprite: a point of (40, 60) at scale 0.5 puts it at (20,
    // 30).
    const TPoint origin = animation->GetRegistrationPoint(0);
    TDrawParams parent(TVec2(float(origin.x) * m_scale, float(origin.y) * m_scale), 1.0f, m_scale);
    m_sprite->Draw(parent, -1);
}
