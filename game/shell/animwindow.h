// The animation window: one engine-4.0 animation chosen by the window style, a still frame or a script.
#pragma once

#include "core/compat40/animatedsprite40.h"
#include "core/window/window.h"

// Window type "AnimWindow". Style: "anim" (the definition), "texture" (another sheet for it), "script"
// (the animation function to play; none shows the still "frame"), "flip" (1 mirrors), "autopos" (place the
// animation by its registration point plus "xoffset", "yoffset"; otherwise the window moves and sizes
// itself to the bounds of all frames, keeping the registration point at its old top-left corner). The
// animation runs on the modal window's clock, so it stops while that dialog is paused.
class TAnimWindow : public TS50::TWindow
{
public:
    ~TAnimWindow() override;
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;

    void Init(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;

    const TS40::TAnimatedSprite40Ptr& GetSprite() const { return m_sprite; }
    float GetDrawOffsetX() const { return m_drawOffsetX; }
    float GetDrawOffsetY() const { return m_drawOffsetY; }
    bool IsFlipped() const { return m_flip; }

private:
    TS40::TAnimatedSprite40Ptr m_sprite;
    float m_drawOffsetX = 0.0f;
    float m_drawOffsetY = 0.0f;
    bool m_flip = false;
};
