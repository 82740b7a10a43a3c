// The window that draws the world's speech bubble behind its text.
#pragma once

#include "core/window/classid.h"
#include "core/window/window.h"

// Window type "SpeechBubbleBackground": draws the three pieces of the world's open bubble.
class TSpeechBubbleBackground : public TS50::TWindow
{
public:
    static TS50::TWindow* Create() { return new TSpeechBubbleBackground(); }
    static TS50::TClassId ClassId() { return TS50::MakeClassId(&TSpeechBubbleBackground::Create); }
    const char* GetClassName() const override { return "TSpeechBubbleBackground"; }
    bool IsKindOf(TS50::TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Draw() override;
};
