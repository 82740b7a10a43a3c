// A stand-in host for animated sprites on the sample pages until the game's sprite windows exist: a window
// that plays one timeline of one animation definition.
#pragma once

#include "core/anim/animatedsprite.h"
#include "core/window/window.h"

// Style keys: "anim" (the definition's name), "timeline" (default "main"), "scale" (default 1) and "alpha"
// (default 1). The window takes the size of the animation's largest frame times its scale, with frame 0's
// registration point at its top-left corner. Lua key frames run in the window script.
class TAnimatedSpriteWindow : public TS50::TWindow
{
public:
    TAnimatedSpriteWindow();
    ~TAnimatedSpriteWindow() override;

    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override { return "TAnimatedSpriteWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }
    void Init(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;

    const TS50::TAnimatedSpritePtr& GetSprite() const { return m_sprite; }

private:
    TS50::TAnimatedSpritePtr m_sprite;
    float m_scale = 1.0f;
    int m_lastTime = -1;
};
