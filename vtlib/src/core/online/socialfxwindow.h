// The social layer's effect window ("FBFXWindow"): one effect of the social effect sprite.
#pragma once

#include "core/online/socialfxsprite.h"
#include "core/window/window.h"

namespace TSFacebook
{
class TFXWindow : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override { return "TFXWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }
    ~TFXWindow() override;

    // Style: "fx" the effect script, "posx" and "posy" its position, "spriteflags" added to its draw flags.
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnTimer() override;
    void Draw() override;

    const TFxSpritePtr& GetEffect() const { return m_effect; }
    int GetLastTime() const { return m_lastTime; }

private:
    TFxSpritePtr m_effect;
    int m_lastTime = 0;
};
} // namespace TSFacebook
