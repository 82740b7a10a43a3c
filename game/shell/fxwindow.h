// The effect window: one particle effect at a fixed screen position, for menus and dialogs.
#pragma once

#include "core/particles/fxwindowbase.h"

class TFXWindow : public TS50::TFxWindowBase
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }

    // "fx": the effect file; "posx", "posy": its screen position.
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
};
