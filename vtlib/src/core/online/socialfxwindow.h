// The social layer's effect window ("FBFXWindow"): one effect sprite, counted apart from the game's effects.
#pragma once

#include "core/particles/fxwindowbase.h"

namespace TSFacebook
{
// The counters of the social windows' effects and of the effects they create.
TS50::TFxCounters& SocialFxCounters();

class TFXWindow : public TS50::TFxWindowBase
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override { return "TFXWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }

    // Style: "fx" the effect script, "posx" and "posy" its position, "spriteflags" added to its draw flags.
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
};
} // namespace TSFacebook
