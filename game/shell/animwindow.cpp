// The animation window: builds its engine-4.0 sprite from the style and draws it at its offset.
#include "shell/animwindow.h"

#include "core/compat40/animatedtexture40.h"
#include "core/render/renderer.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

using namespace TS50;

namespace
{
// Turns a window style into one animated sprite and paints it at a fixed offset. Init builds the
// sprite, starts a script or picks a still frame, and then settles the draw offsets in one of two
// ways: it keeps the window's rectangle, or it moves and resizes the window to fit the animation.
// Draw relies only on the sprite, offsets and flip flag that Init left behind. The timer runs only
// for a script and does no animating itself; it just asks for redraws.
constexpr int kFrameMs = 16;
constexpr int kEveryPeriod = 1;
} // namespace

TAnimWindow::~TAnimWindow()
{
    m_sprite.reset();
}

TWindow* TAnimWindow::Create()
{
    return new TAnimWindow();
}

TClassId TAnimWindow::ClassId()
{
    return MakeClassId(&TAnimWindow::Create);
}

const char* TAnimWindow::GetClassName() const
{
    return "TAnimWindow";
}

bool TAnimWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TAnimWindow::Init(TWindowStyle& style)
{
    TModalWindow* modal = GetModalParent();
    TWindow::Init(style);
    const TSharedString anim = style.GetString("anim", "");
    const TSharedString texture = style.GetString("texture", "");
    const TSharedString script = style.GetString("script", "");
    // The default of -1 means no frame was asked for. The cast cuts toward zero, so -0.5 would
    // already count as frame 0.
    const int frame = static_cast<int>(style.GetNumber("frame", -1.0));
    const int flip = static_cast<int>(style.GetNumber("flip", 0.0));
    const bool autoPosition = style.GetBool("autopos", false);
    const float xOffset = static_cast<float>(style.GetNumber("xoffset", 0.0));
    const float yOffset = static_cast<float>(style.GetNumber("yoffset", 0.0));

    m_flip = flip == 1;
    m_sprite = TS40::TAnimatedSprite40::Create(0);
    m_sprite->SetName(GetName());
    // Outside a modal window the sprite keeps the clock it was created with.
    if (modal)
        m_sprite->SetClock(modal->GetClock());
    m_sprite->SetTexture(TS40::TAnimatedTexture40::Get(anim, texture, ""));

    // A script wins over a frame number when the style gives both, and only a script needs the
    // timer, since a still frame has nothing new to show.
    if (script.NotEmpty())
    {
        m_sprite->Play(script);
        SetTimer(kFrameMs, kEveryPeriod);
    }
    else if (frame >= 0)
    {
        m_sprite->SetCurrentFrame(frame);
    }

    // Without an animation there is nothing to measure, so the window keeps its rectangle and both
    // draw offsets stay at zero.
    const TS40::TAnimatedTexture40Ptr& animation = m_sprite->GetAnimationTexture();
    if (!animation)
        return;
    if (autoPosition)
    {
        const TPoint registration = animation->GetRegistrationPoint();
        m_drawOffsetX = static_cast<float>(registration.x) + xOffset;
        m_drawOffsetY = static_cast<float>(registration.y) + yOffset;
        return;
    }
    // The window covers exactly the animation, its registration point where the top-left corner was.
    const TRect bounds = animation->GetBounds();
    const TRect& rect = GetRect();
    // With the old corner at (100, 50) and bounds that start at (-20, -30), the window moves to
    // (80, 20) and the offsets become (20, 30), so the registration point still lands on (100,
    // 50). The style's xoffset and yoffset play no part here.
    SetPosition(rect.left + bounds.left, rect.top + bounds.top);
    SetSize(bounds.Width(), bounds.Height());
    m_drawOffsetX = static_cast<float>(-bounds.left);
    m_drawOffsetY = static_cast<float>(-bounds.top);
}

void TAnimWindow::Draw()
{
    if (!m_sprite)
        return;
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer)
        return;
    TRender2dScope scope(renderer);
    TDrawParams params(TVec2(m_drawOffsetX, m_drawOffsetY), 1.0f, 1.0f, m_flip ? kDrawFlipX : 0u);
    params.blendMode = -1;
    m_sprite->Draw(params, -1);
}

bool TAnimWindow::OnTimer()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}
