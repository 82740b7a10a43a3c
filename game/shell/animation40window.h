// A stand-in host for engine-4.0 animations on the sample pages until the game's animation window
// exists: a window that plays one engine-4.0 animation on a sprite at its centre.
#pragma once

#include "core/compat40/animatedsprite40.h"
#include "core/window/window.h"

class TAnimation40Window : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }

    // "animation": the definition's name; "play": the script function to start ("DoAnim" by default).
    void Init(TS50::TWindowStyle& style) override;
    bool Activate() override;
    void Draw() override;
    bool OnTimer() override;

    const TS40::TAnimatedSprite40Ptr& GetSprite() const { return m_sprite; }

private:
    void StartFrames();

    TS40::TAnimatedSprite40Ptr m_sprite;
};
