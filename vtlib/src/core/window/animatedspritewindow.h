// A window showing one animated sprite that plays a timeline of its animation.
#pragma once

#include "core/anim/animatedsprite.h"
#include "core/window/window.h"

namespace TS50
{
// Style keys: "anim" (the definition's name), "timeline" (default "main"), "scale" (default 1) and "alpha"
// (default 1). The window takes the size of the animation's largest frame times its scale, with frame 0's
// registration point at its top-left corner. Lua key frames run in the window script.
class TAnimatedSpriteWindow : public TWindow
{
public:
    TAnimatedSpriteWindow();
    ~TAnimatedSpriteWindow() override;

    const char* GetClassName() const override { return "TAnimatedSpriteWindow"; }
    bool IsKindOf(TClassId id) const override;
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;

    // The factory registered as "AnimatedSprite".
    static TWindow* Create();
    static TClassId ClassId();

    const TAnimatedSpritePtr& GetSprite() const { return m_sprite; }

private:
    TAnimatedSpritePtr m_sprite;
    float m_scale = 1.0f;
    int m_lastTime = -1;
};
} // namespace TS50
